// The outline's rows following the map: a reload, the row records kept across Undo and Redo,
// the single added or removed branch, and the repaint of the rows that changed.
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

namespace {

// What a scroll bar shows: its handle and which of its ends it is at.
struct OutlineBarLook {
    bool visible = false;
    bool enabled = false;
    QRect handle;
    bool atStart = false;
    bool atEnd = false;
    bool operator==(const OutlineBarLook &) const = default;
};

OutlineBarLook outlineBarLook(const QScrollBar *bar) {
    OutlineBarLook look;
    look.visible = bar->isVisible();
    look.enabled = bar->isEnabled() && bar->minimum() < bar->maximum();
    look.atStart = bar->value() <= bar->minimum();
    look.atEnd = bar->value() >= bar->maximum();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    look.handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    return look;
}

// Holds back the repaints the tree view asks for itself while the list learns of a row (it
// repaints its whole viewport on every insertion, fold and unfold): afterwards the scroll bars
// are painted again only when they show otherwise, and the caller paints the rows that changed.
class OutlineRepaintHold {
public:
    explicit OutlineRepaintHold(QTreeView *view) : m_view(view) {
        if (!m_view)
            return;
        m_viewportSize = m_view->viewport()->size();
        for (QScrollBar *bar : {m_view->verticalScrollBar(), m_view->horizontalScrollBar()})
            m_bars.append({bar, bar->value(), outlineBarLook(bar)});
        hold(m_view->viewport());
        for (const Bar &bar : std::as_const(m_bars))
            hold(bar.bar);
    }
    OutlineRepaintHold(const OutlineRepaintHold &) = delete;
    OutlineRepaintHold &operator=(const OutlineRepaintHold &) = delete;
    ~OutlineRepaintHold() { release(); }

    // Whether the rows in view are where they were: the viewport keeps its size and the list
    // has not scrolled, even for a moment. Checked as often as the list may have moved.
    void check() {
        if (!m_view || m_moved)
            return;
        m_moved = m_view->viewport()->size() != m_viewportSize;
        for (const Bar &bar : std::as_const(m_bars))
            m_moved = m_moved || bar.bar->value() != bar.value;
    }
    // Lets the view repaint again; returns whether the rows in view may all have moved.
    bool release() {
        if (!m_view)
            return m_moved;
        check();
        for (QWidget *widget : std::as_const(m_held))
            if (widget)
                widget->setAttribute(Qt::WA_UpdatesDisabled, false);
        m_held.clear();
        for (const Bar &bar : std::as_const(m_bars))
            if (m_moved || outlineBarLook(bar.bar) != bar.look)
                bar.bar->update();
        m_view = nullptr;
        return m_moved;
    }

private:
    struct Bar {
        QPointer<QScrollBar> bar;
        int value;
        OutlineBarLook look;
    };
    void hold(QWidget *widget) {
        // A widget that repaints nothing already (its window is held back) is left alone.
        if (!widget->updatesEnabled() || !widget->children().isEmpty())
            return;
        widget->setAttribute(Qt::WA_UpdatesDisabled, true);
        m_held.append(widget);
    }
    QPointer<QTreeView> m_view;
    QSize m_viewportSize;
    QList<Bar> m_bars;
    QList<QPointer<QWidget>> m_held;
    bool m_moved = false;
};

// The spare entries a rows' signature of `size` entries is given beyond what it holds.
qsizetype outlineSignatureSpare(qsizetype size) {
    return 3 * 16 + size / 32;
}

} // namespace

// ---- rebuilding ----

void OutlineViewAdapter::reloadData() {
    ScopedRaise raised(m_reloading);
    m_held = false;
    m_heldRows.reset();
    m_signatureValid = false;
    m_leafRepaint = LeafRepaint();
    m_cellView->forgetPaintedRows();
    QHash<const MindMapNode *, Row *> records = std::exchange(m_rowRecords, {});
    beginResetModel();
    endResetModel();
    dropRowRecords(records);
}

OutlineViewAdapter::Row *OutlineViewAdapter::rowRecord(MindMapNode *node) const {
    Row *&record = m_rowRecords[node];
    if (!record)
        record = new Row{node};
    return record;
}

