/*
 * Shows the style sections that suit the selected element below a strip of style commands. The
 * constructor builds every section once; selectionChanged picks the ones to show when the kind of
 * element changes, then hands the element to the visible ones. layOut stacks those sections by
 * hand, so it has to run when the view's size, the choice or a section's height changes. The
 * sections reach the map through the editor, and sendPickedColor lets a run of colour picks share
 * one undo step.
 */
#include "panels/style/style_inspector.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "canvas/mind_map_editor.h"
#include "model/mind_map.h"
#include "model/mind_map_element.h"
#include "panels/style/color_well.h"
#include "panels/style/style_images.h"
#include "panels/style/style_sections.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_segment.h"
#include "window/kit/view_layout_helpers.h"
#include "window/shell/editor_window_controller.h"

namespace quorvix {

// ---- StyleInspectorSubViewController --------------------------------------------------------

StyleInspectorSubViewController::StyleInspectorSubViewController(MindMapEditor *editor, const QString &name)
    : m_view(new QWidget), m_editor(editor) {
    m_view->setObjectName(name);
    // addCaption casts this layout back to a grid without a check, so the view must keep a
    // QGridLayout.
    auto *layout = new QGridLayout(m_view);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(6);
}

StyleInspectorSubViewController::~StyleInspectorSubViewController() {
    // The view belongs to the inspector's container once it is added there.
    if (m_view && !m_view->parent())
        delete m_view;
}

MindMap *StyleInspectorSubViewController::mindMap() const {
    return m_editor ? m_editor->mindMap() : nullptr;
}

// Runs the commands of one colour pick and decides whether its change joins the undo step of the
// pick before. Three picks in one session of a well, with the same selection and no other change
// between them, leave one step: the first takes it, the other two join it. Without a map or a well
// the commands do not run.
void StyleInspectorSubViewController::sendPickedColor(ColorWell *well,
                                                      const std::function<void(MindMap *)> &commands) {
    MindMap *map = mindMap();
    if (!map || !well)
        return;
    UndoManager *undo = map->undoManager();
    const QList<MindMapElementPtr> &selection = map->selection();
    // Compares the elements pairwise, so the same elements in another order count as a different
    // selection. The last pick holds weak references, and one whose element is gone locks to null
    // and does not match a live one.
    auto sameSelection = [&] {
        if (selection.size() != m_lastPick.selection.size())
            return false;
        for (qsizetype i = 0; i < selection.size(); ++i)
            if (m_lastPick.selection.at(i).lock() != selection.at(i))
                return false;
        return true;
    };
    // The change count must still be the one the last pick left. Another counted change in
    // between, say from 7 to 8, makes this pick start a step of its own instead of being merged
    // into an unrelated one.
    const bool joins = undo && m_lastPick.well == well && m_lastPick.session == well->pickSession() &&
                       m_lastPick.undoManager == undo && m_lastPick.changeCount == undo->changeCount() &&
                       sameSelection();
    const quint64 before = undo ? undo->changeCount() : 0;
    // The flag covers these commands only; left on, later commands on the map would be asked to
    // join the step too.
    map->setJoiningLastStep(joins);
    commands(map);
    map->setJoiningLastStep(false);
    // Only a pick that took a step (or joined one) is joined by the next.
    if (!undo || (!joins && undo->changeCount() == before)) {
        // A count of 7 both before and after a pick that did not join means no step was taken, so
        // the record is emptied and the next pick cannot join.
        m_lastPick = ColorPick();
        return;
    }
    m_lastPick.well = well;
    m_lastPick.session = well->pickSession();
    m_lastPick.undoManager = undo;
    m_lastPick.changeCount = undo->changeCount();
    m_lastPick.selection.clear();
    for (const MindMapElementPtr &element : map->selection())
        m_lastPick.selection.append(element);
}

QString StyleInspectorSubViewController::clearCustomizationTooltip() {
    return localizedString(QStringLiteral("default_button_title"));
}

// The caption takes row 0 across all columns, which leaves the rows from 1 on for a section's
// controls. Plain text keeps characters that look like markup visible.
QLabel *StyleInspectorSubViewController::addCaption(const QString &text) {
    auto *caption = new QLabel(text, m_view);
    caption->setTextFormat(Qt::PlainText);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    static_cast<QGridLayout *>(m_view->layout())->addWidget(caption, 0, 0, 1, -1);
    return caption;
}

QToolButton *StyleInspectorSubViewController::makeResetButton() {
    auto *button = new QToolButton(m_view);
    button->setIcon(styleControlImage(QStringLiteral("draw_eraser")));
    button->setIconSize(QSize(14, 14));
    button->setAutoRaise(true);
    button->setToolTip(clearCustomizationTooltip());
    button->setFixedSize(22, 22);
    return button;
}

QToolButton *StyleInspectorSubViewController::makeResetButton(CustomizedProps aspects) {
    QToolButton *button = makeResetButton();
    // The map is looked up at the click, not when the button is made. The section is the context
    // object, so the connection ends when it is deleted.
    connect(button, &QToolButton::clicked, this, [this, aspects] {
        if (MindMap *map = mindMap())
            map->clearStyleCustomizationAspects(aspects);
    });
    return button;
}

// ---- StyleInspectorViewController -----------------------------------------------------------

StyleInspectorViewController::StyleInspectorViewController(EditorWindowController *window)
    : m_controller(window), m_editor(window ? window->mindMapView() : nullptr) {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("StyleInspectorViewController"));
    m_rtl = hasRtlLayout(m_view);
    m_toolbar = new ToolbarBackground(m_view);
    m_container = new QWidget(m_view);
    m_container->setObjectName(QStringLiteral("StyleInspectorContainer"));
    m_view->installEventFilter(this);
    setupToolbar();
    // The order here is not the order on screen, which comes from the lists in selectionChanged.
    addStyleViewController(m_fontStyleController = new FontStyleViewController(m_editor));
    addStyleViewController(m_shapeStyleController = new ShapeStyleViewController(m_editor));
    addStyleViewController(m_labelStyleController = new LabelStyleViewController(m_editor));
    addStyleViewController(m_groupStyleController = new GroupStyleViewController(m_editor));
    addStyleViewController(m_colorStyleController = new ColorStyleViewController(window));
    addStyleViewController(m_sizeStyleController = new SizeStyleViewController(m_editor));
    addStyleViewController(m_relationStyleController = new RelationStyleViewController(m_editor));
    addStyleViewController(m_mapStyleController = new MapStyleViewController(m_editor));
    showViewControllers({});
}

