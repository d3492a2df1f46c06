/*
 * Holds imports to one process-wide set of caps and turns a breach into a localized error.
 * mayStartImport() is the gate before parsing; the check methods then compare sizes, depths,
 * lengths and counts through withinLimit(). checkXmlDocument() judges a document already parsed,
 * while readPropertyList() parses under the size cap itself.
 */
#include "formats/conversions/conversion_limits.h"

#include "formats/conversions/conversion_errors.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "model/mind_map.h"
#include "platform/property_list_helpers.h"
#include "platform/xml_document.h"

namespace quorvix {

// The header writes these depths as plain numbers; the two assertions stop the build when
// kMaximumTopicDepth changes without them.
static_assert(ConversionLimits{}.maximumXmlDepth == kMaximumTopicDepth + 8,
              "XML outlines nest their topics as deep as the map's own documents");
static_assert(ConversionLimits{}.maximumTextDepth == kMaximumTopicDepth,
              "text outlines nest their topics as deep as the map's own documents");

namespace {

ConversionLimits &shared() {
    static ConversionLimits limits;
    return limits;
}

QString megabytes(qint64 bytes) {
    // Four significant digits without trailing zeros: 134217728 bytes give "128", 1572864 give
    // "1.5".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 4);
}

// Affects only how the limit is written in the message, not the comparison.
enum class LimitUnit { Count, Bytes };

// Whether a value keeps within its limit; else the error names the limit (bytes in megabytes).
bool withinLimit(qint64 value, qint64 limit, LimitUnit unit, int code, const char *key, QuorvixError *error) {
    // The limit itself still passes: with a maximum depth of 256, 256 is accepted and 257 refused.
    if (value <= limit)
        return true;
    setConversionError(error, code, key,
                       unit == LimitUnit::Bytes ? megabytes(limit) : QString::number(limit));
    return false;
}

} // namespace

const ConversionLimits &ConversionLimits::current() {
    return shared();
}

void ConversionLimits::setCurrent(const ConversionLimits &limits) {
    // Overwrites the shared object in place, so references obtained earlier from current() show
    // the new caps too.
    shared() = limits;
}

bool ConversionLimits::checkDocumentSize(qint64 size, QuorvixError *error) const {
    return withinLimit(size, maximumDocumentSize, LimitUnit::Bytes, ConversionErrorTooLarge,
                       "conversion_error_too_large", error);
}

bool ConversionLimits::checkPdfSize(qint64 size, QuorvixError *error) const {
    return withinLimit(size, maximumPdfSize, LimitUnit::Bytes, ConversionErrorTooLarge,
                       "conversion_error_too_large", error);
}

bool ConversionLimits::checkDepth(qint64 depth, QuorvixError *error) const {
    return withinLimit(depth, maximumDepth, LimitUnit::Count, ConversionErrorTooDeep,
                       "conversion_error_too_deep", error);
}

bool ConversionLimits::checkTextDepth(qint64 levels, QuorvixError *error) const {
    return withinLimit(levels, maximumTextDepth, LimitUnit::Count, ConversionErrorTooDeep,
                       "conversion_error_too_deep", error);
}

bool ConversionLimits::checkValueLength(qint64 length, QuorvixError *error) const {
    // Counted in bytes but reported as a plain number, 4194304 by default, not in megabytes.
    return withinLimit(length, maximumValueLength, LimitUnit::Count, ConversionErrorValueTooLong,
                       "conversion_error_value_too_long", error);
}

bool ConversionLimits::checkTopicCount(qint64 count, QuorvixError *error) const {
    // Shares its error code with the size checks; only the message key tells the two apart.
    return withinLimit(count, maximumTopics, LimitUnit::Count, ConversionErrorTooLarge,
                       "conversion_error_too_many_topics", error);
}

bool ConversionLimits::checkXmlDocument(const XmlDocument &document, QuorvixError *error) const {
    const XmlDocumentShape shape = document.shape();
    if (shape.declaresEntities) {
        setConversionError(error, ConversionErrorEntities, "conversion_error_entities");
        return false;
    }
    // The && stops at the first breach, so a depth error is not overwritten by one about value
    // length.
    return withinLimit(shape.depth, maximumXmlDepth, LimitUnit::Count, ConversionErrorTooDeep,
                       "conversion_error_too_deep", error) &&
           checkValueLength(shape.longestValue, error);
}

ConversionLimits::PropertyListRead ConversionLimits::readPropertyList(const QByteArray &data, QVariant *plist,
                                                                      QuorvixError *error) const {
    // A separate error keeps the caller's untouched when the data is simply no property list; only
    // TooLarge is passed on.
    QuorvixError readError;
    const QVariant value = propertyListWithData(data, &readError, maximumDocumentSize);
    // Assigned whatever the outcome, so after a failed read *plist holds an invalid value.
    if (plist)
        *plist = value;
    if (value.isValid())
        return PropertyListRead::Read;
    if (readError.code != PropertyListTooLargeError)
        return PropertyListRead::NotPropertyList;
    setConversionError(error, ConversionErrorTooLarge, "conversion_error_too_large",
                       megabytes(maximumDocumentSize));
    return PropertyListRead::TooLarge;
}

bool mayStartImport(const MindMap *map, const QByteArray &data, QuorvixError *error) {
    if (!map || data.isEmpty())
        return false;
    // Tested before the size, so oversized data for a map that already has topics reports
    // ConversionErrorMapNotEmpty.
    if (!map->nodes().isEmpty()) {
        setConversionError(error, ConversionErrorMapNotEmpty, "conversion_error_map_not_empty");
        return false;
    }
    return ConversionLimits::current().checkDocumentSize(data.size(), error);
}

} // namespace quorvix
