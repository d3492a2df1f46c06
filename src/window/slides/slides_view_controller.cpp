/*
 * Runs the slides panel: it is the list model over the document's slides, builds the panel's
 * toolbar and menus, and carries out their commands. Selecting a row folds the map as that slide
 * recorded it and zooms the canvas to the slide's topics. Commands that edit the list record an
 * undo step before they change it. Missing pictures are drawn one per timer turn, with the map's
 * own folding saved and put back around each drawing. Slides and map are fetched from the editor's
 * current document on each use, and windowDidUpdate notices when the document's slide list is
 * another one.
 */
#include "window/slides/slides_view_controller.h"

#include <QBuffer>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <deque>
#include <future>
#include <optional>

#include "base/string_helpers.h"
#include "canvas/mind_map_editor.h"
#include "formats/ui/export_save_panel.h"
#include "formats/ui/slides_export_view_controller.h"
#include "formats/zip_archive.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "store/editor_interface.h"
#include "store/mind_map_storage.h"
#include "window/kit/menu_validation.h"
#include "window/kit/picture_row_delegate.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_panel.h"
#include "window/kit/toolbar_segment.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"
#include "window/slides/slides_options_view_controller.h"

namespace quorvix {

const QString SlidesViewController::PasteboardType =
    QStringLiteral("com.fenwrightlabs.SlidesEditorDragDropData");

namespace {

// The commands the panel answers itself. toggleSlideShow is in its toolbar and menu but not here,
// so sendChainAction hands it to the router instead.
const QStringList &panelActions() {
    static const QStringList actions = {
        QStringLiteral("addSlide"),
        QStringLiteral("retakeSlide"),
        QStringLiteral("addChildSequence"),
        QStringLiteral("addDefaultSlides"),
        QStringLiteral("deleteSlide"),
        QStringLiteral("deleteAllSlides"),
        QStringLiteral("moveSlideUp"),
        QStringLiteral("moveSlideDown"),
        QStringLiteral("refreshSlides"),
        QStringLiteral("exportSlides"),
        QStringLiteral("showSlideShowPreferences"),
    };
    return actions;
}

// Every topic's hidden and collapsed state, below folded branches too, in a slide of its own.
MapSlide capturedFolding(MindMap *map) {
    MapSlide folding(map);
    folding.captureFolding();
    return folding;
}

// The map's hidden and collapsed topics, saved while a slide's state is applied and put back after.
// Every topic's own state is saved, not only the folded topics a slide records: applying a slide or
// building slides opens branches the map has folded, and what lies below them must come back as it
// was (a nested fold folded, a hidden topic hidden).
class SavedMapState {
public:
    // The update opened here stays open for the object's whole life, even when no folding gets
    // saved, so every way out of the calling function closes it.
    explicit SavedMapState(MindMap *map) : m_map(map) { m_map->beginUpdate(); }
    // The folding is put back inside the open update, and the element states are validated only
    // after the update has ended. When nothing was recorded, closing the update is all there is to
    // do.
    ~SavedMapState() {
        if (m_saved)
            m_saved->restoreState();
        m_map->endUpdate();
        if (m_saved)
            m_map->validateElementStates();
    }
    // Applies the slide's folding; nothing to do (and nothing to put back) when the map is folded so
    // already, which the check finds without recording the map's folding.
    void apply(MapSlide *slide) {
        if (slide->foldingMatchesMap())
            return;
        willChange();
        slide->restoreState();
        m_map->validateElementStates();
    }
    // The caller changes the folding itself: the map's folding is recorded first.
    void willChange() {
        // Only the first call records. A later one would save a folding that has already been
        // changed, and the map's own would be lost.
        if (!m_saved)
            m_saved = capturedFolding(m_map);
    }

private:
    // Borrowed: the map must outlive this object, whose destructor still calls it.
    MindMap *m_map;
    std::optional<MapSlide> m_saved;
};

// The selection when it holds topics only.
QList<MindMapNode *> selectedTopics(MindMap *map) {
    // The pointers are borrowed from the map. The cast below is valid because the selection is
    // asked for topics alone. Without a selected topic the list is empty, which addSlide and
    // retakeSlide answer with a warning.
    QList<MindMapNode *> topics;
    for (const MindMapElementPtr &element : map->selection(ElementTypeNode))
        topics.append(static_cast<MindMapNode *>(element.get()));
    return topics;
}

} // namespace

// ---- the list
// -----------------------------------------------------------------------------------------------

SlidesListView::SlidesListView(SlidesViewController *controller, QWidget *parent)
    : QListView(parent), m_controller(controller) {
    setObjectName(QStringLiteral("slidesTableView"));
    // With at most one row selected, the panel can take the first selected row as the whole
    // selection.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(SlidesViewController::PreviewWidth, SlidesViewController::PreviewHeight));
    // Holds because data() answers the same size hint for every row, with or without a finished
    // picture.
    setUniformItemSizes(true);
    setSpacing(2);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new PictureRowDelegate(4, this));
}

// Turns a pointer position into a row and whether it lies on that row or in a gap. The upper and
// lower quarters of a row, at least 2 pixels each, count as the gaps above and below. For a row
// from y 0 to 99 the margin is 25: y 24 is the gap before the row, 25 to 74 is on it, and 75 is
// the gap after it, given as row + 1. A point on no row counts as the end of the list.
void SlidesListView::dropPosition(const QDropEvent *event, int *row, bool *onRow) const {
    const QModelIndex under = indexAt(event->position().toPoint());
    const int count = model() ? model()->rowCount() : 0;
    if (!under.isValid()) {
        *row = count;
        *onRow = false;
        return;
    }
    const QRect rect = visualRect(under);
    const int y = event->position().toPoint().y();
    const int margin = std::max(2, rect.height() / 4);
    if (y < rect.top() + margin) {
        *row = under.row();
        *onRow = false;
    } else if (y > rect.bottom() - margin) {
        *row = under.row() + 1;
        *onRow = false;
    } else {
        *row = under.row();
        *onRow = true;
    }
}

// The base call returns only when the drag has ended. mimeData sets the source row during that
// call, so the row has to be cleared after it, not before.
void SlidesListView::startDrag(Qt::DropActions supportedActions) {
    QListView::startDrag(supportedActions);
    // Over, wherever it ended.
    m_controller->setDragSourceIndex(-1);
}

