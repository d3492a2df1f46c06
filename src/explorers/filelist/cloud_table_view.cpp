/*
 * A single-selection list that shows a header line in place of missing rows and leaves navigation
 * keys and the context menu to its controller. Model signals lead to updateEmptyText, which sets
 * the header's text, visibility and reserved space together. Mouse handling tracks the right
 * button so that edit can refuse to open a name editor for a context click. The count of running
 * reloads is kept here for the model to read while its editors close.
 */
#include "explorers/filelist/cloud_table_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace quorvix {

CloudTableView::CloudTableView(QWidget *parent) : QListView(parent) {
    setObjectName(QStringLiteral("cloudTableView"));
    setViewMode(QListView::ListMode);
    setResizeMode(QListView::Adjust);
    // Row heights come from the rows' kinds alone, so one pass over every row is cheap.
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideRight);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("cloudTableEmptyText"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setEnabled(false);
    m_header->setAutoFillBackground(true);
    m_header->setBackgroundRole(QPalette::Button);
    m_header->setForegroundRole(QPalette::ButtonText);
    m_header->setContentsMargins(6, 2, 6, 2);
    m_header->hide();
}

CloudTableView::~CloudTableView() = default;

// The previous model is disconnected first, or its resets would go on updating the header of a
// list that no longer shows it. The observed model is held in a QPointer, so one deleted meanwhile
// is simply skipped.
void CloudTableView::setModel(QAbstractItemModel *model) {
    if (m_observedModel)
        disconnect(m_observedModel, nullptr, this, nullptr);
    QListView::setModel(model);
    m_observedModel = model;
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &CloudTableView::updateEmptyText);
        connect(model, &QAbstractItemModel::rowsInserted, this, &CloudTableView::updateEmptyText);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &CloudTableView::updateEmptyText);
    }
    updateEmptyText();
}

// The count stops at zero, so an unmatched end cannot go negative and hide the next reload.
void CloudTableView::endReloadingData() {
    if (m_reloadingData > 0)
        --m_reloadingData;
}

void CloudTableView::setEmptyText(const QString &text) {
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    updateEmptyText();
}

// Asks for the explicit hidden flag, not isVisible, so the answer is also right while the list
// itself is not on screen.
bool CloudTableView::isEmptyTextShown() const {
    return !m_header->isHidden();
}

void CloudTableView::updateEmptyText() {
    const bool empty = !model() || model()->rowCount() == 0;
    const bool show = empty && !m_emptyText.isEmpty();
    m_header->setText(m_emptyText);
    m_header->setVisible(show);
    // The header is a child of the view, not of the viewport, so the top margin makes room for it.
    // A zero margin gives the space back to the rows.
    setViewportMargins(0, show ? m_header->sizeHint().height() : 0, 0, 0);
    placeHeader();
}

void CloudTableView::placeHeader() {
    const QRect frame = contentsRect();
    m_header->setGeometry(frame.left(), frame.top(), frame.width(), m_header->sizeHint().height());
    m_header->setAlignment(Qt::AlignVCenter | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

void CloudTableView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    placeHeader();
}

// A new font changes the header's height and thus the margin; a new layout direction changes its
// alignment.
void CloudTableView::changeEvent(QEvent *event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        updateEmptyText();
}

void CloudTableView::cancelInPlaceEditing() {
    const QList<QLineEdit *> editors = viewport()->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    // Focus is read before the editors close, because closing the focused editor would lose the
    // answer. It returns to the list only if the list or a child had it, so cancelling never takes
    // focus from another widget.
    const bool hadFocus = hasFocus() || (focusWidget() && isAncestorOf(focusWidget()));
    for (QLineEdit *editor : editors)
        if (!editor->isHidden()) // released editors wait hidden for their deletion
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hadFocus)
        setFocus();
}

void CloudTableView::keyPressEvent(QKeyEvent *event) {
    // Arrow and Enter keys of the keypad carry KeypadModifier, so that modifier alone still counts
    // as plain.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (m_controller && plain && state() != EditingState) {
        if (event->key() == Qt::Key_Left) {
            m_controller->tableViewMoveLeft(this);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Right) {
            m_controller->tableViewMoveRight(this);
            event->accept();
            return;
        }
    }
    // Return and Enter pass through the base class first. The state is then read again, so if that
    // handling opened an editor the controller is not told as well.
    QListView::keyPressEvent(event);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (m_controller && enter && plain && state() != EditingState) {
        m_controller->tableViewEnterKeyDown(this);
        event->accept();
    }
}

void CloudTableView::contextMenuEvent(QContextMenuEvent *event) {
    // The menu takes the mouse: the button's release never reaches the list,
    // so the context click ends here.
    m_rightClicking = false;
    QMenu *menu = m_controller ? m_controller->menuForEvent(event) : nullptr;
    if (!menu) {
        event->ignore();
        return;
    }
    event->accept();
    menu->popup(event->globalPos());
}

void CloudTableView::mousePressEvent(QMouseEvent *event) {
    m_rightClicking = event->button() == Qt::RightButton;
    if (m_rightClicking) {
        // A context click selects through the controller's menu, never edits.
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void CloudTableView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        m_rightClicking = false;
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

bool CloudTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    // A click while the right button is down never edits; F2 and Rename do.
    if (m_rightClicking && (trigger == SelectedClicked || trigger == DoubleClicked))
        return false;
    // The second check looks at the event's own button, so a right click is refused whatever the
    // trigger and even when m_rightClicking is already cleared.
    if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                  event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        return false;
    return QListView::edit(index, trigger, event);
}

void CloudTableView::dragEnterEvent(QDragEnterEvent *event) {
    // Events from other widgets or applications are refused here before the model is asked about
    // their data.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QListView::dragEnterEvent(event);
}

void CloudTableView::dragMoveEvent(QDragMoveEvent *event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QListView::dragMoveEvent(event);
}

void CloudTableView::dropEvent(QDropEvent *event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QListView::dropEvent(event);
}

} // namespace quorvix
