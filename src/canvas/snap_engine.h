#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QtCore/qnamespace.h>

#include "layout/painting_canvas_state.h"

namespace quorvix {

class MindMap;
class MindMapNode;

// Bits of SnapEngineOptions::activeGuideLines: which edges or centre lines of
// nearby topics a dragged topic aligns with.
enum GuideLineBit : quint64 {
    GuideLineLeft = 1,     // left edges (a vertical guide line)
    GuideLineCenterX = 2,  // vertical centre lines
    GuideLineRight = 4,    // right edges
    GuideLineTop = 8,      // top edges (a horizontal guide line)
    GuideLineCenterY = 16, // horizontal centre lines
    GuideLineBottom = 32,  // bottom edges
    GuideLinesAll = 63,
};

// The snapping options every canvas shares. They live in the user defaults
// under "Editor.Snap.*": the shared instance reads them when it is made
// (loadFromDefaults) and again whenever one of the keys is written, so a
// preferences pane may write the keys or call the setters and then
// saveToDefaults; the setters take effect at once for every canvas.
class SnapEngineOptions {
public:
    static inline const QString SnapEnabledKey = QStringLiteral("Editor.Snap.SnapEnabled");
    static inline const QString ActiveGuideLinesKey = QStringLiteral("Editor.Snap.ActiveGuideLines");
    static inline const QString SnapToGridKey = QStringLiteral("Editor.Snap.SnapToGrid");
    static inline const QString GridSizeKey = QStringLiteral("Editor.Snap.GridSize");
    static constexpr qint64 MinGridSize = 8;
    static constexpr qint64 MaxGridSize = 100;

    // The shared options, made (and read from the defaults) on first use.
    static SnapEngineOptions &instance();

    // The built-in values: snapping on, no guide lines, no grid, grid size 20.
    SnapEngineOptions() = default;

    // Back to the built-in values, then every stored key overrides its field;
    // the stored grid size is limited like setGridSize.
    void loadFromDefaults();
    // Writes the four keys.
    void saveToDefaults() const;

    bool snapEnabled() const { return m_snapEnabled; }
    void setSnapEnabled(bool enabled) { m_snapEnabled = enabled; }
    quint64 activeGuideLines() const { return m_activeGuideLines; }
    void setActiveGuideLines(quint64 bits) { m_activeGuideLines = bits; }
    bool snapToGrid() const { return m_snapToGrid; }
    void setSnapToGrid(bool snap) { m_snapToGrid = snap; }
    qint64 gridSize() const { return m_gridSize; }
    // Limited to 8 ... 100; the snap distance becomes half of it, truncated.
    void setGridSize(qint64 size);
    qint64 gridSnapDistance() const { return m_gridSnapDistance; }

    // The grid line a value snaps to: the lower line up to and including the
    // snap distance beyond it, else the next one away from zero.
    double snapValueToGrid(double value) const;

private:
    bool m_snapEnabled = true;
    quint64 m_activeGuideLines = 0;
    bool m_snapToGrid = false;
    qint64 m_gridSize = 20;
    qint64 m_gridSnapDistance = 10;
};

// One canvas's snapping of a dragged topic or tool handle, and the guide lines
// of the last snap for the painter (at most one vertical line, first, and one
// horizontal line).
class SnapEngine : public IEditorSnapEngineAccess {
public:
    // Alignment within less than this many map points, reach along the guide line below GuideLineReach.
    static constexpr double GuideLineTolerance = 8.0;
    static constexpr double GuideLineReach = 1000.0;

    explicit SnapEngine(SnapEngineOptions *options = &SnapEngineOptions::instance());
    virtual ~SnapEngine() = default;

    SnapEngineOptions *options() const { return m_options; }

    void cancelGuideLines() { m_guideLines.clear(); }
    qint64 getGuideLineCount() const override { return m_guideLines.size(); }
    GuideLine getGuideLineAtIndex(qint64 index) const override;
    const QList<GuideLine> &guideLines() const { return m_guideLines; }

    // The snapped position of a proposed point. refNode is the one dragged topic
    // (none for a tool handle). Ctrl held now inverts the snapping option; a
    // topic placed by an automatic layout is never snapped.
    QPointF snap(MindMap *map, MindMapNode *refNode, const QPointF &point);
    // The point aligned to the nearest guide lines (grid or as it is on an axis without one).
    QPointF snapNodeToGuideLines(MindMap *map, MindMapNode *refNode, const QPointF &point);

protected:
    // Whether the inverting key is held at this moment.
    virtual bool invertKeyHeld() const;

private:
    SnapEngineOptions *m_options; // shared, not owned
    QList<GuideLine> m_guideLines;
};

} // namespace quorvix