void SlidesListView::dragEnterEvent(QDragEnterEvent *event) {
    // The dragged data carries no row, only the format; the row itself is kept in the controller.
    // A drag from any other widget would therefore have no source row here.
    if (event->source() != this || !event->mimeData()->hasFormat(SlidesViewController::PasteboardType)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

// Finds the position with dropPosition, as dropEvent does, so a spot accepted while hovering is
// judged in the same way when the slide is dropped there.
void SlidesListView::dragMoveEvent(QDragMoveEvent *event) {
    int row = -1;
    bool onRow = false;
    dropPosition(event, &row, &onRow);
    if (event->source() == this && m_controller->validateDrop(row, onRow))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SlidesListView::dropEvent(QDropEvent *event) {
    int row = -1;
    bool onRow = false;
    dropPosition(event, &row, &onRow);
    if (event->source() == this && m_controller->acceptDrop(row, onRow)) {
        // The list itself moved the slide: nothing is removed at the source.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- the panel
// ----------------------------------------------------------------------------------------------

SlidesViewController::SlidesViewController(EditorWindowController *editor) : m_editor(editor) {
    const ToolbarPanel panel =
        makeToolbarPanel(QStringLiteral("slidesPanel"), QStringLiteral("slidesToolbar"));
    m_view = panel.view;
    QVBoxLayout *layout = panel.layout;
    m_toolbar = panel.toolbar;
    m_tableView = new SlidesListView(this, m_view);
    // The controller is itself the model. Setting a model gives the view a new selection model, so
    // the connection below has to come after this line.
    m_tableView->setModel(this);
    layout->addWidget(m_tableView, 1);
    // A changed selection shows its slide, whether it came from a click, a key or
    // selectSlideAtIndex. When the selection becomes empty, the canvas is left as it is.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            slideSelectedAtIndex(rows.first().row());
    });

    // A child of the viewport, so it lies over the empty list. slidesChanged shows and hides it,
    // and eventFilter keeps it in the middle.
    m_emptyListButton = new QPushButton(text("action_add_default_slides"), m_tableView->viewport());
    m_emptyListButton->setObjectName(QStringLiteral("emptyListButton"));
    connect(m_emptyListButton, &QPushButton::clicked, this, [this] {
        // Checked again at each click, so the button does nothing while the panel is read-only or
        // has no slide list.
        UIValidator item(QStringLiteral("addDefaultSlides"));
        if (validateUserInterfaceItem(item))
            addDefaultSlides();
    });

    // Single shot, because checkThumbnails draws one picture per tick and starts the timer again
    // itself. Between two pictures the event loop gets to handle input and painting.
    m_thumbnailTimer.setSingleShot(true);
    m_thumbnailTimer.setInterval(1);
    connect(&m_thumbnailTimer, &QTimer::timeout, this, &SlidesViewController::checkThumbnails);

    setupToolbar();
    setupContextMenu();
    m_toolbar->installEventFilter(this);
    m_tableView->viewport()->installEventFilter(this);
    // Comes after the list and the button exist, since it reports the first slide list through
    // slidesChanged, which resets the one and shows or hides the other.
    observeSlides();
    if (m_editor)
        connect(m_editor, &EditorWindowController::windowUpdated, this,
                &SlidesViewController::windowDidUpdate);
}

SlidesViewController::~SlidesViewController() {
    // The slides must stop reporting to this object before it is gone; after that the view, if it
    // still exists, lets go of its model.
    releaseSlides();
    if (m_tableView)
        m_tableView->setModel(nullptr);
}

// Either the editor or its document may be missing. This getter and the two below then return
// null, and their callers have to check for it.
EditorWindowDocument *SlidesViewController::document() const {
    return m_editor ? m_editor->editorDocument() : nullptr;
}

MindMap *SlidesViewController::getMindMap() const {
    EditorWindowDocument *current = document();
    return current ? current->mindMap() : nullptr;
}

MapSlides *SlidesViewController::getSlides() const {
    EditorWindowDocument *current = document();
    return current ? current->slides() : nullptr;
}

void SlidesViewController::releaseSlides() {
    m_thumbnailTimer.stop();
    // The delegate is cleared only while it is still this panel, so another object that has taken
    // over the slides keeps receiving their changes.
    if (MapSlides *slides = getSlides())
        if (slides->delegate() == this)
            slides->setDelegate(nullptr);
    if (m_toolbar)
        m_toolbar->dropTargetReferences();
}

// Runs at every window update, so it must cost next to nothing while the document keeps its slide
// list.
void SlidesViewController::observeSlides() {
    MapSlides *slides = getSlides();
    // The same pointer is not enough: when someone else has become the delegate, the panel
    // registers itself again and reloads.
    if (slides == m_observedSlides && (!slides || slides->delegate() == this))
        return;
    // Kept for the comparison above and not used to reach the slides; getSlides does that.
    m_observedSlides = slides;
    if (slides)
        slides->setDelegate(this);
    // Also called for a null list, so the rows disappear and the button for the empty list shows
    // up when the document has gone.
    slidesChanged(slides);
}

QWidget *SlidesViewController::firstResponder() {
    return m_tableView;
}

ActionResponder *SlidesViewController::focusedResponder() {
    // The panel takes part in answering commands only while its list has the keyboard focus.
    return m_tableView && m_tableView->hasFocus() ? this : nullptr;
}

void SlidesViewController::windowWillClose() {
    // Must come first: it finds the slides through m_editor, which is cleared below. The model
    // reset around the clearing tells the view that the row count drops to 0.
    releaseSlides();
    beginResetModel();
    m_editor = nullptr;
    m_observedSlides = nullptr;
    endResetModel();
}

// ---- toolbar and menu ----

void SlidesViewController::setupToolbar() {
    struct Segment {
        const char *image;
        const char *systemName;
        const char *toolTip;
        bool toPanel;
        const char *action;
    };
    // The order counts. The menus below are attached to positions 0 and 2, the add and delete
    // segments, and setPresentingSlides reaches the slide show's segment through SlideShowSegment.
    // Moving a line means changing those too.
    const Segment specs[] = {
        {"add_slide", "", "action_add_slide", true, "addSlide"},
        {"refresh_slide", "", "action_retake_slide", true, "retakeSlide"},
        {"delete", "trash", "action_delete", true, "deleteSlide"},
        {"play_slides", "", "action_start_slideshow", false, "toggleSlideShow"},
        {"document_export", "square.and.arrow.up", "action_export_slides", true, "exportSlides"},
        {"settings", "gearshape", "outline_options_options", true, "showSlideShowPreferences"},
    };
    // toPanel chooses the target: the panel itself, or null for toggleSlideShow, which the panel
    // does not answer.
    ToolbarSegments segments;
    for (const Segment &spec : specs)
        segments.append(ToolbarSegment::toolbarSegment(
            windowImage(QString::fromLatin1(spec.image), QString::fromLatin1(spec.systemName)),
            spec.toPanel ? this : nullptr, QString::fromLatin1(spec.action), text(spec.toolTip)));
    m_segments = new SegmentedControlItem(segments, m_toolbar);
    SegmentedControl *control = m_segments->segmentedControl();
    control->setObjectName(QStringLiteral("slidesSegments"));
    // Builds a drop-down menu from pairs of title key and action. An entry is validated when it is
    // chosen, against the selection and read-only state of that moment, and only then performed.
    auto segmentMenu = [this](std::initializer_list<std::pair<const char *, const char *>> items) {
        auto *menu = new QMenu(m_view);
        for (const auto &[title, action] : items) {
            QAction *item = menu->addAction(text(title));
            // Copied into a QString and captured by value, because the connection outlives the
            // list of pairs passed in.
            const QString name = QString::fromLatin1(action);
            item->setObjectName(name);
            connect(item, &QAction::triggered, this, [this, name] {
                UIValidator validator(name);
                if (validateUserInterfaceItem(validator))
                    performAction(name, 0, nullptr);
            });
        }
        return menu;
    };
    control->setMenu(segmentMenu({{"action_add_slide", "addSlide"},
                                  {"action_add_default_slides", "addDefaultSlides"},
                                  {"action_slides_show_children_sequentially", "addChildSequence"}}),
                     0);
    control->setMenu(
        segmentMenu({{"action_delete", "deleteSlide"}, {"action_delete_all", "deleteAllSlides"}}), 2);
    segments[0]->setHandleMenu(false);
    segments[2]->setHandleMenu(false);
    const double height = m_toolbar->addSegmentedControlItems({m_segments});
    m_toolbar->setFixedHeight(int(height));
    layoutToolbar();
}

// In a strip 400 wide, a control of 180 starts at 210. In a strip of 150 the sum is -40, so the
// margin of 10 wins and the control is cut at the right, not at its start.
void SlidesViewController::layoutToolbar() {
    if (!m_toolbar || !m_segments || !m_segments->segmentedControl())
        return;
    SegmentedControl *control = m_segments->segmentedControl();
    // Right-aligned, with the strip's own margin.
    control->move(std::max(10, m_toolbar->width() - control->width() - 10), control->y());
}

void SlidesViewController::setupContextMenu() {
    m_contextMenu = new QMenu(m_tableView);
    m_contextMenu->setObjectName(QStringLiteral("slidesContextMenu"));
    const std::pair<const char *, const char *> items[] = {
        {"action_add_slide", "addSlide"},
        {"action_add_default_slides", "addDefaultSlides"},
        {"action_slides_show_children_sequentially", "addChildSequence"},
        {"action_retake_slide", "retakeSlide"},
        {nullptr, nullptr},
        {"action_delete", "deleteSlide"},
        {"action_delete_all", "deleteAllSlides"},
        {nullptr, nullptr},
        {"action_move_up", "moveSlideUp"},
        {"action_move_down", "moveSlideDown"},
        {nullptr, nullptr},
        {"action_start_slideshow", "toggleSlideShow"},
        {"action_refresh", "refreshSlides"},
        {"action_export_slides", "exportSlides"},
    };
    for (const auto &[title, action] : items) {
        // A pair without a title stands for a separator.
        if (!title) {
            m_contextMenu->addSeparator();
            continue;
        }
        QAction *item = m_contextMenu->addAction(text(title));
        const QString name = QString::fromLatin1(action);
        item->setObjectName(name);
        // The property validateNamedMenuItems is told to look for each time the menu opens.
        item->setProperty("actionName", name);
        connect(item, &QAction::triggered, this, [this, name] { sendChainAction(name); });
    }
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // The entries are brought up to date at each opening. The panel judges its own commands;
        // for the others the router found from the list is asked, and without a router the answer
        // is no.
        validateNamedMenuItems(m_contextMenu, "actionName", [this](UIValidator &validator) {
            if (respondsToAction(validator.action()))
                return validateUserInterfaceItem(validator);
            ActionRouter *router = ActionRouter::routerForWidget(m_tableView);
            return router && router->validateItem(validator);
        });
        m_contextMenu->popup(m_tableView->viewport()->mapToGlobal(position));
    });
}

// Returns whether the command was carried out or taken by the router. One of the panel's own
// commands that fails validation ends here with false and is not offered to the router.
bool SlidesViewController::sendChainAction(const QString &action) {
    // The panel answers its own commands; the slide show is the window's.
    if (respondsToAction(action)) {
        UIValidator item(action);
        if (!validateUserInterfaceItem(item))
            return false;
        performAction(action, 0, nullptr);
        return true;
    }
    ActionRouter *router = ActionRouter::routerForWidget(m_tableView);
    return router && router->sendAction(action);
}

void SlidesViewController::setPresentingSlides(bool presenting) {
    // Called at every window update, so an unchanged state must not load the image again.
    if (presenting == m_presentingSlides)
        return;
    m_presentingSlides = presenting;
    if (!m_segments || m_segments->segments().size() <= SlideShowSegment)
        return;
    const std::shared_ptr<ToolbarSegment> &segment = m_segments->segments()[SlideShowSegment];
    segment->setImage(windowImage(QString::fromLatin1(presenting ? "stop_slides" : "play_slides")));
    segment->setToolTip(text(presenting ? "action_stop_slideshow" : "action_start_slideshow"));
    // The segment and the visible control each hold an image and a tool tip, so both are given the
    // new ones.
    if (SegmentedControl *control = m_segments->segmentedControl()) {
        control->setImage(SlideShowSegment, segment->image());
        control->setToolTip(SlideShowSegment, segment->toolTip());
    }
}

void SlidesViewController::windowDidUpdate() {
    // First, so that the validation after it judges the commands with the current document's
    // slides already observed.
    observeSlides();
    if (m_toolbar)
        m_toolbar->validateSegmentedControlItems();
    setPresentingSlides(m_editor && m_editor->editorMode() == EditorModeSlideShow);
}

// Follows the size of two widgets without subclassing them: the toolbar, whose segments stay at
// the right edge, and the list's viewport, whose button stays in the middle.
bool SlidesViewController::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        if (watched == m_toolbar)
            layoutToolbar();
        else if (m_tableView && watched == m_tableView->viewport() && m_emptyListButton) {
            m_emptyListButton->adjustSize();
            const QRect area = m_tableView->viewport()->rect();
            m_emptyListButton->move(area.center() -
                                    QPoint(m_emptyListButton->width() / 2, m_emptyListButton->height() / 2));
        }
    }
    // The base class's answer is returned, so a resize handled above is not swallowed and still
    // reaches its widget.
    return QAbstractListModel::eventFilter(watched, event);
}

