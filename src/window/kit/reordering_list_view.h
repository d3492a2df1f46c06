#pragma once

#include <QListView>
#include <QPixmap>

class QMimeData;

namespace quorvix {

// A flowing grid of items, one selected at a time, that the user reorders by dragging them within
// it. The view runs the drag and its events; the list it shows says whether a drag may start,
// where a drop lands, what the drop does and how the place it would land on is shown.
class ReorderingListView : public QListView {
    Q_OBJECT
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        // The data of a drag of the item at `row`, or null when no drag may start.
        virtual QMimeData *beginDrag(int row) = 0;
        // The drag ended, dropped or not.
        virtual void endDrag() = 0;
        // Whether a drag the view itself started, carrying `data`, may be dropped now.
        virtual bool takesDrag(const QMimeData *data) const = 0;
        // The place a drop at `point` lands on, or -1 when it is refused.
        virtual int validateDrop(const QPoint &point, const QObject *source) const = 0;
        // Makes the drop: answers whether it was taken.
        virtual bool acceptDrop(const QPoint &point, const QObject *source) = 0;
        // Shows where a drop at `point` would land (`target` as validated); -1 shows none.
        virtual void showDropTarget(const QPoint &point, int target) = 0;
        // The picture the drag of an item carries; a null one for none.
        virtual QPixmap dragPixmap(const QModelIndex &index, qreal devicePixelRatio) const = 0;
    };

    ReorderingListView(Owner *owner, int viewportMargin, QWidget *parent = nullptr);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void hideDropTarget();

    Owner *m_owner;
};

} // namespace quorvix
