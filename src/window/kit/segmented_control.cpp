/*
 * Keeps one record per segment and mirrors it onto a tool button of its own. Setters store the
 * value in the record, then updateButton() carries label and menu to the button and
 * updateSelection() carries the checked state. A button's click comes back through performClick(),
 * which settles the selection before it emits clicked(). An index outside the row is ignored by
 * the setters and answered with an empty or zero value by the getters, so setSegmentCount() has to
 * come before any segment is filled in.
 */
#include "window/kit/segmented_control.h"

#include "platform/resource_images.h"
#include "window/kit/plain_text.h"
#include "window/kit/segment_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace quorvix {

SegmentedControl::SegmentedControl(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Grows and shrinks the row at its end only, so the segments that stay keep their buttons,
// settings and indices. A negative count empties the row.
void SegmentedControl::setSegmentCount(int count) {
    count = std::max(count, 0);
    while (m_segments.size() > count)
        delete m_segments.takeLast().button;
    while (m_segments.size() < count) {
        Segment segment;
        auto *button = new SegmentButton(this);
        // A segment keeps the font it is made with, as it did under a style
        // sheet of its control's own: a font the control takes later (a
        // labelled toolbar item's small size) does not reach it.
        QFont font = button->font();
        // Marking every property as set explicitly is what keeps Qt's font inheritance from
        // replacing them.
        font.setResolveMask(QFont::AllPropertiesResolved);
        button->setFont(font);
        button->setLookCached(m_looksCached);
        segment.button = button;
        segment.button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        segment.button->setIconSize(QSize(18, 18));
        segment.button->setFocusPolicy(focusPolicy());
        // The list's size before the append is the new segment's index. The click handler captures
        // it once, which stays right only because segments are not inserted or removed in the
        // middle.
        const int index = int(m_segments.size());
        connect(segment.button, &QToolButton::clicked, this, [this, index] { performClick(index); });
        layout()->addWidget(segment.button);
        m_segments.append(segment);
    }
    for (int i = 0; i < m_segments.size(); ++i) {
        // Positions are worked out again for the whole row because a neighbour's may change:
        // growing from two segments to three turns index 1 from "last" into "middle". Two segments
        // are "first" and "last", with no middle.
        const char *position = m_segments.size() == 1       ? "only"
                               : i == 0                     ? "first"
                               : i == m_segments.size() - 1 ? "last"
                                                            : "middle";
        m_segments[i].button->setProperty("segment", QString::fromLatin1(position));
        updateButton(i);
    }
    // The selected segment may be among those removed: with segment 2 selected, a shrink to two
    // segments leaves none selected.
    if (!valid(m_selected))
        m_selected = -1;
    updateSelection();
}

// The flag is kept for segments made later as well. The cast holds because setSegmentCount() puts
// nothing but SegmentButtons into the list.
void SegmentedControl::setLooksCached(bool cached) {
    m_looksCached = cached;
    for (const Segment &segment : m_segments)
        static_cast<SegmentButton *>(segment.button)->setLookCached(cached);
}

void SegmentedControl::setImage(int segment, const QIcon &image) {
    if (!valid(segment))
        return;
    QToolButton *button = m_segments[segment].button;
    // The icon is set first; preparing its picture only saves work at the first paint. An 18 by 18
    // icon at a pixel ratio of 2 is prepared at 36 by 36. Icons without a name, and buttons
    // already on screen, skip this.
    button->setIcon(image);
    // A picture of the resources is drawn meanwhile at the size the button shows it.
    if (!image.name().isEmpty() && !button->isVisible())
        ResourceImages::prepare(image.name(), button->iconSize() * button->devicePixelRatio());
}

QIcon SegmentedControl::image(int segment) const {
    return valid(segment) ? m_segments[segment].button->icon() : QIcon();
}

void SegmentedControl::setLabel(int segment, const QString &label) {
    if (!valid(segment))
        return;
    m_segments[segment].label = label;
    updateButton(segment);
}

QString SegmentedControl::label(int segment) const {
    return valid(segment) ? m_segments[segment].label : QString();
}

void SegmentedControl::setToolTip(int segment, const QString &toolTip) {
    if (!valid(segment))
        return;
    // Tool tips carry names from outside (providers, maps): never markup.
    m_segments[segment].toolTip = toolTip;
    // The button gets the converted text while the record keeps the original, so toolTip() answers
    // exactly what was set.
    m_segments[segment].button->setToolTip(plainTextForDisplay(toolTip));
}

QString SegmentedControl::toolTip(int segment) const {
    return valid(segment) ? m_segments[segment].toolTip : QString();
}

// This overload hides QWidget::setEnabled(bool) for callers of this class. The record's flag is
// the segment's own: isEnabledForSegment() does not change when the whole control is disabled.
void SegmentedControl::setEnabled(int segment, bool enabled) {
    if (!valid(segment) || m_segments[segment].enabled == enabled)
        return;
    m_segments[segment].enabled = enabled;
    m_segments[segment].button->setEnabled(enabled);
}

void SegmentedControl::setTag(int segment, qint64 tag) {
    if (valid(segment))
        m_segments[segment].tag = tag;
}

qint64 SegmentedControl::tag(int segment) const {
    return valid(segment) ? m_segments[segment].tag : 0;
}

bool SegmentedControl::isEnabledForSegment(int segment) const {
    return valid(segment) && m_segments[segment].enabled;
}

void SegmentedControl::setMenu(QMenu *menu, int segment) {
    if (!valid(segment))
        return;
    m_segments[segment].menu = menu;
    updateButton(segment);
}

QMenu *SegmentedControl::menu(int segment) const {
    // The menu is held by a guarded pointer, so a menu its owner has deleted reads as null here.
    return valid(segment) ? m_segments[segment].menu.data() : nullptr;
}

// Both kinds of selection, the single index and the flags of the segments, survive a change of
// mode; the mode only decides which of them the buttons show.
void SegmentedControl::setTrackingMode(TrackingMode mode) {
    m_trackingMode = mode;
    updateSelection();
}

// Any index outside the row means no selection. Unlike performClick(), this emits nothing.
void SegmentedControl::setSelectedSegment(int segment) {
    m_selected = valid(segment) ? segment : -1;
    updateSelection();
}

void SegmentedControl::sizeToFit() {
    // Pending layout changes are applied before the size is read. The result is a fixed size, so
    // call this again after labels, images or the segment count change.
    layout()->activate();
    setFixedSize(layout()->sizeHint());
}

void SegmentedControl::setRefusesFirstResponder(bool refuses) {
    setFocusPolicy(refuses ? Qt::NoFocus : Qt::TabFocus);
    // Segments added later take the policy from the control when they are made; those already
    // there must be told here.
    for (const Segment &segment : std::as_const(m_segments))
        segment.button->setFocusPolicy(focusPolicy());
}

QToolButton *SegmentedControl::segmentButton(int segment) const {
    return valid(segment) ? m_segments[segment].button : nullptr;
}

void SegmentedControl::performClick(int segment) {
    // Qt sends no click from a disabled button, but direct callers get here too, so the flag is
    // checked again.
    if (!valid(segment) || !m_segments[segment].enabled)
        return;
    // The index is recorded in every mode, so selectedSegment() names the last segment clicked
    // even in momentary tracking, where no button shows it.
    m_selected = segment;
    if (m_trackingMode == TrackingSelectAny)
        m_segments[segment].selected = !m_segments[segment].selected;
    // Qt has already toggled a checkable button by the time its click arrives. Setting the states
    // again keeps a second click on the selected segment from switching it off in select-one
    // tracking. The signal comes last so that receivers read the new selection.
    updateSelection();
    emit clicked(segment);
}

void SegmentedControl::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        layout()->invalidate();
}