// ---- the slide list's changes ----

void SlidesViewController::slidesChanged(MapSlides *) {
    // The list passed in is ignored. Everything is read through getSlides, which gives null once
    // the window has closed.
    reloadList();
    if (m_emptyListButton) {
        MapSlides *slides = getSlides();
        m_emptyListButton->setVisible(!slides || slides->count() == 0);
    }
}

// A full reset, for when rows may have come, gone or moved. It drops the view's selection, which
// is why addSlide selects its row afterwards.
void SlidesViewController::reloadList() {
    beginResetModel();
    endResetModel();
}

void SlidesViewController::reloadRow(int row) {
    // A row outside the list gives an invalid index, and nothing is announced.
    const QModelIndex changed = index(row, 0);
    if (changed.isValid())
        emit dataChanged(changed, changed);
}

// ---- the list's model ----

int SlidesViewController::rowCount(const QModelIndex &parent) const {
    // The list is flat: asked for the children of a row, the model answers 0.
    MapSlides *slides = getSlides();
    return parent.isValid() || !slides ? 0 : int(slides->count());
}

QVariant SlidesViewController::data(const QModelIndex &index, int role) const {
    MapSlides *slides = getSlides();
    // The view may still hold an index from before the list became shorter, so the row is checked
    // against the present count.
    if (!slides || !index.isValid() || index.row() >= slides->count())
        return QVariant();
    MapSlide *slide = slides->slideAtIndex(index.row());
    switch (role) {
    // A slide without a picture gets the placeholder, and asking for it is what starts the
    // drawing. checkThumbnails later stores the picture and announces the row, whereupon the view
    // asks again.
    case Qt::DecorationRole: {
        if (!slide->preview().isNull())
            return slide->preview();
        // Made on a later turn, one per turn.
        if (!m_thumbnailTimer.isActive())
            const_cast<QTimer &>(m_thumbnailTimer).start();
        return ResourceImages::imageNamed(QStringLiteral("default_slide"),
                                          QSize(PreviewWidth, PreviewHeight));
    }
    case Qt::SizeHintRole:
        return QSize(PreviewWidth + 8, PreviewHeight);
    case Qt::ToolTipRole:
        return QString::number(index.row() + 1);
    default:
        return QVariant();
    }
}

