#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QRegion>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <memory>
#include <optional>

#include "window/dialogs/date_picker_view_controller.h"
#include "window/kit/own_drags_view.h"

namespace quorvix {

class MindMap;
class MindMapViewer;
class MindMapNode;
class OutlineViewAdapter;

// What the outline list shows: the editable outline or one of four flat lists.
enum OutlineMode : int {
    OutlineModeHierarchy = 0,
    OutlineModeCheckList = 1,
    OutlineModeTodoList = 2,
    OutlineModeDoneList = 3,
    OutlineModeDateList = 4,
};

// The outline list: a tree view that takes drops only from itself and
// forgets the dragged topic when a drag ends, wherever it ended.
class OutlineListView : public OwnDragsView<QTreeView, OutlineViewAdapter> {
    Q_OBJECT
public:
    explicit OutlineListView(QWidget *parent = nullptr);
    // Whether the drop event's drag started in this very view.
    bool isOwnDrag(const QDropEvent *event) const override;
    // The region the list is painting now; empty outside its paints.
    const QRegion &paintingRegion() const { return m_paintingRegion; }
    // Whether the style draws the lines that join a row to its next sibling, so that a row added
    // below a sibling changes the branch column of the sibling's rows.
    bool styleDrawsSiblingLines() const;
    void setModel(QAbstractItemModel *model) override;
    // The width the column keeps at least: the deepest row shown keeps room for its text, and
    // a list narrower than that scrolls sideways instead of cutting the text away.
    int minimumColumnWidth() const;
    // Outline numbers came on or went, or the central themes became numbered or no longer are: the
    // column keeps room for the deepest row's number.
    void numberingMayHaveChanged();
    // Also brings a deep row's text into view when the column is wider than the list.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void keyPressEvent(QKeyEvent *event) override;
    void updateGeometries() override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

protected slots:
    // Stands in for the tree view's own handler of removed rows (the model's rowsRemoved is
    // connected to this slot by its name): rows removed under a closed row that keeps rows leave
    // the rows laid out as they are, where the tree view would lay out every open row again.
    void rowsRemoved(const QModelIndex &parent, int first, int last);

private:
    // The deepest level of the rows shown (0 for the top rows; -1 without rows), and how many
    // rows show at it.
    struct DeepestRows {
        int level = -1;
        qsizetype rows = 0;
    };
    DeepestRows deepestShownRows() const;
    // Those among rows first..last of `parent` (at `level`) and the rows they show below them.
    DeepestRows deepestRowsAmong(const QModelIndex &parent, int first, int last, int level) const;
    // Rows first..last of `parent` come into view (sign +1) or leave it (-1): the deepest level's
    // count follows. `parentShows`: the parent counts as unfolded (it has just been folded).
    void rowsComeOrGo(const QModelIndex &parent, int first, int last, int sign, bool parentShows);
    void columnWidthChanged() { m_deepest.reset(); }
    // How the rows are numbered: not at all, from the first level below the central theme, or from
    // the central themes (a map with several).
    enum class Numbering { None, BelowThemes, FromThemes };
    Numbering numbering() const;
    // The room the outline number of a row at the deepest level takes; 0 without numbers.
    int deepestNumberWidth() const;

    QRegion m_paintingRegion;
    // Rows being removed leave the laid-out rows as they are (none of them is among or below the
    // removed rows, and none moves).
    bool m_keepLaidOutRows = false;
    // The deepest rows shown: found by a walk of the rows shown, then kept by the rows that come
    // and go; found again after a reset, a move, or once the last of them went.
    mutable std::optional<DeepestRows> m_deepest;
    mutable Numbering m_numberingSized = Numbering::None; // the numbering the column was sized for
    // The style the answer of styleDrawsSiblingLines is for (null once that style is gone).
    mutable QPointer<QStyle> m_siblingLinesStyle;
    mutable bool m_siblingLines = true;
};

// The view of one row: the topic's text, its outline number before it, the
// note icon, the checkbox or progress icon in the checkbox column and, for a
// dated topic, the date line below. Painted for visible rows only; edits go
// through a single-line field.
class OutlineCellView : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OutlineCellView(OutlineViewAdapter *adapter);

