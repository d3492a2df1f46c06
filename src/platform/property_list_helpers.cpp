#include "platform/property_list_helpers.h"

#include "platform/string_table.h"

#include <QDateTime>
#include <QTimeZone>

#include <plist/plist.h>

#include <limits>
#include <memory>

namespace quorvix {

namespace {

// Property-list dates count seconds from 1 January 2001, UTC.
constexpr qint64 kReferenceDateUnixSeconds = 978307200;

struct PlistDeleter {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

constexpr int kMaxDepth = 512;

bool toVariant(plist_t node, QVariant &out, int depth) {
    if (!node || depth > kMaxDepth)
        return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        out = bool(value);
        return true;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        out = qint64(value);
        return true;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        out = value;
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        out = text ? QString::fromUtf8(text, qsizetype(length)) : QString(QLatin1String(""));
        return true;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        out = bytes ? QByteArray(bytes, qsizetype(length)) : QByteArray("");
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        const qint64 msecs = (kReferenceDateUnixSeconds + sec) * 1000 + usec / 1000;
        out = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
        return true;
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        out = QVariantMap{{QStringLiteral("CF$UID"), qint64(value)}};
        return true;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        list.reserve(size);
        for (uint32_t i = 0; i < size; ++i) {
            QVariant item;
            if (!toVariant(plist_array_get_item(node, i), item, depth + 1))
                return false;
            list.append(item);
        }
        out = list;
        return true;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return false;
        bool ok = true;
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!value) {
                free(key);
                break;
            }
            QVariant item;
            if (!key || !toVariant(value, item, depth + 1)) {
                free(key);
                ok = false;
                break;
            }
            map.insert(QString::fromUtf8(key), item);
            free(key);
        }
        free(iter);
        if (ok)
            out = map;
        return ok;
    }
    default:
        return false;
    }
}

plist_t fromVariant(const QVariant &value, int depth) {
    if (depth > kMaxDepth || !value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return nullptr;
        return plist_new_uint(uint64_t(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        if (utf8.contains('\0'))
            return nullptr;
        return plist_new_string(utf8.constData());
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return nullptr;
        const qint64 msecs = date.toMSecsSinceEpoch() - kReferenceDateUnixSeconds * 1000;
        qint64 sec = msecs / 1000;
        qint64 ms = msecs % 1000;
        if (ms < 0) {
            ms += 1000;
            --sec;
        }
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
            return nullptr;
        return plist_new_date(int32_t(sec), int32_t(ms * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        PlistPtr array(plist_new_array());
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            plist_t node = fromVariant(item, depth + 1);
            if (!node)
                return nullptr;
            plist_array_append_item(static_cast<plist_t>(array.get()), node);
        }
        return static_cast<plist_t>(array.release());
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistPtr dict(plist_new_dict());
        const QVariantMap map = value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
        auto add = [&](const QString &key, const QVariant &item) {
            const QByteArray utf8 = key.toUtf8();
            if (utf8.contains('\0'))
                return false;
            plist_t node = fromVariant(item, depth + 1);
            if (!node)
                return false;
            plist_dict_set_item(static_cast<plist_t>(dict.get()), utf8.constData(), node);
            return true;
        };
        if (value.typeId() == QMetaType::QVariantMap) {
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                if (!add(it.key(), it.value()))
                    return nullptr;
        } else {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                if (!add(it.key(), it.value()))
                    return nullptr;
        }
        return static_cast<plist_t>(dict.release());
    }
    default:
        return nullptr;
    }
}

} // namespace

QVariant propertyListWithData(const QByteArray &data, QuorvixError *error) {
    const auto fail = [&]() {
        setError(error, QuorvixErrorWithDetails(PropertyListReadCorruptError,
                                                localizedString(QStringLiteral("plist_read_error")),
                                                localizedString(QStringLiteral("plist_read_error_reason"))));
        return QVariant();
    };
    if (data.isEmpty() || data.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return fail();
    plist_t root = nullptr;
    const auto length = uint32_t(data.size());
    if (plist_is_binary(data.constData(), length))
        plist_from_bin(data.constData(), length, &root);
    else
        plist_from_xml(data.constData(), length, &root);
    if (!root)
        return fail();
    PlistPtr owner(root);
    QVariant result;
    if (!toVariant(root, result, 0))
        return fail();
    return result;
}

QByteArray dataWithPropertyList(const QVariant &plist, PropertyListFormat format, QuorvixError *error) {
    const auto fail = [&]() {
        setError(error, QuorvixErrorWithDetails(PropertyListWriteInvalidError,
                                                localizedString(QStringLiteral("plist_write_error")),
                                                localizedString(QStringLiteral("plist_write_error_reason"))));
        return QByteArray();
    };
    if (format != PropertyListXMLFormat && format != PropertyListBinaryFormat)
        return fail();
    PlistPtr root(fromVariant(plist, 0));
    if (!root)
        return fail();
    char *bytes = nullptr;
    uint32_t length = 0;
    if (format == PropertyListXMLFormat)
        plist_to_xml(static_cast<plist_t>(root.get()), &bytes, &length);
    else
        plist_to_bin(static_cast<plist_t>(root.get()), &bytes, &length);
    if (!bytes)
        return fail();
    QByteArray result(bytes, qsizetype(length));
    if (format == PropertyListXMLFormat)
        plist_to_xml_free(bytes);
    else
        plist_to_bin_free(bytes);
    return result;
}

} // namespace quorvix
