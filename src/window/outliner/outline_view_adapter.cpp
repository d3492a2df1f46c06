/*
 * Presents a mind map to a Qt tree view as one column of topics, either as a tree read from the
 * map itself or as a flat list taken from m_nodes. An index carries a Row record whose node field
 * leads back to the topic. index(), parent() and rowCount() must agree, also in three passing
 * states: rows held without their topics, a removed branch still listed, and a new leaf not yet
 * listed. Selection and text travel between list and map, with the counter m_reloading stopping
 * the echo. m_signature, three words a topic, records the topics behind the rows.
 */
#include "window/outliner/outline_view_adapter.h"

#include <QApplication>
#include <QCollator>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "base/geometry_functions.h"
#include "canvas/mind_map_viewer.h"
#include "layout/progress_icon_painter.h"
#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/kit/editing_pane.h"
#include "window/kit/standard_menus.h"
#include "window/kit/scoped_raise.h"

namespace quorvix {

// Serves both as the format that marks a drag and as the bytes carried under it.
const QString OutlineViewAdapter::PasteboardType = QStringLiteral("quorvixpro.outliner.pboardtype");

// ---- the adapter
// ---------------------------------------------------------------------------------------------

OutlineViewAdapter::OutlineViewAdapter(MindMapViewer *editor, QObject *parent)
    : QAbstractItemModel(parent), m_editor(editor), m_cellView(new OutlineCellView(this)) {}

// The picker goes first because it was constructed with a pointer to this adapter. The view lets
// go of the model before the row records are dropped, since its indexes point to them through
// internalPointer.
OutlineViewAdapter::~OutlineViewAdapter() {
    closeDatePicker();
    if (m_outlineView) {
        m_outlineView->setAdapter(nullptr);
        m_outlineView->setModel(nullptr);
        m_outlineView->setItemDelegate(nullptr);
    }
    dropRowRecords(m_rowRecords);
}

// Null without an editor, so callers test the result before using it.
MindMap *OutlineViewAdapter::mindMap() const {
    return m_editor ? m_editor->mindMap() : nullptr;
}

// Moves the adapter from one view to another; a null view only detaches. The old view is released
// first, so that it stops asking a model that now serves another list.
void OutlineViewAdapter::setOutlineView(OutlineListView *view) {
    if (m_outlineView) {
        m_outlineView->setAdapter(nullptr);
        m_outlineView->setModel(nullptr);
        m_outlineView->setItemDelegate(nullptr);
    }
    m_outlineView = view;
    if (!view)
        return;
    view->setAdapter(this);
    view->setItemDelegate(m_cellView);
    // setModel gives the view a new selection model, so the selectionChanged connection below has
    // to be made after this line. Made earlier, it would listen to an object the view no longer
    // uses.
    view->setModel(this);
    view->setAcceptDrops(!m_readOnly);
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OutlineViewAdapter::selectionDidChange);
    connect(view, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { itemExpandedOrCollapsed(index, false); });
    connect(view, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { itemExpandedOrCollapsed(index, true); });
    // Another appearance: the rows are drawn for it and the list takes its base colour.
    followApplicationPalette(view, this, [this, view] {
        // A palette change can still arrive for a view that has since been replaced, and it must
        // not restyle the current one.
        if (view != m_outlineView)
            return;
        setDarkMode(isApplicationPaletteDark());
        updateOutlineState();
    });
    updateOutlineState();
}

// ---- states ----

void OutlineViewAdapter::setHidden(bool hidden) {
    if (hidden == m_hidden)
        return;
    // Has to run before m_hidden changes: cancelEditing returns at once for a hidden list, and an
    // open editor would stay behind.
    cancelEditing();
    m_hidden = hidden;
    if (hidden) {
        // Rows that are up to date stay as they are, so that showing the list again (the
        // inspector coming back after a presentation) costs no rebuild. The first change of
        // the map's hierarchy meanwhile lets them go.
        m_rowsKept = m_signatureValid && m_enabled;
        if (!m_rowsKept) {
            m_nodes.clear();
            reloadData();
        }
    } else if (m_rowsKept) {
        m_rowsKept = false;
        // syncSelectedElement does nothing while the list is hidden, so the kept rows may still
        // show an older selection.
        syncSelectedElement();
        if (m_outlineView)
            m_outlineView->viewport()->update();
    } else {
        refreshOutline();
    }
}

// Does nothing unless a hidden list kept its rows. Clearing m_rowsKept also sends the next
// setHidden(false) through refreshOutline instead of repainting rows that were let go.
void OutlineViewAdapter::releaseHiddenRows() {
    if (!m_rowsKept)
        return;
    m_rowsKept = false;
    m_nodes.clear();
    reloadData();
}