void OutlineViewAdapter::dropRowRecords(QHash<const MindMapNode *, Row *> &records) {
    qDeleteAll(records);
    records.clear();
}

void OutlineViewAdapter::refreshOutline() {
    if (m_hidden)
        releaseHiddenRows();
    if (m_hidden || !m_enabled)
        return;
    cancelEditing();
    ScopedRaise raised(m_reloading);
    MindMap *map = mindMap();
    if (map && followLoggedChanges(map)) {
        syncSelectedElement();
        repaintRefreshedRows();
        return;
    }
    const quint64 stamp = map ? map->outlineStamp() : 0;
    QList<MindMapNode *> rows;
    bool hasCheckboxes = false;
    if (map) {
        auto anyCheckbox = [map] {
            return std::any_of(map->nodes().cbegin(), map->nodes().cend(),
                               [](const MindMapNodePtr &node) { return node->showCheckbox(); });
        };
        switch (m_outlineMode) {
        case OutlineModeHierarchy:
            hasCheckboxes = anyCheckbox();
            break;
        case OutlineModeCheckList:
        case OutlineModeTodoList:
        case OutlineModeDoneList: {
            hasCheckboxes = true;
            QList<MindMapNode *> all;
            all.reserve(map->nodes().size());
            for (const MindMapNodePtr &theme : map->centralThemes())
                theme->collectNodeAndChildrenInArray(all);
            for (MindMapNode *node : std::as_const(all)) {
                if (!node->showCheckbox())
                    continue;
                if (m_outlineMode == OutlineModeCheckList ||
                    (m_outlineMode == OutlineModeTodoList) != node->checkedState())
                    rows.append(node);
            }
            break;
        }
        case OutlineModeDateList: {
            hasCheckboxes = anyCheckbox();
            struct Keyed {
                MindMapNode *node;
                QDateTime date;
                QCollatorSortKey key;
            };
            // File-browser order: the user's language, numbers by value. The C locale compares
            // code points only, so it stands aside for English.
            const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
            QCollator collator(locale);
            collator.setNumericMode(true);
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            QList<Keyed> dated;
            for (const MindMapNodePtr &node : map->nodes())
                if (node->hasDate())
                    dated.append({node.get(), node->date(), collator.sortKey(displayTextOf(node.get()))});
            std::stable_sort(dated.begin(), dated.end(), [](const Keyed &a, const Keyed &b) {
                if (a.date != b.date)
                    return a.date < b.date;
                return a.key.compare(b.key) < 0;
            });
            for (const Keyed &entry : std::as_const(dated))
                rows.append(entry.node);
            break;
        }
        }
    }
    // What the rows are made of: when it is as before (a text, a note or a checkbox changed), the
    // rows stay and are only painted again; otherwise the list is rebuilt.
    QList<quintptr> signature;
    if (map && m_outlineMode == OutlineModeHierarchy) {
        QList<MindMapNode *> all;
        all.reserve(map->nodes().size());
        for (const MindMapNodePtr &theme : map->centralThemes())
            theme->collectNodeAndChildrenInArray(all);
        // Written in place: on large maps the appends' checks were most of the cost.
        // Room to spare for the next added topics, each taken in place (followLoggedChanges).
        signature.reserve(all.size() * 3 + 2 + outlineSignatureSpare(all.size() * 3));
        signature.resize(all.size() * 3);
        quintptr *out = signature.data();
        for (MindMapNode *node : std::as_const(all)) {
            *out++ = quintptr(node);
            *out++ = quintptr(node->parent());
            *out++ = (quintptr(node->childCount()) << 2) | (node->hasDate() ? 2 : 0) |
                     (node->outlineCollapsed() ? 1 : 0);
        }
    } else {
        for (MindMapNode *node : std::as_const(rows))
            signature << quintptr(node) << quintptr(node->hasDate());
    }
    signature << quintptr(hasCheckboxes) << quintptr(m_outlineMode);
    m_signatureStamp = m_outlineMode == OutlineModeHierarchy ? stamp : 0;
    if (m_signatureValid && signature == m_signature) {
        syncSelectedElement();
        if (m_outlineView)
            m_outlineView->viewport()->update();
        return;
    }
    if (m_signatureValid && m_outlineMode == OutlineModeHierarchy && insertAddedLeaf(signature)) {
        syncSelectedElement();
        repaintRefreshedRows();
        return;
    }
    if (m_signatureValid && m_outlineMode == OutlineModeHierarchy && removeDeletedBranch(signature)) {
        syncSelectedElement();
        if (m_outlineView)
            m_outlineView->viewport()->update();
        return;
    }
    if (m_signatureValid && m_outlineMode == OutlineModeHierarchy && followReplacedTopics(signature)) {
        syncSelectedElement();
        if (m_outlineView)
            m_outlineView->viewport()->update();
        return;
    }
    QHash<const MindMapNode *, Row *> records = std::exchange(m_rowRecords, {});
    beginResetModel();
    m_leafRepaint = LeafRepaint();
    m_cellView->forgetPaintedRows();
    m_nodes = rows;
    m_hasCheckboxes = hasCheckboxes;
    m_signature = signature;
    m_signatureValid = true;
    endResetModel();
    dropRowRecords(records);
    if (m_outlineMode == OutlineModeHierarchy)
        restoreOutlineCollapsed();
    syncSelectedElement();
    if (m_outlineView)
        m_outlineView->viewport()->update();
}