Qt::ItemFlags SlidesViewController::flags(const QModelIndex &index) const {
    // The invalid index stands for the space outside the rows. It takes drops, so that the view
    // lets a drag move across it.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_readOnly)
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return flags;
}

QStringList SlidesViewController::mimeTypes() const {
    return {PasteboardType};
}

QMimeData *SlidesViewController::mimeData(const QModelIndexList &indexes) const {
    if (m_readOnly || indexes.isEmpty())
        return nullptr;
    // The model's interface makes this method const, yet the dragged row has to be remembered for
    // validateDrop and acceptDrop.
    const_cast<SlidesViewController *>(this)->m_dragSourceIndex = indexes.first().row();
    auto *data = new QMimeData;
    // The content is never read; only the format is looked at when the drag enters the list.
    data->setData(PasteboardType, QByteArrayLiteral("Hello"));
    return data;
}

// Needs a drag under way and another existing row as the target. With 4 slides and slide 1
// dragged, rows 0, 2 and 3 pass.
bool SlidesViewController::validateDrop(int row, bool) const {
    MapSlides *slides = getSlides();
    return slides && m_dragSourceIndex >= 0 && row != m_dragSourceIndex && row < slides->count() && row >= 0;
}

// Moves the dragged slide. The target is a position counted while the slide is still in its old
// place. Dragging slide 1 onto row 3 gives target 4, behind that row; once the slide has left row
// 1 it stands at 3, which is the row selected. Dragging slide 3 onto row 1 gives target 1, and row
// 1 is selected, since nothing before it has moved.
bool SlidesViewController::acceptDrop(int row, bool onRow) {
    MapSlides *slides = getSlides();
    const int source = m_dragSourceIndex;
    // Taken and cleared before any check, so a refused drop leaves no source row behind.
    m_dragSourceIndex = -1;
    if (!slides || source < 0 || row == source || row < 0 || row >= slides->count())
        return false;
    const int target = onRow && row > source ? row + 1 : row;
    recordSlidesStep(target > source ? "action_move_down" : "action_move_up");
    slides->moveFromIndex(source, target);
    selectSlideAtIndex(target > source ? target - 1 : target, false);
    return true;
}

// ---- thumbnails ----

double SlidesViewController::getZoomFactor() {
    // The setting is in percent and the canvas takes a factor: 150 becomes 1.5.
    return SlidesOptionsViewController::storedZoom() / 100.0;
}

bool SlidesViewController::getScrollAnimated() {
    return SlidesOptionsViewController::animatedScroll();
}

bool SlidesViewController::getSuppressDimmed() {
    return SlidesOptionsViewController::suppressDimmed();
}

QImage SlidesViewController::createPreview(MapSlide *slide) const {
    return createSlidePreview(getMindMap(), slide, getSuppressDimmed());
}

// Draws the slide as it was recorded, on a map that may be folded differently now. Without a map
// or a slide it gives a null image.
QImage SlidesViewController::createSlidePreview(MindMap *map, MapSlide *slide, bool suppressDimmed) {
    if (!map || !slide)
        return QImage();
    // Destroyed after the returned picture has been painted, so the picture shows the slide's
    // folding and the map then gets its own back.
    SavedMapState saved(map);
    saved.apply(slide);
    const QList<MindMapNode *> nodes = slide->getNodes();
    return MindMapPainter::createSlideThumbnail(map, nodes, QSize(PreviewWidth, PreviewHeight),
                                                suppressDimmed, PreviewPixelRatio);
}

