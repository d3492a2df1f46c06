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
    // The outline of every central theme's branch, or of the selected branches (their top topics
    // without indentation). UTF-8 without a byte-order mark; empty for an empty map.
    static QByteArray exportMindMap(MindMap *map, bool selectionOnly);
    // Turns outline lines into new topics below `parent`: a line's leading tabs give its depth,
    // its trimmed text the topic's text; note blocks become notes. Answers the topics made, in
    // line order.
    static QList<MindMapNode *> convertTextLines(MindMap *map, MindMapNode *parent, const QStringList &lines);
    // The number of tab characters a line begins with.
    static int leadTabCount(const QString &line);
};

} // namespace quorvix