bool OutlineViewAdapter::insertAddedLeaf(const QList<quintptr> &signature) {
    // The signatures hold three entries per topic in pre-order (topic, parent, children and
    // flags) and two of the whole list. One topic added without children shows as one more
    // triple, its parent's child count one higher and everything else as it was.
    constexpr qsizetype kTrailer = 2;
    const QList<quintptr> &before = m_signature;
    const QList<quintptr> &after = signature;
    if (after.size() != before.size() + 3 || before.size() < kTrailer ||
        (before.size() - kTrailer) % 3 != 0 ||
        before.mid(before.size() - kTrailer) != after.mid(after.size() - kTrailer))
        return false;
    const qsizetype topics = (before.size() - kTrailer) / 3;
    qsizetype added = 0;
    while (added < topics && before[3 * added] == after[3 * added] &&
           before[3 * added + 1] == after[3 * added + 1])
        ++added;
    auto *leaf = reinterpret_cast<MindMapNode *>(after[3 * added]);
    auto *parent = reinterpret_cast<MindMapNode *>(after[3 * added + 1]);
    if (!parent || (after[3 * added + 2] >> 2) != 0)
        return false;
    for (qsizetype t = 0; t < topics; ++t) {
        const qsizetype a = 3 * (t < added ? t : t + 1);
        if (before[3 * t] != after[a] || before[3 * t + 1] != after[a + 1])
            return false;
        const quintptr expected = before[3 * t + 2] + (before[3 * t] == quintptr(parent) ? quintptr(4) : 0);
        if (after[a + 2] != expected)
            return false;
    }
    MindMap *map = mindMap();
    if (!map || leaf->parent() != parent || parent->mindMap() != map)
        return false;
    announceLeaf(leaf, parent, signature);
    return true;
}

