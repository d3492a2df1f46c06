/*
 * Converts property lists to and from QVariant trees with libplist. To read, a binary list is
 * first measured straight from its bytes, then parsed into a tree of nodes, which a recursive walk
 * copies into QVariants; XML goes to the parser without the measure. To write, a node tree is
 * built from the QVariant and then serialised. One depth limit bounds both recursions and the
 * measure. Conversion is all or nothing: a single value that cannot be converted fails the whole
 * call.
 */
#include "platform/property_list_helpers.h"

#include "platform/string_table.h"

#include <QDateTime>
#include <QTimeZone>

#include <plist/plist.h>

#include <limits>
#include <memory>
#include <vector>

namespace quorvix {

namespace {

// Property-list dates count seconds from 1 January 2001, UTC.
constexpr qint64 kReferenceDateUnixSeconds = 978307200;

// plist_free() releases a node with everything below it, so holding the root is enough to free a
// whole tree.
struct PlistDeleter {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// The reader and the writer recurse once per level, so this bounds their use of the call stack.
// The measure keeps its own stack and applies the same limit to its length.
constexpr int kMaxDepth = 512;

// Copies a node and its children into `out`; the root is at depth 0. A false from any child is
// passed straight up, and containers are built in a local first, so a failed one leaves `out` as
// it was.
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
        // The bits are taken as signed: a node holding 2^64 - 1 comes out as -1, the same pattern
        // fromVariant() passes on for -1.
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
        // The pointer belongs to the node, so the text is copied; the result must outlive the
        // tree, which the caller frees.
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
        // The constant is 64 bits wide, so neither the sum nor the product is done in 32 bits.
        // With sec = 86400 and usec = 500000 this gives half a second past midnight on 2 January
        // 2001. Microseconds below a millisecond are dropped.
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
            // The key is a fresh copy that must be freed on every path, while the value still
            // belongs to the dictionary. A null value marks the end.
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
        // The iterator is plain allocated memory owned by the caller, which is why the loop breaks
        // on failure instead of returning.
        free(iter);
        if (ok)
            out = map;
        return ok;
    }
    default:
        return false;
    }
}

// ---- the size of a binary list written without sharing ----

// A binary list is "bplist00", its objects, a table of their offsets and a 32-byte trailer. An
// object names the objects it holds by their index, so one object may stand in many places;
// the parser copies it into each of them. The measure visits every object once, remembering
// what it expands to.
enum class Expansion { Fits, TooLarge, Malformed };

