#pragma once

#include <QAbstractItemModel>
#include <QCache>
#include <QHash>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

#include "explorers/base/deferred_row_work.h"
#include "explorers/filelist/file_list_cell_view.h"
#include "store/mind_map_search_info.h"
#include "store/mind_map_store.h"
#include "store/mind_map_store_ref_folder.h"
#include "window/kit/mind_map_outline_view.h"
#include "window/kit/own_drags_view.h"

namespace quorvix {

class EditorInterface;
class LocalExplorerAdapter;

// The drag type of items dragged out of the local store's outline; its text is the item's GUID.
inline const QString LocalExplorerDataType =
    QStringLiteral("com.fenwrightlabs.quorvix.LocalExplorerDataType");

// The local store's outline: the explorers' outline view that takes drops
// only from itself, of the drag its adapter started, never from another
// view, program or process.
class LocalExplorerOutlineView : public OwnDragsView<MindMapOutlineView, LocalExplorerAdapter> {
    Q_OBJECT
public:
    explicit LocalExplorerOutlineView(QWidget *parent = nullptr);
    // Whether a drop event comes from this outline's own drag.
    bool isOwnDrag(const QDropEvent *event) const override;
    // Closes the title editors without taking their text.
    void cancelInPlaceEditing();

    // Row pictures kept (tests look at them).
    int keptRowPictureCount() const { return m_rowPictures.count(); }

protected:
    // A top row that is not selected, current or under the pointer is drawn
    // from a kept picture of it: a search shown again, or rows scrolled back
    // in, skip the style's, the icons' and the texts' drawing. Texts are in
    // the picture when it is made in the format of the image painted on (the
    // glyphs then blend as they would there); otherwise they are drawn over
    // it. The picture is kept by everything the row's look depends on (what
    // it shows, its size and state, the palette, font, style, direction and
    // the format painted on).
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    // Follows the pointer as the outline does for its hovered row.
    bool viewportEvent(QEvent *event) override;
    // Over a plain background the viewport is not filled before its rows
    // paint: each row fills what its picture leaves, and the outline fills
    // only where no row lies. Pixels are then written once per frame.
    void paintEvent(QPaintEvent *event) override;

private:
    struct RowPictureKey {
        quint64 signature = 0;
        QRect rect;      // of the row, at y 0
        int section = 0; // the column's position and width
        int sectionWidth = 0;
        int indentation = 0;
        int state = 0; // the row's style state
        int features = 0;
        qint64 palette = 0;
        size_t font = 0;
        const QStyle *style = nullptr;
        qreal scale = 1; // device pixels per pixel
        QRgb background = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool decorated = true;
        // The format of the image painted on, when the texts go into the picture.
        QImage::Format textFormat = QImage::Format_Invalid;
        bool operator==(const RowPictureKey &other) const {
            return signature == other.signature && rect == other.rect && section == other.section &&
                   sectionWidth == other.sectionWidth && indentation == other.indentation &&
                   state == other.state && features == other.features && palette == other.palette &&
                   font == other.font && style == other.style && scale == other.scale &&
                   background == other.background && direction == other.direction &&
                   decorated == other.decorated && textFormat == other.textFormat;
        }
        friend size_t qHash(const RowPictureKey &key, size_t seed = 0) {
            return qHashMulti(seed, key.signature, key.rect.width(), key.rect.height(), key.rect.x(),
                              key.section, key.sectionWidth, key.state, key.palette, key.font, key.scale);
        }
    };
    struct RowPicture {
        QImage image; // the part of the row unlike the background, placed at drawn
        QPoint drawn;
        QList<FileListCellView::RowText> texts; // drawn over it, relative to the row's top left
    };
    // A solid, opaque background fills the viewport, with no style sheet and
    // no alternating row colours.
    bool plainBackground() const;
    // The bottom of the last row, in viewport coordinates (0: no rows, or not known).
    int rowsBottom() const;
    // Whether the row may be drawn from a kept picture; fills the key.
    bool rowPictureKey(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                       FileListCellView *cells, RowPictureKey *key) const;