bool OutlineViewAdapter::removeDeletedBranch(const QList<quintptr> &signature) {
    // One branch removed shows as a run of triples gone from the signature, the branch's topic and
    // its descendants in pre-order, its parent's child count one lower and everything else as it
    // was.
    constexpr qsizetype kTrailer = 2;
    const QList<quintptr> &before = m_signature;
    const QList<quintptr> &after = signature;
    if (after.size() < kTrailer || after.size() >= before.size() || (before.size() - kTrailer) % 3 != 0 ||
        (after.size() - kTrailer) % 3 != 0 ||
        before.mid(before.size() - kTrailer) != after.mid(after.size() - kTrailer))
        return false;
    const qsizetype topics = (before.size() - kTrailer) / 3;
    const qsizetype removed = (before.size() - after.size()) / 3;
    qsizetype first = 0;
    while (first < topics - removed && before[3 * first] == after[3 * first] &&
           before[3 * first + 1] == after[3 * first + 1])
        ++first;
    auto branch = std::make_unique<RemovedBranch>();
    branch->root = before[3 * first];
    const quintptr parent = before[3 * first + 1];
    branch->parent = reinterpret_cast<MindMapNode *>(parent);
    // The run is one whole branch: every topic in it but the first hangs from one before it, and
    // the child counts close the branch exactly at its end.
    branch->rows.reserve(removed);
    qsizetype open = 1;
    for (qsizetype t = first; t < first + removed; ++t) {
        const quintptr node = before[3 * t];
        const quintptr up = before[3 * t + 1];
        if (open <= 0 || branch->rows.contains(node))
            return false;
        RemovedRow place{up, 0, {}};
        if (t > first) {
            const auto above = branch->rows.find(up);
            if (above == branch->rows.end())
                return false;
            place.row = int(above->children.size());
            above->children.append(node);
        }
        open += qsizetype(before[3 * t + 2] >> 2) - 1;
        branch->rows.insert(node, place);
    }
    if (open != 0)
        return false;
    int row = 0;
    for (qsizetype t = 0; t < first; ++t)
        if (before[3 * t + 1] == parent)
            ++row;
    for (qsizetype t = 0; t < topics; ++t) {
        if (t >= first && t < first + removed)
            continue;
        const qsizetype a = 3 * (t < first ? t : t - removed);
        if (before[3 * t] != after[a] || before[3 * t + 1] != after[a + 1])
            return false;
        const quintptr expected = before[3 * t + 2] - (parent && before[3 * t] == parent ? quintptr(4) : 0);
        if (after[a + 2] != expected)
            return false;
    }
    // The parent is one of the topics the map lists now (the new signature was read of them).
    MindMap *map = mindMap();
    if (!map || (branch->parent && branch->parent->mindMap() != map))
        return false;
    branch->row = row;
    branch->rows[branch->root].row = row;
    m_removedBranch = std::move(branch);
    ++m_removalEpoch;
    for (auto removed = m_removedBranch->rows.cbegin(); removed != m_removedBranch->rows.cend(); ++removed)
        rowRecord(reinterpret_cast<MindMapNode *>(removed.key()))->removed = true;
    MindMapNode *parentNode = m_removedBranch->parent;
    const QModelIndex parentRow = indexOfNode(parentNode);
    // The selection and the current row go as a reset lets them go; the map's selection is
    // shown again afterwards.
    if (m_outlineView && m_outlineView->selectionModel())
        m_outlineView->selectionModel()->clear();
    m_leafRepaint = LeafRepaint();
    m_cellView->forgetPaintedRows();
    // A row removed under an open row makes the list lay out every open row again; under a closed
    // row that keeps rows it does not (see OutlineListView::rowsRemoved), and opening that row lays
    // out its own rows alone. So an open parent row that keeps rows is closed for the removal and
    // opened again, the scroll bars where they were.
    const bool reopen = m_outlineView && parentRow.isValid() && !m_outlineView->isAnimated() &&
                        parentNode->childCount() > 0 && m_outlineView->isExpanded(parentRow);
    const int scrolledV = m_outlineView ? m_outlineView->verticalScrollBar()->value() : 0;
    const int scrolledH = m_outlineView ? m_outlineView->horizontalScrollBar()->value() : 0;
    if (reopen) {
        m_reopeningRow = true;
        m_outlineView->collapse(parentRow);
    }
    const QList<quintptr> removedKeys = m_removedBranch->rows.keys();
    beginRemoveRows(parentRow, row, row);
    m_removedBranch.reset();
    m_signature = signature;
    endRemoveRows();
    // The list holds no index of the removed rows any more.
    for (const quintptr key : removedKeys)
        delete m_rowRecords.take(reinterpret_cast<const MindMapNode *>(key));
    if (reopen) {
        const QModelIndex reopened = indexOfNode(parentNode);
        m_outlineView->expand(reopened);
        m_reopeningRow = false;
        m_outlineView->verticalScrollBar()->setValue(scrolledV);
        m_outlineView->horizontalScrollBar()->setValue(scrolledH);
    }
    // A row left without children is not open, as after a reload.
    if (m_outlineView && parentNode && parentNode->childCount() == 0 && m_outlineView->isExpanded(parentRow))
        m_outlineView->collapse(parentRow);
    return true;
}

