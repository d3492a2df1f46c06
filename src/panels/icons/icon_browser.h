#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QItemSelectionModel>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/notification_center.h"

class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class QMouseEvent;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace quorvix {

class CollectionImageViewItem;
class IconBrowserViewController;
struct IconDecodeBatch;
class IconGridViewport;
class IconSelectorTarget;
class SegmentedControl;

// Posted (object: the strip) when the user changed the icon size on one page.
inline const QString IconSizeChangedNotification = QStringLiteral("IconSizeChangedNotification");
inline const QString IconPickerLargeIconSizeKey = QStringLiteral("IconPicker.largeIconSize");

// What the toolbar strip of a page sends to its browser.
class IconPickerToolbarDelegate {
public:
    virtual ~IconPickerToolbarDelegate() = default;
    virtual void toggleEditing() = 0;
    virtual void addIcon() = 0;
    virtual void deleteIcon() = 0;
};

// The strip on top of every icon page: a select strip (icon size "a"/"A",
// Edit) and an edit strip (add, delete, Done), exactly one of them visible.
// The size choice is one setting shared by every page of every window.
class IconPickerToolbarController : public QObject {
    Q_OBJECT
public:
    IconPickerToolbarController();
    ~IconPickerToolbarController() override;

    QWidget *view() const { return m_view; }
    // Puts the strip on top of the page (the page's layout must be a box layout).
    void insertInTabView(QWidget *page);

    IconPickerToolbarDelegate *delegate() const { return m_delegate; }
    void setDelegate(IconPickerToolbarDelegate *delegate) { m_delegate = delegate; }

    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    bool largeSizeIcons() const;
    // Selects the size stored in the user defaults.
    void restoreLargeIconSize();

    // The parts a page may remove.
    enum Part { EditButton = 1, AddButton = 2, DeleteButton = 4, SizeSelector = 8 };
    // Shows every part again: the panel's one strip is handed from page to
    // page, each page removing what it does not offer.
    void resetParts();
    // Hides the parts (Part bits) until the next reset.
    void removeParts(int parts);
    // Runs `change` (resets and removals) and then shows and hides the
    // parts once, as they end up.
    void changeParts(const std::function<void()> &change);

    // The edit strip is made when editing first starts; asking for one of
    // its buttons makes it.
    QToolButton *deleteButton() const { return withEditToolbar(m_deleteButton); }
    QToolButton *addButton() const { return withEditToolbar(m_addButton); }
    QPushButton *doneButton() const { return withEditToolbar(m_doneButton); }
    QWidget *editToolbar() const { return withEditToolbar(m_editToolbar); }
    QPushButton *editButton() const { return m_editButton; }
    SegmentedControl *sizeSegments() const { return m_sizeSegments; }
    QWidget *selectToolbar() const { return m_selectToolbar; }
    // Enables the delete button (now, or when the edit strip is made).
    void setDeleteEnabled(bool enabled);

    // The size segments' action: stores the size and tells the other strips.
    void iconSizeSegmentsChanged();

private:
    void ensureEditToolbar();
    // A part of the edit strip, the strip made first.
    template <class Part> Part *withEditToolbar(Part *const &part) const {
        const_cast<IconPickerToolbarController *>(this)->ensureEditToolbar();
        return part;
    }
    void applyParts();

    QPointer<QWidget> m_view;
    QWidget *m_selectToolbar = nullptr;
    QWidget *m_editToolbar = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_doneButton = nullptr;
    QLabel *m_sizeLabel = nullptr;
    SegmentedControl *m_sizeSegments = nullptr;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    IconPickerToolbarDelegate *m_delegate = nullptr;
    bool m_editing = false;
    int m_removedParts = 0;
    int m_deferParts = 0;
    bool m_deleteEnabled = true;
    NotificationCenter::Token m_sizeObserver = 0;
};

// Wakes the threads that scale the pictures of a page about to be built:
// they wait awake for the page's first pictures (handed to them by
// IconBrowserModel::decodeAhead), so that these start scaling without a
// thread's waking up, until the object goes or for a moment at most.
class IconScalingWakeUp {
public:
    IconScalingWakeUp();
    ~IconScalingWakeUp();
    IconScalingWakeUp(const IconScalingWakeUp &) = delete;
    IconScalingWakeUp &operator=(const IconScalingWakeUp &) = delete;

private:
    quint64 m_wakeUp = 0;
};

// The model of a browser's grid: a row count and a picture per row from the
// browser, each picture decoded only when its item is first painted and then
// kept, scaled to the item, by the model: a row's picture is found again by
// its index (checked against the row's key), and a reload keeps the pictures
// decoded so far for the rows that still show them.
class IconBrowserModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { IsHeaderRole = Qt::UserRole + 1, KeyRole };

