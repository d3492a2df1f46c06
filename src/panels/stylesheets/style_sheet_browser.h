#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>

#include "window/kit/reordering_list_view.h"

class QMimeData;

namespace quorvix {

class StyleSheet;

// What a style-sheet browser tells its owner: the sheet the user clicked
// outside edit mode, and that the buttons may have to change.
class StyleSheetBrowserDelegate {
public:
    virtual ~StyleSheetBrowserDelegate() = default;
    virtual void applyStyleSheet(const std::shared_ptr<StyleSheet> &sheet) = 0;
    virtual void updateButtonsState() = 0;
};

// The sheets of the registry in the user's display order, one row each: the
// sheet's name and its preview (drawn by the preview cache when a row is shown).
class StyleSheetListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Reads the registry's order again.
    void reload();
};

// The item of the collection browser: the 192 x 108 preview over the sheet's
// name in a 192 x 127 cell, shown emphasised while selected or while it is the
// target of a drop.
class StyleCollectionViewItem : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr QSize cItemSize{192, 127};
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The row shown as the target of a drop, -1 for none.
    void setDropTargetRow(int row) { m_dropTargetRow = row; }

private:
    int m_dropTargetRow = -1;
};

// What the style-sheet browsers share: the delegate and edit mode.
class StyleSheetBrowserBase : public QObject {
    Q_OBJECT
public:
    StyleSheetBrowserBase(StyleSheetBrowserDelegate *delegate, QObject *parent = nullptr)
        : QObject(parent), m_delegate(delegate) {}
    virtual QWidget *view() const = 0;
    // The selected sheet's position in the display order, -1 for none.
    virtual int selectedStyleSheetIndex() const { return -1; }
    virtual void selectStyleSheet(const std::shared_ptr<StyleSheet> &sheet) { (void)sheet; }
    virtual void reloadData() {}
    virtual void setEditing(bool editing) { m_editing = editing; }
    bool editing() const { return m_editing; }
    StyleSheetBrowserDelegate *delegate() const { return m_delegate; }

private:
    bool m_editing = false;
    StyleSheetBrowserDelegate *m_delegate;
};

// The registered sheets as previews in a flowing grid. A click outside edit
// mode applies the sheet; in edit mode the sheets are reordered by dragging
// one onto another (a drop between items is refused), which moves it in the
// registry's order and tells the other open browsers to reload.
class StyleSheetCollectionViewBrowser : public StyleSheetBrowserBase, private ReorderingListView::Owner {
    Q_OBJECT
public:
    static inline const QString DragDataType = QStringLiteral("com.fenwrightlabs.StyleSheetDragDropData");
    static inline const QString OrderChangedNotification =
        QStringLiteral("StyleSheetOrderChangedNotification");

    StyleSheetCollectionViewBrowser(const std::shared_ptr<StyleSheet> &initialStyleSheet,
                                    StyleSheetBrowserDelegate *delegate, QWidget *parent = nullptr);
    ~StyleSheetCollectionViewBrowser() override;

    QWidget *view() const override { return m_collectionView; }
    QListView *collectionView() const { return m_collectionView; }
    StyleSheetListModel *model() const { return m_model; }
    int selectedStyleSheetIndex() const override;
    void selectStyleSheet(const std::shared_ptr<StyleSheet> &sheet) override;
    void reloadData() override;
    void setEditing(bool editing) override;
    // How many times the browser reloaded its data.
    int reloadCount() const { return m_reloadCount; }

    // ---- reordering ----
    // Starts a drag of the item at `row` (edit mode only): remembers it and
    // answers the drag's data; null when no drag may start.
    QMimeData *beginDrag(int row) override;
    // The drag ended, dropped or not: the source is forgotten.
    void endDrag() override { m_dragSourceIndex = -1; }
    int dragSourceIndex() const { return m_dragSourceIndex; }
    // The row a drop at the point (view coordinates) would land on, or -1
    // when it is refused: the drag must come from this very view, a source
    // must be remembered, the point must lie on an item other than the source.
    int validateDrop(const QPoint &point, const QObject *source) const override;
    // Accepts a validated drop: answers whether the sheet moved.
    bool acceptDrop(const QPoint &point, const QObject *source) override;

private:
    void selectionChanged();
    void selectRow(int row);
    bool takesDrag(const QMimeData *data) const override;
    void showDropTarget(const QPoint &point, int target) override;
    // The sheet's preview, smaller.
    QPixmap dragPixmap(const QModelIndex &index, qreal devicePixelRatio) const override;

    ReorderingListView *m_collectionView;
    StyleSheetListModel *m_model;
    StyleCollectionViewItem *m_itemDelegate;
    std::weak_ptr<StyleSheet> m_initialStyleSheet;
    int m_dragSourceIndex = -1;
    int m_selectingRow = 0; // raised while the browser itself selects
    int m_reloadCount = 0;
    quint64 m_observer = 0;
};

} // namespace quorvix