bool OutlineViewAdapter::followReplacedTopics(const QList<quintptr> &signature) {
    // The signatures as in insertAddedLeaf. In pre-order, the children counts alone give the
    // tree's shape: where they are all as before (with the same flags), each row takes the topic
    // at its place. One branch more or less shows as one run of entries more or less, after the
    // entry of its parent, whose count is one higher or lower.
    constexpr qsizetype kTrailer = 2;
    const QList<quintptr> &before = m_signature;
    const QList<quintptr> &after = signature;
    if (before.size() < kTrailer || after.size() < kTrailer || (before.size() - kTrailer) % 3 != 0 ||
        (after.size() - kTrailer) % 3 != 0 ||
        before.mid(before.size() - kTrailer) != after.mid(after.size() - kTrailer))
        return false;
    const qsizetype oldTopics = (before.size() - kTrailer) / 3;
    const qsizetype newTopics = (after.size() - kTrailer) / 3;
    const qsizetype common = std::min(oldTopics, newTopics);
    qsizetype parent = 0;
    while (parent < common && before[3 * parent + 2] == after[3 * parent + 2])
        ++parent;
    const bool inserted = newTopics > oldTopics;
    const qsizetype length = inserted ? newTopics - oldTopics : oldTopics - newTopics;
    qsizetype run = 0; // where the branch starts in the longer list
    if (length > 0) {
        const QList<quintptr> &longer = inserted ? after : before;
        const QList<quintptr> &shorter = inserted ? before : after;
        const qsizetype longerTopics = inserted ? newTopics : oldTopics;
        if (parent >= common || longer[3 * parent + 2] != shorter[3 * parent + 2] + 4)
            return false;
        // The topics a branch takes from its first one, by the counts of children.
        auto branchSize = [&longer, longerTopics](qsizetype first) -> qsizetype {
            qsizetype open = 1, t = first;
            while (open > 0 && t < longerTopics)
                open += qsizetype(longer[3 * t++ + 2] >> 2) - 1;
            return open == 0 ? t - first : -1;
        };
        // The lists agree up to the branch: it is the last child of the parent that starts no later
        // than where they first differ.
        qsizetype differs = parent + 1;
        while (differs < common && before[3 * differs + 2] == after[3 * differs + 2])
            ++differs;
        run = -1;
        qsizetype child = parent + 1;
        for (qsizetype i = 0; i < qsizetype(longer[3 * parent + 2] >> 2) && child <= differs; ++i) {
            run = child;
            const qsizetype size = branchSize(child);
            if (size < 0)
                return false;
            child += size;
        }
        if (run < 0 || branchSize(run) != length)
            return false;
        // Before the branch the lists agree; after it, the longer one agrees past the branch.
        for (qsizetype s = run; s < longerTopics - length; ++s)
            if (longer[3 * (s + length) + 2] != shorter[3 * s + 2])
                return false;
        if (inserted) {
            // The branch put back opens its rows one by one: a large one is laid out by a reset.
            qsizetype opening = 0;
            for (qsizetype t = run; t < run + length; ++t)
                if ((after[3 * t + 2] >> 2) > 0 && !(after[3 * t + 2] & 1) && ++opening > 64)
                    return false;
        }
    } else if (parent != common) {
        return false;
    }
    // The rows take the new topics: the records move to them; the removed branch's rows get keys
    // of their own (the records' addresses), which no topic can have.
    QHash<const MindMapNode *, Row *> records;
    records.reserve(m_rowRecords.size() + 1);
    // Looked up, not taken out (the old table goes as a whole): the records moved are marked.
    auto recordOf = [this](quintptr key) -> Row * {
        Row *record = m_rowRecords.value(reinterpret_cast<const MindMapNode *>(key));
        if (record)
            record->moved = true;
        return record;
    };
    auto move = [&records, &recordOf](quintptr from, quintptr to) {
        if (Row *record = recordOf(from)) {
            record->node = reinterpret_cast<MindMapNode *>(to);
            records.insert(record->node, record);
        }
    };
    // What the rows stand for now, in the new topics: the old signature, taken over.
    QList<quintptr> rows;
    if (!inserted && length > 0) {
        rows.resize(before.size() - kTrailer);
        QHash<quintptr, quintptr> keys;
        keys.reserve(length);
        for (qsizetype t = 0; t < oldTopics; ++t) {
            if (t >= run && t < run + length) {
                Row *record = recordOf(before[3 * t]);
                if (!record)
                    record = new Row;
                record->node = reinterpret_cast<MindMapNode *>(record);
                records.insert(record->node, record);
                keys.insert(before[3 * t], quintptr(record));
                rows[3 * t] = quintptr(record);
                rows[3 * t + 1] = t == run ? after[3 * parent] : keys.value(before[3 * t + 1]);
                rows[3 * t + 2] = before[3 * t + 2];
                continue;
            }
            const qsizetype s = t < run ? t : t - length;
            move(before[3 * t], after[3 * s]);
            rows[3 * t] = after[3 * s];
            rows[3 * t + 1] = after[3 * s + 1];
            rows[3 * t + 2] = after[3 * s + 2] + (t == parent ? 4 : 0);
        }
    } else {
        rows.reserve(before.size());
        for (qsizetype t = 0; t < newTopics; ++t) {
            if (t >= run && t < run + length)
                continue;
            move(before[3 * (t < run ? t : t - length)], after[3 * t]);
            rows << after[3 * t] << after[3 * t + 1]
                 << after[3 * t + 2] - (length > 0 && t == parent ? 4 : 0);
        }
    }
    for (qsizetype i = before.size() - kTrailer; i < before.size(); ++i)
        rows << before[i];
    // The records of topics no row stands for any more go.
    for (Row *record : std::as_const(m_rowRecords)) {
        if (!std::exchange(record->moved, false))
            delete record;
    }
    m_rowRecords = std::move(records);
    m_signature = std::move(rows);
    m_leafRepaint = LeafRepaint();
    m_cellView->forgetPaintedRows();
    if (length == 0) {
        m_signature = signature;
        return true;
    }
    if (inserted) {
        announceLeaf(reinterpret_cast<MindMapNode *>(after[3 * run]),
                     reinterpret_cast<MindMapNode *>(after[3 * parent]), signature);
        m_leafRepaint = LeafRepaint();
        return true;
    }
    if (removeDeletedBranch(signature))
        return true;
    // Not one branch after all: the caller rebuilds the list.
    return false;
}

