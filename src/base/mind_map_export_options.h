#pragma once

namespace quorvix {

// The choices that travel with one export of a map: which part is exported, at
// what scale a bitmap is rendered and whether a bitmap keeps the map's
// background. Vector and outline formats read only `selectionOnly`.
class MindMapExportOptions {
public:
    MindMapExportOptions() = default;

    static MindMapExportOptions exportOptionsSelectionOnly(bool selectionOnly) {
        MindMapExportOptions options;
        options.setSelectionOnly(selectionOnly);
        return options;
    }

    bool selectionOnly() const { return m_selectionOnly; }
    void setSelectionOnly(bool selectionOnly) { m_selectionOnly = selectionOnly; }
    bool transparentBackground() const { return m_transparentBackground; }
    void setTransparentBackground(bool transparent) { m_transparentBackground = transparent; }
    // One pixel per map unit at 1.0; stored as given.
    double scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(double scaleFactor) { m_scaleFactor = scaleFactor; }

private:
    bool m_selectionOnly = false;
    bool m_transparentBackground = false;
    double m_scaleFactor = 1.0;
};

} // namespace quorvix
