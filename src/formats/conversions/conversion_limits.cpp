#include "formats/conversions/conversion_limits.h"

#include "formats/conversions/conversion_errors.h"
#include "model/mind_map.h"
#include "platform/property_list_helpers.h"
#include "platform/xml_document.h"

namespace quorvix {

namespace {

ConversionLimits &shared() {
    static ConversionLimits limits;
    return limits;
}

QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 4);
}

} // namespace

const ConversionLimits &ConversionLimits::current() {
    return shared();
}

void ConversionLimits::setCurrent(const ConversionLimits &limits) {
    shared() = limits;
}

bool ConversionLimits::checkDocumentSize(qint64 size, QuorvixError *error) const {
    if (size <= maximumDocumentSize)
        return true;
    setConversionError(error, ConversionErrorTooLarge, "conversion_error_too_large",
                       megabytes(maximumDocumentSize));
    return false;
}

bool ConversionLimits::checkPdfSize(qint64 size, QuorvixError *error) const {
    if (size <= maximumPdfSize)
        return true;
    setConversionError(error, ConversionErrorTooLarge, "conversion_error_too_large",
                       megabytes(maximumPdfSize));
    return false;
}

bool ConversionLimits::checkDepth(qint64 depth, QuorvixError *error) const {
    if (depth <= maximumDepth)
        return true;
    setConversionError(error, ConversionErrorTooDeep, "conversion_error_too_deep",
                       QString::number(maximumDepth));
    return false;
}

bool ConversionLimits::checkValueLength(qint64 length, QuorvixError *error) const {
    if (length <= maximumValueLength)
        return true;
    setConversionError(error, ConversionErrorValueTooLong, "conversion_error_value_too_long",
                       QString::number(maximumValueLength));
    return false;
}

bool ConversionLimits::checkTopicCount(qint64 count, QuorvixError *error) const {
    if (count <= maximumTopics)
        return true;
    setConversionError(error, ConversionErrorTooLarge, "conversion_error_too_many_topics",
                       QString::number(maximumTopics));
    return false;
}

bool ConversionLimits::checkXmlDocument(const XmlDocument &document, QuorvixError *error) const {
    const XmlDocumentShape shape = document.shape();
    if (shape.declaresEntities) {
        setConversionError(error, ConversionErrorEntities, "conversion_error_entities");
        return false;
    }
    return checkDepth(shape.depth, error) && checkValueLength(shape.longestValue, error);
}

ConversionLimits::PropertyListRead ConversionLimits::readPropertyList(const QByteArray &data, QVariant *plist,
                                                                      QuorvixError *error) const {
    QuorvixError readError;
    const QVariant value = propertyListWithData(data, &readError, maximumDocumentSize);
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
    if (!map->nodes().isEmpty()) {
        setConversionError(error, ConversionErrorMapNotEmpty, "conversion_error_map_not_empty");
        return false;
    }
    return ConversionLimits::current().checkDocumentSize(data.size(), error);
}

} // namespace quorvix