    // The parts of a row, in view coordinates of the row's rectangle.
    struct Layout {
        QRectF number;
        QRectF text;
        QRectF note;
        QRectF progress;
        QRectF dateIcon;
        QRectF dateText;
    };
    Layout layoutOfRow(MindMapNode *node, const QRect &rect, const QFontMetrics &metrics) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    // The text field of the edit in progress, or null.
    QLineEdit *currentEditor() const { return m_editor; }
    // Ends the edit in progress without applying it.
    void discardEdit();
    // How many rows were painted (the benchmarks count them).
    qint64 paintCount() const { return m_paintCount; }

    // What a row shows of its topic, beside what the list itself draws (selection, branches).
    struct RowLook {
        QString text;
        QString number;
        QString date;
        qint64 progress = 0;
        int checkbox = 0;
        bool note = false;
        bool dimmed = false;
        bool checkboxColumn = false;
        bool operator==(const RowLook &) const = default;
    };
    RowLook lookOf(MindMapNode *node) const;
    // Whether the topic's row was last painted whole on the list as it shows now: such a row
    // need not be painted again when rows beside it change.
    bool showsAsPainted(MindMapNode *node) const;
    // The narrowest a row may be to show its icons and a readable part of its text.
    static int minimumRowWidth(const QFontMetrics &metrics);
    // The room a row's outline number takes before its text.
    static int numberWidth(const QString &number, const QFontMetrics &metrics);
    void forgetPaintedRows() {
        m_painted.clear();
        m_elided.clear();
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Applies the text the list committed last, once.
    void applyCommittedText() const;

    OutlineViewAdapter *m_adapter;
    mutable QPointer<QLineEdit> m_editor;
    // The text the list committed from a field, applied once the list has closed that field.
    struct CommittedText {
        QPointer<QLineEdit> field;
        QString text;
        std::weak_ptr<MindMapNode> node;
    };
    mutable std::optional<CommittedText> m_committed;
    mutable qint64 m_paintCount = 0;
    mutable QHash<const MindMapNode *, RowLook> m_painted;
    // The text a row showed last, cut to its width in its font: a row painted again as it was (one
    // moved by a row added above it) does not measure its text again.
    struct ElidedText {
        QString text;
        std::optional<QFontMetrics> metrics;
        int width = 0;
        QString shown;
    };
    const QString &elidedText(const MindMapNode *node, const QString &text, const QFontMetrics &metrics,
                              int width) const;
    mutable QHash<const MindMapNode *, ElidedText> m_elided;
};

// The data source and delegate of the outliner's list. It serves the map's
// topics themselves (a topic's children are asked of the topic when the list
// wants them), keeps the list's selection and the map's in step, edits texts
// in place, moves topics by drag and drop, and handles clicks on a row's
// checkbox, progress icon and date.
class OutlineViewAdapter : public QAbstractItemModel, public PopoverDatePickerDelegate {
    Q_OBJECT
public:
    static const QString PasteboardType; // "quorvixpro.outliner.pboardtype"
    static constexpr int DatedRowHeight = 32;
    static constexpr int RowHeight = 18;

    explicit OutlineViewAdapter(MindMapViewer *editor, QObject *parent = nullptr);
    ~OutlineViewAdapter() override;

    MindMapViewer *editor() const { return m_editor; }
    MindMap *mindMap() const;
    void setOutlineView(OutlineListView *view);
    OutlineListView *outlineView() const { return m_outlineView; }
    OutlineCellView *cellView() const { return m_cellView; }

