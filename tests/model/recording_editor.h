/*
 * These test listeners turn a map's outgoing callbacks into data that a test can compare: one
 * appends a short word per call to a string list, so that order and repeats can be checked, while
 * the other just counts.
 */
#pragma once

#include <QStringList>

#include "model/mind_map.h"

namespace quorvix::test {

// A node editor that records the map's callbacks in order.
class RecordingEditor : public MindMapNodeEditor {
public:
    QStringList calls;
    void mindMapLoaded(MindMapLoadKind kind) override { calls << QStringLiteral("loaded:%1").arg(int(kind)); }
    void cancelEditorModes() override { calls << "cancel"; }
    void mindMapChanged() override { calls << "changed"; }
    void selectedElementChanged() override { calls << "selection"; }
    void updateElementTools(MindMapElement *) override { calls << "tools"; }
    void scrollElementVisible(MindMapElement *) override { calls << "scroll"; }
    void setEditorScrollState(MindMapEditorScrollState *) override { calls << "scrollState"; }
    // Empties the log between steps, so that a test can compare the calls of one step alone.
    void clear() { calls.clear(); }
};

class RecordingHierarchy : public HierarchyListener {
public:
    int changes = 0;
    void hierarchyChanged() override { ++changes; }
};

} // namespace quorvix::test
