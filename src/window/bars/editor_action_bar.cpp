/*
 * Builds the floating action bars and connects their segments to commands. A click arrives in
 * segmentedControlClicked, which opens the segment's menu or looks up its action in a table kept
 * per control, then asks the handler lookup who performs it. Validation walks the same table and
 * lookup to enable or disable segments. The subclasses mostly supply tables, and
 * makeEditorActionBar picks one by element type, reusing a bar already present in the parent.
 * Controls must be added before layoutControls, which derives the view's size from them.
 */
#include "window/bars/editor_action_bar.h"

#include <memory>

#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "model/mind_map_element.h"
#include "platform/string_table.h"
#include "window/kit/action_router.h"
#include "window/kit/segmented_control.h"
#include "window/kit/standard_menus.h"
#include "window/kit/window_images.h"

namespace quorvix {

namespace {

constexpr int BarInset = 4;
constexpr int RowGap = 4;

} // namespace

// ---- EditorActionBar ----------------------------------------------------------------------------

EditorActionBar::EditorActionBar(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("editorActionBar"));
    setFocusPolicy(Qt::NoFocus);
}

void EditorActionBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The whole panel is filled with the palette's window colour, so the canvas does not show
    // through between the controls.
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

// ---- EditorActionBarController ------------------------------------------------------------------

EditorActionBarController::EditorActionBarController(QWidget *parent, ActionRouter *router)
    : QObject(nullptr), m_router(router) {
    m_view = new EditorActionBar(parent);
    // The view owns its controller: the bar goes as a whole.
    setParent(m_view);
    // The default lookup asks for the router on each call instead of keeping it, because without a
    // given router the answer depends on the window the view is in at that moment.
    m_lookup = [this](const QString &action) -> std::optional<ActionHandler> {
        ActionRouter *router = this->router();
        ActionResponder *target = router ? router->targetForAction(action) : nullptr;
        if (!target)
            return std::nullopt;
        QPointer<ActionRouter> guard(router);
        ActionHandler handler;
        // The action is sent through the router again rather than to the target found above. The
        // router is guarded, so a handler kept beyond the router's life does nothing.
        handler.perform = [guard, action] {
            if (guard)
                guard->sendAction(action);
        };
        // This holds the target as a plain pointer, so the check must run while the target lives.
        // validateSegmentButtons calls it right after the lookup and drops the handler.
        handler.validate = [target](UIValidator &item) { return target->validateUserInterfaceItem(item); };
        return handler;
    };
}

EditorActionBarController::~EditorActionBarController() = default;

ActionRouter *EditorActionBarController::router() const {
    // A router given to the constructor takes precedence; when none was given, or the given one
    // has been destroyed, the view's own place in the window decides.
    return m_router ? m_router.data() : ActionRouter::routerForWidget(m_view);
}

std::optional<EditorActionBarController::ActionHandler>
EditorActionBarController::findActionHandler(const QString &action) const {
    // An empty action stands for a segment without a command and never reaches the lookup.
    if (action.isEmpty() || !m_lookup)
        return std::nullopt;
    return m_lookup(action);
}

void EditorActionBarController::initSegmentDefault(SegmentedControl *control) {
    for (int i = 0; i < control->segmentCount(); ++i)
        control->setTag(i, i);
}

QString EditorActionBarController::getActionForSegments(const SegmentedControl *control, int segment) const {
    // The range is checked against the segments shown now, not against the table, which may be
    // longer: the line bar keeps an action for segment 2 even while its control shows two
    // segments.
    if (!control || segment < 0 || segment >= control->segmentCount())
        return QString();
    // An unknown control gives an empty list and a missing entry an empty string, so a lookup here
    // adds nothing to the table.
    return m_segmentActions.value(control).value(segment);
}

void EditorActionBarController::setSegmentAction(const SegmentedControl *control, int segment, const char *action) {
    QStringList &actions = m_segmentActions[control];
    // The list is padded with empty strings up to the segment: with two entries and segment 2, one
    // is appended and then replaced. Segments may therefore be set in any order.
    while (actions.size() <= segment)
        actions.append(QString());
    actions[segment] = action ? QString::fromLatin1(action) : QString();
}