    bool isHidden() const { return m_hidden; }
    // A hidden list keeps its rows while the map's hierarchy stays as it was.
    void setHidden(bool hidden);
    // Lets the rows a hidden list kept go (the window closes, the hierarchy changed).
    void releaseHiddenRows();
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The map clears its topics to put others in their place (an undo or redo puts back a whole
    // snapshot): the list is disabled as by setEnabled(false), but keeps its rows until it is
    // enabled again in this turn of the event loop, when the rows take the new topics where they
    // match. Rows still held at the next turn go as setEnabled(false) lets them go.
    void disableKeepingRows();
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    OutlineMode outlineMode() const { return m_outlineMode; }
    void setOutlineMode(OutlineMode mode);
    bool darkMode() const { return m_darkMode; }
    void setDarkMode(bool dark);
    bool hasCheckboxes() const { return m_hasCheckboxes; }
    int reloading() const { return m_reloading; }
    int cancelEdit() const { return m_cancelEdit; }

    // The first edit of a topic just added: the delayed undo token and the topic it belongs to.
    const QByteArray &undoState() const { return m_undoState; }
    void setUndoState(const QByteArray &token, MindMapNode *node);
    MindMapNode *undoNode() const;
    MindMapNode *dragItem() const;
    void clearDragItem();

    void refreshOutline();
    void syncSelectedElement();
    void autoSyncSelectedElement();
    void updateOutlineState();
    void cancelEditing();
    // The rows of the flat modes.
    const QList<MindMapNode *> &nodes() const { return m_nodes; }

    // The topic of a row and the row of a topic (invalid when it has none now).
    MindMapNode *nodeAtIndex(const QModelIndex &index) const;
    QModelIndex indexOfNode(MindMapNode *node) const;

    static QString singleLineText(const QString &text);
    static QString displayTextOf(MindMapNode *node);
    void applyEditedText(const QString &text, MindMapNode *node);
    // The end of a row's edit with the field's text.
    void cellEndEdit(const QString &text, MindMapNode *node);
    // Escape in a row's field.
    void cancelOperation();
    // Ends a pending first edit: its step is pushed (the topic stays) or dropped.
    void endFirstEdit(bool pushStep);
    void outlineProgressIconClicked(MindMapNode *node, const QPoint &globalMouse);
    void dateIconClicked(MindMapNode *node, const QRect &anchorInView);
    void invokeDatePicker();
    void closeDatePicker();
    QFrame *datePickerPopover() const { return m_datePickerPopover; }
    void popoverDatePicked(DatePickerViewController *controller, const QDateTime &date) override;
    // The last checkbox set-up menu, for tests.
    QMenu *checkboxMenu() const { return m_checkboxMenu; }

    // Whether a drop of the dragged topic at the place is a move.
    bool validateDrop(MindMapNode *proposedParent, int childIndex) const;
    bool acceptDrop(MindMapNode *proposedParent, int childIndex);

    // ---- QAbstractItemModel ----
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    void selectionDidChange();
    void itemExpandedOrCollapsed(const QModelIndex &index, bool collapsed);
    // Opens the rows with children whose topics are not folded in the outline: all, or those of
    // one branch.
    void restoreOutlineCollapsed(MindMapNode *branch = nullptr);
    void selectNodeAlone(MindMapNode *node, bool animated);
    void reloadData();
    bool answersRows() const { return m_held || (m_enabled && (!m_hidden || m_rowsKept)); }
    int rowOfNode(MindMapNode *node) const;
    // The list learns of one topic added without children as one inserted row, not a reset.
    bool insertAddedLeaf(const QList<quintptr> &signature);
    // When the map's outline stamp still is the one of the signature, or only leaves logged
    // by the map were added since, brings the rows up to date without a walk of the map.
    bool followLoggedChanges(MindMap *map);
    // The list learns of one branch removed (a topic with all its descendants) as its removed
    // rows, not a reset.
    bool removeDeletedBranch(const QList<quintptr> &signature);
    // The map's topics were replaced by equal ones (an undo or redo puts back a whole snapshot),
    // with at most one branch more or less: the rows keep their identity and take the new topics,
    // and the one branch is announced as inserted or removed rows.
    bool followReplacedTopics(const QList<quintptr> &signature);
    // Announces the row of a topic added (a leaf, or a branch from followReplacedTopics), with the
    // signature that includes it.
    void announceLeaf(MindMapNode *leaf, MindMapNode *parent, const QList<quintptr> &signature);
    // Paints again what the rows show after a refresh: after an announced leaf the rows from it
    // down that are in view and the rows above whose topics show otherwise; else the whole list.
    void repaintRefreshedRows();

    // What the model's indexes point at: one record per topic the list asked about, holding the
    // topic. The rows of topics replaced by equal ones (an undo) take the new topics in place, and
    // the list keeps its rows, open rows and selection. The records of removed rows hold a key
    // alone (the freed topic's address, or the record's own), never asked anything.
    struct Row {
        MindMapNode *node = nullptr;
        bool moved = false;   // taken over by followReplacedTopics, for a moment
        bool removed = false; // one of the removed branch's rows while the list is told of it
        // The row's parent while the list is told of the removal numbered parentEpoch.
        quint64 parentEpoch = 0;
        QModelIndex parentRow;
    };
    Row *rowRecord(MindMapNode *node) const;
    QModelIndex rowIndex(int row, MindMapNode *node) const { return createIndex(row, 0, rowRecord(node)); }
    // Lets the records go after a reset: the list holds none of them any more.
    void dropRowRecords(QHash<const MindMapNode *, Row *> &records);
    mutable QHash<const MindMapNode *, Row *> m_rowRecords; // owned

    MindMapViewer *m_editor;
    QPointer<OutlineListView> m_outlineView;
    OutlineCellView *m_cellView;
    QList<MindMapNode *> m_nodes;
    QList<quintptr> m_signature;
    bool m_signatureValid = false;
    // The map's outline stamp the signature stands for; zero when unknown.
    quint64 m_signatureStamp = 0;
    // While the list is told of this topic's row, the rows are answered as they were before it.
    MindMapNode *m_announcedLeaf = nullptr;
    // While the list is told of a removed branch, the rows are answered as they were before it
    // went. The removed topics are known by their places in the last signature alone: they may
    // have been freed already, so they are never asked anything.
    struct RemovedRow {
        quintptr parent = 0;
        int row = 0;
        QList<quintptr> children;
    };
    struct RemovedBranch {
        MindMapNode *parent = nullptr; // null for a central theme
        quintptr root = 0;
        int row = 0;
        QHash<quintptr, RemovedRow> rows;
        // The rows of the parents asked for so far, as they were before the branch went.
        mutable QHash<const MindMapNode *, QModelIndex> parentRows;
    };
    std::unique_ptr<RemovedBranch> m_removedBranch;
    quint64 m_removalEpoch = 0; // counts the removals the list was told of
    const RemovedRow *removedRow(const QModelIndex &index) const;
    // While a parent row is closed and opened again around an inserted row: the list's own
    // trick, not a fold of the topic.
    bool m_reopeningRow = false;
    // The leaf announced since the last repaint of the rows and what its insertion changed.
    struct LeafRepaint {
        std::weak_ptr<MindMapNode> leaf;
        // The parent's row gained its first child (its branch mark shows now).
        bool parentGainedChild = false;
        // The rows in view may all have moved (a scroll, another size): all are painted.
        bool everything = false;
        bool pending = false;
    };
    LeafRepaint m_leafRepaint;
    QPointer<QFrame> m_datePickerPopover;
    QPointer<QMenu> m_checkboxMenu;
    QByteArray m_undoState;
    std::weak_ptr<MindMapNode> m_undoNode;
    mutable std::weak_ptr<MindMapNode> m_dragItem;
    OutlineMode m_outlineMode = OutlineModeHierarchy;
    int m_reloading = 0;
    int m_cancelEdit = 0;
    bool m_hasCheckboxes = false;
    bool m_darkMode = false;
    bool m_readOnly = false;
    bool m_enabled = false;
    bool m_hidden = true;
    // Hidden with its rows up to date, the list answers them as when shown.
    bool m_rowsKept = false;
    // Disabled with its rows kept (disableKeepingRows): the topics the rows stood for may be gone,
    // so the rows are answered from the signature alone, their topics never asked anything.
    bool m_held = false;
    struct HeldRows {
        QHash<quintptr, qsizetype> places; // a row's key: its place in the signature's pre-order
        QList<qsizetype> parents;          // each place's parent's place; -1 for a central theme
        QList<int> rows;                   // each place's row under its parent
        QList<QList<qsizetype>> children;  // the places of each place's children
        QList<qsizetype> themes;           // the places of the central themes
    };
    // Made when the list first asks for a held row.
    mutable std::unique_ptr<HeldRows> m_heldRows;
    const HeldRows &heldRows() const;
    qsizetype heldPlace(const QModelIndex &index) const;
    void releaseHeldRows();
};

} // namespace quorvix