    mutable QCache<RowPictureKey, RowPicture> m_rowPictures;
    // The pointer moved over the rows and has not left them: a row may show as hovered.
    bool m_hovering = false;
    // While painting: rows fill their background themselves.
    bool m_rowsFill = false;
    // While painting: whether the background is plain (1) or not (0); -1 otherwise.
    int m_paintingPlain = -1;
};

// The outline's selection: before it changes, the adapter may make the editor
// commit its map, and a refused change leaves the selection (and the current
// row) as they were.
class CommitCheckingSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    CommitCheckingSelectionModel(LocalExplorerAdapter *adapter);
    void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;
    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;

private:
    bool mayChange(QItemSelectionModel::SelectionFlags command);
    LocalExplorerAdapter *m_adapter;
};

// Feeds the local store explorer's outline: the folder tree of the local
// store or, while a search runs, the flat list of matches. It keeps no copy of
// the tree: every answer is read from the store items when the outline asks.
// A model index carries only a number that the adapter maps to a weak
// reference of its item, so an index never reaches an item the store has let
// go (a map deleted elsewhere, a file removed outside, an emptied bin): such
// an index answers nothing until the next reload.
//
// In the sidebar (isExplorer) titles are renamed in place, one item at a time
// is dragged within the outline, and the editor commits its local map before
// the selection may change.
class LocalExplorerAdapter : public FileListCellModel<QAbstractItemModel> {
    Q_OBJECT
public:
    enum Role { ItemGuidRole = Qt::UserRole + 1, IsFolderRole, DetailsRole, IsGrayedRole };

    static constexpr int FolderRowHeight = 18;
    static constexpr int MapRowHeight = 31;
    static constexpr int ThumbnailMapRowHeight = 73;

    explicit LocalExplorerAdapter(QObject *parent = nullptr);
    ~LocalExplorerAdapter() override;

    // Binds the outline: model, selection, rows, drag and drop.
    void setOutlineView(LocalExplorerOutlineView *outline);
    LocalExplorerOutlineView *outlineView() const { return m_outlineView; }

    bool isSearching() const { return m_isSearching; }
    void setIsSearching(bool searching);
    // The folder whose children are the top rows: the store's root, or the
    // (empty) folder standing for the search results.
    MindMapStoreFolder *displayedRoot() const;
    // While searching, the top rows are the search's matches, in name order
    // (the maps their records hold; the local store's search records hold
    // maps only). The outline shows them at the next reload.
    void setSearchMatches(QList<MindMapSearchInfoPtr> matches) { m_matches = std::move(matches); }
    // The map a search record holds, without taking a share of it.
    static MindMapStoreItem *itemOfMatch(const MindMapSearchInfo &match);

    // The editor the sidebar follows, asked each time (never kept).
    void setEditorInterfaceSource(std::function<EditorInterface *()> source) {
        m_editorSource = std::move(source);
    }
    EditorInterface *editorInterface() const { return m_editorSource ? m_editorSource() : nullptr; }

    bool isExplorer() const { return m_isExplorer; }
    void setIsExplorer(bool explorer) { m_isExplorer = explorer; }
    // Keeps the selected rows and shows the first of them.
    void setShowThumbnails(bool show);
    bool displayFilesGrayed() const { return m_displayFilesGrayed; }
    void setDisplayFilesGrayed(bool grayed) { m_displayFilesGrayed = grayed; }

