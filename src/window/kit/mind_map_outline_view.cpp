/*
 * A tree view that runs its rebuilds one at a time and takes its context menu from a controller. A
 * counter is raised while a rebuild runs, and a request arriving then starts a single-shot timer
 * that calls reloadData() again from the event loop. Right clicks are handled here and not by the
 * base class, so they only move the selection.
 */
#include "window/kit/mind_map_outline_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace quorvix {

MindMapOutlineView::MindMapOutlineView(QWidget *parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("mindMapOutlineView"));
    m_deferredReload.setSingleShot(true);
    m_deferredReload.setInterval(1);
    connect(&m_deferredReload, &QTimer::timeout, this, &MindMapOutlineView::reloadData);
}

MindMapOutlineView::~MindMapOutlineView() {
    // A pending deferred reload is dropped with the view.
    m_deferredReload.stop();
}

void MindMapOutlineView::reloadData() {
    if (m_reloadingData > 0) {
        // Starting a running timer restarts it, so several requests during one rebuild end in a
        // single further one. Without a model the request is dropped.
        if (model())
            m_deferredReload.start();
        return;
    }
    ++m_reloadingData;
    ++m_reloadCount;
    reset();
    // The counter is still raised here, so a slot that calls reloadData() is deferred and does not
    // recurse.
    emit reloading();
    --m_reloadingData;
}

void MindMapOutlineView::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = m_controller ? m_controller->menuForEvent(event) : nullptr;
    if (!menu) {
        event->ignore();
        return;
    }
    // popup() returns at once, so the menu must outlive this call; the view does not delete it.
    menu->popup(event->globalPos());
    event->accept();
}

void MindMapOutlineView::mousePressEvent(QMouseEvent *event) {
    // A right click selects its row but never starts an edit of the name under it.
    if (event->button() == Qt::RightButton) {
        const QModelIndex row = indexAt(event->position().toPoint());
        // A right click on empty space leaves the selection as it was.
        if (row.isValid())
            selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

bool MindMapOutlineView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    if (m_rightClicking)
        return false;
    if (event &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        return false;
    return QTreeView::edit(index, trigger, event);
}

} // namespace quorvix
