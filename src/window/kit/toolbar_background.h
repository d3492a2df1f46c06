#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace quorvix {

class SegmentedControlItem;

// A strip that lays segmented controls out side by side: 10 points in, 10
// points apart, 5 points above its bottom edge. Its material is a flat fill
// from the palette: the header material on a dark window colour, the title-bar
// material on a light one.
class ToolbarBackground : public QWidget {
    Q_OBJECT
public:
    enum Material { TitleBarMaterial = 3, HeaderViewMaterial = 10 };

    explicit ToolbarBackground(QWidget *parent = nullptr);

    // Adds the items' controls in one row; answers the height the strip needs
    // (33 for controls 23 points high; more for taller ones).
    double addSegmentedControlItems(const QList<SegmentedControlItem *> &items);
    const QList<QPointer<SegmentedControlItem>> &segmentedControlItems() const { return m_items; }
    void validateSegmentedControlItems();
    // Right to left: every control's x becomes strip width - x - control width,
    // kept so as the strip's width changes.
    void setMirrored(bool mirrored);
    bool isMirrored() const { return m_mirrored; }
    void dropTargetReferences();

    void updateMaterial();
    Material material() const { return m_material; }
    QColor materialColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeControls();

    QList<QPointer<SegmentedControlItem>> m_items;
    Material m_material = TitleBarMaterial;
    QList<int> m_leftToRightX;
    bool m_mirrored = false;
};

// Whether the palette reads as dark: the lightness of its window colour.
bool isDarkPalette(const QPalette &palette);

} // namespace quorvix
