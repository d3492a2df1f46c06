#include "formats/conversions/text_encoding_detector.h"

#include <QStringDecoder>

namespace quorvix {

namespace {

// Whether every surrogate is one half of a pair.
bool surrogatesPaired(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// Decodes without the byte order mark; false on any invalid sequence.
bool decodeStrictly(QStringDecoder decoder, QByteArrayView bytes, QString *out) {
    if (!decoder.isValid())
        return false;
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError() || !surrogatesPaired(decoded))
        return false;
    *out = std::move(decoded);
    return true;
}

} // namespace

bool TextEncodingDetector::decode(const QByteArray &data, QString *text, QByteArray *encoding) {
    if (!text)
        return false;
    struct Mark {
        QByteArrayView bytes;
        QStringConverter::Encoding encoding;
        const char *name;
    };
    // UTF-32 LE before UTF-16 LE: its mark begins with the same two bytes.
    static const Mark marks[] = {
        {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8, "UTF-8"},
        {QByteArrayView("\xFF\xFE\x00\x00", 4), QStringConverter::Utf32LE, "UTF-32LE"},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), QStringConverter::Utf32BE, "UTF-32BE"},
        {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE, "UTF-16LE"},
        {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE, "UTF-16BE"},
    };
    const QByteArrayView bytes(data);
    for (const Mark &mark : marks) {
        if (!bytes.startsWith(mark.bytes))
            continue;
        QString decoded;
        if (!decodeStrictly(QStringDecoder(mark.encoding, QStringConverter::Flag::Stateless),
                            bytes.sliced(mark.bytes.size()), &decoded))
            return false;
        *text = std::move(decoded);
        if (encoding)
            *encoding = mark.name;
        return true;
    }
    if (bytes.contains('\0'))
        return false;
    QString decoded;
    if (decodeStrictly(QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless), bytes,
                       &decoded)) {
        *text = std::move(decoded);
        if (encoding)
            *encoding = "UTF-8";
        return true;
    }
    // Legacy text: windows-1252 gives every byte a character (the five it leaves undefined become
    // the C1 controls of the same code, as in ISO 8859-1).
    QStringDecoder legacy("windows-1252", QStringConverter::Flag::Stateless);
    if (legacy.isValid()) {
        decoded = legacy.decode(bytes);
        if (!legacy.hasError()) {
            *text = std::move(decoded);
            if (encoding)
                *encoding = "windows-1252";
            return true;
        }
    }
    *text = QString::fromLatin1(bytes);
    if (encoding)
        *encoding = "ISO-8859-1";
    return true;
}

} // namespace quorvix