void OutlineViewAdapter::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    cancelEditing();
    // With the flag down, a list that is hidden now goes through refreshOutline when it shows
    // again.
    m_rowsKept = false;
    m_enabled = enabled;
    // Held rows (only while disabled) are matched to the map's topics by the refresh.
    m_held = false;
    m_heldRows.reset();
    if (enabled) {
        refreshOutline();
    } else {
        m_nodes.clear();
        reloadData();
    }
    updateOutlineState();
}

// Disables the list but leaves its rows standing for the moment, answered from m_signature alone
// while the topics are replaced. That needs an enabled, visible list in hierarchy mode with a
// valid signature; otherwise this is a plain setEnabled(false).
void OutlineViewAdapter::disableKeepingRows() {
    if (!m_enabled || m_hidden || !m_signatureValid || m_outlineMode != OutlineModeHierarchy ||
        !m_outlineView) {
        setEnabled(false);
        return;
    }
    cancelEditing();
    m_enabled = false;
    m_held = true;
    m_heldRows.reset();
    // The map's record of changes is not followed across the topics' replacement.
    m_signatureStamp = 0;
    updateOutlineState();
    // The timer fires once control is back in the event loop. If setEnabled(true) has run by then,
    // m_held is already false and nothing is released.
    QTimer::singleShot(0, this, [this] {
        if (m_held)
            releaseHeldRows();
    });
}

void OutlineViewAdapter::releaseHeldRows() {
    m_nodes.clear();
    reloadData();
}

// Built on the first call and cached until m_heldRows is reset. Places are positions in the
// signature. Child counts 2, 0, 0 in pre-order give parents -1, 0, 0 and rows 0, 0, 1, with places
// 1 and 2 as the children of place 0.
const OutlineViewAdapter::HeldRows &OutlineViewAdapter::heldRows() const {
    if (m_heldRows)
        return *m_heldRows;
    // The signature holds the topics in pre-order with their counts of children (see
    // insertAddedLeaf): the rows' tree is read back from it.
    constexpr qsizetype kTrailer = 2;
    // Three words a topic and two at the end: a signature of 11 words holds 3 topics, and an empty
    // one holds none.
    const qsizetype topics = std::max<qsizetype>(0, (m_signature.size() - kTrailer) / 3);
    auto held = std::make_unique<HeldRows>();
    held->places.reserve(topics);
    held->parents.resize(topics);
    held->rows.resize(topics);
    held->children.resize(topics);
    QList<std::pair<qsizetype, qsizetype>> open; // a place and how many of its children are to come
    for (qsizetype t = 0; t < topics; ++t) {
        // Topics whose children have all been met are closed here, which leaves the parent of
        // place t on top. An empty stack means that t is a central theme.
        while (!open.isEmpty() && open.last().second <= 0)
            open.removeLast();
        const qsizetype up = open.isEmpty() ? -1 : open.last().first;
        if (up >= 0)
            --open.last().second;
        QList<qsizetype> &siblings = up < 0 ? held->themes : held->children[up];
        held->parents[t] = up;
        held->rows[t] = int(siblings.size());
        siblings.append(t);
        held->places.insert(m_signature[3 * t], t);
        // The third word packs the fold in bit 0, the date in bit 1 and the number of children
        // above them, so 14 stands for an unfolded, dated topic with 3 children.
        open.append({t, qsizetype(m_signature[3 * t + 2] >> 2)});
    }
    m_heldRows = std::move(held);
    return *m_heldRows;
}

// Looks the row up by the address in its record. The address is a key here and is not followed, as
// the topic may be gone. An invalid index, one of another model and an unknown address give -1.
qsizetype OutlineViewAdapter::heldPlace(const QModelIndex &index) const {
    if (!index.isValid() || index.model() != this)
        return -1;
    const auto *record = static_cast<const Row *>(index.internalPointer());
    return heldRows().places.value(quintptr(record->node), -1);
}

void OutlineViewAdapter::setReadOnly(bool readOnly) {
    if (readOnly == m_readOnly)
        return;
    cancelEditing();
    m_readOnly = readOnly;
    // A hidden list's rows are asked for their flags again when it shows.
    if (m_outlineView && !m_hidden) {
        // Looked up before dataChanged goes out, so that the same topic can be made current again
        // afterwards.
        MindMapNode *selected = nodeAtIndex(m_outlineView->currentIndex());
        // The rows' flags change: the list asks for them again.
        {
            // While the counter is up, selectionDidChange ignores the current row being set again,
            // and the map is neither reselected nor scrolled.
            ScopedRaise raised(m_reloading);
            emit dataChanged(index(0, 0), index(std::max(0, rowCount() - 1), 0));
            const QModelIndex row = indexOfNode(selected);
            if (row.isValid()) {
                m_outlineView->setCurrentIndex(row);
                m_outlineView->scrollTo(row);
            }
        }
    }
    if (m_outlineView)
        m_outlineView->setAcceptDrops(!readOnly);
    updateOutlineState();
}

