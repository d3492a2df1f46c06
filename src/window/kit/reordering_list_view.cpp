/*
 * Runs drag and drop for a grid whose contents belong to an owner object. startDrag() asks the
 * owner for the data and then blocks in exec(), during which the enter, move, leave and drop
 * handlers put their questions to the same owner. The base class's handlers are not called, so the
 * owner alone decides where a drop lands and moves the items.
 */
#include "window/kit/reordering_list_view.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace quorvix {

// The owner is kept as a plain pointer and used without a null check, so it must be valid and
// outlive the view's drag handling.
ReorderingListView::ReorderingListView(Owner *owner, int viewportMargin, QWidget *parent)
    : QListView(parent), m_owner(owner) {
    setViewportMargins(viewportMargin, viewportMargin, viewportMargin, viewportMargin);
    // A flowing grid of one selected item, nothing edited in place.
    setViewMode(QListView::IconMode);
    // Static movement also turns off drops on the viewport, so the drag and drop settings below
    // have to follow it.
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Drags and drops of its own items; the owner says when they are taken.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void ReorderingListView::startDrag(Qt::DropActions) {
    const QModelIndex index = currentIndex();
    // When the owner answers null, no drag starts and endDrag() is not called.
    QMimeData *data = index.isValid() ? m_owner->beginDrag(index.row()) : nullptr;
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QPixmap picture = m_owner->dragPixmap(index, devicePixelRatioF());
    if (!picture.isNull())
        drag->setPixmap(picture);
    // Returns only when the drag is over, so a drop on this view reaches acceptDrop() before
    // endDrag() runs.
    drag->exec(Qt::MoveAction);
    // Dropped here, elsewhere or nowhere: the source is forgotten.
    m_owner->endDrag();
    hideDropTarget();
}

void ReorderingListView::dragEnterEvent(QDragEnterEvent *event) {
    // The source is null for a drag from another program, which is therefore refused.
    if (event->source() == this && m_owner->takesDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReorderingListView::dragMoveEvent(QDragMoveEvent *event) {
    const QPoint point = event->position().toPoint();
    const int target = m_owner->validateDrop(point, event->source());
    m_owner->showDropTarget(point, target);
    viewport()->update();
    // 0 is a valid place; only negative answers refuse the drop.
    if (target >= 0) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ReorderingListView::dragLeaveEvent(QDragLeaveEvent *event) {
    hideDropTarget();
    event->accept();
}

void ReorderingListView::dropEvent(QDropEvent *event) {
    m_owner->showDropTarget(QPoint(), -1);
    // The owner gets the point and source again, not the target last shown, so it must work out
    // the place itself.
    if (m_owner->acceptDrop(event->position().toPoint(), event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    viewport()->update();
}

void ReorderingListView::hideDropTarget() {
    m_owner->showDropTarget(QPoint(), -1);
    viewport()->update();
}

} // namespace quorvix
