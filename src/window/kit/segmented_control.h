#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

class QMenu;
class QToolButton;

namespace quorvix {

// A row of push buttons drawn as one control (the desktop has no segmented
// control of its own): each segment has an image, an optional label, a tool
// tip, an enabled state and optionally a menu, which opens when the segment is
// pressed and held. A click emits clicked() with the segment, which is then
// the selected segment; in select-one tracking it stays selected (or none,
// -1), in select-any tracking a click switches that segment on or off by
// itself, in momentary tracking no segment is shown selected.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    enum TrackingMode { TrackingSelectOne = 0, TrackingSelectAny = 1, TrackingMomentary = 2 };

    explicit SegmentedControl(QWidget *parent = nullptr);

    void setSegmentCount(int count);
    // The segments draw each look once and copy it after (see
    // CachedLookToolButton): for controls drawn often in a few looks.
    void setLooksCached(bool cached);
    int segmentCount() const { return int(m_segments.size()); }
    void setImage(int segment, const QIcon &image);
    QIcon image(int segment) const;
    void setLabel(int segment, const QString &label);
    QString label(int segment) const;
    void setToolTip(int segment, const QString &toolTip);
    QString toolTip(int segment) const;
    void setEnabled(int segment, bool enabled);
    // A number the owner keeps with a segment (0 unless set).
    void setTag(int segment, qint64 tag);
    qint64 tag(int segment) const;
    bool isEnabledForSegment(int segment) const;
    // The segment's menu (not owned; the builder parents it); opens on press and hold.
    void setMenu(QMenu *menu, int segment);
    QMenu *menu(int segment) const;
    void setTrackingMode(TrackingMode mode);
    TrackingMode trackingMode() const { return m_trackingMode; }
    // -1 for none.
    void setSelectedSegment(int segment);
    int selectedSegment() const { return m_selected; }
    // Select-any tracking: each segment on or off by itself.
    void setSelected(bool selected, int segment);
    bool isSelectedForSegment(int segment) const;
    // The size the segments need, taken as the control's fixed size.
    void sizeToFit();
    // Whether clicks and keys may give the control the focus.
    void setRefusesFirstResponder(bool refuses);

    // The button that shows a segment (for the window's tests and pictures).
    QToolButton *segmentButton(int segment) const;
    // Simulates a click on the segment: selects it and emits clicked().
    void performClick(int segment);

signals:
    void clicked(int segment);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Segment {
        QToolButton *button = nullptr;
        QPointer<QMenu> menu;
        QString label;
        QString toolTip;
        qint64 tag = 0;
        bool enabled = true;
        bool selected = false;
    };
    void updateButton(int segment);
    void updateSelection();
    bool valid(int segment) const { return segment >= 0 && segment < m_segments.size(); }

    QList<Segment> m_segments;
    TrackingMode m_trackingMode = TrackingMomentary;
    int m_selected = -1;
    bool m_looksCached = false;
};

} // namespace quorvix
