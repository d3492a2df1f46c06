/*
 * Helpers for digests, text encodings, random identifiers and archive data. Bytes become text as
 * upper-case hex or unpadded URL-safe base64, and the identifiers are random bytes put through one
 * of these two. An archive can travel as text: a fixed prefix followed by its base64, which
 * decodeEncodedArchive undoes. Failures are reported as empty results or false, not by exceptions.
 */
#include "base/data_helpers.h"

#include "platform/random_source.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>

namespace quorvix {

namespace {

const char kUpperHexDigits[] = "0123456789ABCDEF";
// The order must match base64UrlIndex, which computes the same positions by arithmetic.
const char kBase64UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const char kArchivePrefix[] = "PK--";

// Index of a character in the URL-safe alphabet, or -1.
int base64UrlIndex(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

QByteArray digest(const QByteArray &data, QCryptographicHash::Algorithm algorithm) {
    return QCryptographicHash::hash(data, algorithm);
}

} // namespace

QByteArray MD5(const QByteArray &data) {
    return digest(data, QCryptographicHash::Md5);
}
QByteArray SHA1(const QByteArray &data) {
    return digest(data, QCryptographicHash::Sha1);
}
QByteArray SHA256(const QByteArray &data) {
    return digest(data, QCryptographicHash::Sha256);
}
QByteArray SHA512(const QByteArray &data) {
    return digest(data, QCryptographicHash::Sha512);
}

QString stringByHexEncoding(const QByteArray &data) {
    QString text;
    text.reserve(data.size() * 2);
    for (const char byte : data) {
        // Made unsigned first: where char is signed, a byte such as 0xFF would otherwise give a
        // negative table index. 0xAF becomes "AF", high half first.
        const auto value = static_cast<unsigned char>(byte);
        text.append(QLatin1Char(kUpperHexDigits[value >> 4]));
        text.append(QLatin1Char(kUpperHexDigits[value & 0x0F]));
    }
    return text;
}

// Returns a null string when the file cannot be opened or read, otherwise 32 upper-case digits.
QString md5HexStringOfFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Streamed in chunks: mapping each file costs an unmapping that stalls every
    // thread of the process, far more than reading a map file.
    if (!hash.addData(&file))
        return QString();
    return stringByHexEncoding(hash.result());
}

// Writes the highest byte first and stops when the buffer is full: 0x12345678 with 2 bytes
// remaining writes 0x12 and 0x34 and returns 2.
int writeLong(quint32 value, char *buffer, int remaining) {
    const int count = qMin(4, remaining);
    for (int i = 0; i < count; ++i)
        buffer[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return count;
}

QByteArray randomDataWithLength(int n) {
    if (n <= 0)
        return QByteArray();
    QByteArray data(n, '\0');
    int filled = 0;
    // Each pass adds up to four bytes, and the last is cut to fit: 10 bytes take three values,
    // written as 4, 4 and 2.
    while (filled < n)
        filled += writeLong(randomValue31(), data.data() + filled, n - filled);
    return data;
}

// 12 random bytes give 24 hex digits.
QString createGUIDString() {
    return stringByHexEncoding(randomDataWithLength(12));
}

// Accepts 1 to 64 ASCII letters, digits, "-" or "_", which covers the output of both identifier
// makers here. Letters are tested by range, so accented ones are refused.
bool isValidGuidString(const QString &guid) {
    if (guid.isEmpty() || guid.size() > 64)
        return false;
    for (const QChar c : guid) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                        u == u'-' || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

// 16 bytes give 22 characters: five full groups make 20, and the last byte makes 2 more.
QString createBase64GUIDString() {
    return stringByBase64UrlSafeEncoding(randomDataWithLength(16));
}

// Local time as yyyyMMdd_HHmmss, then "_" and an identifier. With n = 0 the identifier is left
// out, a positive n keeps at most n of its 24 digits, and a negative n keeps them all.
QString defaultFileNameGuidLength(int n) {
    // The clock is read once, so date and time cannot fall on different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    const QLatin1Char zero('0');
    QString name = QStringLiteral("%1%2%3_%4%5%6")
                       .arg(date.year(), 4, 10, zero)
                       .arg(date.month(), 2, 10, zero)
                       .arg(date.day(), 2, 10, zero)
                       .arg(time.hour(), 2, 10, zero)
                       .arg(time.minute(), 2, 10, zero)
                       .arg(time.second(), 2, 10, zero);
    if (n == 0)
        return name;
    QString guid = createGUIDString();
    if (n > 0 && guid.size() > n)
        guid.truncate(n);
    return name + QLatin1Char('_') + guid;
}

QString defaultFileNameGuid() {
    return defaultFileNameGuidLength(8);
}

QString stringByBase64UrlSafeEncoding(const QByteArray &data) {
    QString text;
    text.reserve((data.size() + 2) / 3 * 4);
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype size = data.size();
    qsizetype i = 0;
    // Three bytes form 24 bits, written as four 6-bit indexes from the top down.
    for (; i + 3 <= size; i += 3) {
        const quint32 group = (quint32(bytes[i]) << 16) | (quint32(bytes[i + 1]) << 8) | bytes[i + 2];
        text.append(QLatin1Char(kBase64UrlAlphabet[(group >> 18) & 0x3F]));
        text.append(QLatin1Char(kBase64UrlAlphabet[(group >> 12) & 0x3F]));
        text.append(QLatin1Char(kBase64UrlAlphabet[(group >> 6) & 0x3F]));
        text.append(QLatin1Char(kBase64UrlAlphabet[group & 0x3F]));
    }
    const qsizetype left = size - i;
    // One byte left gives two characters and two bytes give three, with no "=" added. A lone 0xFF
    // gives indexes 63 and 48, which is "_w".
    if (left > 0) {
        quint32 group = quint32(bytes[i]) << 16;
        if (left == 2)
            group |= quint32(bytes[i + 1]) << 8;
        text.append(QLatin1Char(kBase64UrlAlphabet[(group >> 18) & 0x3F]));
        text.append(QLatin1Char(kBase64UrlAlphabet[(group >> 12) & 0x3F]));
        if (left == 2)
            text.append(QLatin1Char(kBase64UrlAlphabet[(group >> 6) & 0x3F]));
    }
    return text;
}

// Accepts text with or without its "=" padding. Invalid text and empty text both give an empty
// array, so a caller cannot tell them apart by the result.
QByteArray dataByBase64UrlSafeDecoding(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    qsizetype length = utf8.size();
    int explicitPadding = 0;
    while (length > 0 && utf8.at(length - 1) == '=') {
        --length;
        ++explicitPadding;
    }
    if (explicitPadding > 2 || length == 0)
        return QByteArray();
    // A single character beyond the groups of four carries 6 bits, too few for a byte.
    if (length % 4 == 1)
        return QByteArray();
    const int padding = length % 4 == 0 ? 0 : int(4 - length % 4);
    // Written padding must be exactly what the text needs.
    if (explicitPadding != 0 && explicitPadding != padding)
        return QByteArray();

    QByteArray result;
    result.reserve((length + padding) / 4 * 3);
    quint32 group = 0;
    int filled = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const int index = base64UrlIndex(utf8.at(i));
        if (index < 0)
            return QByteArray(); // "+", "/", white space, "=" inside the text...
        group = (group << 6) | quint32(index);
        if (++filled == 4) {
            result.append(char((group >> 16) & 0xFF));
            result.append(char((group >> 8) & 0xFF));
            result.append(char(group & 0xFF));
            group = 0;
            filled = 0;
        }
    }
    // The last group is shifted up as if it were full. "_w" holds 0xFF0 after two characters;
    // shifted by 12 it is 0xFF0000, and with padding 2 one byte, 0xFF, is taken. The bits below it
    // are dropped.
    if (filled > 0) {
        group <<= 6 * (4 - filled);
        const int bytes = 3 - padding;
        for (int b = 0; b < bytes; ++b)
            result.append(char((group >> (16 - 8 * b)) & 0xFF));
    }
    return result;
}

// These four bytes open a ZIP local file header. An archive without entries starts with a
// different signature and is not recognised.
bool hasPKZIPSignature(const QByteArray &data) {
    return data.size() >= 4 && data.at(0) == 'P' && data.at(1) == 'K' && data.at(2) == 3 && data.at(3) == 4;
}

bool isZipFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than four bytes gives a short read, which the size check turns into false.
    return hasPKZIPSignature(file.read(4));
}

bool isEncodedArchive(const QByteArray &data) {
    return data.startsWith(kArchivePrefix);
}

QByteArray encodeAsArchive(const QByteArray &data) {
    return QByteArray(kArchivePrefix) + stringByBase64UrlSafeEncoding(data).toLatin1();
}

// Data without the prefix comes back unchanged, so plain and encoded archives can both be passed
// in. A body that does not decode gives an empty array.
QByteArray decodeEncodedArchive(const QByteArray &data) {
    if (!isEncodedArchive(data))
        return data;
    if (data.size() < 5)
        return QByteArray("");
    // The decoder refuses white space, so a line break after the text has to be trimmed first.
    const QString text = QString::fromLatin1(data.mid(4)).trimmed();
    return dataByBase64UrlSafeDecoding(text);
}

// Empty data stays empty instead of becoming a lone byte order mark.
QByteArray prefixUTF8BOM(const QByteArray &data) {
    if (data.isEmpty())
        return data;
    return QByteArray("\xEF\xBB\xBF", 3) + data;
}

} // namespace quorvix