void OutlineViewAdapter::setOutlineMode(OutlineMode mode) {
    if (mode == m_outlineMode)
        return;
    m_outlineMode = mode;
    // The two modes list different rows, so a signature taken in one must not vouch for the other.
    m_signatureValid = false;
    updateOutlineState();
    refreshOutline();
}

void OutlineViewAdapter::setDarkMode(bool dark) {
    if (dark == m_darkMode)
        return;
    m_darkMode = dark;
    if (m_outlineView)
        m_outlineView->viewport()->update();
}

// Remembers the pending step of a topic just added, until its first edit ends. The topic is held
// weakly: this doesn't keep a removed one alive, and undoNode() then gives null.
void OutlineViewAdapter::setUndoState(const QByteArray &token, MindMapNode *node) {
    m_undoState = token;
    m_undoNode = node ? node->sharedNode() : std::weak_ptr<MindMapNode>();
}

MindMapNode *OutlineViewAdapter::undoNode() const {
    return m_undoNode.lock().get();
}

MindMapNode *OutlineViewAdapter::dragItem() const {
    return m_dragItem.lock().get();
}

void OutlineViewAdapter::clearDragItem() {
    m_dragItem.reset();
}

// Derives the view's look and edit triggers from the mode, enabled, read-only and dark fields, so
// it can be repeated freely. It has to follow a change of any of them; setDarkMode leaves that
// call to its caller.
void OutlineViewAdapter::updateOutlineState() {
    if (!m_outlineView)
        return;
    m_outlineView->setEnabled(m_enabled);
    const bool hierarchy = m_outlineMode == OutlineModeHierarchy;
    m_outlineView->setIndentation(hierarchy ? 16 : 0);
    m_outlineView->setRootIsDecorated(hierarchy);
    m_outlineView->setEditTriggers(!m_readOnly && m_enabled
                                       ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                       : QAbstractItemView::NoEditTriggers);
    setEditingPaneBackground(m_outlineView, m_enabled, m_readOnly, m_darkMode);
}

// ---- selection ----

void OutlineViewAdapter::selectNodeAlone(MindMapNode *node, bool animated) {
    MindMap *map = mindMap();
    if (!map || !node)
        return;
    map->setSelectedElement(node);
    map->forceNodeVisible(node);
    if (m_editor)
        m_editor->scrollElementVisible(node, animated);
}

// Carries the selection from the list to the map. m_reloading is raised meanwhile, so that
// autoSyncSelectedElement, if called for the map's new selection, returns at once. An empty
// selection in the list leaves the map's as it is.
void OutlineViewAdapter::selectionDidChange() {
    if (m_reloading > 0 || !m_outlineView)
        return;
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    MindMapNode *node = nodeAtIndex(rows.first());
    if (!node)
        return;
    ScopedRaise raised(m_reloading);
    selectNodeAlone(node, true);
}

// Carries the selection from the map to the list, with m_reloading raised so that
// selectionDidChange doesn't send it back. It runs even if the counter is already up;
// autoSyncSelectedElement is the entry that respects it.
void OutlineViewAdapter::syncSelectedElement() {
    if (m_hidden || !m_enabled || !m_outlineView)
        return;
    cancelEditing();
    ScopedRaise raised(m_reloading);
    MindMap *map = mindMap();
    MindMapNode *selected = map ? map->selectedNode() : nullptr;
    QModelIndex row = indexOfNode(selected);
    // A topic inside a collapsed row has no row of its own.
    for (QModelIndex up = row.parent(); row.isValid() && up.isValid(); up = up.parent())
        if (!m_outlineView->isExpanded(up))
            row = QModelIndex();
    if (row.isValid()) {
        m_outlineView->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
        m_outlineView->scrollTo(row);
    } else {
        // No row stays current either: keys would move from a row that is not the map's selection.
        m_outlineView->selectionModel()->clear();
    }
}

void OutlineViewAdapter::autoSyncSelectedElement() {
    if (m_reloading == 0)
        syncSelectedElement();
}