    // ---- items and indexes ----
    MindMapStoreItemPtr itemForIndex(const QModelIndex &index) const;
    QModelIndex indexForItem(const MindMapStoreItem *item) const;
    // While searching, the row of the search record (found without reading the maps).
    QModelIndex indexForMatch(const MindMapSearchInfo *match) const;
    // The items of the selected rows, in selection order.
    QList<MindMapStoreItemPtr> selectedItems() const;
    // Selects the item's row alone (its folders expanded) as the program, not the user.
    bool selectItemAlone(const MindMapStoreItem *item, bool scroll = true);
    void clearSelectionQuietly();
    // Expands the folders above the item below the root, outermost first.
    void expandParentsOf(const MindMapStoreItem *item);
    // Rebuilds the rows; expanded folders, the selection and the scroll
    // position are kept by GUID.
    void reloadKeepingState();
    bool isReloading() const { return m_reloading > 0; }
    // Above 0 while the program changes the selection (restores, follows the editor).
    bool isSelectingProgrammatically() const { return m_programmaticSelection > 0; }

    // ---- renaming ----
    // Ends in-place editing without taking the text.
    void cancelEditing();
    // A store change came in: an open title field stays while its row's item
    // is still in the store (the outline keeps it on its row through the
    // reload, and what the user types goes on into it); otherwise it is
    // cancelled before the rows change.
    void storeChangedWhileEditing();
    // A title field ended editing: a map gets a custom title, a folder a
    // new title (its row then selected alone); an unchanged title, a
    // cancelled edit or one ended while reloading does nothing. Answers
    // whether something was renamed.
    bool cellEndEdit(const QModelIndex &index, const QString &text) override;

    // ---- commit before switching ----
    bool selectionShouldChange();
    void resetChangeBlock() { m_blockingChange = false; }
    bool blockingChange() const { return m_blockingChange; }

    // ---- drag and drop ----
    // Starts a drag of the items: only in the sidebar, not while searching, one item.
    QMimeData *writeItems(const QList<MindMapStoreItemPtr> &items);
    MindMapStoreItemPtr dragItem() const { return m_dragItem.lock(); }
    // The data of the drag this adapter started last, while it exists.
    const QMimeData *ownDragData() const { return m_dragData; }
    // Whether the drag data can move its item there: the proposed item
    // (null: the displayed root) and the index among its children (-1: onto it).
    bool validateDrop(const QMimeData *data, const MindMapStoreItem *proposed, int childIndex) const;
    bool acceptDrop(const QMimeData *data, const MindMapStoreItem *proposed, int childIndex);
    // Where the view's drop on `parent` lands: false unless it moves and `parent` is the top
    // (`target` null) or a row of an item.
    bool moveDropTarget(Qt::DropAction action, const QModelIndex &parent, MindMapStoreItemPtr *target) const;

    // ---- repainting ----
    // What a row shows (title, details line, dimming, picture) as one number:
    // a store change that leaves it alone does not repaint the row.
    static quint64 rowSignature(const QString &title, const QString &details, bool grayed, qint64 picture);
    quint64 rowSignature(const QModelIndex &index) const;
    // Whether the row shows its final picture: not a map whose thumbnail is
    // still to be read (painting such a row asks for it).
    bool rowPictureSettled(const QModelIndex &index) const;
    // The picture a row shows, as a number (a map's thumbnail by its content's digest).
    qint64 pictureKey(const MindMapStoreItemPtr &item) const;
    qint64 pictureKey(MindMapStoreItem *item) const;
    // The cell view tells which rows it painted, and with what.
    void notePaintedRow(const QModelIndex &index, quint64 signature) const {
        m_paintedRows.insert(index.internalId(), signature);
    }

    // ---- thumbnails (counted for the benchmarks) ----
    // Reads (or makes) the item's thumbnail now, kept by the map's content.
    QImage thumbnailFor(const MindMapStoreItemPtr &item) const;
    // A map row painted without its thumbnail shows its picture and asks for
    // the thumbnail, which is read one per event-loop turn (at start-up after
    // the first frame, see FirstFrameGate); the row then repaints with it.
    void requestThumbnail(const MindMapStoreItemPtr &item);
    // Reads every thumbnail asked for and not yet read, now.
    void readRequestedThumbnails();
    int requestedThumbnailCount() const { return m_requestedThumbnails.count(); }