    struct Source {
        std::function<int()> count;
        // The cache key of a row's picture (empty: no picture).
        std::function<QString(int row)> key;
        std::function<QImage(int row)> picture;
        // The row of the unselectable header, -1 for none.
        std::function<int()> headerRow;
        QString headerText;
    };

    IconBrowserModel(Source source, QSize pictureSize, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void reload();
    // The row of the unselectable full-width header, -1 for none.
    int headerRow() const { return m_source.headerRow ? m_source.headerRow() : -1; }

    // Decodes the pictures of `rows` not kept yet at once, before they are
    // painted: the sources are read on this thread, and scaled to the item
    // on this one and a few of a pool's. The pictures are those the rows
    // would have had one by one.
    void preparePictures(const std::vector<int> &rows) const;
    // Starts decoding the pictures of `rows` on the pool's threads, for a
    // grid about to show them (the sources are read now); whatever asks for
    // a picture next takes them, helping with what is left.
    void decodeAhead(const std::vector<int> &rows);

    // Pictures decoded so far by all browsers (benchmarks and tests).
    static qint64 decodeCount();
    // The most the pictures one model keeps may take; past it they are let go.
    static constexpr qint64 KeptPicturesBudget = 48 * 1024 * 1024;

private:
    struct Picture {
        QString key;
        QPixmap pixmap;
    };
    QPixmap pictureAt(int row) const;
    // Drops what was kept for another pixel ratio.
    void followPixelRatio() const;
    // The row's kept slot: true when it already holds `key`'s picture;
    // otherwise emptied for it.
    bool claimSlot(int row, const QString &key) const;
    QSize picturePixels() const;
    // Keeps `shown` (the picture at the item's size) as the row's.
    QPixmap keepPicture(int row, const QString &key, QImage shown) const;
    // Reads the sources of the rows not kept and starts their scaling; null
    // when they are better decoded one by one.
    std::shared_ptr<IconDecodeBatch> startDecodes(const std::vector<int> &rows, bool helpsItself) const;
    void keepDecodes(IconDecodeBatch &batch) const;
    void takeDecodesAhead() const;
    static qint64 pictureBytes(const QPixmap &pixmap);

    Source m_source;
    QSize m_pictureSize;
    mutable std::vector<Picture> m_pictures;
    // Pictures decoded before the last reload, by key, until their rows ask again.
    mutable QHash<QString, QPixmap> m_earlierPictures;
    mutable qreal m_picturesRatio = 0;
    mutable qint64 m_keptBytes = 0;
    mutable std::shared_ptr<IconDecodeBatch> m_decodesAhead;
};

// The grid of a browser: uniform items, one selected at a time, drags and
// drops handed to the browser. A drop proposes an item index and whether it
// is "on" the item or "before" it; only a drag started by this very view
// counts as internal.
//
// A plain widget rather than a list view or a scroll area: every item has
// the same size, so items are placed by arithmetic and only the visible ones
// are painted, and the grid asks nothing of the model but its row count,
// flags and pictures; the selection is made when first needed. It has two
// parts, made with it: the viewport the items are painted in (inside the
// insets) and one vertical scroll bar at the trailing edge, shown while
// there is something to scroll. Opening a page of thousands of icons costs
// what its visible items cost. Items run left to right in lines (mirrored
// right to left), `spacing()` around each; the model's header row (if any)
// starts a line of its own across the whole width. The scroll bar's width is
// kept free so that its showing never changes the number of columns.
//
// It behaves as a single-selection icon list: a click makes the item current
// and selects it, the arrow, Home, End and page keys move the current item
// and select it, Space selects the current item, and with dragging enabled a
// selected item is dragged once the mouse moved far enough.
class IconBrowserListView : public QWidget {
    Q_OBJECT
public:
    enum ScrollHint { EnsureVisible, PositionAtTop, PositionAtBottom, PositionAtCenter };

    explicit IconBrowserListView(IconBrowserViewController *browser, QWidget *parent = nullptr);
    ~IconBrowserListView() override;