// Draws the first missing picture in list order, not necessarily the one the view asked for, and
// leaves the rest to later ticks.
void SlidesViewController::checkThumbnails() {
    MapSlides *slides = getSlides();
    if (!slides)
        return;
    for (qsizetype i = 0; i < slides->count(); ++i) {
        MapSlide *slide = slides->slideAtIndex(i);
        if (!slide->preview().isNull())
            continue;
        slide->setPreview(createPreview(slide));
        reloadRow(int(i));
        // Started even after what may be the last picture: the next pass then finds nothing
        // missing and leaves the timer stopped.
        m_thumbnailTimer.start();
        return;
    }
}

// ---- selection ----

int SlidesViewController::indexOfSelectedSlide() const {
    // The list's selection comes first. Without one, a running slide show supplies the slide the
    // canvas presents, so stepping to the next or previous slide still has a starting point. -1
    // means neither.
    if (m_tableView && m_tableView->selectionModel()) {
        const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            return rows.first().row();
    }
    MindMapEditor *canvas = m_editor ? m_editor->mindMapView() : nullptr;
    MapSlides *slides = getSlides();
    if (canvas && slides && canvas->presentingSlides() && canvas->presentedSlide())
        for (qsizetype i = 0; i < slides->count(); ++i)
            if (slides->slideAtIndex(i) == canvas->presentedSlide())
                return int(i);
    return -1;
}

void SlidesViewController::selectSlideAtIndex(int index, bool syncEditor) {
    if (!m_tableView)
        return;
    // An index outside the list, such as the -1 that deleteSlide passes after removing row 0,
    // clears the selection.
    const QModelIndex row = this->index(index, 0);
    if (!row.isValid()) {
        m_tableView->selectionModel()->clearSelection();
        return;
    }
    m_tableView->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    m_tableView->scrollTo(row);
    // A selection that changed has already shown its slide through the connection made in the
    // constructor. The direct call also shows it when the row was selected before, for instance
    // after the user has scrolled the canvas away.
    if (syncEditor)
        slideSelectedAtIndex(index);
}

void SlidesViewController::selectFirstSlide() {
    selectSlideAtIndex(0, true);
}

void SlidesViewController::selectNextSlide() {
    const int i = indexOfSelectedSlide();
    MapSlides *slides = getSlides();
    // Stops at the last slide instead of wrapping round: with 3 slides, row 2 stays. Without a
    // current slide nothing happens.
    if (slides && i >= 0 && i < slides->count() - 1)
        selectSlideAtIndex(i + 1, true);
}

void SlidesViewController::selectPreviousSlide() {
    const int i = indexOfSelectedSlide();
    // Row 0 and the -1 for no selection both fall out here.
    if (i >= 1)
        selectSlideAtIndex(i - 1, true);
}

// Brings the map and the canvas to the state of one slide. Folding and selection change inside one
// update; the area to show is measured only after that update has ended and the states are
// validated, since it depends on which topics are now visible.
void SlidesViewController::slideSelectedAtIndex(int index) {
    MapSlides *slides = getSlides();
    MindMap *map = getMindMap();
    MindMapEditor *canvas = m_editor ? m_editor->mindMapView() : nullptr;
    if (!slides || !map || index < 0 || index >= slides->count())
        return;
    MapSlide *slide = slides->slideAtIndex(index);
    map->beginUpdate();
    const QList<MindMapNode *> nodes = slide->getNodes();
    slide->restoreState();
    map->setSelectedElement(nullptr);
    // In a slide show the canvas is told the slide and no topic is selected. Otherwise the slide's
    // topics become the selection, each made visible first, and the flag passed along is true for
    // the first one alone.
    if (canvas && canvas->presentingSlides()) {
        canvas->setPresentedSlide(slide);
    } else {
        bool first = true;
        for (MindMapNode *node : nodes) {
            map->forceNodeVisible(node);
            map->toggleSelection(node, first);
            first = false;
        }
    }
    map->endUpdate();
    if (!canvas)
        return;
    // A slide without topics has no area to zoom to, so the canvas is only repainted.
    if (nodes.isEmpty()) {
        canvas->update();
        return;
    }
    map->validateElementStates();
    MindMapPaintSelection selection(map);
    selection.setToNodes(nodes);
    const QRectF shown = MindMapPainter::visualAreaToImageBounds(selection.visualArea());
    const double zoom = getZoomFactor();
    // A slide show jumps to the area without animation. The closure holds copies of area and zoom
    // because it may run again after this method has returned.
    if (canvas->presentingSlides()) {
        // Fitted again while the slide show's window still takes its full size.
        canvas->scrollNowAndWhenShown([canvas, shown, zoom] { canvas->zoomToRect(shown, false, zoom); });
        return;
    }
    canvas->zoomToRect(shown, getScrollAnimated(), zoom);
}

// Behind the selected slide, else at the end: of 5 slides with row 1 selected it gives 2, with
// none selected 5.
int SlidesViewController::getInsertionIndex() const {
    const int selected = indexOfSelectedSlide();
    MapSlides *slides = getSlides();
    return selected >= 0 ? selected + 1 : (slides ? int(slides->count()) : 0);
}

// ---- commands ----

namespace {

// Registers the step that puts the list back to `state` and, when one is given, the map's folding
// back to `folding`; undone, it registers the way back again.
void registerSlidesState(UndoManager *undo, QPointer<SlidesViewController> panel, MapSlides *slides,
                         const QList<MapSlidePtr> &state, std::optional<MapSlide> folding) {
    // The closure is mutable because folding is its own copy, on which restoreState is called. The
    // slides in state are shared pointers: a slide kept here must not be changed in its content
    // afterwards, or undoing would bring back the changed one.
    undo->registerUndo([undo, panel, slides, state, folding = std::move(folding)]() mutable {
        // Only while the panel still shows that list: a list let go of is not touched.
        if (!panel || panel->getSlides() != slides)
            return;
        MindMap *map = panel->getMindMap();
        // A folding belongs to the map it was recorded from, so it is put back only while the
        // panel still shows that map.
        const bool withFolding = folding && map && folding->mindMap() == map;
        std::optional<MapSlide> now;
        if (withFolding)
            now = capturedFolding(map);
        // The present list and folding are recorded before either is overwritten below; the other
        // way round, the way back would lead to the same state again.
        registerSlidesState(undo, panel, slides, slides->slides(), std::move(now));
        slides->restoreSlides(state);
        if (withFolding) {
            folding->restoreState();
            map->validateElementStates();
        }
    });
}

} // namespace

