#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "clouds/common/cloud_files.h"
#include "platform/timestamp.h"
#include "platform/xml_document.h"
#include "platform/xml_element.h"

namespace quorvix {

// The index files of the clouds' caches: one root element holding one element
// per record, each field of a record an attribute. A service describes its
// record by a table of fields; reading and writing the file is done here.

// One attribute of a record: `value` gives the text written (an empty text is
// left out), `take` receives the attribute's text (null when it is absent);
// a field without `take` is read by whoever makes the record (its key). A
// date or a flag also reads a scanned value of ASCII bytes as it is
// (`takeAscii`), without making a text of it first.
template <typename Record> struct CloudIndexField {
    const char *name;
    QString (*value)(const Record &record);
    void (*take)(Record &record, const QString &text);
    void (*takeAscii)(Record &record, QByteArrayView bytes) = nullptr;
};

// The bytes a cache file name spells as pairs of hexadecimal digits (either
// letter case; a single digit left over at the end is ignored); none when a
// pair is no hexadecimal number.
std::optional<QByteArray> cloudBytesOfHexPairs(const QString &text);

// Dates are seconds since 1 January 2001 UTC printed "%f"; a null date is not written.
QString cloudIndexDateText(const Timestamp &date);
QString cloudIndexDateText(const QDateTime &date);
// A date read back; null for an absent or unreadable text.
Timestamp cloudIndexTimestamp(const QString &text);
Timestamp cloudIndexTimestamp(QByteArrayView ascii);
QDateTime cloudIndexDateTime(const QString &text);
// A flag is written "true" when set, and read as set when "true" in any letter case.
inline QString cloudIndexFlagText(bool value) {
    return value ? QStringLiteral("true") : QString();
}
inline bool cloudIndexFlag(const QString &text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Sets a date field of either kind from a date read back.
template <auto Get, auto Set, typename Record> void setCloudIndexDate(Record &record, const Timestamp &date) {
    if constexpr (std::is_same_v<decltype((record.*Get)()), QDateTime>)
        (record.*Set)(date.isNull() ? QDateTime() : date.toDateTime());
    else
        (record.*Set)(date);
}

// The fields of a table, each on a line: a key (read by whoever makes the
// record), a text, a date and the two every file record has.
template <typename Record, auto Get> CloudIndexField<Record> cloudKeyField(const char *name) {
    return {name, [](const Record &record) { return QString((record.*Get)()); }, nullptr};
}
template <typename Record, auto Get, auto Set> CloudIndexField<Record> cloudTextField(const char *name) {
    return {name, [](const Record &record) { return QString((record.*Get)()); },
            [](Record &record, const QString &text) { (record.*Set)(text); }};
}
template <typename Record, auto Get, auto Set> CloudIndexField<Record> cloudDateField(const char *name) {
    return {name, [](const Record &record) { return cloudIndexDateText((record.*Get)()); },
            [](Record &record, const QString &text) { setCloudIndexDate<Get, Set>(record, cloudIndexTimestamp(text)); },
            [](Record &record, QByteArrayView bytes) {
                setCloudIndexDate<Get, Set>(record, cloudIndexTimestamp(bytes));
            }};
}
// "access", the last access of the file.
template <typename Record> CloudIndexField<Record> cloudAccessField() {
    return cloudDateField<Record, &Record::lastAccessed, &Record::setLastAccessed>("access");
}
// "offline", the flag of a file kept offline.
template <typename Record> CloudIndexField<Record> cloudOfflineField() {
    return {"offline", [](const Record &record) { return cloudIndexFlagText(record.offlineAvailable()); },
            [](Record &record, const QString &text) { record.setOfflineAvailable(cloudIndexFlag(text)); },
            [](Record &record, QByteArrayView bytes) {
                record.setOfflineAvailable(bytes.compare("true", Qt::CaseInsensitive) == 0);
            }};
}

// "unkept-id" and "unkept-version", what a new map's first upload left on
// the server when it was not kept whole; absent in records without one.
template <typename Record> CloudIndexField<Record> cloudUnkeptIdField() {
    return cloudTextField<Record, &Record::unkeptItemId, &Record::setUnkeptItemId>("unkept-id");
}
template <typename Record> CloudIndexField<Record> cloudUnkeptVersionField() {
    return cloudTextField<Record, &Record::unkeptVersion, &Record::setUnkeptVersion>("unkept-version");
}

// How an index file's root is recognised: its name ignoring letter case, the
// qualified name or (`byLocalName`) the name without a namespace prefix.
struct CloudIndexRoot {
    const char *name;
    bool byLocalName = false;
};

// Calls `element` for each child of that name of the root; false (and no
// call) when the data is no XML document with that root.
bool readCloudIndexElements(const QByteArray &data, CloudIndexRoot root, const char *elementName,
                            const std::function<void(const XmlElement &root)> &rootRead,
                            const std::function<void(const XmlElement &element)> &element);

// Sets each field of the table from the element's attributes.
template <typename Record, std::size_t N>
void takeCloudIndexFields(Record &record, const XmlElement &element,
                          const CloudIndexField<Record> (&fields)[N]) {
    for (const CloudIndexField<Record> &field : fields) {
        if (field.take)
            field.take(record, element.attribute(field.name));
    }
}

// Adds one element per record with the fields of the table in their order.
template <typename Record, std::size_t N>
void addCloudIndexElements(XmlElement &root, const char *elementName,
                           const QList<std::shared_ptr<Record>> &records,
                           const CloudIndexField<Record> (&fields)[N]) {
    for (const std::shared_ptr<Record> &record : records) {
        XmlElement element = root.addChild(elementName);
        for (const CloudIndexField<Record> &field : fields) {
            const QString text = field.value(*record);
            if (!text.isEmpty())
                element.setAttribute(field.name, text);
        }
    }
}

// Calls `element` with the attributes (`attribute(name)`: its text, null when
// absent) of each element of that name just below the root, reading the data
// without building a tree. None when the tree must read it instead: the data
// holds a reference ("&#38;"), which the tree resolves, or its root is not
// named exactly `root.name` (another letter case, a namespace prefix).
std::optional<bool> scanCloudIndexElements(const QByteArray &data, CloudIndexRoot root, const char *elementName,
                                           const std::function<void(const XmlStartTag &tag)> &element);
// The text of a scanned attribute as the tree gives it: null when absent, else never null.
QString cloudIndexAttributeText(std::optional<QByteArrayView> value);
inline QString cloudIndexAttributeText(const XmlStartTag &tag, const char *name) {
    return cloudIndexAttributeText(tag.attribute(name));
}
bool isCloudIndexAscii(QByteArrayView bytes);

// Sets a field from a scanned start tag as from the tree's element.
template <typename Record>
void takeScannedCloudIndexField(Record &record, const XmlStartTag &tag, const CloudIndexField<Record> &field) {
    const std::optional<QByteArrayView> value = tag.attribute(field.name);
    if (value && field.takeAscii && isCloudIndexAscii(*value))
        field.takeAscii(record, *value);
    else
        field.take(record, cloudIndexAttributeText(value));
}

// Reads the "file" records of a file index: `make` gives the record of an
// element from its key attributes (none to leave it out), which takes the
// fields of the table and is kept when valid. The records are scanned, or
// read from the tree where the scan cannot read them alike.
template <typename Record, std::size_t N, typename Cache, typename Make>
bool readCloudFileIndex(const QByteArray &data, CloudIndexRoot root, Cache *cache,
                        const CloudIndexField<Record> (&fields)[N], Make make) {
    if (!cache)
        return false;
    // `attribute(name)` gives the text of an attribute, `take(record, field)` sets a field.
    const auto read = [&](const auto &attribute, const auto &take) -> std::shared_ptr<Record> {
        const std::shared_ptr<Record> item = make(attribute);
        if (!item)
            return nullptr;
        for (const CloudIndexField<Record> &field : fields) {
            if (field.take)
                take(*item, field);
        }
        return item->isValid() ? item : nullptr;
    };
    QList<std::shared_ptr<Record>> items;
    const std::optional<bool> scanned = scanCloudIndexElements(data, root, "file", [&](const XmlStartTag &tag) {
        if (auto item = read([&tag](const char *name) { return cloudIndexAttributeText(tag, name); },
                             [&tag](Record &record, const CloudIndexField<Record> &field) {
                                 takeScannedCloudIndexField(record, tag, field);
                             }))
            items.append(std::move(item));
    });
    if (scanned) {
        if (*scanned) {
            cache->reserve(int(items.size()));
            for (const std::shared_ptr<Record> &item : std::as_const(items))
                cache->itemLoaded(item);
        }
        return *scanned;
    }
    return readCloudIndexElements(data, root, "file", nullptr, [&](const XmlElement &file) {
        if (auto item = read([&file](const char *name) { return file.attribute(name); },
                             [&file](Record &record, const CloudIndexField<Record> &field) {
                                 field.take(record, file.attribute(field.name));
                             }))
            cache->itemLoaded(item);
    });
}

// The records of an index keyed by paths: "path" makes the record.
template <typename Record, std::size_t N, typename Cache>
bool readCloudPathFileIndex(const QByteArray &data, CloudIndexRoot root, Cache *cache,
                            const CloudIndexField<Record> (&fields)[N]) {
    return readCloudFileIndex(data, root, cache, fields, [](const auto &attribute) {
        const QString path = attribute("path");
        return path.isNull() ? nullptr : std::make_shared<Record>(path);
    });
}

// The records of an index keyed by item ids: "id" and "ext" make the record,
// which is left out without either and, with a warning, when they cannot name
// a cached file.
template <typename Record, std::size_t N, typename Cache>
bool readCloudIdFileIndex(const QByteArray &data, CloudIndexRoot root, Cache *cache,
                          const CloudIndexField<Record> (&fields)[N]) {
    return readCloudFileIndex(
        data, root, cache, fields, [](const auto &attribute) -> std::shared_ptr<Record> {
            const QString id = attribute("id");
            const QString extension = attribute("ext");
            if (id.isEmpty() || extension.isEmpty())
                return nullptr;
            auto item = std::make_shared<Record>(id, extension);
            if (item->isValid())
                return item;
            qWarning("ERROR: %s: record skipped, its id or extension cannot name a cached file: %s",
                     Cache::LogName, qPrintable(id));
            return nullptr;
        });
}

// The loading and saving of an index file around a service's filer, which
// gives `loadCacheFromData`, `buildDataFromCache` and its name for the log.
template <typename Filer, typename Cache> class CloudIndexFiler {
public:
    explicit CloudIndexFiler(Cache *cache) : m_cache(cache) {}

    // A missing, unreadable or oversized file loads nothing.
    static void loadCache(Cache *cache) {
        if (!cache)
            return;
        const QByteArray data = readCloudIndexFile(cache->fileName(), Filer::MaximumFileSize);
        if (!data.isEmpty())
            Filer(cache).loadCacheFromData(data);
    }
    // Written whole and atomically; false (the old file kept) when it could not be.
    static bool saveCache(Cache *cache) {
        return cache && writeCloudFileAtomically(cache->fileName(), Filer(cache).buildDataFromCache(),
                                                 Filer::WriterName);
    }

    static constexpr qint64 MaximumFileSize = CloudIndexFileSizeLimit;

protected:
    Cache *m_cache;
};

// The filer of a cloud's file index, whose `Filer` gives the table of its
// record's `Fields`: the root "file-cache" with one "file" per record. A
// `Filer` that names how the root is recognised (`Root`) has its records read
// as they are made: of "path", or of "id" and "ext".
template <typename Filer, typename Cache> class CloudFileIndexFiler : public CloudIndexFiler<Filer, Cache> {
public:
    using CloudIndexFiler<Filer, Cache>::CloudIndexFiler;

    bool loadCacheFromData(const QByteArray &data) { return readRecords(data, Filer::Fields); }

    QByteArray buildDataFromCache() const {
        XmlDocument document("file-cache");
        XmlElement root = document.rootElement();
        addCloudIndexElements(root, "file", this->m_cache->itemsList(), Filer::Fields);
        return document.toData();
    }

private:
    template <typename Record, std::size_t N>
    bool readRecords(const QByteArray &data, const CloudIndexField<Record> (&fields)[N]) {
        if constexpr (std::is_constructible_v<Record, QString>)
            return readCloudPathFileIndex(data, Filer::Root, this->m_cache, fields);
        else
            return readCloudIdFileIndex(data, Filer::Root, this->m_cache, fields);
    }
};

} // namespace quorvix
