/*
 * Connects the segments of a control to the commands they send. A click goes from the control to
 * the SegmentedControlItem, which either opens the segment's menu or lets the segment find a
 * handler, validate and perform its action. Validation takes the same route to the handler, so the
 * enabled state and the click follow one rule. Segments hold plain pointers to their targets, so
 * dropTargetReferences has to run before a target goes away while the control lives on.
 */
#include "window/kit/toolbar_segment.h"

#include <QApplication>

#include "window/kit/action_router.h"
#include "window/kit/segmented_control.h"

namespace quorvix {

// ---- ToolbarSegment ---------------------------------------------------------------------------

ToolbarSegment::ToolbarSegment(const QIcon &image, ActionResponder *target, const QString &action,
                               const QString &toolTip)
    : m_image(image), m_target(target), m_action(action), m_toolTip(toolTip) {}

// The target is not owned: it is forgotten here, not deleted.
ToolbarSegment::~ToolbarSegment() {
    m_target = nullptr;
    m_action.clear();
}

std::shared_ptr<ToolbarSegment> ToolbarSegment::toolbarSegment(const QIcon &image, ActionResponder *target,
                                                               const QString &action,
                                                               const QString &toolTip) {
    return std::make_shared<ToolbarSegment>(image, target, action, toolTip);
}

ActionResponder *ToolbarSegment::findActionHandler(const QWidget *control) const {
    if (m_action.isEmpty())
        return nullptr;
    // A fixed target is final: when it does not answer the action the result is null, and the
    // command chain is not asked instead.
    ActionResponder *candidate = m_target;
    if (!candidate)
        if (ActionRouter *router = ActionRouter::routerForWidget(control))
            candidate = router->targetForAction(m_action);
    return candidate && candidate->respondsToAction(m_action) ? candidate : nullptr;
}

bool ToolbarSegment::validateSegment(const QWidget *control) const {
    // Without an action there is no handler to ask, so the segment stays enabled, for instance one
    // that just opens a menu.
    if (m_action.isEmpty())
        return true;
    ActionResponder *handler = findActionHandler(control);
    if (!handler)
        return false;
    UIValidator item(m_action, tag());
    return handler->validateUserInterfaceItem(item);
}

void ToolbarSegment::doClicked(SegmentedControl *control) {
    // A click runs only what the segment's validation allows now, as a menu item's command does:
    // the segment may show a state validated before the map or the focus changed.
    if (!validateSegment(control))
        return;
    if (m_target && m_target->respondsToAction(m_action)) {
        m_target->performAction(m_action, tag(), nullptr);
        return;
    }
    if (ActionResponder *handler = findActionHandler(control))
        handler->performAction(m_action, tag(), nullptr);
}

// ---- SegmentedControlItem ---------------------------------------------------------------------

SegmentedControlItem::SegmentedControlItem(const ToolbarSegments &segments, QWidget *parent)
    : SegmentedControlItem(segments, [parent] {
          // The control has to exist before the other constructor runs, because that one makes
          // this object the control's child.
          auto *control = new SegmentedControl(parent);
          control->setGeometry(0, 0, 25, 25);
          return control;
      }()) {}

SegmentedControlItem::SegmentedControlItem(const ToolbarSegments &segments, SegmentedControl *control)
    : QObject(control), m_control(control), m_segments(segments) {
    configure();
}

void SegmentedControlItem::configure() {
    SegmentedControl *control = m_control;
    control->setTrackingMode(SegmentedControl::TrackingMomentary);
    // The count comes first, since the loop below addresses the control's segments by index.
    control->setSegmentCount(int(m_segments.size()));
    bool labelled = false;
    for (int i = 0; i < m_segments.size(); ++i) {
        const ToolbarSegment &segment = *m_segments[i];
        control->setImage(i, segment.image());
        if (!segment.label().isEmpty()) {
            control->setLabel(i, segment.label());
            labelled = true;
        }
        control->setToolTip(i, segment.toolTip());
    }
    if (labelled) {
        // The small system size.
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        control->setFont(font);
    }
    // Sizing comes after the images, labels and font, so that it can take them into account.
    control->sizeToFit();
    // With this object as the context, the connection ends when the object is destroyed. The
    // lambda reads the guarded pointer at the time of the click.
    connect(control, &SegmentedControl::clicked, this, [this] { handleSegmentClicked(m_control); });
}

void SegmentedControlItem::handleSegmentClicked(SegmentedControl *control) {
    if (!control)
        return;
    const int i = control->selectedSegment();
    const bool inRange = i >= 0 && i < m_segments.size();
    // After dropTargetReferences the list is empty, so no index is in range and a click neither
    // opens a menu nor sends an action.
    const bool handlesMenu = inRange && m_segments[i]->handleMenu();
    QMenu *menu = control->menu(i);
    if (handlesMenu && menu) {
        // The menu drops below the clicked segment, segments taken as equally wide.
        const int count = std::max(control->segmentCount(), 1);
        // With three segments in a control 90 wide and 25 high, segment 1 gives x = 1 * 30 + 2 =
        // 32 and y = 27. Right to left, x is mirrored to 90 - 32 = 58.
        const QPoint at(int(i * (control->width() / double(count)) + 2), control->height() + 2);
        const QPoint global = control->mapToGlobal(
            control->layoutDirection() == Qt::RightToLeft ? QPoint(control->width() - at.x(), at.y()) : at);
        menu->popup(global, menu->actions().value(0));
        return;
    }
    if (inRange)
        m_segments[i]->doClicked(control);
}

void SegmentedControlItem::validate() {
    SegmentedControl *control = m_control;
    if (!control)
        return;
    // Both counts bound the loop, because the control's segment count can be changed apart from
    // the list.
    for (int i = 0; i < m_segments.size() && i < control->segmentCount(); ++i) {
        const ToolbarSegment &segment = *m_segments[i];
        // A segment with a menu but no action is enabled without asking a handler, so its menu
        // stays within reach.
        const bool enabled =
            !control->menu(i) || !segment.action().isEmpty() ? segment.validateSegment(control) : true;
        control->setEnabled(i, enabled);
    }
}

// The control keeps its segments and their last enabled state; just this object's shares in the
// segment objects are given up.
void SegmentedControlItem::dropTargetReferences() {
    m_segments.clear();
}

// ---- ToolbarSegmentMenu -----------------------------------------------------------------------

ToolbarSegmentMenu::ToolbarSegmentMenu(const QString &title, QWidget *parent) : QMenu(title, parent) {
    // The update runs from the signal, after construction is complete, so the virtual call reaches
    // the subclass's override.
    connect(this, &QMenu::aboutToShow, this, [this] { updateMenuBeforeDropDown(); });
}

} // namespace quorvix
