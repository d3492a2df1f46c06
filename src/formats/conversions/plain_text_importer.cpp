#include "formats/conversions/plain_text_importer.h"

#include "base/line_breaks.h"
#include "formats/conversions/conversion_errors.h"
#include "formats/conversions/conversion_limits.h"
#include "formats/conversions/imported_map_finisher.h"
#include "formats/conversions/text_encoding_detector.h"
#include "model/mind_map.h"
#include "platform/string_table.h"

#include <QList>

namespace quorvix {

namespace {

// Trims spaces and tabs (only those) at both ends.
QString trimmedLine(const QString &line) {
    qsizetype start = 0, end = line.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(line.at(start)))
        ++start;
    while (end > start && blank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

} // namespace

int PlainTextImporter::leadTabCount(const QString &line) {
    int count = 0;
    while (count < line.size() && line.at(count) == u'\t')
        ++count;
    return count;
}

bool PlainTextImporter::importMindMapFromData(const QByteArray &data, QuorvixError *error) {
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
    QString text;
    if (!TextEncodingDetector::decode(data, &text)) {
        setConversionError(error, ConversionErrorNotDecodable, "conversion_error_not_decodable");
        return false;
    }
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
        if (!limits.checkDepth(leadTabCount(line), error) || !limits.checkValueLength(line.size(), error))
            return false;
    }
    // The topics that may still take children, each with its level below the outline's top: the
    // parent of a line is the newest topic made whose level lies above the line's depth, and a topic
    // made later at a level not above an earlier one's hides that earlier one for good.
    struct Open {
        MindMapNode *node;
        int level;
    };
    QList<Open> open;
    MindMapNode *last = nullptr;
    int lastDepth = -1;
    for (qsizetype i = 0; i < m_buffer.size(); ++i) {
        const QString &line = m_buffer.at(i);
        if (line.isEmpty())
            continue;
        const int depth = leadTabCount(line);
        const QString text = trimmedLine(line);
        if (last && depth == lastDepth && text.startsWith(u'[')) {
            qsizetype close = -1;
            for (qsizetype j = i + 1; j < m_buffer.size(); ++j) {
                if (leadTabCount(m_buffer.at(j)) != depth)
                    break;
                if (trimmedLine(m_buffer.at(j)) == u"]") {
                    close = j;
                    break;
                }
            }
            if (close > 0) {
                QStringList note;
                for (qsizetype j = i + 1; j < close; ++j)
                    note.append(trimmedLine(m_buffer.at(j)));
                last->setNote(note.join(u'\n'), TextFormatPlain);
                i = close;
                continue;
            }
        }
        while (!open.isEmpty() && open.constLast().level >= depth)
            open.removeLast();
        MindMapNode *parent = open.isEmpty() ? nullptr : open.constLast().node;
        const int level = open.isEmpty() ? 0 : open.constLast().level + 1;
        MindMapNode *node = addNodeLoadingAtLocation(QPointF());
        if (parent)
            node->linkToParent(parent);
        node->setText(text, TextFormatPlain);
        open.append({node, level});
        last = node;
        lastDepth = depth;
    }
    return true;
}

void PlainTextImporter::detectPlainTextFile() {
    MindMap *map = mindMap();
    const QList<MindMapNodePtr> nodes = map->nodes();
    if (nodes.size() < 2)
        return;
    for (const MindMapNodePtr &node : nodes)
        if (node->parent())
            return;
    MindMapNode *theme = addNodeLoadingAtLocation(QPointF());
    theme->setText(localizedString(QStringLiteral("import_text_central_theme_title")), TextFormatPlain);
    for (const MindMapNodePtr &node : nodes)
        node->linkToParent(theme);
}

} // namespace quorvix
