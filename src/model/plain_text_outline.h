#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvix {

class MindMap;
class MindMapNode;

// The indented plain-text outline of a map: one line per topic in depth-first order, one tab per
// level below the outline's top, the topic's plain text on one line; a topic with a note is
// followed by the note's lines between a "[" line and a "]" line at the topic's indentation.
class PlainTextOutline {
public:
    // One topic of an outline read from text.
    struct Entry {
        QString text;     // the line without its leading tabs, trimmed of spaces and tabs
        qsizetype parent; // the index of the entry it belongs below, -1 for the outline's top
        int depth;        // its leading tabs
        int level;        // its level in the tree built: 0 at the top, its parent's plus 1 below
        QString note;     // the lines of its note block, trimmed, joined by "\n"
        bool hasNote;
    };
    // Reads outline lines into topics: empty lines are skipped; a line's parent is the newest
    // line before it with fewer leading tabs; a "[" line at the depth of the line before it
    // opens that line's note when a "]" line of the same depth closes it, else it is a topic like any other.
    // Every line is looked at a bounded number of times, whatever the text.
    static QList<Entry> parseLines(const QStringList &lines);
    // The outline of every central theme's branch, or of the selected branches (their top topics
    // without indentation). UTF-8 without a byte-order mark; empty for an empty map.
    static QByteArray exportMindMap(MindMap *map, bool selectionOnly);
    // Turns outline entries (parseLines) into new topics below `parent`, each with its plain text
    // and note. Answers the topics made, in line order.
    static QList<MindMapNode *> convertEntries(MindMap *map, MindMapNode *parent, const QList<Entry> &entries);
    // The number of tab characters a line begins with.
    static int leadTabCount(const QString &line);
};

} // namespace quorvix