// Writes a fold to the topic, except while the list reloads or reopens a row, when the signal
// doesn't stand for a new choice.
void OutlineViewAdapter::itemExpandedOrCollapsed(const QModelIndex &index, bool collapsed) {
    if (m_outlineMode != OutlineModeHierarchy || m_reloading > 0 || m_reopeningRow)
        return;
    MindMapNode *node = nodeAtIndex(index);
    if (!node)
        return;
    MindMap *map = mindMap();
    // Compared before the fold is stored, because storing it can move the map's stamp. A signature
    // that was current until now takes the new stamp below; otherwise 0 marks it as not
    // comparable.
    const bool stampCurrent = map && m_signatureStamp != 0 && map->outlineStamp() == m_signatureStamp;
    node->setOutlineCollapsed(collapsed);
    // The list shows the fold already: the signature takes it in, so that the next added topic
    // is still one inserted row.
    if (!m_signatureValid)
        return;
    m_signatureStamp = stampCurrent ? map->outlineStamp() : 0;
    for (qsizetype i = 0; i + 2 < m_signature.size(); i += 3)
        if (m_signature[i] == quintptr(node)) {
            // Only bit 0 changes: folding a dated topic with 3 children turns 14 into 15. The fold
            // is read back from the topic rather than taken from the argument.
            m_signature[i + 2] = (m_signature[i + 2] & ~quintptr(1)) | (node->outlineCollapsed() ? 1 : 0);
            break;
        }
}

// ---- editing ----

QString OutlineViewAdapter::singleLineText(const QString &text) {
    QString line = text.trimmed();
    // The pair has to go first, so that a line end of two characters becomes one space: "a\r\nb"
    // gives "a b", with no carriage return left in it.
    line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    line.replace(QChar::LineSeparator, QLatin1Char('\n'));
    line.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QString OutlineViewAdapter::displayTextOf(MindMapNode *node) {
    if (!node)
        return QString();
    const QString &shown = node->displayText().string();
    return shown.isEmpty() ? node->textAsPlainText() : shown;
}

// Compares in the one-line form that data() gives for editing. A topic "a\nb" is offered as "a b";
// committed unchanged, it returns here, which keeps its line break and adds no undo step.
void OutlineViewAdapter::applyEditedText(const QString &text, MindMapNode *node) {
    MindMap *map = mindMap();
    if (!map || !node || text == singleLineText(displayTextOf(node)))
        return;
    // Prepared before the topic changes, so that undo can return to the old text.
    map->prepareUndoableOperation(QStringLiteral("undoable_op_edit_text"));
    map->setSelectedElement(node);
    node->setText(text, TextFormatPlain);
    node->validateNodeState();
}

// Receives the text when an edit is committed, and drops it while m_cancelEdit or m_reloading is
// up. A pending token for this very topic joins the text to the add's step; any other topic goes
// through applyEditedText and gets a step of its own.
void OutlineViewAdapter::cellEndEdit(const QString &text, MindMapNode *node) {
    if (m_cancelEdit > 0 || m_reloading > 0 || !node)
        return;
    MindMap *map = mindMap();
    if (!map)
        return;
    if (m_undoState.isNull() || undoNode() != node) {
        applyEditedText(text, node);
        return;
    }
    // The first edit of a topic just added: its text becomes part of the add's step.
    const QByteArray token = m_undoState;
    // Cleared before the map is touched, so that an edit ending during the changes below can't use
    // the same token again.
    setUndoState(QByteArray(), nullptr);
    map->pushDelayedUndoableOperation(token);
    map->setSelectedElement(node);
    node->setText(text, TextFormatPlain);
    if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("applyDefaultWordWrap")))
        node->applyDefaultWrap(false);
    // Comes after the text and the wrapping, since both affect how much room the topic takes.
    if (!node->isAutoLayout())
        MapLayoutServices::placement().avoidOverlap(node);
    if (m_editor)
        m_editor->scrollElementVisible(node, true);
    node->validateNodeState();
}

// Settles a pending add without using any text; without a token it does nothing. With pushStep the
// add stays undoable. Without it the delayed state is dropped, but only if it still names an added
// topic, so that another pending operation is left alone.
void OutlineViewAdapter::endFirstEdit(bool pushStep) {
    if (m_undoState.isNull())
        return;
    const QByteArray token = m_undoState;
    setUndoState(QByteArray(), nullptr);
    if (MindMap *map = mindMap()) {
        if (pushStep)
            map->pushDelayedUndoableOperation(token);
        else if (map->delayedUndoOperation() == localizedString(QStringLiteral("action_add_topic")))
            map->clearDelayedUndoState();
    }
}

// Takes back a topic whose first edit is still pending. The editor is discarded before the topic
// is removed, so that it doesn't outlive the topic it edits.
void OutlineViewAdapter::cancelOperation() {
    if (m_undoState.isNull())
        return;
    // Read first: endFirstEdit clears the undo state, and undoNode() would give null afterwards.
    MindMapNode *added = undoNode();
    endFirstEdit(false);
    if (m_cellView)
        m_cellView->discardEdit();
    MindMap *map = mindMap();
    if (map && added)
        map->removeMindMapNode(added);
}