StyleInspectorViewController::~StyleInspectorViewController() {
    if (m_toolbar)
        m_toolbar->dropTargetReferences();
    // The section views are children of the container, so the sections' destructors leave them
    // alone.
    qDeleteAll(m_styleViewControllers);
}

void StyleInspectorViewController::setupToolbar() {
    struct Command {
        const char *image;
        const char *action;
        const char *toolTip;
    };
    // The presets go to the window, the rest to its editor document: every
    // command travels the window's chain, which disables what nobody answers.
    static const Command commands[] = {
        {"star", "applyPreset", "action_apply_style_preset"},
        {"star_add", "addPresetFromSelection", "style_preset_add_as_preset"},
        {"copy_style", "copyStyle", "editor_menu_copy_style"},
        {"paste_style", "pasteStyle", "editor_menu_paste_style"},
        {"draw_eraser", "clearStyleCustomization", "undoable_op_clear_customization"},
    };
    ToolbarSegments segments;
    for (const Command &command : commands)
        segments << ToolbarSegment::toolbarSegment(styleControlImage(QString::fromLatin1(command.image)),
                                                   nullptr, QString::fromLatin1(command.action),
                                                   localizedString(QString::fromLatin1(command.toolTip)));
    m_commandItem = new SegmentedControlItem(segments, m_toolbar.data());
    // The strip's controls are 23 points high.
    m_commandItem->segmentedControl()->setFixedHeight(23);
    const double height = m_toolbar->addSegmentedControlItems({m_commandItem.data()});
    // layOut reads the strip's height, so it has to be fixed before that call.
    m_toolbar->setFixedHeight(int(height));
    layOut();
}

