#include "formats/conversions/custom_mind_map_importer.h"

#include "formats/conversions/conversion_errors.h"
#include "formats/conversions/conversion_limits.h"
#include "formats/conversions/imported_map_finisher.h"
#include "model/mind_map.h"

namespace quorvix {

bool CustomMindMapImporter::importMindMapFromData(const QByteArray &data, QuorvixError *error) {
    MindMap *map = mindMap();
    if (!map || data.isEmpty())
        return false;
    if (!map->nodes().isEmpty()) {
        setConversionError(error, ConversionErrorMapNotEmpty, "conversion_error_map_not_empty");
        return false;
    }
    const ConversionLimits &limits = ConversionLimits::current();
    if (!limits.checkDocumentSize(data.size(), error))
        return false;
    XmlParseOptions options;
    options.dropBlankText = !keepsBlankText();
    const XmlDocument document = XmlDocument::fromData(data, error, options);
    if (document.isNull())
        return false;
    if (!limits.checkXmlDocument(document, error))
        return false;
    m_topicsMade = 0;
    m_tooManyTopics = false;
    if (!handleRootElement(document.rootElement())) {
        setConversionError(error, ConversionErrorNotRecognised, "conversion_error_not_recognised",
                           formatName());
        return false;
    }
    if (m_tooManyTopics) {
        limits.checkTopicCount(m_topicsMade + 1, error);
        return false;
    }
    ImportedMapFinisher::finishImportedMap(map, false);
    return true;
}

MindMapNode *CustomMindMapImporter::addImportedNode(MindMapNode *parent) {
    if (m_tooManyTopics || !ConversionLimits::current().checkTopicCount(m_topicsMade + 1, nullptr)) {
        m_tooManyTopics = true;
        return nullptr;
    }
    ++m_topicsMade;
    MindMapNode *node = addNodeLoadingAtLocation(m_center);
    if (parent)
        node->linkToParent(parent);
    return node;
}

} // namespace quorvix