    struct DropProposal {
        int index = -1;
        bool on = false;
    };
    DropProposal proposalAt(const QPoint &position) const;
    // What paints the items.
    CollectionImageViewItem *item() const { return m_item; }
    void setItem(CollectionImageViewItem *item);
    void setInsets(int left, int top, int right, int bottom);
    // Where the items are painted; mouse and drop positions are its own.
    QWidget *viewport() const;
    QScrollBar *verticalScrollBar() const;

    void setModel(IconBrowserModel *model);
    IconBrowserModel *model() const { return m_model; }
    // The selection, made when first asked for; `existingSelectionModel()`
    // answers null until then (nothing is selected or current).
    QItemSelectionModel *selectionModel();
    QItemSelectionModel *existingSelectionModel() const { return m_selection; }
    QModelIndex currentIndex() const;
    // Makes the item current and selects it, as a click does.
    void setCurrentIndex(const QModelIndex &index);
    QModelIndexList selectedIndexes() const;
    QModelIndex rootIndex() const { return QModelIndex(); }

    void setDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    bool dragEnabled() const { return m_dragEnabled; }
    // Whether drops are taken at all (on by default).
    void setDropsAccepted(bool accepted);

    // The size of every item but the header.
    void setItemSize(QSize size);
    QSize itemSize() const { return m_itemSize; }
    void setSpacing(int spacing);
    int spacing() const { return m_spacing; }
    void setHeaderHeight(int height);
    int headerHeight() const { return m_headerHeight; }
    int columnCount() const;
    // The height of all lines, spacing included.
    int contentHeight() const;

    QRect visualRect(const QModelIndex &index) const;
    QModelIndex indexAt(const QPoint &point) const;
    // Room for the scroll bar's arrows and extent, kept until the style,
    // font or direction changes (every layout pass of the page asks for it).
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible);
    // About to be shown at `size`: the pictures of the items it will show
    // start decoding.
    void decodeAhead(QSize size);

signals:
    // The selection changed, by the user or by the program.
    void selectionChanged();

protected:
    enum CursorAction {
        MoveUp,
        MoveDown,
        MoveLeft,
        MoveRight,
        MoveHome,
        MoveEnd,
        MovePageUp,
        MovePageDown,
        MoveNext,
        MovePrevious
    };

    void startDrag();
    // What the viewport hands over, in its own coordinates.
    void viewportDragMove(QDragMoveEvent *event);
    void viewportDragLeave(QDragLeaveEvent *event);
    void viewportDrop(QDropEvent *event);
    void viewportPaint(QPaintEvent *event);
    void viewportMousePress(QMouseEvent *event);
    void viewportMouseMove(QMouseEvent *event);
    void viewportMouseRelease(QMouseEvent *event);
    void viewportMouseDoubleClick(QMouseEvent *event);

    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void updateGeometries();
    // Stores a measure of the grid and lays it out again when it changed.
    template <class T> void relayOut(T &measure, const T &value) {
        if (measure == value)
            return;
        measure = value;
        updateGeometries();
        viewport()->update();
    }
    int verticalOffset() const;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers);
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command);
    QRegion visualRegionForSelection(const QItemSelection &selection) const;

private:
    friend class IconGridViewport;
    struct Grid {
        int count = 0;
        int columns = 1;
        int spacing = 0;
        int header = -1;
        int headerTop = 0;
        QSize item;
    };
    // The grid as laid out now, or with `columns` columns.
    Grid grid() const { return grid(columnCount()); }
    Grid grid(int columns) const;
    // How many columns fit when the whole grid is `width` wide.
    int columnsAtWidth(int width) const;
    // A row's place with the grid scrolled to the top, left to right.
    QRect gridRect(const Grid &grid, int row) const;
    // The same in the viewport: scrolled, mirrored right to left.
    QRect viewportRect(const Grid &grid, int row) const;
    // The rows whose lines meet the band from `top` to `bottom` (grid
    // coordinates): at most two runs, before and after the header.
    template <class Visit> void forRowsInBand(const Grid &grid, int top, int bottom, Visit visit) const;
    int rowBelowOrAbove(const Grid &grid, int row, bool down) const;
    QModelIndex selectableIndex(int row) const;
    void setDropTarget(const QModelIndex &index);
    void modelChanged();
    void updateRow(const QModelIndex &index);
    void currentChanged(const QModelIndex &current, const QModelIndex &previous);
    // Places the viewport and the scroll bar (shown while it has a range).
    void layoutParts();
    void scrolledTo(int value);

    IconBrowserViewController *m_browser;
    IconGridViewport *m_viewport = nullptr;
    QScrollBar *m_bar = nullptr;
    QMargins m_insets;
    int m_scrolledTo = 0;
    int m_barExtent = -1;
    CollectionImageViewItem *m_item = nullptr;
    IconBrowserModel *m_model = nullptr;
    QItemSelectionModel *m_selection = nullptr;
    QPersistentModelIndex m_pressedIndex;
    QPoint m_pressedPosition;
    bool m_dragEnabled = false;
    bool m_autoScroll = true;
    bool m_currentIndexSet = false;
    QSize m_itemSize = QSize(32, 32);
    int m_spacing = 0;
    int m_headerHeight = 19;
    mutable std::array<int, 4> m_columnInputs = {};
    mutable int m_columns = 1;
    mutable QSize m_minimumSizeHint;
};