// The width must be 1 to 8 to fit the result. The bytes 01 2C give 1 * 256 + 44 = 300.
quint64 readBigEndian(const uchar *bytes, int width) {
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Works out the expanded size without building any node. It keeps a raw pointer into the data, so
// the QByteArray must outlive it. measure() checks the trailer, sizes the per-object tables and
// starts the walk; the other methods rely on those checked fields.
class BinaryListMeasure {
public:
    BinaryListMeasure(const QByteArray &data, qint64 budget)
        : m_bytes(reinterpret_cast<const uchar *>(data.constData())), m_length(quint64(data.size())),
          m_budget(budget) {}

    Expansion measure() {
        // The header and the trailer alone take 40 bytes.
        if (m_length < 8 + 32)
            return Expansion::Malformed;
        const uchar *trailer = m_bytes + m_length - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = readBigEndian(trailer + 8, 8);
        const quint64 top = readBigEndian(trailer + 16, 8);
        m_tableOffset = readBigEndian(trailer + 24, 8);
        const quint64 objectsEnd = m_length - 32;
        // These checks make later table reads safe to index: any index below m_count has its whole
        // offset entry before the trailer. Dividing the room avoids a product that could overflow.
        // In the smallest list, 42 bytes with one object at 8 and the table at 9, the room is (10
        // - 9) / 1 = 1 entry.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_count == 0 ||
            top >= m_count || m_tableOffset < 8 || m_tableOffset > objectsEnd ||
            m_count > (objectsEnd - m_tableOffset) / quint64(m_offsetSize))
            return Expansion::Malformed;
        m_expanded.assign(m_count, Unvisited);
        m_height.assign(m_count, 0);
        m_holdsObjects.assign(m_count, false);
        m_keyState.assign(m_count, 0);
        return walk(top);
    }

private:
    // Both marks are negative, so they cannot be confused with a measured size, which is at least
    // the one marker byte.
    static constexpr qint64 Unvisited = -1;
    static constexpr qint64 Visiting = -2;

    struct Object {
        qint64 ownSize = 0;     // marker, length and payload or references
        quint64 references = 0; // where the references start
        quint64 childCount = 0;
        bool dictionary = false; // its first childCount / 2 references are keys
    };
    // One level of the walk, kept in a vector so that deep nesting does not use the call stack.
    struct Frame {
        quint64 index;
        Object object;
        quint64 next; // the next reference to follow
        qint64 size;  // own size and the children measured so far
        int height;   // levels below this object
    };

    // Sums stop at one past the budget, which still reads as too large however many more children
    // are added.
    qint64 add(qint64 a, qint64 b) const { return std::min(a + b, m_budget + 1); }

    // Reads one object's marker and length and checks that its payload lies between the header and
    // the offset table. It does not look at the children; walk() and isKey() both depend on these
    // bounds before touching the bytes.
    bool describe(quint64 index, Object &out) const {
        // walk() passes the same Object again and again, so the dictionary flag and child count of
        // the last one must go.
        out = Object();
        const quint64 at =
            readBigEndian(m_bytes + m_tableOffset + index * quint64(m_offsetSize), m_offsetSize);
        if (at < 8 || at >= m_tableOffset)
            return false;
        const uchar marker = m_bytes[at];
        quint64 size = marker & 0x0f;
        quint64 pos = at + 1;
        // A low nibble of 15 means that the length follows as an integer object of its own. The
        // bytes 5F 11 01 2C start an ASCII string: 11 announces 2 bytes, they give 300, and with
        // the 4 leading bytes the object's own size is 304.
        const auto readLength = [&]() {
            if (size != 0x0f)
                return true;
            if (pos >= m_tableOffset || (m_bytes[pos] >> 4) != 0x1 || (m_bytes[pos] & 0x0f) > 3)
                return false;
            const int width = 1 << (m_bytes[pos] & 0x0f);
            if (pos + 1 + quint64(width) > m_tableOffset)
                return false;
            size = readBigEndian(m_bytes + pos + 1, width);
            pos += 1 + quint64(width);
            return true;
        };
        // Elements of `unit` bytes each must lie before the offset table.
        const auto payload = [&](quint64 elements, quint64 unit, quint64 *bytes) {
            // `pos` never passes the table here, so the subtraction cannot wrap, and dividing
            // keeps a huge element count from overflowing the product.
            if (elements > (m_tableOffset - pos) / unit)
                return false;
            *bytes = elements * unit;
            return true;
        };
        quint64 bytes = 0;
        switch (marker >> 4) {
        case 0x0: // null, booleans, fill
            break;
        case 0x1: // integer and real of 2^n bytes
        case 0x2:
            if (size > 4 || !payload(1, quint64(1) << size, &bytes))
                return false;
            break;
        case 0x3: // date
            if (!payload(1, 8, &bytes))
                return false;
            break;
        case 0x4: // data, ASCII and UTF-8 strings
        case 0x5:
        case 0x7:
            if (!readLength() || !payload(size, 1, &bytes))
                return false;
            break;
        case 0x6: // UTF-16 string
            if (!readLength() || !payload(size, 2, &bytes))
                return false;
            break;
        case 0x8: // keyed-archive UID
            // The low nibble holds the byte count less one.
            if (!payload(1, size + 1, &bytes))
                return false;
            break;
        case 0xA: // array and sets
        case 0xB:
        case 0xC:
            if (!readLength() || !payload(size, quint64(m_refSize), &bytes))
                return false;
            out.childCount = size;
            break;
        case 0xD: // dictionary: the keys' references, then the values'
            // The first test keeps size * 2 from wrapping to a small number that would pass the
            // payload check.
            if (!readLength() || size > std::numeric_limits<quint64>::max() / 2 ||
                !payload(size * 2, quint64(m_refSize), &bytes))
                return false;
            out.childCount = size * 2;
            out.dictionary = true;
            break;
        default:
            return false;
        }
        out.references = pos;
        // For containers this counts the references themselves, not what they lead to; walk() adds
        // that.
        out.ownSize = qint64(std::min<quint64>(pos - at + bytes, quint64(m_budget) + 1));
        return true;
    }

    // Whether the object can be a dictionary key: an ASCII string, or a UTF-16 one without a
    // U+0000 unit (the parser makes no key of that, and fails an assertion reading it back).
    // Each object is looked at once, however many dictionaries name it.
    bool isKey(quint64 index) {
        if (m_keyState[index] == 0) {
            bool key = false;
            Object object;
            const quint64 at =
                readBigEndian(m_bytes + m_tableOffset + index * quint64(m_offsetSize), m_offsetSize);
            // The offset is unchecked until describe() accepts the object, so its marker may be
            // read only inside this branch.
            if (describe(index, object)) {
                const uchar kind = m_bytes[at] >> 4;
                key = kind == 0x5;
                if (kind == 0x6) {
                    key = true;
                    const quint64 end = at + quint64(object.ownSize);
                    // `references` is where the payload starts, here the text. A unit is two
                    // bytes, and it is U+0000 when both are zero.
                    for (quint64 unit = object.references; key && unit + 1 < end; unit += 2)
                        key = m_bytes[unit] != 0 || m_bytes[unit + 1] != 0;
                }
            }
            m_keyState[index] = key ? 1 : 2;
        }
        return m_keyState[index] == 1;
    }

    // Walks depth first from the top object, adding each finished child's size to its parent. Take
    // an array of two one-byte references (own size 3) that both name a 98-character string (3 +
    // 98 = 101). The first reference measures the string and brings the array to 104; the second
    // reuses the remembered 101 and brings it to 205, though the file stores the string once.
    Expansion walk(quint64 top) {
        std::vector<Frame> stack;
        Object object;
        if (!describe(top, object))
            return Expansion::Malformed;
        m_expanded[top] = Visiting;
        stack.push_back({top, object, 0, object.ownSize, 0});
        while (!stack.empty()) {
            Frame &frame = stack.back();
            // Tested on every pass, so the walk stops soon after the budget is passed instead of
            // finishing the list.
            if (frame.size > m_budget)
                return Expansion::TooLarge;
            if (frame.next < frame.object.childCount) {
                const quint64 child = readBigEndian(
                    m_bytes + frame.object.references + frame.next * quint64(m_refSize), m_refSize);
                ++frame.next;
                // An object still marked Visiting is on the stack above, so naming it again closes
                // a circle. The range test comes first because `child` indexes the tables.
                if (child >= m_count || m_expanded[child] == Visiting)
                    return Expansion::Malformed; // a reference out of the table, or in a circle
                // `next` has already moved on, so it counts from 1 here. With two pairs childCount
                // is 4: references 1 and 2 are keys, 3 and 4 are values.
                if (frame.object.dictionary && frame.next <= frame.object.childCount / 2 && !isKey(child))
                    return Expansion::Malformed;
                if (m_expanded[child] != Unvisited) {
                    // Writers share strings, numbers, dates and data, never an array, set or
                    // dictionary that holds something: one named twice is how a few bytes
                    // become millions of objects within any byte budget.
                    if (m_holdsObjects[child])
                        return Expansion::TooLarge;
                    frame.size = add(frame.size, m_expanded[child]);
                    frame.height = std::max(frame.height, m_height[child] + 1);
                    if (int(stack.size()) + m_height[child] > kMaxDepth)
                        return Expansion::TooLarge;
                    continue;
                }
                if (int(stack.size()) >= kMaxDepth)
                    return Expansion::TooLarge;
                if (!describe(child, object))
                    return Expansion::Malformed;
                m_expanded[child] = Visiting;
                // Empty containers are not marked and may be shared like strings.
                m_holdsObjects[child] = object.childCount > 0;
                // push_back() may move the frames, so `frame` must not be used after this.
                stack.push_back({child, object, 0, object.ownSize, 0});
                continue;
            }
            // Copied because pop_back() ends the life of the frame the reference points to.
            const Frame done = frame;
            stack.pop_back();
            // Replacing the Visiting mark lets later references reuse the size instead of being
            // taken for a circle.
            m_expanded[done.index] = done.size;
            m_height[done.index] = done.height;
            if (!stack.empty()) {
                Frame &parent = stack.back();
                parent.size = add(parent.size, done.size);
                parent.height = std::max(parent.height, done.height + 1);
            }
        }
        return m_expanded[top] <= m_budget ? Expansion::Fits : Expansion::TooLarge;
    }

    const uchar *m_bytes;
    quint64 m_length;
    qint64 m_budget;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_tableOffset = 0;
    std::vector<qint64> m_expanded; // bytes once measured, else Unvisited or Visiting
    std::vector<int> m_height;
    std::vector<bool> m_holdsObjects; // a container with at least one element
    std::vector<char> m_keyState;     // 0 not yet looked at, 1 a key, 2 no key
};