// Puts the strip at the top, the container below it and the visible sections one under the other
// in list order, each as wide as the container and as high as its size hint. Sections 120 and 80
// high land at 0 and 120.
void StyleInspectorViewController::layOut() {
    if (!m_view || !m_toolbar || !m_container)
        return;
    const int width = m_view->width();
    const int stripHeight = m_toolbar->height();
    m_toolbar->setGeometry(0, 0, width, stripHeight);
    if (m_rtl && m_commandItem && m_commandItem->segmentedControl()) {
        // Right to left, the commands sit at the strip's right end.
        SegmentedControl *control = m_commandItem->segmentedControl();
        // Leaves 10 free on the right: a control 130 wide in a view 300 wide starts at 160.
        control->move(width - control->width() - 10, control->y());
    }
    // A view lower than the strip would give a negative height, hence the floor of 0.
    m_container->setGeometry(0, stripHeight, width, qMax(0, m_view->height() - stripHeight));
    int top = 0;
    for (StyleInspectorSubViewController *section : std::as_const(m_visibleViewControllers)) {
        QWidget *view = section->view();
        // Rows a section hid for the kind leave no room.
        if (view->layout())
            view->layout()->invalidate();
        const int height = view->sizeHint().height();
        view->setGeometry(0, top, m_container->width(), height);
        top += height;
    }
}

bool StyleInspectorViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        layOut();
    return QObject::eventFilter(watched, event);
}

void StyleInspectorViewController::addStyleViewController(StyleInspectorSubViewController *section) {
    m_styleViewControllers.append(section);
    // The container becomes the view's parent and so its owner. setParent also hides the view
    // until showViewControllers shows it.
    section->view()->setParent(m_container);
}

// Sets the visibility of every section, so those shown before but not listed now go away. The list
// is stored first because layOut stacks from it.
void StyleInspectorViewController::showViewControllers(
    const QList<StyleInspectorSubViewController *> &sections) {
    m_visibleViewControllers = sections;
    for (StyleInspectorSubViewController *section : std::as_const(m_styleViewControllers))
        section->view()->setVisible(sections.contains(section));
    layOut();
}

// Tells every section, including those not on show, since they may be chosen later. Showing the
// inspector again does not pick up a selection made meanwhile; the next selectionChanged does.
void StyleInspectorViewController::setHidden(bool hidden) {
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    for (StyleInspectorSubViewController *section : std::as_const(m_styleViewControllers))
        section->setHidden(hidden);
}

bool StyleInspectorViewController::isColorWellActive() const {
    for (StyleInspectorSubViewController *section : m_visibleViewControllers)
        if (section->isColorWellActive())
            return true;
    return false;
}

void StyleInspectorViewController::selectionChanged(MindMapElement *element) {
    if (m_hidden)
        return;
    const ElementType kind = element ? element->elementType() : ElementTypeNone;
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    // The map's own section needs an enabled map and nothing selected; with nothing selected and
    // no such map, no section is shown.
    const bool isMindMap = kind == ElementTypeNone && map && map->enabled();
    const bool readWrite = m_editor && !m_editor->isReadOnly();
    MindMapElement *shown = kind == ElementTypeNone ? nullptr : element;
    // Going from one topic to another keeps the sections and only updates them. The second test is
    // needed because a map that appears or is enabled with nothing selected leaves the kind at
    // ElementTypeNone.
    if (kind != m_elementType || isMindMap != m_isMindMap) {
        m_elementType = kind;
        m_isMindMap = isMindMap;
        QList<StyleInspectorSubViewController *> sections;
        switch (kind) {
        case ElementTypeNone:
            if (isMindMap)
                sections = {m_mapStyleController};
            break;
        case ElementTypeNode:
            sections = {m_fontStyleController, m_shapeStyleController, m_colorStyleController,
                        m_sizeStyleController};
            break;
        case ElementTypeCrossLink:
        case ElementTypeParentRelation:
            sections = {m_relationStyleController};
            break;
        case ElementTypeText:
            sections = {m_fontStyleController, m_labelStyleController, m_colorStyleController};
            break;
        case ElementTypeGroup:
            sections = {m_shapeStyleController, m_groupStyleController, m_colorStyleController};
            break;
        default:
            break;
        }
        ++m_rebuildCount;
        // Has to come before the loop, which runs over the list stored by this call.
        showViewControllers(sections);
        for (StyleInspectorSubViewController *section : std::as_const(m_visibleViewControllers))
            section->selectedTypeChanged(shown);
        // Sections that reshape for the kind take their new heights.
        layOut();
    }
    // Runs after any reshaping, so a section gets the selected element when it already fits that
    // element's kind.
    for (StyleInspectorSubViewController *section : std::as_const(m_visibleViewControllers))
        section->updateWithSelected(shown, readWrite);
    // The strip is checked again even when the kind stays the same, since what its commands can
    // act on may differ between two elements.
    if (m_toolbar)
        m_toolbar->validateSegmentedControlItems();
}

} // namespace quorvix
