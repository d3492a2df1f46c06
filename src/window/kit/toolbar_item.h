#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "window/kit/toolbar_segment.h"

namespace quorvix {

// One item of a window toolbar: a view with its label below it, an
// identifier, a palette label (the name the customisation dialog shows) and
// a visibility priority. The standard spaces and the separator are items
// without a view.
class ToolbarItem : public QWidget {
    Q_OBJECT
public:
    static const QString SpaceItemIdentifier;         // "NSToolbarSpaceItem"
    static const QString FlexibleSpaceItemIdentifier; // "NSToolbarFlexibleSpaceItem"
    static const QString SeparatorItemIdentifier;     // "NSToolbarSeparatorItem"
    static bool isStandardItem(const QString &identifier);

    explicit ToolbarItem(const QString &identifier, QWidget *parent = nullptr);

    const QString &itemIdentifier() const { return m_identifier; }
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QString paletteLabel() const { return m_paletteLabel; }
    void setPaletteLabel(const QString &label) { m_paletteLabel = label; }
    int visibilityPriority() const { return m_visibilityPriority; }
    void setVisibilityPriority(int priority) { m_visibilityPriority = priority; }
    // The item's view (owned); null for a standard item.
    QWidget *view() const { return m_view; }
    void setView(QWidget *view);
    QLabel *labelField() const { return m_labelField; }
    // Whether the label shows below the view (the toolbar's icons-and-labels mode).
    void setLabelVisible(bool visible);

    // Enables the item's controls (the toolbar calls it on every window update).
    virtual void validate() {}

private:
    QString m_identifier;
    QString m_label;
    QString m_paletteLabel;
    int m_visibilityPriority = 0;
    QPointer<QWidget> m_view;
    QLabel *m_labelField;
};

// A toolbar item whose view is a segmented control built from segments.
class SegmentedToolbarItem : public ToolbarItem {
    Q_OBJECT
public:
    SegmentedToolbarItem(const QString &identifier, const ToolbarSegments &segments,
                         QWidget *parent = nullptr);

    SegmentedControlItem *controlItem() const { return m_controlItem; }
    SegmentedControl *segmentedControl() const;
    void validate() override;
    void dropTargetReferences();

private:
    QPointer<SegmentedControlItem> m_controlItem;
};

} // namespace quorvix
