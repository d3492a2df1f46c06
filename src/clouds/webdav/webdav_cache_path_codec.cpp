/*
 * Maps a server path to a name for the local cache folder and back, one "/"-separated component at
 * a time. The encoder sets the readable extension aside, writes each component as hexadecimal
 * pairs or, when that is too long, as a digest, and puts the extension back on the last one. The
 * decoder reverses the pairs and gives up on the whole path as soon as one component is a digest
 * or malformed. The check functions run both directions over a fixed table and log disagreements.
 */
#include "clouds/webdav/webdav_cache_path_codec.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <QtDebug>

#include "base/data_helpers.h"
#include "clouds/kit/cloud_index_records.h"

namespace quorvix {

namespace {

// The extension of the path's last component: the text after its last ".",
// none for a name that only begins with one.
QString extensionOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading one (0), so ".profile" is encoded whole. For "a." the
    // test passes but the text after the dot is empty, so the encoder chops nothing and gives
    // "612E".
    if (dot <= 0)
        return QString();
    return name.mid(dot + 1);
}

QString digestOfName(const QByteArray &bytes) {
    return QLatin1Char('~') +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

} // namespace

QString encodeWebDAVCachePath(const QString &path, bool wholeName) {
    if (path.isEmpty())
        return QString();
    QString body = path;
    QString extension;
    if (!wholeName) {
        extension = extensionOf(path);
        if (!extension.isEmpty())
            body.chop(extension.size() + 1);
    }
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    // Counted in UTF-8 bytes, as the limit is: an extension may hold characters of several bytes,
    // while a hexadecimal digit takes one.
    const qsizetype suffixBytes = suffix.toUtf8().size();
    const QStringList parts = body.split(QLatin1Char('/'));
    QStringList encoded;
    encoded.reserve(parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const QByteArray bytes = parts.at(i).toUtf8();
        const qsizetype extra = last ? suffixBytes : 0;
        // With ".qvrx" (5 bytes) a 125-byte body just fits, 250 + 5 = 255; one of 126 bytes
        // becomes a digest.
        if (bytes.size() * 2 + extra <= MaxCacheNameBytes) {
            encoded << stringByHexEncoding(bytes) + (last ? suffix : QString());
        } else if (!last || 41 + extra <= MaxCacheNameBytes) {
            // A digest takes 41 bytes, "~" and 40 digits, which leaves up to 214 for the dot and
            // the extension.
            encoded << digestOfName(bytes) + (last ? suffix : QString());
        } else {
            // An extension too long to keep readable goes into the digest too.
            encoded << digestOfName((parts.at(i) + QLatin1Char('.') + extension).toUtf8());
        }
    }
    return encoded.join(QLatin1Char('/'));
}

bool isWebDAVCacheDigestName(const QString &entry) {
    return entry.startsWith(QLatin1Char('~'));
}

QString decodeWebDAVCachePath(const QString &encoded) {
    if (encoded.isEmpty())
        return QString();
    QString body = encoded;
    const QString extension = extensionOf(encoded);
    if (!extension.isEmpty())
        body.chop(extension.size() + 1);
    const QStringList parts = body.split(QLatin1Char('/'));
    QStringList decoded;
    decoded.reserve(parts.size());
    for (const QString &part : parts) {
        if (isWebDAVCacheDigestName(part))
            return QString();
        // A single character left over at the end is not a byte.
        const std::optional<QByteArray> pairs = cloudBytesOfHexPairs(part);
        if (!pairs)
            return QString();
        const QByteArray &bytes = *pairs;
        // fromUtf8() puts U+FFFD in place of malformed bytes, so encoding the text again gives
        // other bytes, and that difference exposes them.
        const QString text = QString::fromUtf8(bytes);
        // Not a name the encoder made: no UTF-8, or a separator or NUL inside one name.
        if (text.toUtf8() != bytes || text.contains(QLatin1Char('/')) || text.contains(QChar(0)))
            return QString();
        decoded << text;
    }
    QString result = decoded.join(QLatin1Char('/'));
    if (!extension.isEmpty())
        result += QLatin1Char('.') + extension;
    return result;
}

bool checkWebDAVCachePathCodec(const QString &input, const QString &expected) {
    bool agrees = true;
    const QString encoded = encodeWebDAVCachePath(input, false);
    if ((!input.isEmpty() && encoded != expected) || (input.isEmpty() && !encoded.isNull())) {
        qWarning().noquote() << QStringLiteral("ENCODE: '%1' = '%2'").arg(expected, encoded);
        agrees = false;
    }
    const QString decoded = decodeWebDAVCachePath(encoded);
    // A digest decodes to null and would be reported here, so the table can hold only names short
    // enough for pairs.
    if (!input.isEmpty() && decoded != input) {
        qWarning().noquote() << QStringLiteral("DECODE: '%1' = '%2'").arg(input, decoded);
        agrees = false;
    }
    return agrees;
}

void checkWebDAVCachePathCodecTable() {
    static const char *const table[][2] = {
        {"", nullptr},
        {"/", "/"},
        {"//", "//"},
        {"a", "61"},
        {"a.b", "61.b"},
        {"/a", "/61"},
        {"/a/", "/61/"},
        {"/a.b", "/61.b"},
        {"/ab/a", "/6162/61"},
        {"/ab/a/", "/6162/61/"},
        {"/ab/a/a.b", "/6162/61/61.b"},
        {"ab/a/a.b", "6162/61/61.b"},
    };
    for (const auto &row : table)
        checkWebDAVCachePathCodec(QString::fromLatin1(row[0]),
                                  row[1] ? QString::fromLatin1(row[1]) : QString());
}

} // namespace quorvix