QPoint EditorActionBarController::menuOrigin(const SegmentedControl *control, int segment) {
    // At least 1, so that a control without segments does not divide by zero. With 6 segments in a
    // control 180 wide and 24 high, segment 4 gives x = 4 × 30 − 2 = 118 and y = 26.
    const int count = std::max(1, control->segmentCount());
    return QPoint(int(segment * (double(control->width()) / count)) - 2, control->height() + 2);
}

void EditorActionBarController::segmentedControlClicked(SegmentedControl *control, int segment) {
    if (!control || segment < 0)
        return;
    // A menu comes before an action: a segment that has both opens its menu and sends nothing.
    if (QMenu *menu = control->menu(segment)) {
        m_openedMenu = menu;
        menu->popup(control->mapToGlobal(menuOrigin(control, segment)));
        return;
    }
    if (const std::optional<ActionHandler> handler = findActionHandler(getActionForSegments(control, segment)))
        if (handler->perform)
            handler->perform();
}

void EditorActionBarController::validateSegmentButtons(SegmentedControl *control) {
    for (int i = 0; i < control->segmentCount(); ++i) {
        // Segments skipped here and below are not touched at all, so they stay enabled or disabled
        // as they were; actionBarIn relies on this when it resets a reused bar.
        if (control->menu(i))
            continue;
        const QString action = getActionForSegments(control, i);
        const std::optional<ActionHandler> handler = findActionHandler(action);
        if (!handler || !handler->validate)
            continue;
        UIValidator item(action, 0);
        control->setEnabled(i, handler->validate(item));
    }
}

void EditorActionBarController::validateSegments() {
    // Looks at the view's direct children, where addControl puts the controls. A control nested
    // deeper would not be validated.
    for (QObject *child : m_view->children())
        if (auto *control = qobject_cast<SegmentedControl *>(child))
            validateSegmentButtons(control);
}

QRectF EditorActionBarController::elementPopupBounds(MindMapElement *element) const {
    return element ? element->bounds() : QRectF();
}

SegmentedControl *EditorActionBarController::addControl(const char *name, const QList<SegmentSpec> &specs) {
    auto *control = new SegmentedControl(m_view);
    control->setObjectName(QString::fromLatin1(name));
    control->setSegmentCount(int(specs.size()));
    control->setTrackingMode(SegmentedControl::TrackingMomentary);
    control->setRefusesFirstResponder(true);
    initSegmentDefault(control);
    // The controller is the context of the connection, so clicks stop reaching it once it is
    // destroyed.
    connect(control, &SegmentedControl::clicked, this,
            [this, control](int segment) { segmentedControlClicked(control, segment); });
    m_controls.append(control);
    for (int i = 0; i < specs.size(); ++i) {
        const SegmentSpec &spec = specs.at(i);
        setSegmentAction(control, i, spec.action);
        control->setImage(i, windowImage(QString::fromLatin1(spec.image),
                                         spec.systemName ? QString::fromLatin1(spec.systemName) : QString()));
        control->setToolTip(i, localizedString(QString::fromLatin1(spec.toolTip)));
    }
    // Sized after the pictures are set, because layoutControls reads the resulting width and
    // height.
    control->sizeToFit();
    return control;
}

void EditorActionBarController::layoutControls() {
    int y = BarInset;
    int width = 0;
    for (SegmentedControl *control : std::as_const(m_controls)) {
        control->move(BarInset, y);
        y += control->height() + RowGap;
        width = std::max(width, control->width());
    }
    // The gap after the last row is replaced by the inset. Two controls 24 high, 180 and 170 wide,
    // sit at y = 4 and 32; y ends at 60, and the view becomes 188 by 60 − 4 + 4 = 60.
    m_view->resize(width + 2 * BarInset, y - RowGap + BarInset);
}

// ---- the topic bar ------------------------------------------------------------------------------

