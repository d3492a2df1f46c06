/*
 * Supplies the answers a dialogs subclass inherits for questions it does not override, and a guard
 * that swaps a map's dialogs for a time.
 */
#include "model/mind_map_dialogs.h"

#include "model/mind_map.h"

namespace quorvix {

bool MindMapDialogs::confirmDeletion(MindMap *, const QString &, const QString &) {
    return true;
}

bool MindMapDialogs::editNodeGroupStyle(MindMap *, NodeGroupStyle *, NodeGroupDialogMode) {
    return true;
}

void MindMapDialogs::showLayoutModeDialog(MindMap *, const NodeLayoutParams &) {}

// *edited stays unwritten here, so its value means nothing after false.
bool MindMapDialogs::editImageLink(MindMap *, const QString &, QString *) {
    return false;
}
void MindMapDialogs::editNodeNote(MindMap *, MindMapNode *) {}

void MindMapDialogs::editNodeProperties(MindMap *, MindMapNode *) {}

void MindMapDialogs::editTextProperties(MindMap *, MindMapText *) {}

void MindMapDialogs::editMindMapStyle(MindMap *) {}

ScopedMindMapDialogs::ScopedMindMapDialogs(MindMap *map, MindMapDialogs *dialogs)
    : m_map(map), m_previous(map ? map->dialogs() : nullptr) {
    if (m_map)
        m_map->setDialogs(dialogs);
}

// The map must outlive the guard, and nested guards on one map must end in reverse order, or the
// wrong dialogs stay set.
ScopedMindMapDialogs::~ScopedMindMapDialogs() {
    if (m_map)
        m_map->setDialogs(m_previous);
}

} // namespace quorvix