    // ---- the rows' cells (drawn by the file lists' cell view) ----
    bool fileListCell(const QModelIndex &index, qreal devicePixelRatio, FileListCell *cell) override;
    QLineEdit *createCellNameEditor(QWidget *parent, const QModelIndex &index) override;
    void setCellNameEditorText(QLineEdit *editor, const QModelIndex &index) override;
    int thumbnailsRead() const { return m_thumbnailsRead; }
    void resetThumbnailCount() { m_thumbnailsRead = 0; }

    // ---- QAbstractItemModel ----
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // RAII: the program changes the selection.
    class ProgrammaticSelection {
    public:
        explicit ProgrammaticSelection(const LocalExplorerAdapter *adapter) : m_adapter(adapter) {
            ++m_adapter->m_programmaticSelection;
        }
        ~ProgrammaticSelection() { --m_adapter->m_programmaticSelection; }

    private:
        const LocalExplorerAdapter *m_adapter;
    };

signals:
    // A title edit renamed an item (after the store's change).
    void itemRenamed(const QString &guid);

private:
    quintptr idForItem(const MindMapStoreItemPtr &item) const;
    quintptr nextId() const { return m_firstId + m_knownItems.size(); }
    // The item behind the index while the store holds it, without taking a
    // share of it: for the model's answers, which use it at once.
    MindMapStoreItem *liveItem(const QModelIndex &index) const;
    // A map row's details line: its folder among search results, else its date.
    QString detailsOf(MindMapStoreItem *map) const;
    MindMapStoreFolder *targetFolderFor(const MindMapStoreItem *proposed) const;
    MindMapStoreItemPtr lookupByGuid(const QString &guid) const;
    // The outline's shape (the rows of the displayed root and of each expanded
    // folder) as it was when the outline last read it.
    void recordShownShape();
    void forgetShownShape() {
        m_shownShape.clear();
        m_shapeKnown = false;
    }
    void recordShownFolder(const QModelIndex &index);
    // After a store change: when no row came, went or moved, repaints only
    // the visible rows whose contents changed and answers true; the outline
    // keeps its layout, its scroll bar and the rest of its picture.
    bool refreshRowsInPlace();
    void forgetReleasedItems();
    // The row of the search results the number names, or -1.
    qsizetype searchRowOf(quintptr id) const {
        if (!(id & SearchRowBit) || !m_isSearching)
            return -1;
        const quintptr row = (id & ~SearchRowBit) - m_shownMatchesBase;
        return row < quintptr(m_shownMatches.size()) ? qsizetype(row) : -1;
    }
    quintptr searchRowId(qsizetype row) const {
        return SearchRowBit | ((m_shownMatchesBase + quintptr(row)) & ~SearchRowBit);
    }
    // Whether the latest matches are the rows shown: the same maps in the same order.
    bool searchRowsKept() const;
    // The outline shows the latest matches from now on, under new numbers.
    void publishSearchRows();
    QString thumbnailKey(const MindMapInfoItem &map) const;
    void readRequestedThumbnail(const MindMapStoreItemPtr &item);

    std::shared_ptr<MindMapStoreRefFolder> m_searchResults;
    // The search results: the latest matches, and the ones the outline shows
    // (published at each reload; they keep their maps alive). A row's number
    // is SearchRowBit with m_shownMatchesBase plus the row, so the outline
    // asks for a thousand rows without a look at their maps, and the rows of
    // later results get other numbers.
    static constexpr quintptr SearchRowBit = quintptr(1) << (sizeof(quintptr) * 8 - 1);
    QList<MindMapSearchInfoPtr> m_matches;
    QList<MindMapSearchInfoPtr> m_shownMatches;
    quintptr m_shownMatchesBase = 0;
    // The row last found for an item or record: asked again right after.
    mutable qsizetype m_lastFoundRow = -1;
    bool m_isSearching = false;
    bool m_isExplorer = false;
    bool m_displayFilesGrayed = false;
    bool m_blockingChange = false;
    int m_cancelEdit = 0;
    // The item whose title field was made last.
    std::weak_ptr<MindMapStoreItem> m_editedItem;
    int m_reloading = 0;
    mutable int m_programmaticSelection = 0;
    std::function<EditorInterface *()> m_editorSource;
    QPointer<LocalExplorerOutlineView> m_outlineView;
    FileListCellView *m_cellView = nullptr;
    // The expanded folders by GUID: a reset collapses the outline, this brings them back.
    QSet<QString> m_expandedGuids;
    std::weak_ptr<MindMapStoreItem> m_dragItem;
    mutable QPointer<QMimeData> m_dragData;