const OutlineViewAdapter::RemovedRow *OutlineViewAdapter::removedRow(const QModelIndex &index) const {
    if (!m_removedBranch || !index.isValid() || index.model() != this ||
        !static_cast<const Row *>(index.internalPointer())->removed)
        return nullptr;
    const auto found = m_removedBranch->rows.constFind(quintptr(nodeAtIndex(index)));
    return found == m_removedBranch->rows.cend() ? nullptr : &found.value();
}

void OutlineViewAdapter::announceLeaf(MindMapNode *leaf, MindMapNode *parent,
                                      const QList<quintptr> &signature) {
    // The list asks for the rows as they were until it has been told of the new one.
    m_announcedLeaf = leaf;
    const QModelIndex parentRow = indexOfNode(parent);
    const int row = int(parent->indexOfChild(leaf));
    // A row inserted under an open row makes the list lay every open row out again; under a closed
    // row it does not, and opening that row lays out its own rows alone. So an open parent row is
    // closed for the insertion and opened again, the scroll bars where they were.
    const bool reopen = m_outlineView && parentRow.isValid() && !m_outlineView->isAnimated() &&
                        m_outlineView->isExpanded(parentRow);
    const int scrolledV = m_outlineView ? m_outlineView->verticalScrollBar()->value() : 0;
    const int scrolledH = m_outlineView ? m_outlineView->horizontalScrollBar()->value() : 0;
    // The list would repaint all its rows for each step; the rows that changed are painted after
    // the refresh instead (repaintRefreshedRows).
    OutlineRepaintHold hold(m_outlineView);
    m_leafRepaint.leaf = leaf->sharedNode();
    m_leafRepaint.parentGainedChild = parent->childCount() == 1;
    m_leafRepaint.everything = m_leafRepaint.pending;
    m_leafRepaint.pending = true;
    if (reopen) {
        m_reopeningRow = true;
        m_outlineView->collapse(parentRow);
        hold.check();
    }
    beginInsertRows(parentRow, row, row);
    m_announcedLeaf = nullptr;
    m_signature = signature;
    endInsertRows();
    hold.check();
    // A branch put back opens its rows as a reload does, while its parent row is still closed.
    if (leaf->childCount() > 0) {
        ScopedRaise raised(m_reloading);
        restoreOutlineCollapsed(leaf);
        hold.check();
    }
    if (reopen) {
        m_outlineView->expand(parentRow);
        m_reopeningRow = false;
        hold.check();
        m_outlineView->verticalScrollBar()->setValue(scrolledV);
        m_outlineView->horizontalScrollBar()->setValue(scrolledH);
    } else if (m_outlineView && parentRow.isValid() && !parent->outlineCollapsed() &&
               !m_outlineView->isExpanded(parentRow)) {
        // A row that now has children opens unless its topic is folded in the outline, as after a
        // reload.
        m_outlineView->expand(parentRow);
    }
    if (hold.release())
        m_leafRepaint.everything = true;
}