// Ends an open edit without taking its text. Callers run it before they change the hidden, enabled
// or read-only state, while the list can still close its editor in the ordinary way.
void OutlineViewAdapter::cancelEditing() {
    if (m_hidden || !m_outlineView)
        return;
    // Noted now because discardEdit closes the editor, and the first edit's step below is settled
    // only if there was one.
    const bool editing = m_cellView && m_cellView->currentEditor();
    {
        // While the counter is up, cellEndEdit ignores commits, including one set off by the focus
        // moving from the editor back to the list.
        ScopedRaise raised(m_cancelEdit);
        if (editing)
            m_cellView->discardEdit();
        QWidget *focus = m_outlineView->window() ? m_outlineView->window()->focusWidget() : nullptr;
        if (focus && focus != m_outlineView && m_outlineView->isAncestorOf(focus))
            m_outlineView->setFocus(Qt::OtherFocusReason);
    }
    // A first edit that ends without its text being committed still leaves the added topic: its step is kept.
    if (editing)
        endFirstEdit(true);
    closeDatePicker();
}

// ---- clicks ----

void OutlineViewAdapter::outlineProgressIconClicked(MindMapNode *node, const QPoint &globalMouse) {
    MindMap *map = mindMap();
    if (m_readOnly || m_reloading > 0 || !node || !map)
        return;
    // toggleCheckedState is given no topic, so the clicked one has to be the map's selection
    // before it runs.
    selectNodeAlone(node, false);
    if (node->checkboxMode() == CheckboxCheck) {
        map->toggleCheckedState();
        return;
    }
    delete m_checkboxMenu;
    m_checkboxMenu = new QMenu(m_outlineView);
    m_checkboxMenu->setObjectName(QStringLiteral("outlineCheckboxSetupMenu"));
    m_checkboxMenu->setAttribute(Qt::WA_DeleteOnClose);
    StandardMenus::instance().initCheckboxSetupMenu(m_checkboxMenu);
    // Kept on the screen: never lower than its own height above the bottom of the visible frame.
    const QScreen *screen =
        m_outlineView && m_outlineView->window() ? m_outlineView->window()->screen() : nullptr;
    const int bottom = screen ? screen->availableGeometry().bottom() : 0;
    QPoint at = globalMouse;
    const int height = m_checkboxMenu->sizeHint().height();
    // With a bottom edge at 1079 and a menu 200 high, a click at 950 would reach 1150, so the menu
    // opens at 879. The top edge wins if the menu is taller than the screen.
    if (screen && at.y() + height > bottom)
        at.setY(std::max(screen->availableGeometry().top(), bottom - height));
    m_checkboxMenu->popup(at);
}

