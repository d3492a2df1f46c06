#include "formats/conversions/custom_mind_map_importer.h"

#include "formats/conversions/conversion_errors.h"
#include "formats/conversions/conversion_limits.h"
#include "formats/conversions/imported_map_finisher.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/node_text_measurer.h"
#include "styles/style_sheet.h"

namespace quorvix {

namespace {

// Smaller imports are measured faster than a thread is woken for them.
constexpr qsizetype MeasuredAheadBytes = 256 * 1024;

} // namespace

bool CustomMindMapImporter::importMindMapFromData(const QByteArray &data, QuorvixError *error) {
    MindMap *map = mindMap();
    if (!mayStartImport(map, data, error))
        return false;
    const ConversionLimits &limits = ConversionLimits::current();
    XmlParseOptions options;
    options.dropBlankText = !keepsBlankText();
    options.undeclaredEncoding = undeclaredEncoding();
    // Topics may nest as deep as in the map's own documents; the depth is checked below.
    options.deepNesting = true;
    const XmlDocument document = XmlDocument::fromData(data, error, options);
    if (document.isNull())
        return false;
    if (!limits.checkXmlDocument(document, error))
        return false;
    m_topicsMade = 0;
    m_tooManyTopics = false;
    // The texts of a large import are measured on another thread while the topics are made, each
    // in the font of its level in the style sheet, as when a large map is read: the finishing then
    // finds most sizes ready. Not when the text measurer already remembers about as many sizes.
    const qsizetype expectedTopics = data.size() / 128;
    if (data.size() >= MeasuredAheadBytes && NodeTextMeasurer::measuresWithTextSizeCalculator() &&
        TextSizeCalculator::instance().rememberedSizes() < expectedTopics) {
        m_measuring.emplace();
        TextSizeCalculator::instance().reserveSizes(TextSizeCalculator::instance().rememberedSizes() +
                                                    expectedTopics);
        m_levelFonts[0] = StyleSheet::centralThemeFont();
        m_levelFonts[1] = StyleSheet::mainBranchFont();
        m_levelFonts[2] = StyleSheet::subBranchFont();
    }
    const bool handled = handleRootElement(document.rootElement());
    // What the thread has not measured by now the finishing measures itself: the two would
    // share the fonts' locks.
    m_measuring.reset();
    if (!handled) {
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

void CustomMindMapImporter::measureAhead(const MindMapNode *node) {
    if (!m_measuring || !node)
        return;
    // Texts of more lines, or of other scripts, the measuring thread leaves alone.
    const QString &text = node->text();
    if (text.isEmpty() || node->textFormat() == TextFormatRich)
        return;
    const int level = !node->parent() ? 0 : !node->parent()->parent() ? 1 : 2;
    m_measuring->add(text, m_levelFonts[level]);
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