void OutlineViewAdapter::repaintRefreshedRows() {
    const LeafRepaint done = std::exchange(m_leafRepaint, LeafRepaint());
    if (!m_outlineView)
        return;
    QWidget *viewport = m_outlineView->viewport();
    const MindMapNodePtr held = done.leaf.lock();
    MindMapNode *leaf = held.get();
    if (!done.pending || done.everything || !leaf || !leaf->parent()) {
        viewport->update();
        return;
    }
    const QRect area = viewport->rect();
    // The rows from the new one down move by a row; in a style that draws sibling lines, the
    // branch column of the previous sibling's rows changes too.
    int from = area.bottom() + 1;
    const QRect leafRect = m_outlineView->visualRect(indexOfNode(leaf));
    if (leafRect.isValid()) {
        from = leafRect.top();
        const qsizetype at = leaf->indexInParent();
        if (at > 0 && m_outlineView->styleDrawsSiblingLines()) {
            const QRect sibling =
                m_outlineView->visualRect(indexOfNode(leaf->parent()->children().at(at - 1).get()));
            if (sibling.isValid())
                from = std::min(from, sibling.top());
        }
    }
    if (from <= area.top()) {
        viewport->update();
        return;
    }
    QRegion dirty;
    if (from <= area.bottom())
        dirty += QRect(area.left(), from, area.width(), area.bottom() - from + 1);
    if (done.parentGainedChild) {
        const QRect parentRect = m_outlineView->visualRect(indexOfNode(leaf->parent()));
        if (parentRect.isValid())
            dirty += QRect(area.left(), parentRect.top(), area.width(), parentRect.height());
    }
    // Rows above may show a change of the same batch (a text, a checkbox): those are painted too.
    for (QModelIndex row = m_outlineView->indexAt(QPoint(area.left(), area.top())); row.isValid();
         row = m_outlineView->indexBelow(row)) {
        const QRect rect = m_outlineView->visualRect(row);
        if (!rect.isValid() || rect.top() >= from || rect.top() > area.bottom())
            break;
        if (!m_cellView->showsAsPainted(nodeAtIndex(row)))
            dirty += QRect(area.left(), rect.top(), area.width(), rect.height());
    }
    if (!dirty.isEmpty())
        viewport->update(dirty);
}

