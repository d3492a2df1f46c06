#pragma once

namespace quorvix {

class MindMap;

// The common end of the outline imports (text, OPML, FreeMind): topics made while loading are
// finished, wrapped and laid out horizontally from their central themes, which keep the strict
// horizontal layout mode.
class ImportedMapFinisher {
public:
    // `applyStyleSheet` applies the map's style sheet first (the text import does, the XML
    // outline imports leave it to the map's loading completion).
    static void finishImportedMap(MindMap *map, bool applyStyleSheet);
};

} // namespace quorvix