// Must be called before the list changes, since it keeps the list as it stands now. Nothing is
// recorded without an undo manager or for a read-only map. The name key becomes the step's
// localized title.
void SlidesViewController::recordSlidesStep(const char *nameKey, bool withFolding) {
    MindMap *map = getMindMap();
    MapSlides *slides = getSlides();
    UndoManager *undo = map ? map->undoManager() : nullptr;
    if (!slides || !undo || map->readOnly())
        return;
    // Left empty unless asked for, so an ordinary step undoes the list alone and does not touch
    // how the map is folded.
    std::optional<MapSlide> folding;
    if (withFolding)
        folding = capturedFolding(map);
    registerSlidesState(undo, this, slides, slides->slides(), std::move(folding));
    undo->setActionName(localizedString(QString::fromLatin1(nameKey)));
}

void SlidesViewController::showWarning(const QString &key) {
    if (m_editor)
        m_editor->showEditorNotification(
            std::make_shared<FeedbackItem>(localizedString(key), QString(), FeedbackStateWarning),
            DefaultEditorFeedbackDuration);
}

void SlidesViewController::addSlide() {
    MindMap *map = getMindMap();
    MapSlides *slides = getSlides();
    if (!map || !slides)
        return;
    const QList<MindMapNode *> topics = selectedTopics(map);
    if (topics.isEmpty()) {
        showWarning(QStringLiteral("error_no_topic_selected"));
        return;
    }
    // Read before the list changes: reloadList drops the selection that the index depends on, and
    // the same index selects the new row at the end.
    const int i = getInsertionIndex();
    recordSlidesStep("action_add_slide");
    MapSlide *slide = slides->insertAtIndex(i);
    if (!slide)
        return;
    // The slide is filled after its insertion, so the reload follows to show the row with its
    // topics and picture.
    captureSlide(slide, topics);
    reloadList();
    selectSlideAtIndex(i, false);
}

void SlidesViewController::retakeSlide() {
    MindMap *map = getMindMap();
    MapSlides *slides = getSlides();
    // Only an existing slide can be retaken, so without a current one nothing happens, not even a
    // warning.
    const int i = indexOfSelectedSlide();
    if (!map || !slides || i < 0)
        return;
    const QList<MindMapNode *> topics = selectedTopics(map);
    if (topics.isEmpty()) {
        showWarning(QStringLiteral("error_no_topic_selected"));
        return;
    }
    recordSlidesStep("action_retake_slide");
    // The slide is taken anew in a slide of its own: the step keeps the one it replaces as it was,
    // and Undo puts that back.
    auto retaken = std::make_shared<MapSlide>(map);
    captureSlide(retaken.get(), topics);
    slides->replaceAtIndex(i, retaken);
    selectSlideAtIndex(i, false);
}

void SlidesViewController::captureSlide(MapSlide *slide, const QList<MindMapNode *> &topics) {
    // The state comes first because the picture is drawn from the folding and topics the slide has
    // recorded.
    slide->captureState(topics);
    slide->setPreview(createPreview(slide));
}

void SlidesViewController::insertSlides(const char *stepKey, const std::function<void(int index)> &insert) {
    // The slides record the folding alone; their pictures are made afterwards, one per turn, as
    // for slides read with a map, each from its slide's folding. Drawn as each slide was taken,
    // with the map laid out again for every slide, a branch of thousands of topics took time
    // growing with the square of its size.
    MapSlides *slides = getSlides();
    const int i = getInsertionIndex();
    // Showing the first new slide folds the map as that slide shows it: undone, the map's folding
    // comes back with the list.
    recordSlidesStep(stepKey, true);
    {
        // The topics shown or folded for the pictures are put back afterwards.
        SavedMapState saved(getMindMap());
        // Recorded by hand, because insert changes the folding directly and not through apply.
        saved.willChange();
        slides->beginUpdate();
        insert(i);
        slides->endUpdate();
    }
    // Stands outside the block above on purpose: the map has its own folding back before the first
    // new slide is shown on it.
    selectSlideAtIndex(i, false);
}

// Makes slides that reveal the children one by one. A parent with children a, b and c, inserted at
// 2, gives slide 2 with the parent alone, 3 with a, 4 with a and b, and 5 with all three. A parent
// without children gives one slide.
void SlidesViewController::addChildSequence() {
    MindMap *map = getMindMap();
    MapSlides *slides = getSlides();
    MindMapNode *parent = map ? map->selectedNode() : nullptr;
    if (!slides || !parent) {
        showWarning(QStringLiteral("error_no_topic_selected"));
        return;
    }
    insertSlides("action_slides_show_children_sequentially", [&](int i) {
        QList<MindMapNode *> topics{parent};
        slides->insertAtIndex(i)->captureState(topics);
        int k = 1;
        for (const MindMapNodePtr &child : parent->children()) {
            // A slide records the folding at the moment it is captured, so the child must be
            // visible before that.
            map->forceNodeVisible(child.get());
            topics.append(child.get());
            slides->insertAtIndex(i + k)->captureState(topics);
            ++k;
        }
    });
}

// Adds a slide for the given topic and for each topic below it that has children, showing the
// topic with its children. For A with children B and C, and D below B, the slides are A with B and
// C, then B with D; C and D get none. *index moves on by one per slide, here by 2.
void SlidesViewController::addDefaultSlidesForNode(MindMapNode *root, int *index) {
    MapSlides *slides = getSlides();
    MindMap *map = getMindMap();
    // Depth first, parents before children, without recursion: a chain of topics may be far
    // deeper than the stack allows. Each topic's children are taken as it is reached.
    QList<MindMapNodePtr> stack{root->sharedNode()};
    while (!stack.isEmpty()) {
        const MindMapNodePtr node = stack.takeLast();
        // A topic without children already appears on its parent's slide. One without a parent has
        // no such slide and gets its own even when it is childless.
        if (node->parent() && node->childCount() == 0)
            continue;
        MapSlide *slide = slides->insertAtIndex(*index);
        if (!slide)
            return;
        ++*index;
        // The topic unfolded and shown with its children folded. The children are folded first,
        // while their branches are out of sight, so that unfolding the topic shows the children
        // alone instead of every topic below them for a moment (along a chain, the rest of the
        // chain twice a slide).
        const QList<MindMapNodePtr> children = node->children();
        for (const MindMapNodePtr &child : children)
            child->setCollapsed(true);
        QList<MindMapNode *> topics{node.get()};
        node->setCollapsed(false);
        map->forceNodeVisible(node.get());
        for (const MindMapNodePtr &child : children) {
            map->forceNodeVisible(child.get());
            topics.append(child.get());
        }
        slide->captureState(topics);
        // Pushed in reverse because the stack gives back the last one first; the first child's
        // branch is thus finished before the second child's begins.
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.append(children.at(i));
    }
}