void OutlineViewAdapter::dateIconClicked(MindMapNode *node, const QRect &anchorInView) {
    if (m_readOnly || m_reloading > 0 || !node || !m_outlineView)
        return;
    // applyDate later receives just a date, so the topic has to be the map's selection before the
    // picker opens.
    selectNodeAlone(node, false);
    // The topic's row was selected by the map's selection change; open at its date icon.
    closeDatePicker();
    const QDateTime initial = node->hasDate() ? node->date() : QDateTime::currentDateTime();
    auto *popover = new QFrame(m_outlineView, Qt::Popup);
    popover->setObjectName(QStringLiteral("outlineDatePickerPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DatePickerViewController(this, initial, popover));
    m_datePickerPopover = popover;
    popover->adjustSize();
    // Below the row, or above it where the screen has no room below.
    QWidget *viewport = m_outlineView->viewport();
    const QRect anchor(viewport->mapToGlobal(anchorInView.topLeft()), anchorInView.size());
    const QScreen *screen = viewport->screen() ? viewport->screen() : QGuiApplication::primaryScreen();
    // Without a screen, an area reaching 4000 pixels beyond the row on each side stands in, so
    // that placement still has bounds to work with.
    const QRect area = screen ? screen->availableGeometry() : anchor.adjusted(-4000, -4000, 4000, 4000);
    // The x from this call is replaced below, so only its y counts. With an area from 0 to 1919
    // and a picker 300 wide, x is at most 1620. The inner std::max keeps the upper bound from
    // falling under the lower one, which std::clamp does not allow.
    QPoint at = popupPlacement(popover->size(), anchor, area, false, 4);
    // Opened at the row's leading edge where that fits, as before.
    at.setX(
        std::clamp(anchor.left(), area.left(), std::max(area.left(), area.right() + 1 - popover->width())));
    popover->move(at);
    popover->show();
}

// Opens the picker without a click, with the whole row as anchor in place of the date icon. The
// current row must also be selected and at least partly in view, since the popover is placed
// against it.
void OutlineViewAdapter::invokeDatePicker() {
    if (!m_outlineView || m_readOnly || m_reloading > 0)
        return;
    const QModelIndex row = m_outlineView->currentIndex();
    MindMapNode *node = nodeAtIndex(row);
    if (!node || !m_outlineView->selectionModel()->isSelected(row))
        return;
    const QRect rect = m_outlineView->visualRect(row);
    if (!rect.isValid() || !m_outlineView->viewport()->rect().intersects(rect))
        return;
    dateIconClicked(node, rect);
}

// The pointer is cleared before close(), so that a nested call finds nothing left to close.
// WA_DeleteOnClose then frees the popover.
void OutlineViewAdapter::closeDatePicker() {
    if (QFrame *popover = m_datePickerPopover) {
        m_datePickerPopover = nullptr;
        popover->close();
    }
}

// The date goes to the map's current selection, which dateIconClicked set to the clicked topic;
// the topic itself is not passed along.
void OutlineViewAdapter::popoverDatePicked(DatePickerViewController *, const QDateTime &date) {
    closeDatePicker();
    MindMap *map = mindMap();
    if (!map)
        return;
    if (m_editor)
        m_editor->cancelEditorModes();
    map->applyDate(date);
}

// ---- drag and drop ----

bool OutlineViewAdapter::validateDrop(MindMapNode *proposedParent, int childIndex) const {
    // A null proposedParent means the top level, where the siblings are the central themes. A
    // negative childIndex means the end of the parent's children.
    MindMapNode *dragged = dragItem();
    MindMap *map = mindMap();
    if (!dragged || !map || m_outlineMode != OutlineModeHierarchy || m_readOnly)
        return false;
    if (proposedParent && !dragged->isValidParentNode(proposedParent))
        return false;
    // Another parent is change enough. Under the same parent the place must differ: a topic at
    // index 2 is refused a drop at 2.
    if (proposedParent != dragged->parent())
        return true;
    const qsizetype count = proposedParent ? proposedParent->childCount() : map->centralThemes().size();
    const qsizetype index = childIndex < 0 ? count : childIndex;
    return index != dragged->indexInParent();
}

// Forgets the dragged topic whatever the outcome, so that a later drop can't reuse it. The
// conditions are tested again because topics and states may have changed since validateDrop ran.
bool OutlineViewAdapter::acceptDrop(MindMapNode *proposedParent, int childIndex) {
    MindMapNode *dragged = dragItem();
    m_dragItem.reset();
    MindMap *map = mindMap();
    if (!dragged || !map || m_outlineMode != OutlineModeHierarchy || m_readOnly)
        return false;
    if (proposedParent && !dragged->isValidParentNode(proposedParent))
        return false;
    const qsizetype count = proposedParent ? proposedParent->childCount() : map->centralThemes().size();
    return map->reconnectNode(dragged, proposedParent, childIndex < 0 ? count : childIndex);
}

QStringList OutlineViewAdapter::mimeTypes() const {
    return {PasteboardType};
}

QMimeData *OutlineViewAdapter::mimeData(const QModelIndexList &indexes) const {
    if (!m_enabled || m_readOnly || m_outlineMode != OutlineModeHierarchy || indexes.isEmpty())
        return nullptr;
    MindMapNode *node = nodeAtIndex(indexes.first());
    if (!node)
        return nullptr;
    // The topic travels in this member, not in the mime data, so a drop depends on the adapter
    // where the drag began. Held weakly, a topic deleted during the drag leaves dragItem() null
    // and the drop is refused.
    m_dragItem = node->sharedNode();
    auto *data = new QMimeData;
    data->setData(PasteboardType, PasteboardType.toUtf8());
    return data;
}

// Qt passes row -1 for a drop on an item rather than between two, which validateDrop reads as the
// end of that item's children.
bool OutlineViewAdapter::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                         const QModelIndex &parent) const {
    if (!data || !data->hasFormat(PasteboardType))
        return false;
    return validateDrop(nodeAtIndex(parent), row);
}

bool OutlineViewAdapter::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                      const QModelIndex &parent) {
    if (!data || !data->hasFormat(PasteboardType))
        return false;
    return acceptDrop(nodeAtIndex(parent), row);
}

// ---- the model ----

MindMapNode *OutlineViewAdapter::nodeAtIndex(const QModelIndex &index) const {
    // Held rows' topics may be gone.
    return !m_held && index.isValid() && index.model() == this
               ? static_cast<Row *>(index.internalPointer())->node
               : nullptr;
}