// The base of the icon pages' browsers: a grid (IconBrowserListView) under
// the page's toolbar strip, the editing and enabled flags, the picks handed
// to the icon panel. Picks are ignored while disabled.
class IconBrowserViewController : public QObject, public IconPickerToolbarDelegate {
    Q_OBJECT
public:
    // The grid is made in `gridParent` when given (the page it goes on):
    // moved there from a window of its own it would be set up twice.
    explicit IconBrowserViewController(IconSelectorTarget *delegate, QWidget *gridParent = nullptr);
    ~IconBrowserViewController() override;

    // Enables the browser and puts its grid on the page below the strip.
    virtual void insertInTabView(QWidget *page, int topOffset, int bottomOffset);
    virtual void passivateBrowser() {}
    // A strip of the browser's own (taken over).
    void setToolbar(IconPickerToolbarController *toolbar);
    // A strip shared by the pages of a panel (not taken over): known for its
    // size choice; `active` makes it this browser's, showing its parts and
    // editing state.
    void useSharedToolbar(IconPickerToolbarController *toolbar, bool active);
    virtual void setEditing(bool editing);
    void toggleEditing() override { setEditing(!m_editing); }
    void addIcon() override {}
    void deleteIcon() override {}

    IconBrowserListView *browserView() const { return m_browserView; }
    IconPickerToolbarController *toolbar() const { return m_toolbar; }
    bool editing() const { return m_editing; }
    bool enabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    IconSelectorTarget *delegate() const { return m_delegate; }
    IconBrowserModel *model() const { return m_model; }
    bool largeSizeIcons() const;

    int dragSourceIndex() const { return m_dragSourceIndex; }
    void setDragSourceIndex(int index) { m_dragSourceIndex = index; }
    // The private type of the browser's own drags; empty for none.
    virtual QString dragType() const { return QString(); }
    // The drop the grid proposes: the operation to accept it with, or
    // Qt::IgnoreAction to refuse it.
    virtual Qt::DropAction validateDrop(const QMimeData *data, bool internal,
                                        IconBrowserListView::DropProposal proposal) {
        (void)data, (void)internal, (void)proposal;
        return Qt::IgnoreAction;
    }
    virtual bool acceptDrop(const QMimeData *data, bool internal,
                            IconBrowserListView::DropProposal proposal) {
        (void)data, (void)internal, (void)proposal;
        return false;
    }

    // Selects the row (none for -1) without picking, scrolled to the centre.
    void selectRow(int row);
    int selectedRow() const;
    void clearSelection() { selectRow(-1); }
    void reloadData();

protected:
    // Builds the grid: the model over `source`, items of `itemSize`.
    void setUpBrowser(IconBrowserModel::Source source, QSize itemSize, int spacing, QMargins insets,
                      CollectionImageViewItem *item = nullptr);
    // The user changed the selection to `row` (-1 for none).
    virtual void selectionChanged(int row) { (void)row; }
    // Removes the strip's parts the page does not offer.
    virtual void configureToolbar(IconPickerToolbarController *toolbar) { (void)toolbar; }
    // Whether the strip currently answers to this browser.
    bool ownsToolbarFocus() const;
    void updateDeleteButton();

    IconSelectorTarget *m_delegate;
    QPointer<QWidget> m_gridParent;
    QPointer<IconBrowserListView> m_browserView;
    IconBrowserModel *m_model = nullptr;
    std::unique_ptr<IconPickerToolbarController> m_ownToolbar;
    IconPickerToolbarController *m_toolbar = nullptr;
    bool m_editing = false;
    bool m_enabled = false;
    int m_dragSourceIndex = -1;
    int m_selecting = 0;
};

} // namespace quorvix
