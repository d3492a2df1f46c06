#pragma once

#include <QList>

namespace quorvix {

class MindMap;
class MindMapNode;

// Marks which elements of a map belong to a slide before the slide is painted.
class MapSlideAutoFocusser {
public:
    // Sets the auto-focus flag of every topic, line, group and contained element.
    static void updateMindMap(MindMap *map, const QList<MindMapNode *> &nodes);
    // Makes MapSlide use this marker.
    static void install();
};

} // namespace quorvix