NodeActionBarController::NodeActionBarController(QWidget *parent, ActionRouter *router, MenuFiller checkboxMenuFiller)
    : EditorActionBarController(parent, router) {
    m_view->setObjectName(QStringLiteral("nodeActionBar"));
    // The positions in both tables matter: the entries with a null action are top 4 and bottom 0,
    // 1 and 3, the same numbers menuFor is given below. Moving an entry means changing its number
    // there too.
    SegmentedControl *top =
        addControl("topTools", {{"copy", "doc.on.doc", "action_copy", "copy"},
                                {"cut", "scissors", "topic_menu_cut", "cut"},
                                {"paste", "doc.on.clipboard", "action_paste", "paste"},
                                {"customize", nullptr, "node_properties_dialog_title", "editProperties"},
                                {"picture", nullptr, "action_add_image", nullptr},
                                {"add_text", nullptr, "topic_menu_add_label", "addText"}});
    SegmentedControl *bottom =
        addControl("bottomTools", {{"page_link", "link", "link_options_dialog_title", nullptr},
                                   {"check_boxes", nullptr, "topic_menu_topic_checkboxes", nullptr},
                                   {"calendar", nullptr, "action_set_date", "showDatePickerPanel"},
                                   {"hull_16", nullptr, "mindmap_group_border", nullptr},
                                   {"layout", nullptr, "action_layout", "changeLayoutMode"},
                                   {"arrow_single16", nullptr, "action_add_cross_link", "addCrossLink"}});
    // The menus: new, untitled, their items reach their handlers along the command chain. They are
    // filled when first opened, so that a bar shown and closed again costs no menu building.
    auto menuFor = [this](SegmentedControl *control, int segment, std::function<void(QMenu *)> fill) {
        // The view owns the menu, so it goes with the bar.
        auto *menu = new QMenu(m_view);
        control->setMenu(menu, segment);
        // Connected before the chain's own handler, which routes and validates the new items.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, once, fill = std::move(fill)] {
            QObject::disconnect(*once);
            fill(menu);
        });
        if (ActionRouter *chain = this->router())
            chain->attachMenu(menu, true);
        return menu;
    };
    menuFor(top, 4, [](QMenu *menu) { StandardMenus::instance().buildImageMenu(menu, false); });
    menuFor(bottom, 0, [](QMenu *menu) { StandardMenus::instance().buildLinkMenu(menu); });
    // The caller's filler replaces the standard checkbox menu when one is given; it is captured by
    // value and so outlives the constructor's argument.
    menuFor(bottom, 1, [checkboxMenuFiller](QMenu *menu) {
        if (checkboxMenuFiller)
            checkboxMenuFiller(menu);
        else
            StandardMenus::instance().initCheckboxSetupMenu(menu);
    });
    menuFor(bottom, 3, [](QMenu *menu) { StandardMenus::instance().buildHullMenu(menu); });
    layoutControls();
}

// ---- the line bar -------------------------------------------------------------------------------

RelationActionBarController::RelationActionBarController(QWidget *parent, ActionRouter *router)
    : EditorActionBarController(parent, router) {
    m_view->setObjectName(QStringLiteral("relationActionBar"));
    SegmentedControl *control = addControl(
        "tools",
        {{"add_text", nullptr, "topic_menu_add_label", "addText"},
         {"clear_custom_path", nullptr, "undoable_op_clear_path_customization", "clearPathCustomization"}});
    // The third segment, shown for a cross link only.
    setSegmentAction(control, 2, "toggleCrossLinkStyledAsHierarchy");
    layoutControls();
}

void RelationActionBarController::setIsCrossLink(bool crossLink) {
    SegmentedControl *control = tools();
    const int wanted = crossLink ? 3 : 2;
    // Nothing to do when the bar already has the right form, as when one cross link is selected
    // after another.
    if (control->segmentCount() == wanted)
        return;
    control->setSegmentCount(wanted);
    if (crossLink) {
        control->setToolTip(2, localizedString(QStringLiteral("action_toggle_cross_link_styled_as_hierarchy_relation")));
        control->setImage(2, windowImage(QStringLiteral("outline_hierarchy")));
    }
    // Growing from two to three segments brings one without its tag, so the tags are set anew. The
    // control is then fitted before its width is read for the view.
    initSegmentDefault(control);
    control->sizeToFit();
    // The view 8 points wider than the control, origin and height kept.
    m_view->setGeometry(m_view->x(), m_view->y(), control->width() + 8, m_view->height());
}

QRectF RelationActionBarController::elementPopupBounds(MindMapElement *element) const {
    if (!element)
        return QRectF();
    // An empty rectangle at the point grows by 1 on each side: a location of (100, 50) gives x =
    // 99, y = 49 and a size of 2 by 2.
    const QPointF point = element->location();
    return QRectF(point, QSizeF(0, 0)).adjusted(-1, -1, 1, 1);
}

// ---- the free text and picture bars -------------------------------------------------------------