bool OutlineViewAdapter::followLoggedChanges(MindMap *map) {
    if (!m_signatureValid || m_outlineMode != OutlineModeHierarchy || m_signatureStamp == 0)
        return false;
    if (map->outlineStamp() == m_signatureStamp)
        return true; // nothing the rows show changed
    // One leaf added since, and nothing else: with more, a leaf's neighbours may be rows the
    // list has not been told of yet.
    QList<MindMapNode *> leaves;
    quint64 stamp = m_signatureStamp;
    for (const MindMap::OutlineLeafAdded &entry : map->outlineLeavesAdded()) {
        if (entry.before != stamp)
            continue;
        const MindMapElementPtr element = entry.leaf.lock();
        auto *leaf = static_cast<MindMapNode *>(element.get());
        if (!leaf || leaf->mindMap() != map || !leaf->parent() || leaf->childCount() > 0 ||
            (leaf->showCheckbox() && !m_hasCheckboxes))
            return false;
        leaves.append(leaf);
        stamp = entry.after;
    }
    if (leaves.size() != 1 || stamp != map->outlineStamp())
        return false;
    constexpr qsizetype kTrailer = 2;
    auto findTriple = [this](const MindMapNode *node) -> qsizetype {
        for (qsizetype i = 0; i + kTrailer < m_signature.size(); i += 3)
            if (m_signature[i] == quintptr(node))
                return i;
        return -1;
    };
    for (MindMapNode *leaf : std::as_const(leaves)) {
        MindMapNode *parent = leaf->parent();
        // The leaf's triple goes before the topic that follows it in pre-order.
        const MindMapNode *next = nullptr;
        for (const MindMapNode *n = leaf; n && !next; n = n->parent()) {
            const QList<MindMapNodePtr> &siblings =
                n->parent() ? n->parent()->children() : map->centralThemes();
            qsizetype i = 0;
            while (i < siblings.size() && siblings.at(i).get() != n)
                ++i;
            if (i + 1 < siblings.size())
                next = siblings.at(i + 1).get();
        }
        const qsizetype parentAt = findTriple(parent);
        const qsizetype at = next ? findTriple(next) : m_signature.size() - kTrailer;
        if (parentAt < 0 || at < 0 || findTriple(leaf) >= 0)
            return false;
        // Taken over rather than copied: the list asks for no signature while it learns of the row.
        QList<quintptr> signature = std::exchange(m_signature, QList<quintptr>());
        signature[parentAt + 2] += 4;
        const quintptr flags = (leaf->hasDate() ? 2 : 0) | (leaf->outlineCollapsed() ? 1 : 0);
        // Grown with room to spare, not by the three entries each time (a copy of the whole list).
        if (signature.capacity() < signature.size() + 3)
            signature.reserve(signature.size() + 3 + outlineSignatureSpare(signature.size()));
        signature.insert(at, 3, 0);
        signature[at] = quintptr(leaf);
        signature[at + 1] = quintptr(parent);
        signature[at + 2] = flags;
        announceLeaf(leaf, parent, signature);
    }
    m_signatureStamp = stamp;
    return true;
}

void OutlineViewAdapter::restoreOutlineCollapsed(MindMapNode *branch) {
    MindMap *map = mindMap();
    if (!m_outlineView || !map)
        return;
    // Every row with children is expanded unless its topic is folded in the outline; a folded
    // row's children keep their own state for when it opens. Right after the reset the list
    // only records these (its layout is pending), so this costs one walk, not one layout per row.
    struct Entry {
        MindMapNode *node;
        int row;
    };
    QList<Entry> stack;
    const QList<MindMapNodePtr> &themes = map->centralThemes();
    if (branch)
        stack.append({branch, rowOfNode(branch)});
    else
        for (int row = int(themes.size()) - 1; row >= 0; --row)
            stack.append({themes[row].get(), row});
    while (!stack.isEmpty()) {
        const Entry entry = stack.takeLast();
        const qsizetype count = entry.node->childCount();
        if (count == 0)
            continue;
        if (!entry.node->outlineCollapsed())
            m_outlineView->expand(rowIndex(entry.row, entry.node));
        for (qsizetype row = count - 1; row >= 0; --row)
            stack.append({entry.node->children()[row].get(), int(row)});
    }
}

} // namespace quorvix