// Turns the map's order into the list's rows, which differ while a change is being announced. With
// a removed branch still listed at row 2, the sibling now at index 2 in the map is row 3. In
// hierarchy mode the topic must not be null.
int OutlineViewAdapter::rowOfNode(MindMapNode *node) const {
    if (m_outlineMode != OutlineModeHierarchy)
        return int(m_nodes.indexOf(node));
    if (m_removedBranch && node->parent() == m_removedBranch->parent) {
        const int row = int(node->parent() ? node->parent()->indexOfChild(node)
                                           : (mindMap() ? mindMap()->indexOfCentralTheme(node) : -1));
        return row >= m_removedBranch->row ? row + 1 : row;
    }
    if (MindMapNode *parent = node->parent()) {
        int row = int(parent->indexOfChild(node));
        // The new leaf is in the map but has no row yet. If it sits at index 1, it gets -1 itself
        // and the sibling at index 2 is row 1.
        if (m_announcedLeaf && m_announcedLeaf->parent() == parent) {
            const int announced = int(parent->indexOfChild(m_announcedLeaf));
            if (row == announced)
                return -1;
            if (row > announced)
                --row;
        }
        return row;
    }
    MindMap *map = mindMap();
    return map ? int(map->indexOfCentralTheme(node)) : -1;
}

// Follows the topic's pointer, so it must be given a topic that still exists, or null. Null, a
// topic of another map and a topic without a row give an invalid index, and so does any topic
// while rows are held.
QModelIndex OutlineViewAdapter::indexOfNode(MindMapNode *node) const {
    MindMap *map = mindMap();
    if (!node || !map || node->mindMap() != map || !answersRows() || m_held)
        return QModelIndex();
    const int row = rowOfNode(node);
    return row < 0 ? QModelIndex() : rowIndex(row, node);
}

// The reverse of rowOfNode: it applies the same shifts the other way, and the two have to be
// changed together.
QModelIndex OutlineViewAdapter::index(int row, int column, const QModelIndex &parent) const {
    if (column != 0 || row < 0 || !answersRows())
        return QModelIndex();
    if (m_held) {
        const qsizetype place = heldPlace(parent);
        // Without this test, a valid parent that has no place would be taken for the top level and
        // answer with the central themes.
        if (parent.isValid() && place < 0)
            return QModelIndex();
        const QList<qsizetype> &places = place < 0 ? heldRows().themes : heldRows().children.at(place);
        return row < places.size()
                   ? rowIndex(row, reinterpret_cast<MindMapNode *>(m_signature[3 * places[row]]))
                   : QModelIndex();
    }
    MindMap *map = mindMap();
    if (!map)
        return QModelIndex();
    if (m_outlineMode != OutlineModeHierarchy) {
        if (parent.isValid() || row >= m_nodes.size())
            return QModelIndex();
        return rowIndex(row, m_nodes[row]);
    }
    if (m_removedBranch) {
        if (const RemovedRow *removed = removedRow(parent))
            return row < removed->children.size()
                       ? rowIndex(row, reinterpret_cast<MindMapNode *>(removed->children.at(row)))
                       : QModelIndex();
        // For the parent that lost the branch, rows before the removed one fall through to the
        // ordinary path and the removed row answers with its old address. Later rows stand one
        // lower in the map: with the branch at row 2, row 3 is sibling 2.
        if (nodeAtIndex(parent) == m_removedBranch->parent) {
            if (row == m_removedBranch->row)
                return rowIndex(row, reinterpret_cast<MindMapNode *>(m_removedBranch->root));
            if (row > m_removedBranch->row) {
                const QList<MindMapNodePtr> &siblings =
                    m_removedBranch->parent ? m_removedBranch->parent->children() : map->centralThemes();
                return row - 1 < siblings.size() ? rowIndex(row, siblings.at(row - 1).get()) : QModelIndex();
            }
        }
    }
    if (MindMapNode *node = nodeAtIndex(parent)) {
        int child = row;
        // Steps over the leaf that has no row yet: with it at index 1, row 0 is child 0 and row 1
        // is child 2.
        if (m_announcedLeaf && m_announcedLeaf->parent() == node &&
            child >= node->indexOfChild(m_announcedLeaf))
            ++child;
        if (child >= node->childCount())
            return QModelIndex();
        return rowIndex(row, node->children()[child].get());
    }
    if (row >= map->centralThemes().size())
        return QModelIndex();
    return rowIndex(row, map->centralThemes()[row].get());
}