TextActionBarController::TextActionBarController(QWidget *parent, ActionRouter *router)
    : EditorActionBarController(parent, router) {
    m_view->setObjectName(QStringLiteral("textActionBar"));
    // No entry has a null action and no menu is attached, so every click in this bar goes to a
    // handler. The action names copy and editProperties are the same as in the topic bar; what
    // they act on is up to the handler found.
    addControl(
        "tools",
        {{"copy", "doc.on.doc", "action_copy", "copy"},
         {"customize", nullptr, "label_properties_dialog_title", "editProperties"},
         {"arrow_down_32", nullptr, "topic_menu_order_image_backward", "orderContainedElementBackward"},
         {"arrow_up_32", nullptr, "topic_menu_order_image_forward", "orderContainedElementForward"}});
    layoutControls();
}

ImageActionBarController::ImageActionBarController(QWidget *parent, ActionRouter *router)
    : EditorActionBarController(parent, router) {
    m_view->setObjectName(QStringLiteral("imageActionBar"));
    // Like the text bar, this one has no menus, and its two ordering actions are the ones used
    // there.
    addControl(
        "tools",
        {{"copy", "doc.on.doc", "action_copy", "copy"},
         {"arrow_down_32", nullptr, "topic_menu_order_image_backward", "orderContainedElementBackward"},
         {"arrow_up_32", nullptr, "topic_menu_order_image_forward", "orderContainedElementForward"},
         {"ic8_48_lock", "lock", "action_lock_position", "toggleImagePositionLocked"},
         {"page_link", "link", "action_edit_image_link", "editImageLink"},
         {"picture", nullptr, "explorer_select_image_title", "editImage"}});
    layoutControls();
}

// ---- the canvas's factory -----------------------------------------------------------------------

namespace {

// The bar of the wanted class that an earlier call made in `parent`, or null.
template <typename Bar>
Bar *earlierActionBar(QWidget *parent) {
    if (!parent)
        return nullptr;
    // Only bars directly in the parent are considered. The controller is found among the view's
    // children because the base constructor makes the view its parent; without that step each call
    // would build a new bar.
    for (EditorActionBar *view : parent->findChildren<EditorActionBar *>(Qt::FindDirectChildrenOnly))
        for (QObject *child : view->children())
            if (auto *bar = qobject_cast<Bar *>(child); bar && bar->view() == view)
                return bar;
    return nullptr;
}

// Answers the earlier bar of this class or builds one. The further arguments count for a new bar
// only: a reused one keeps the router and menu filler it was made with, as well as its menus,
// filled or not.
template <typename Bar, typename... Args>
Bar *actionBarIn(QWidget *parent, Args &&...args) {
    if (Bar *bar = earlierActionBar<Bar>(parent)) {
        // As a new bar starts: a segment whose handler does not validate is enabled.
        for (QObject *child : bar->view()->children())
            if (auto *control = qobject_cast<SegmentedControl *>(child))
                for (int i = 0; i < control->segmentCount(); ++i)
                    control->setEnabled(i, true);
        return bar;
    }
    return new Bar(parent, std::forward<Args>(args)...);
}

} // namespace

EditorActionBarController *makeEditorActionBar(int elementType, MindMapElement *element, QWidget *parent,
                                               ActionRouter *router,
                                               const NodeActionBarController::MenuFiller &checkboxMenuFiller) {
    EditorActionBarController *bar = nullptr;
    switch (elementType) {
    case 1:
        bar = actionBarIn<NodeActionBarController>(parent, router, checkboxMenuFiller);
        break;
    // Both kinds of line share one bar and differ in its third segment: type 2 shows three
    // segments, type 4 two. A reused bar may come from the other kind, so the form is set on every
    // call.
    case 2:
    case 4: {
        auto *relation = actionBarIn<RelationActionBarController>(parent, router);
        relation->setIsCrossLink(elementType == 2);
        bar = relation;
        break;
    }
    case 8:
        bar = actionBarIn<ImageActionBarController>(parent, router);
        break;
    case 16:
        bar = actionBarIn<TextActionBarController>(parent, router);
        break;
    default:
        return nullptr;
    }
    // Runs after the segment count is settled, since validation covers the segments shown; done
    // earlier, a cross link's third segment would be left out.
    bar->validateSegments();
    // Where the canvas points the bar.
    bar->view()->setProperty("elementPopupBounds", bar->elementPopupBounds(element));
    return bar;
}

} // namespace quorvix