// Expects a valid index; the callers check it. An empty label leaves the icon alone, any other
// label stands beside it.
void SegmentedControl::updateButton(int segment) {
    Segment &s = m_segments[segment];
    s.button->setText(s.label);
    s.button->setToolButtonStyle(s.label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    // Pressing and holding a segment opens its menu; a plain click is the control's.
    s.button->setMenu(s.menu);
    s.button->setPopupMode(QToolButton::DelayedPopup);
}

void SegmentedControl::updateSelection() {
    const bool keeps = m_trackingMode != TrackingMomentary;
    for (int i = 0; i < m_segments.size(); ++i) {
        QToolButton *button = m_segments[i].button;
        // The order matters: Qt ignores setChecked(true) on a button that is not checkable. With
        // three segments and index 1 selected, select-one checks only button 1; select-any ignores
        // the index and follows the flags; momentary leaves all three unchecked.
        button->setCheckable(keeps);
        const bool on = m_trackingMode == TrackingSelectAny ? m_segments[i].selected : i == m_selected;
        button->setChecked(keeps && on);
    }
}

// The flag shows only in select-any tracking; in the other modes it is stored without changing the
// buttons.
void SegmentedControl::setSelected(bool selected, int segment) {
    if (!valid(segment))
        return;
    m_segments[segment].selected = selected;
    updateSelection();
}

bool SegmentedControl::isSelectedForSegment(int segment) const {
    if (!valid(segment))
        return false;
    return m_trackingMode == TrackingSelectAny ? m_segments[segment].selected : segment == m_selected;
}

} // namespace quorvix