void SlidesViewController::addDefaultSlides() {
    MindMap *map = getMindMap();
    if (!map || !getSlides())
        return;
    insertSlides("action_add_default_slides", [&](int i) {
        // Carried from theme to theme, so the slides of the second theme follow those of the
        // first. i itself stays the first new row, which insertSlides selects.
        int running = i;
        const QList<MindMapNodePtr> themes = map->centralThemes();
        for (const MindMapNodePtr &theme : themes)
            addDefaultSlidesForNode(theme.get(), &running);
    });
}

void SlidesViewController::deleteSlide() {
    MapSlides *slides = getSlides();
    const int i = indexOfSelectedSlide();
    if (!slides || i < 0)
        return;
    recordSlidesStep("action_delete");
    slides->removeAtIndex(i);
    // The slide before the removed one is selected. After removing row 0 that is -1, which clears
    // the selection.
    selectSlideAtIndex(i - 1, false);
}

void SlidesViewController::deleteAllSlides() {
    if (MapSlides *slides = getSlides()) {
        recordSlidesStep("action_delete_all");
        slides->removeAll();
    }
}

void SlidesViewController::moveSlideUp() {
    moveSelectedSlide(-1, "action_move_up");
}

void SlidesViewController::moveSlideDown() {
    moveSelectedSlide(1, "action_move_down");
}

void SlidesViewController::moveSelectedSlide(int step, const char *stepTitle) {
    MapSlides *slides = getSlides();
    const int i = indexOfSelectedSlide();
    // Both places must exist, so the first slide cannot move up nor the last one down, and no undo
    // step is recorded for the attempt.
    if (!slides || i < 0 || i + step < 0 || i + step >= slides->count())
        return;
    recordSlidesStep(stepTitle);
    // With a step of 1 or -1, exchanging the two neighbours is the same as moving the slide.
    slides->exchangeIndex(i, i + step);
    selectSlideAtIndex(i + step, false);
}

void SlidesViewController::refreshSlides() {
    // Only the pictures are dropped. The reload makes the view ask for them again, which starts
    // the timer that draws them one by one.
    if (MapSlides *slides = getSlides())
        for (const MapSlidePtr &slide : slides->slides())
            slide->setPreview(QImage());
    reloadList();
}

QString SlidesViewController::exportFileName(const QString &title) {
    // A file name, not a path: a "/" of the title goes too.
    QString name = stringByRemovingInvalidChars(title, false, true);
    // Trimmed after shortening, since the cut may leave a space at the end. The extension is added
    // last, so shortening cannot remove it.
    name = stringWithSaneFileNameLength(name).trimmed();
    return name + QStringLiteral(".zip");
}

bool SlidesViewController::writeSlidesArchive(const QString &path, double scaleFactor, QString *failure) {
    return writeSlidesArchive(getMindMap(), getSlides(), path, scaleFactor, getSuppressDimmed(), failure);
}

namespace {

// A slide's picture as PNG bytes; empty when the picture could not be encoded.
QByteArray encodedSlide(const QImage &image) {
    // Runs on another thread during an export, so it works on the image it was given and touches
    // neither map nor panel.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return QByteArray();
    return png;
}

} // namespace

