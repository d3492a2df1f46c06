#include "model/plain_text_outline.h"

#include "model/mind_map.h"

#include <QRegularExpression>

namespace quorvix {

namespace {

// The topic's plain text on one line: trimmed, inner line breaks as single spaces.
QString outlineLineText(const MindMapNode *node) {
    QString text = node->textAsPlainText().trimmed();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QChar(u'\r'), QChar(u' '));
    text.replace(QChar(u'\n'), QChar(u' '));
    text.replace(QChar(0x2028), QChar(u' '));
    text.replace(QChar(0x2029), QChar(u' '));
    return text;
}

void emitNode(QString &buffer, const MindMapNode *node, int levelOffset) {
    const QString indent(qMax(0, node->nodeLevel() - levelOffset), QChar(u'\t'));
    buffer += indent + outlineLineText(node) + u'\n';
    if (node->hasNote()) {
        buffer += indent + QStringLiteral("[\n");
        static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
        for (const QString &line : node->noteAsPlainText().split(lineBreaks))
            buffer += indent + line + u'\n';
        buffer += indent + QStringLiteral("]\n");
    }
    for (const MindMapNodePtr &child : node->children())
        emitNode(buffer, child.get(), levelOffset);
}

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

QByteArray PlainTextOutline::exportMindMap(MindMap *map, bool selectionOnly) {
    if (!map)
        return QByteArray();
    QList<MindMapNode *> roots;
    int levelOffset = 0;
    if (selectionOnly) {
        roots = map->getSelectedRootNodes();
        levelOffset = roots.isEmpty() ? 0 : roots.first()->nodeLevel();
        for (const MindMapNode *root : std::as_const(roots))
            levelOffset = qMin(levelOffset, root->nodeLevel());
    } else {
        for (const MindMapNodePtr &theme : map->centralThemes())
            roots.append(theme.get());
    }
    QString buffer;
    for (const MindMapNode *root : std::as_const(roots))
        emitNode(buffer, root, levelOffset);
    return buffer.toUtf8();
}

int PlainTextOutline::leadTabCount(const QString &line) {
    int count = 0;
    while (count < line.size() && line.at(count) == u'\t')
        ++count;
    return count;
}

QList<MindMapNode *> PlainTextOutline::convertTextLines(MindMap *map, MindMapNode *parent,
                                                        const QStringList &lines) {
    QList<MindMapNode *> made;
    QList<int> depths; // the line depth of each topic made
    QList<int> levels; // its level below `parent` in the tree built
    if (!map)
        return made;
    const QPointF location = parent ? parent->location() : QPointF();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        const int depth = leadTabCount(line);
        const QString text = trimmedLine(line);
        // A "[" line at the depth of the topic made last opens that topic's note, when a "]" line
        // of the same depth closes it.
        if (!made.isEmpty() && depth == depths.last() && text.startsWith(u'[')) {
            qsizetype close = -1;
            for (qsizetype j = i + 1; j < lines.size(); ++j) {
                if (leadTabCount(lines.at(j)) != depth)
                    break;
                if (trimmedLine(lines.at(j)) == u"]") {
                    close = j;
                    break;
                }
            }
            if (close > 0) {
                QStringList note;
                for (qsizetype j = i + 1; j < close; ++j)
                    note.append(trimmedLine(lines.at(j)));
                made.last()->setNote(note.join(u'\n'), TextFormatPlain);
                i = close;
                continue;
            }
        }
        // The parent is the newest topic made here whose level lies above this line's depth.
        MindMapNode *owner = parent;
        int level = 0;
        for (qsizetype k = made.size() - 1; k >= 0; --k)
            if (levels.at(k) < depth) {
                owner = made.at(k);
                level = levels.at(k) + 1;
                break;
            }
        MindMapNode *node = map->addMindMapNodeAsChild(owner, owner ? owner->location() : location);
        node->setText(text, TextFormatPlain);
        made.append(node);
        depths.append(depth);
        levels.append(level);
    }
    return made;
}

} // namespace quorvix
