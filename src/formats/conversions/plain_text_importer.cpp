/*
 * Builds a map from tab-indented text: importMindMapFromData decodes the bytes and splits them
 * into m_buffer, convertTextLines checks those lines and makes the topics, and detectPlainTextFile
 * then gives a list without any indentation a central theme. The steps depend on this order, since
 * each works on what the one before left in m_buffer or in the map.
 */
#include "formats/conversions/plain_text_importer.h"

#include "base/line_breaks.h"
#include "formats/conversions/conversion_errors.h"
#include "formats/conversions/conversion_limits.h"
#include "formats/conversions/imported_map_finisher.h"
#include "formats/conversions/text_encoding_detector.h"
#include "model/mind_map.h"
#include "model/plain_text_outline.h"
#include "platform/string_table.h"

#include <QList>

#include <algorithm>

namespace quorvix {

bool PlainTextImporter::importMindMapFromData(const QByteArray &data, QuorvixError *error) {
    MindMap *map = mindMap();
    if (!mayStartImport(map, data, error))
        return false;
    QString text;
    if (!TextEncodingDetector::decode(data, &text)) {
        setConversionError(error, ConversionErrorNotDecodable, "conversion_error_not_decodable");
        return false;
    }
    // Comes before the split, which cuts at '\n' alone.
    text = normalizeLineBreaks(text);
    if (text.isEmpty())
        return false;
    m_buffer = text.split(u'\n');
    if (!convertTextLines(error))
        return false;
    detectPlainTextFile();
    ImportedMapFinisher::finishImportedMap(map, true);
    return true;
}

bool PlainTextImporter::convertTextLines(QuorvixError *error) {
    const ConversionLimits &limits = ConversionLimits::current();
    // First every line is checked, so that a file beyond the limits makes no topic at all.
    for (const QString &line : std::as_const(m_buffer)) {
        // A line's tabs ask for its level: one tab, the second level.
        if (!limits.checkTextDepth(qint64(PlainTextOutline::leadTabCount(line)) + 1, error) ||
            !limits.checkValueLength(line.size(), error))
            return false;
    }
    const QList<PlainTextOutline::Entry> entries = PlainTextOutline::parseLines(m_buffer);
    // A flat list gets one topic more, its central theme.
    const bool flat = entries.size() >= 2 && std::all_of(entries.cbegin(), entries.cend(),
                                                         [](const auto &entry) { return entry.parent < 0; });
    // `flat` has to agree with the test in detectPlainTextFile: three unindented lines count as
    // four topics, a single line as one.
    if (!limits.checkTopicCount(entries.size() + (flat ? 1 : 0), error))
        return false;
    QList<MindMapNode *> made;
    made.reserve(entries.size());
    for (const PlainTextOutline::Entry &entry : entries) {
        MindMapNode *node = addNodeLoadingAtLocation(QPointF());
        // A parent is an index into `entries`, and so into `made`; it must point to an earlier
        // entry, whose topic exists by now.
        if (entry.parent >= 0)
            node->linkToParent(made.at(entry.parent));
        node->setText(entry.text, TextFormatPlain);
        if (entry.hasNote)
            node->setNote(entry.note, TextFormatPlain);
        made.append(node);
    }
    return true;
}

void PlainTextImporter::detectPlainTextFile() {
    MindMap *map = mindMap();
    // This copy is taken before the theme is added, so the last loop does not meet the theme and
    // link it to itself.
    const QList<MindMapNodePtr> nodes = map->nodes();
    if (nodes.size() < 2)
        return;
    // One topic with a parent is enough to show that the text had a structure of its own, and the
    // map stays as it is.
    for (const MindMapNodePtr &node : nodes)
        if (node->parent())
            return;
    MindMapNode *theme = addNodeLoadingAtLocation(QPointF());
    theme->setText(localizedString(QStringLiteral("import_text_central_theme_title")), TextFormatPlain);
    for (const MindMapNodePtr &node : nodes)
        node->linkToParent(theme);
}

} // namespace quorvix
