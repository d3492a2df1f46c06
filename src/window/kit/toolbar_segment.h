#pragma once

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "window/kit/segmented_control.h"

namespace quorvix {

class ActionResponder;

// One button of a segmented control: its image, tool tip and optional label,
// and the command it sends (an action name) to a fixed target or, without
// one, to the first link of its window's command chain that answers it. As a
// validated item it answers its action and tag 0.
class ToolbarSegment {
public:
    ToolbarSegment(const QIcon &image, ActionResponder *target, const QString &action,
                   const QString &toolTip);
    ~ToolbarSegment();
    static std::shared_ptr<ToolbarSegment> toolbarSegment(const QIcon &image, ActionResponder *target,
                                                          const QString &action, const QString &toolTip);

    const QIcon &image() const { return m_image; }
    void setImage(const QIcon &image) { m_image = image; }
    ActionResponder *target() const { return m_target; }
    void setTarget(ActionResponder *target) { m_target = target; }
    const QString &action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    const QString &toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip) { m_toolTip = toolTip; }
    const QString &label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }
    // YES: a click opens the segment's menu when it has one; NO: a click always sends the action.
    bool handleMenu() const { return m_handleMenu; }
    void setHandleMenu(bool handleMenu) { m_handleMenu = handleMenu; }
    qint64 tag() const { return 0; }

    // The link that will receive the action (the target, else the first link
    // of the control's window's chain that answers it), or null.
    ActionResponder *findActionHandler(const QWidget *control) const;
    // Whether the segment is enabled now, as its handler validates it.
    bool validateSegment(const QWidget *control) const;
    // Sends the action (the segment's click) when its validation allows it now.
    void doClicked(SegmentedControl *control);

private:
    QIcon m_image;
    ActionResponder *m_target;
    QString m_action;
    QString m_toolTip;
    QString m_label;
    bool m_handleMenu = true;
};

using ToolbarSegments = QList<std::shared_ptr<ToolbarSegment>>;

// A segmented control built from segments: it sends each segment's command,
// opens a segment's menu below it on a plain click, and enables each segment
// through its handler's validation. It lives as long as its control.
class SegmentedControlItem : public QObject {
    Q_OBJECT
public:
    // A new control of 25 x 25 (then sized to fit), a child of `parent`.
    explicit SegmentedControlItem(const ToolbarSegments &segments, QWidget *parent = nullptr);
    SegmentedControlItem(const ToolbarSegments &segments, SegmentedControl *control);

    SegmentedControl *segmentedControl() const { return m_control; }
    const ToolbarSegments &segments() const { return m_segments; }

    void handleSegmentClicked(SegmentedControl *control);
    // Enables or disables every segment.
    void validate();
    // Releases the segments: afterwards clicks and validation do nothing.
    void dropTargetReferences();

private:
    void configure();

    QPointer<SegmentedControl> m_control;
    ToolbarSegments m_segments;
};

// A menu of a segment that is refreshed every time before it opens.
class ToolbarSegmentMenu : public QMenu {
    Q_OBJECT
public:
    explicit ToolbarSegmentMenu(const QString &title, QWidget *parent = nullptr);
    // Called each time the menu is about to open; subclasses rebuild their items here.
    virtual void updateMenuBeforeDropDown() {}
};

} // namespace quorvix