    // Model indexes carry a number; the item behind it is held weakly, with
    // its address for answers that need no share of it (see liveItem).
    // Numbers are handed out in order and never again, so the items are kept
    // in a list from m_firstId on (a released item leaves an empty slot until
    // the next sweep).
    struct KnownItem {
        std::weak_ptr<MindMapStoreItem> weak;
        MindMapStoreItem *address = nullptr;
        bool folder = false; // an item never changes kind
        // Whether this is the item, compared by shared owner without reading it.
        bool is(const MindMapStoreItemPtr &item) const {
            return address == item.get() && !weak.owner_before(item) && !item.owner_before(weak);
        }
    };
    const KnownItem *knownItem(quintptr id) const {
        return id >= m_firstId && id - m_firstId < m_knownItems.size() ? &m_knownItems[id - m_firstId]
                                                                       : nullptr;
    }
    // Forgets every number: later indexes get new ones.
    void forgetAllItems();
    mutable std::vector<KnownItem> m_knownItems;
    mutable QHash<const MindMapStoreItem *, quintptr> m_idsByItem;
    mutable quintptr m_firstId = 1;
    // The numbers of the displayed root's rows by row (0: not asked yet),
    // checked against the item's address: the outline asks for every top
    // row at each layout.
    mutable std::vector<quintptr> m_topRowIds;
    // Released items are swept out now and then, not at every reload.
    quintptr m_sweptAt = 1;
    int m_reloadsSinceSweep = 0;
    // The shape the outline knows (key 0: the displayed root), valid while
    // m_shapeKnown. Items are compared by their shared owner, so an item the
    // store let go never passes for a new one at the same address.
    QHash<quintptr, QList<std::weak_ptr<MindMapStoreItem>>> m_shownShape;
    bool m_shapeKnown = false;
    bool m_shapeSearching = false;
    // The signature of each row as last painted, by item number.
    mutable QHash<quintptr, quint64> m_paintedRows;

    mutable QHash<QString, QImage> m_thumbnailCache; // by GUID and SHA-1
    mutable int m_thumbnailsRead = 0;
    DeferredRowWork<MindMapStoreItem> m_requestedThumbnails{this, [this](const MindMapStoreItemPtr &item) {
        readRequestedThumbnail(item);
        return true;
    }};
};

// True when `folder` still lies in the shared store's tree. Otherwise (no
// folder, or one deleted meanwhile by another window) it says, as a failed
// step, that nothing was moved, and answers false: a move into a folder the
// store let go would take the items out of the store with it.
bool isMoveTargetInStore(const MindMapStoreFolder *folder);

// Commits a move of the items into the folder (a delete into the recycle bin, a
// map put back out of it) as the folder index keeps it. When the index cannot be
// written the move is taken back and said with the items' titles and the
// system's reason, and the answer is false.
bool keepStoreTreeChange(MindMapStore::KeptTreeChange &change, const QList<MindMapStoreItemPtr> &items,
                         const MindMapStoreFolder *folder);

// Says that the items (maps whose files could not be removed) were not deleted,
// by their titles and the system's reason.
void showItemsNotDeleted(const QList<MindMapStoreItemPtr> &items, const QString &reason);

} // namespace quorvix
