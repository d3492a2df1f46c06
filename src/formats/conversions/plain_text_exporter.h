#pragma once

#include <QByteArray>

namespace quorvix {

class MindMap;

// Writes the indented plain-text outline of a map: one line per topic, one tab per level below
// the outline's top, the topic's plain text on one line, and a topic's note between a "[" line and
// a "]" line at its indentation. Every topic is written, hidden and collapsed ones too.
class PlainTextExporter {
public:
    // The outline of the whole map or of the selected branches, UTF-8 without byte order mark.
    static QByteArray exportMindMap(MindMap *map, bool selectionOnly);
};

} // namespace quorvix
