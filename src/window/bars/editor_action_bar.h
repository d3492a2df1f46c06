#pragma once

#include <QFrame>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <optional>

#include "window/kit/ui_validator.h"

class QMenu;

namespace quorvix {

class ActionRouter;
class MindMapElement;
class SegmentedControl;

// The root view of an element's action bar: a flat panel of the sidebar
// material that never takes the keyboard focus.
class EditorActionBar : public QFrame {
    Q_OBJECT
public:
    explicit EditorActionBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The floating strip of buttons the canvas shows beside the single selected
// element. Each subclass names its segmented controls and maps (control,
// segment) to an action by a table; a segment either sends its action to the
// first handler along the window's command chain or opens a drop-down menu.
// Validation enables a segment exactly when its handler accepts the action;
// segments with a menu, without an action or whose handler does not validate
// keep the state they had.
class EditorActionBarController : public QObject {
    Q_OBJECT
public:
    // Who takes an action: what performs it and, when it validates, its check.
    struct ActionHandler {
        std::function<void()> perform;
        std::function<bool(UIValidator &item)> validate; // null: the handler does not validate
    };
    using HandlerLookup = std::function<std::optional<ActionHandler>(const QString &action)>;

    // The router whose command chain handles the actions; null: the router of the view's window.
    explicit EditorActionBarController(QWidget *parent = nullptr, ActionRouter *router = nullptr);
    ~EditorActionBarController() override;

    EditorActionBar *view() const { return m_view; }
    // The handlers; by default the command chain of the view's window.
    void setHandlerLookup(HandlerLookup lookup) { m_lookup = std::move(lookup); }
    std::optional<ActionHandler> findActionHandler(const QString &action) const;

    // Each segment's tag is its index.
    static void initSegmentDefault(SegmentedControl *control);
    // The command of a segment of one of the bar's controls as its table names it; none for a menu
    // segment, a segment the control does not show, or another control.
    QString getActionForSegments(const SegmentedControl *control, int segment) const;
    void segmentedControlClicked(SegmentedControl *control, int segment);
    void validateSegmentButtons(SegmentedControl *control);
    void validateSegments();
    // Where the canvas points the bar, in map coordinates.
    virtual QRectF elementPopupBounds(MindMapElement *element) const;
    // Where a segment's menu opens in its control: x = i × (width ÷ count) − 2, y = height + 2.
    static QPoint menuOrigin(const SegmentedControl *control, int segment);
    // The last menu opened by a click (for tests and pictures).
    QMenu *openedMenu() const { return m_openedMenu; }

protected:
    ActionRouter *router() const;
    struct SegmentSpec {
        const char *image;
        const char *systemName;
        const char *toolTip;
        const char *action; // null for a menu segment
    };
    // Adds a control named `name` to the view, one segment for each spec with its picture and
    // tool tip, keeps the segments' commands and routes their clicks here.
    SegmentedControl *addControl(const char *name, const QList<SegmentSpec> &specs);
    // The command of a segment added after the table.
    void setSegmentAction(const SegmentedControl *control, int segment, const char *action);
    // Lays the controls out in rows, 4 points in, and sizes the view.
    void layoutControls();

    EditorActionBar *m_view;
    QList<SegmentedControl *> m_controls;

private:
    QPointer<ActionRouter> m_router;
    HandlerLookup m_lookup;
    QPointer<QMenu> m_openedMenu;
    QHash<const SegmentedControl *, QStringList> m_segmentActions;
};

// The topic bar: copy, cut, paste, properties, pictures (menu), label; link
// (menu), checkboxes (menu), date, group border (menu), layout, cross link.
class NodeActionBarController : public EditorActionBarController {
    Q_OBJECT
public:
    using MenuFiller = std::function<void(QMenu *menu)>;
    explicit NodeActionBarController(QWidget *parent = nullptr, ActionRouter *router = nullptr,
                                     MenuFiller checkboxMenuFiller = {});
    SegmentedControl *topTools() const { return m_controls.at(0); }
    SegmentedControl *bottomTools() const { return m_controls.at(1); }
};

// The line bar: label and clear path; a cross link adds styled-as-hierarchy.
class RelationActionBarController : public EditorActionBarController {
    Q_OBJECT
public:
    explicit RelationActionBarController(QWidget *parent = nullptr, ActionRouter *router = nullptr);
    // Three segments for a cross link, two otherwise; the view 8 points wider than the control.
    void setIsCrossLink(bool crossLink);
    // A 2 × 2 rectangle centred on the relation's point.
    QRectF elementPopupBounds(MindMapElement *element) const override;
    SegmentedControl *tools() const { return m_controls.at(0); }
};

// The free text bar: copy, properties, backward, forward.
class TextActionBarController : public EditorActionBarController {
    Q_OBJECT
public:
    explicit TextActionBarController(QWidget *parent = nullptr, ActionRouter *router = nullptr);
    SegmentedControl *tools() const { return m_controls.at(0); }
};

// The free picture bar: copy, backward, forward, lock, link, picture.
class ImageActionBarController : public EditorActionBarController {
    Q_OBJECT
public:
    explicit ImageActionBarController(QWidget *parent = nullptr, ActionRouter *router = nullptr);
    SegmentedControl *tools() const { return m_controls.at(0); }
};

// The canvas's action bar factory of a window: the bar for the element type
// (topic 1, cross link 2, parent line 4, picture 8, text 16), validated, its
// controller owned by its view; null for other types. A bar of the same kind
// that an earlier call made in `parent` is brought up to date and answered
// again, so a canvas that keeps its popup builds each bar once.
EditorActionBarController *makeEditorActionBar(int elementType, MindMapElement *element, QWidget *parent,
                                               ActionRouter *router = nullptr,
                                               const NodeActionBarController::MenuFiller &checkboxMenuFiller = {});

} // namespace quorvix
