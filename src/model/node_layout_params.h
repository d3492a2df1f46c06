#pragma once

#include "base/value_sets.h"

namespace quorvix {

class MindMapNode;

// The default direction and flow of each layout mode.
LayoutDirection defaultLayoutDirection2(int mode);
LayoutFlow defaultLayoutFlow(int mode);

// The layout of a branch: mode, direction and flow, carried between the model,
// the map files, the layout-mode dialog and new documents. Values are kept as
// given, not checked against their value sets.
class NodeLayoutParams {
public:
    // Free form, manual direction, default flow.
    NodeLayoutParams();
    NodeLayoutParams(int mode, int direction, quint64 flow);
    static NodeLayoutParams fromDirection1(int mode, int direction1);
    explicit NodeLayoutParams(const MindMapNode *node);

    int mode() const { return m_mode; }
    int direction() const { return m_direction; }
    quint64 flow() const { return m_flow; }

    // The older single direction code for the current values.
    int getLayoutDirection1() const;
    // Sets all three values from the older single direction code.
    void setLayoutMode(int mode, int direction1);

    // The layout every new map starts with, kept in the user defaults.
    static void saveNewMindMapLayoutParams(const NodeLayoutParams &params);
    static NodeLayoutParams getNewMindMapLayoutParams();

    bool operator==(const NodeLayoutParams &o) const {
        return m_mode == o.m_mode && m_direction == o.m_direction && m_flow == o.m_flow;
    }

private:
    qint32 m_mode = LayoutFree;
    qint32 m_direction = DirectionManual;
    quint64 m_flow = FlowDefault;
};

} // namespace quorvix
