/*
 * Converts the attribute texts of cache index files and walks their record elements in two ways.
 * scanCloudIndexElements passes over the start tags without building a tree and gives nullopt
 * where its result could differ from the tree's. readCloudFileIndex then reads the same data again
 * through readCloudIndexElements. The functions keep no state between calls.
 */
#include "clouds/kit/cloud_index_records.h"

#include <algorithm>

namespace quorvix {

namespace {

int cloudHexDigitValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<QByteArray> cloudBytesOfHexPairs(const QString &text) {
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = cloudHexDigitValue(text.at(i));
        const int low = cloudHexDigitValue(text.at(i + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        // "4a" gives 4 * 16 + 10 = 74.
        bytes.append(char(high * 16 + low));
    }
    return bytes;
}

QString cloudIndexDateText(const Timestamp &date) {
    // "%f" keeps six decimals, so 12.5 becomes "12.500000" and anything finer than a microsecond
    // is lost on reading back.
    return date.isNull() ? QString() : QString::asprintf("%f", date.secondsSinceReferenceDate());
}

QString cloudIndexDateText(const QDateTime &date) {
    return date.isValid() ? cloudIndexDateText(Timestamp::fromDateTime(date)) : QString();
}

Timestamp cloudIndexTimestamp(const QString &text) {
    if (text.isNull())
        return Timestamp();
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    return ok ? Timestamp::fromSecondsSinceReferenceDate(seconds) : Timestamp();
}

Timestamp cloudIndexTimestamp(QByteArrayView ascii) {
    bool ok = false;
    const double seconds = ascii.trimmed().toDouble(&ok);
    return ok ? Timestamp::fromSecondsSinceReferenceDate(seconds) : Timestamp();
}

QDateTime cloudIndexDateTime(const QString &text) {
    const Timestamp date = cloudIndexTimestamp(text);
    return date.isNull() ? QDateTime() : date.toDateTime();
}

bool readCloudIndexElements(const QByteArray &data, CloudIndexRoot root, const char *elementName,
                            const std::function<void(const XmlElement &root)> &rootRead,
                            const std::function<void(const XmlElement &element)> &element) {
    if (data.isEmpty())
        return false;
    const XmlDocument document = XmlDocument::fromData(data);
    if (document.isNull())
        return false;
    const XmlElement rootElement = document.rootElement();
    if (rootElement.isNull())
        return false;
    const QString name = root.byLocalName ? rootElement.localName() : rootElement.name();
    if (name.compare(QLatin1String(root.name), Qt::CaseInsensitive) != 0)
        return false;
    // Runs before the first child is handed out; an empty function skips it, whereas `element`
    // must be callable.
    if (rootRead)
        rootRead(rootElement);
    for (const XmlElement child : rootElement.children(elementName))
        element(child);
    return true;
}

std::optional<bool> scanCloudIndexElements(const QByteArray &data, CloudIndexRoot root, const char *elementName,
                                           const std::function<void(const XmlStartTag &tag)> &element) {
    if (data.isEmpty())
        return false;
    // One ampersand anywhere in the data is enough. Testing before the scan means no element has
    // been handed out when the caller turns to the tree.
    if (data.contains('&'))
        return std::nullopt;
    bool rootSeen = false;
    // Starts true so that data without a start tag ends as false through rootSeen, not as nullopt.
    bool rootNamed = true;
    const bool read = XmlDocument::scan(data, [&](const XmlStartTag &tag) {
        if (tag.depth() == 0) {
            rootSeen = true;
            rootNamed = tag.hasName(root.name);
        } else if (rootNamed && tag.depth() == 1 && tag.hasName(elementName)) {
            // Runs while the scan is still going, so a later failure can follow;
            // readCloudFileIndex therefore collects the records and loads them only on true.
            element(tag);
        }
    });
    if (!rootNamed)
        return std::nullopt;
    return read && rootSeen;
}

QString cloudIndexAttributeText(std::optional<QByteArrayView> value) {
    if (!value)
        return QString();
    // An empty value must stay distinct from an absent one: readCloudPathFileIndex skips a record
    // only when its path is null.
    return value->isEmpty() ? QString(QLatin1String("")) : QString::fromUtf8(*value);
}

bool isCloudIndexAscii(QByteArrayView bytes) {
    // Without the cast, a signed char such as 0xC3 would be negative and pass as ASCII. Empty
    // input passes.
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return uchar(byte) < 0x80; });
}

} // namespace quorvix