// Builds a node tree that the caller owns, or returns null if the value or anything inside it
// cannot be written. An item is never skipped, so a list cannot come back shorter than it went in.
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
        // toVariant() returns integers as qint64, so a larger number would read back negative.
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return nullptr;
        return plist_new_uint(uint64_t(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        // The library takes a C string and would cut the text at the first zero character. Data
        // below carries its length and may hold zeros.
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
        // Division rounds toward zero, but the fraction must not be negative. For 1.5 seconds
        // before the reference date, -1500 splits into -1 and -500, which becomes -2 seconds plus
        // 500 ms.
        if (ms < 0) {
            ms += 1000;
            --sec;
        }
        // The library takes 32-bit seconds, which reach about 68 years either side of 2001.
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
            // The smart pointer frees the array with the nodes already appended; those belong to
            // it from the append on.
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
        // A map is written in key order, a hash in its own arbitrary order, so equal hashes may
        // give different bytes.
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

QVariant propertyListWithData(const QByteArray &data, QuorvixError *error, qint64 maximumExpandedSize) {
    const auto fail = [&]() {
        setError(error, QuorvixErrorWithDetails(PropertyListReadCorruptError,
                                                localizedString(QStringLiteral("plist_read_error")),
                                                localizedString(QStringLiteral("plist_read_error_reason"))));
        return QVariant();
    };
    // libplist takes 32-bit lengths, so longer data must be refused before the cast below cuts its
    // size.
    if (data.isEmpty() || data.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return fail();
    plist_t root = nullptr;
    const auto length = uint32_t(data.size());
    if (plist_is_binary(data.constData(), length)) {
        // Must run before the parser, which would already make the copies being measured. A
        // negative maximum counts as 0, which no object fits.
        switch (BinaryListMeasure(data, std::max<qint64>(maximumExpandedSize, 0)).measure()) {
        case Expansion::Fits:
            break;
        case Expansion::TooLarge:
            setError(error,
                     QuorvixErrorWithDetails(PropertyListTooLargeError,
                                             localizedString(QStringLiteral("plist_read_error")),
                                             localizedString(QStringLiteral("plist_read_too_large_reason"))));
            return QVariant();
        case Expansion::Malformed:
            return fail();
        }
        plist_from_bin(data.constData(), length, &root);
    } else
        plist_from_xml(data.constData(), length, &root);
    if (!root)
        return fail();
    // Takes ownership before the conversion, so the tree is freed when that fails too. The result
    // holds copies and does not depend on it.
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
    // The library's status is not looked at; a buffer left null is the sign of failure.
    if (!bytes)
        return fail();
    // Copied first, because the buffer belongs to the library and goes back through the free
    // function that matches the format.
    QByteArray result(bytes, qsizetype(length));
    if (format == PropertyListXMLFormat)
        plist_to_xml_free(bytes);
    else
        plist_to_bin_free(bytes);
    return result;
}

} // namespace quorvix