// Writes one PNG per slide with topics into a zip at path. failure must point to a string; it
// receives the reason when a later step fails, and is left untouched when there is no map or no
// slide list.
bool SlidesViewController::writeSlidesArchive(MindMap *map, MapSlides *slides, const QString &path,
                                              double scaleFactor, bool suppress, QString *failure) {
    if (!map || !slides)
        return false;
    // Lives until the function returns, so the map's folding comes back after a failure as well as
    // after success.
    SavedMapState saved(map);
    saved.willChange();
    ZipArchive zip;
    QuorvixError error;
    if (!zip.CreateZipFile2(path, &error)) {
        *failure = error.failureReason.isEmpty() ? error.description : error.failureReason;
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The map is folded and painted slide by slide here; the painted pictures are encoded on other
    // threads meanwhile (a few at a time, they can be large) and go into the zip in slide order.
    struct Pending {
        qsizetype number;
        std::future<QByteArray> png;
    };
    std::deque<Pending> pending;
    const auto addOldest = [&]() {
        // Takes the oldest picture and waits until its encoding is done; that wait is what keeps
        // the zip entries in slide order.
        Pending next = std::move(pending.front());
        pending.pop_front();
        const QByteArray png = next.png.get();
        // Cleared so that an empty picture, which returns false without calling the zip, does not
        // report an earlier error.
        error = QuorvixError();
        return !png.isEmpty() &&
               zip.addDataToZip(png, now, QStringLiteral("slide %1.png").arg(next.number), &error);
    };
    const auto fail = [&]() {
        *failure = error.failureReason.isEmpty() ? error.description : error.failureReason;
        pending.clear(); // waits for the encodings still running
        zip.AbortZipFile();
        return false;
    };
    // After a fourth picture is queued the oldest one is written, so no more than four are held
    // here at a time, however many slides there are.
    constexpr std::size_t MaximumPending = 3;
    qsizetype k = 0;
    for (const MapSlidePtr &slide : slides->slides()) {
        // Counted before empty slides are skipped, so a file keeps its slide's number in the list:
        // with slide 2 empty, the files are "slide 1.png" and "slide 3.png".
        ++k;
        const QList<MindMapNode *> nodes = slide->getNodes();
        if (nodes.isEmpty())
            continue;
        // The folding left by the slide before is often this slide's own already.
        if (!slide->foldingMatchesMap())
            slide->restoreState();
        for (MindMapNode *node : nodes)
            map->forceNodeVisible(node);
        // The painter needs the states to match the folding just set, so they are validated even
        // though the surrounding update is still open.
        map->validateElementStates();
        QImage image = MindMapPainter::createSlideExport(map, nodes, scaleFactor, suppress);
        if (image.isNull()) {
            error = QuorvixError();
            return fail();
        }
        // The launch policy makes the encoding start at once on its own thread, not only when its
        // result is asked for. The image is moved in, so this loop does not keep it.
        pending.push_back({k, std::async(std::launch::async, encodedSlide, std::move(image))});
        while (pending.size() > MaximumPending)
            if (!addOldest())
                return fail();
    }
    // The last few pictures are still queued when the loop ends and have to be in the zip before
    // it is closed.
    while (!pending.empty())
        if (!addOldest())
            return fail();
    if (!zip.CloseZipFile2(&error)) {
        *failure = error.failureReason.isEmpty() ? error.description : error.failureReason;
        return false;
    }
    return true;
}

void SlidesViewController::exportSlides() {
    EditorWindowDocument *current = document();
    EditorInterface *editor = current ? current->editorInterface() : nullptr;
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    if (!storage)
        return;
    ExportSavePanel panel(m_view ? m_view->window() : nullptr, text("action_export_slides"));
    panel.setObjectName(QStringLiteral("slidesExportPanel"));
    panel.startNearMap(storage);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setNameFilter(QStringLiteral("*.zip"));
    panel.setDefaultSuffix(QStringLiteral("zip"));
    auto *accessory = new SlidesExportViewController;
    panel.setAccessoryView(accessory);
    panel.setFileNameText(exportFileName(storage->title()));
    // A runner, when one is set, takes the place of the modal dialog and returns a dialog result
    // in its stead.
    const int result = m_runner ? m_runner(&panel) : panel.exec();
    // Read while the panel still exists, before the result is looked at.
    const double scale = accessory->imageScaleFactor();
    const QString path = panel.selectedFiles().value(0);
    // Nothing is written after a cancel, without a chosen file, or for a path that is not
    // absolute.
    if (result != QDialog::Accepted || path.isEmpty() || !QFileInfo(path).isAbsolute())
        return;
    QString failure;
    // When the export gives no reason, the notification falls back to a general caption.
    if (!writeSlidesArchive(path, scale, &failure) && m_editor)
        m_editor->showEditorNotification(
            std::make_shared<FeedbackItem>(text("action_export_slides"),
                                           failure.isEmpty() ? text("error_caption") : failure,
                                           FeedbackStateError),
            DefaultEditorFeedbackDuration);
}

void SlidesViewController::showSlideShowPreferences() {
    if (!m_tableView)
        return;
    // An earlier popover is closed first, so that two do not stand open at once.
    if (m_optionsPopover)
        m_optionsPopover->close();
    auto *popover = new QFrame(m_tableView, Qt::Popup);
    popover->setObjectName(QStringLiteral("slidesOptionsPopover"));
    // The popover deletes itself when it closes; its options need no saving then, because each
    // change has been stored already.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SlidesOptionsViewController(popover));
    popover->adjustSize();
    // Below a strip two points high along the top of the list.
    const QPoint top = m_tableView->mapToGlobal(QPoint(m_tableView->width() / 2, 2));
    popover->move(top.x() - popover->width() / 2, top.y());
    m_optionsPopover = popover;
    popover->show();
}

bool SlidesViewController::respondsToAction(const QString &action) const {
    return panelActions().contains(action);
}

// Decides whether a command is available now. The checks go from the least demanding to the most:
// the options need no document, adding needs a slide list and a map, and what follows needs a
// selected slide or a list that is not empty.
bool SlidesViewController::validateUserInterfaceItem(UIValidator &item) {
    const QString &action = item.action();
    const int i = indexOfSelectedSlide();
    MapSlides *slides = getSlides();
    const int n = slides ? int(slides->count()) : 0;
    MindMap *map = getMindMap();
    if (action == QLatin1String("showSlideShowPreferences"))
        return true;
    if (!slides || !map)
        return false;
    // Allowed with an empty list, since these commands fill it. A missing topic selection does not
    // disable them; addSlide and addChildSequence give a warning instead.
    if (isOneOf(action, {"addSlide", "addChildSequence", "addDefaultSlides"}))
        return !m_readOnly;
    if (action == QLatin1String("retakeSlide"))
        return i >= 0 && map->selectedNode() && !m_readOnly;
    if (action == QLatin1String("deleteSlide"))
        return i >= 0 && !m_readOnly;
    // From here on each command works on existing slides.
    if (n == 0)
        return false;
    if (isOneOf(action, {"refreshSlides", "exportSlides"}))
        return true;
    if (action == QLatin1String("deleteAllSlides"))
        return !m_readOnly;
    // With 3 slides, moving up is offered for rows 1 and 2 and moving down for rows 0 and 1.
    // moveSelectedSlide applies the same limits again.
    if (action == QLatin1String("moveSlideUp"))
        return i > 0 && !m_readOnly;
    if (action == QLatin1String("moveSlideDown"))
        return i >= 0 && i < n - 1 && !m_readOnly;
    return false;
}

// Carries out the command without asking whether it is allowed; the panel's menus and
// sendChainAction validate before they call it. A new command needs a branch here, an entry in
// panelActions and a rule in validateUserInterfaceItem, which otherwise answers false.
void SlidesViewController::performAction(const QString &action, qint64, QAction *) {
    if (action == QLatin1String("addSlide"))
        addSlide();
    else if (action == QLatin1String("retakeSlide"))
        retakeSlide();
    else if (action == QLatin1String("addChildSequence"))
        addChildSequence();
    else if (action == QLatin1String("addDefaultSlides"))
        addDefaultSlides();
    else if (action == QLatin1String("deleteSlide"))
        deleteSlide();
    else if (action == QLatin1String("deleteAllSlides"))
        deleteAllSlides();
    else if (action == QLatin1String("moveSlideUp"))
        moveSlideUp();
    else if (action == QLatin1String("moveSlideDown"))
        moveSlideDown();
    else if (action == QLatin1String("refreshSlides"))
        refreshSlides();
    else if (action == QLatin1String("exportSlides"))
        exportSlides();
    else if (action == QLatin1String("showSlideShowPreferences"))
        showSlideShowPreferences();
}

} // namespace quorvix
