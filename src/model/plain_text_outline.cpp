#include "model/plain_text_outline.h"

#include "model/branch_walk.h"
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

// The line trimmed of spaces and tabs (only those) at both ends.
QStringView trimmedLine(const QString &line) {
    qsizetype start = 0, end = line.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(line.at(start)))
        ++start;
    while (end > start && blank(line.at(end - 1)))
        --end;
    return QStringView(line).mid(start, end - start);
}

void emitLine(QString &buffer, const MindMapNode *node, int indentation) {
    const QString indent(indentation, QChar(u'\t'));
    QString text = outlineLineText(node);
    // A top-level topic without text would make an empty line, which reading skips (its children
    // would then join the branch before): it is written as a blank line, read as an empty topic.
    if (indentation == 0 && text.isEmpty())
        text = QStringLiteral(" ");
    buffer += indent + text + u'\n';
    if (node->hasNote()) {
        buffer += indent + QStringLiteral("[\n");
        static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
        // A line that would close the note is written one level deeper, where it stays the note's.
        for (const QString &line : node->noteAsPlainText().split(lineBreaks)) {
            const bool closing = trimmedLine(line) == u"]";
            buffer += indent + (closing ? QStringLiteral("\t") : QString()) + line + u'\n';
        }
        buffer += indent + QStringLiteral("]\n");
    }
}

// The branch in depth-first order, without recursion (a branch may be deeper than the thread's
// stack would take).
void emitBranch(QString &buffer, const MindMapNode *root) {
    emitLine(buffer, root, 0);
    walkBranchBelow(root, 0,
                    [&buffer](const MindMapNode *child, int &aboveIndentation) -> std::optional<int> {
                        emitLine(buffer, child, aboveIndentation + 1);
                        return aboveIndentation + 1;
                    });
}

} // namespace

QByteArray PlainTextOutline::exportMindMap(MindMap *map, bool selectionOnly) {
    if (!map)
        return QByteArray();
    QList<MindMapNode *> roots;
    if (selectionOnly) {
        roots = map->getSelectedRootNodes();
    } else {
        for (const MindMapNodePtr &theme : map->centralThemes())
            roots.append(theme.get());
    }
    QString buffer;
    // Every branch starts without indentation, so that none reads as a child of the one before.
    for (const MindMapNode *root : std::as_const(roots))
        emitBranch(buffer, root);
    return buffer.toUtf8();
}

int PlainTextOutline::leadTabCount(const QString &line) {
    int count = 0;
    while (count < line.size() && line.at(count) == u'\t')
        ++count;
    return count;
}

QList<PlainTextOutline::Entry> PlainTextOutline::parseLines(const QStringList &lines) {
    QList<Entry> entries;
    // The entries that may still take children, by rising indentation: a later line indented no
    // deeper than an earlier one hides that earlier one for good. Lines are compared by their own
    // indentation, so that lines indented alike are siblings wherever the text begins.
    QList<qsizetype> open;
    // A "[" line before this index cannot open a note: a scan from an earlier "[" line of the
    // same run found no "]" before it, and a later start would find none either.
    qsizetype noCloseBefore = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        const int depth = leadTabCount(line);
        const QStringView text = trimmedLine(line);
        // Only a line that is the bracket alone opens a note, as the outline is written: a topic's
        // text may begin with one ("[draft] plan") and stays a topic.
        if (!entries.isEmpty() && depth == entries.constLast().depth && text == u"[" && i >= noCloseBefore) {
            // The note's lines are at its topic's level; a "]" of the note one level deeper.
            const auto inNote = [depth](const QString &next) {
                const int tabs = leadTabCount(next);
                const bool closing = trimmedLine(next) == u"]";
                return tabs == depth ? !closing : tabs == depth + 1 && closing;
            };
            qsizetype end = i + 1;
            while (end < lines.size() && inNote(lines.at(end)))
                ++end;
            if (end < lines.size() && leadTabCount(lines.at(end)) == depth) {
                QStringList note;
                for (qsizetype j = i + 1; j < end; ++j)
                    note.append(trimmedLine(lines.at(j)).toString());
                Entry &owner = entries.last();
                owner.note = note.join(u'\n');
                owner.hasNote = true;
                i = end;
                continue;
            }
            noCloseBefore = end;
        }
        while (!open.isEmpty() && entries.at(open.constLast()).depth >= depth)
            open.removeLast();
        const qsizetype parent = open.isEmpty() ? -1 : open.constLast();
        entries.append({text.toString(), parent, depth, parent < 0 ? 0 : entries.at(parent).level + 1,
                        QString(), false});
        open.append(entries.size() - 1);
    }
    return entries;
}

QList<MindMapNode *> PlainTextOutline::convertEntries(MindMap *map, MindMapNode *parent,
                                                      const QList<Entry> &entries) {
    QList<MindMapNode *> made;
    if (!map)
        return made;
    const QPointF location = parent ? parent->location() : QPointF();
    for (const Entry &entry : entries) {
        MindMapNode *owner = entry.parent < 0 ? parent : made.at(entry.parent);
        MindMapNode *node = map->addMindMapNodeAsChild(owner, owner ? owner->location() : location);
        node->setText(entry.text, TextFormatPlain);
        if (entry.hasNote)
            node->setNote(entry.note, TextFormatPlain);
        made.append(node);
    }
    return made;
}

} // namespace quorvix
