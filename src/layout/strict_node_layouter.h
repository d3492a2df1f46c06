#pragma once

#include <QPointF>
#include <QRectF>
#include <QtGlobal>

#include <memory>

namespace quorvix {

class MindMap;
class MindMapNode;
class RelationPath;

// YES when the lines of central themes start at the themes' edges rather than at
// their centres (the user has turned "centerConnectedCentralThemes" off). Set at
// launch and whenever the setting changes; NO until then.
bool connectCTAtEgdes();
void setConnectCTAtEgdes(bool atEdges);

// The common base of the automatic layouters of LayoutMode 1 to 6. A layouter is
// made for one call: measure the branch bottom-up into each topic's measuredSize,
// then place it from the root downwards, building the parent lines on the way.
class StrictNodeLayouter {
public:
    explicit StrictNodeLayouter(MindMap *mindMap);
    virtual ~StrictNodeLayouter();
    StrictNodeLayouter(const StrictNodeLayouter &) = delete;
    StrictNodeLayouter &operator=(const StrictNodeLayouter &) = delete;

    // The layouter of a mode 1 to 6; null for any other mode.
    static std::unique_ptr<StrictNodeLayouter> newLayouter(MindMap *mindMap, int layoutMode);
    // Arranges every central theme of the map with the strict-horizontal layouter.
    static void layoutMindMapStrictHorizontal(MindMap *mindMap);
    // Lays out the branch below `node` (which does not move) with the layouter of the mode.
    static void layoutBranch(MindMapNode *node, int layoutMode);

    // Orientation of the layout that governs a topic: the nearest topic (itself
    // included) with a mode decides; YES without one.
    static bool isListLayoutLeftToRight(const MindMapNode *node);
    static bool isListLayoutTopDown(const MindMapNode *node);
    static bool isTopDownLayoutLeftToRight(const MindMapNode *node);
    static bool isTopDownLayoutTopDown(const MindMapNode *node);
    static bool isHLinearLayoutLeftToRight(const MindMapNode *node);
    static bool isHLinearLayoutTopDown(const MindMapNode *node);

    virtual int getLayoutMode() const { return 0; }
    // Measures every central theme and stacks them, 60 points apart.
    void doLayoutMindMap();
    virtual void doLayoutBranch(MindMapNode *node);
    virtual void layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme);
    virtual void measureNode(MindMapNode *node, qint64 layoutLevel);

    bool baselineConnected() const { return m_baselineConnected; }

protected:
    // The topic's box united with its free images and texts.
    static QRectF extendedBox(MindMapNode *node);
    // Moves the topic so that `box` (a rectangle that moves with it) is centred on (x, y).
    static void placeBoxCenter(MindMapNode *node, const QRectF &box, double x, double y);
    static int borderStyleOf(const MindMapNode *node);
    static RelationPath &pathOf(MindMapNode *node);
    // Baseline mode and a topic without border: its parent line runs underneath it.
    bool isUnderlined(const MindMapNode *node) const;

    MindMap *m_mindMap;
    bool m_baselineConnected = false;
};

} // namespace quorvix