QModelIndex OutlineViewAdapter::parent(const QModelIndex &child) const {
    if (m_held) {
        const qsizetype place = heldPlace(child);
        const qsizetype up = place < 0 ? -1 : heldRows().parents.at(place);
        return up < 0
                   ? QModelIndex()
                   : rowIndex(heldRows().rows.at(up), reinterpret_cast<MindMapNode *>(m_signature[3 * up]));
    }
    MindMapNode *node = nodeAtIndex(child);
    if (!node || m_outlineMode != OutlineModeHierarchy)
        return QModelIndex();
    // Has to come before node->parent() below, because a removed topic may be gone and its address
    // must not be followed. Its parent comes from the branch's records; for the branch's root it
    // is a topic still in the map.
    if (const RemovedRow *removed = removedRow(child)) {
        if (quintptr(node) == m_removedBranch->root)
            return indexOfNode(m_removedBranch->parent);
        const RemovedRow &up = m_removedBranch->rows.value(removed->parent);
        return rowIndex(up.row, reinterpret_cast<MindMapNode *>(removed->parent));
    }
    if (m_removedBranch) {
        // The list asks for the parents of every row it keeps, up to the top, for each row it
        // keeps an index of: each row keeps its answer, and each parent is found once.
        auto *record = static_cast<Row *>(child.internalPointer());
        // The answer kept in a record holds for one removal, so a record from a different epoch is
        // looked up again.
        if (record->parentEpoch == m_removalEpoch)
            return record->parentRow;
        QModelIndex up;
        const auto known = m_removedBranch->parentRows.constFind(node->parent());
        if (known != m_removedBranch->parentRows.cend()) {
            up = known.value();
        } else {
            up = indexOfNode(node->parent());
            m_removedBranch->parentRows.insert(node->parent(), up);
        }
        record->parentEpoch = m_removalEpoch;
        record->parentRow = up;
        return up;
    }
    return indexOfNode(node->parent());
}

// Has to match what index() answers in each state, or the view would ask for rows that don't
// exist. The parent of a removed branch counts one more than the map does, and the parent of an
// announced leaf one fewer.
int OutlineViewAdapter::rowCount(const QModelIndex &parent) const {
    if (!answersRows() || !mindMap())
        return 0;
    if (m_held) {
        const qsizetype place = heldPlace(parent);
        if (parent.isValid() && place < 0)
            return 0;
        return int(place < 0 ? heldRows().themes.size() : heldRows().children.at(place).size());
    }
    if (m_outlineMode != OutlineModeHierarchy)
        return parent.isValid() ? 0 : int(m_nodes.size());
    if (m_removedBranch) {
        if (const RemovedRow *removed = removedRow(parent))
            return int(removed->children.size());
        if (nodeAtIndex(parent) == m_removedBranch->parent && (parent.isValid() || !m_removedBranch->parent))
            return int(m_removedBranch->parent ? m_removedBranch->parent->childCount()
                                               : mindMap()->centralThemes().size()) +
                   1;
    }
    if (MindMapNode *node = nodeAtIndex(parent))
        return int(node->childCount()) - (m_announcedLeaf && m_announcedLeaf->parent() == node ? 1 : 0);
    return parent.isValid() ? 0 : int(mindMap()->centralThemes().size());
}

int OutlineViewAdapter::columnCount(const QModelIndex &) const {
    return 1;
}

bool OutlineViewAdapter::hasChildren(const QModelIndex &parent) const {
    return rowCount(parent) > 0;
}

QVariant OutlineViewAdapter::data(const QModelIndex &index, int role) const {
    if (m_held) {
        // A held row keeps its height; it shows nothing else until it has its topic again.
        const qsizetype place = heldPlace(index);
        if (role != Qt::SizeHintRole || place < 0)
            return QVariant();
        // Bit 1 of the stored word says that the topic had a date, so the height is found without
        // following its address.
        return QSize(100, (m_signature[3 * place + 2] & 2) ? DatedRowHeight : RowHeight);
    }
    MindMapNode *node = nodeAtIndex(index);
    // A removed row shows nothing, because reading its text or date would mean following the
    // address of a topic that may be gone.
    if (!node || removedRow(index))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return singleLineText(displayTextOf(node));
    case Qt::SizeHintRole:
        return QSize(100, node->hasDate() ? DatedRowHeight : RowHeight);
    default:
        return QVariant();
    }
}

Qt::ItemFlags OutlineViewAdapter::flags(const QModelIndex &index) const {
    // The view also asks for the flags of the invalid index, which stands for the top level.
    // Allowing drops there lets a topic become a central theme.
    if (!nodeAtIndex(index))
        return m_outlineMode == OutlineModeHierarchy && !m_readOnly ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_outlineMode != OutlineModeHierarchy)
        flags |= Qt::ItemNeverHasChildren;
    if (!m_readOnly) {
        flags |= Qt::ItemIsEditable;
        if (m_outlineMode == OutlineModeHierarchy)
            flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    }
    return flags;
}

} // namespace quorvix
