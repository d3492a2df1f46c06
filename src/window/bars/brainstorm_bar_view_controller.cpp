/*
 * Builds the bar's widgets by hand inside the editor and turns each entered line into a node of
 * the map. Return in the field leads to addButtonClick, which adds the node, shows it on the
 * canvas and counts it. The close button and Escape on an empty field both end in
 * closeButtonClick, Escape by way of a notification sent in the view's name. The count is kept in
 * the user defaults and decides which hint the field shows.
 */
#include "window/bars/brainstorm_bar_view_controller.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

#include "canvas/mind_map_editor.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/bars/bar_animation.h"
#include "window/bars/map_search_bar_controller.h"
#include "window/kit/window_images.h"

namespace quorvix {

namespace {

const QString HintCounterKey = QStringLiteral("BrainstormHint.counter");

} // namespace

BrainstormBarViewController::BrainstormBarViewController(MindMapEditor *editor, QObject *parent)
    : QObject(parent), m_editor(editor) {
    m_view = new SearchBarContainer(editor);
    m_view->setObjectName(QStringLiteral("brainstormBar"));
    m_view->hide();
    // The view is given as the sender to listen for, so a cancel posted for another search bar
    // does not close this one. The event filter below posts with the same view.
    m_notificationToken = NotificationCenter::defaultCenter().addObserver(
        EditorSearchBarCancelledNotification, m_view.data(), [this](const Notification &) { closeButtonClick(); },
        this);
    m_iconView = new QLabel(m_view);
    m_iconView->setObjectName(QStringLiteral("iconView"));
    m_iconView->setPixmap(windowImage(QStringLiteral("idea")).pixmap(18, 18));
    m_inputField = new QLineEdit(m_view);
    m_inputField->setObjectName(QStringLiteral("inputField"));
    m_inputField->setPlaceholderText(text("brainstorm_bar_hint"));
    m_inputField->installEventFilter(this);
    m_closeButton = new QToolButton(m_view);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setIcon(windowImage(QStringLiteral("notification_close"), QStringLiteral("xmark")));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setToolTip(text("close_button_title"));

    // The bar widens beyond its width for the field to show the whole hint.
    const QMargins margins = m_inputField->textMargins();
    const int hintRoom = m_inputField->fontMetrics().horizontalAdvance(m_inputField->placeholderText()) +
                         margins.left() + margins.right() + 2 * m_inputField->fontMetrics().averageCharWidth();
    // The field lies between 32 points for the icon and 36 for the close button. A hintRoom of 300
    // gives 32 + 300 + 36 = 368, so the field is 300 wide; a hintRoom of 200 gives 268 and the bar
    // stays at 360.
    const int width = std::max(BarWidth, 32 + hintRoom + 36);
    m_iconView->setGeometry(8, 8, 18, 18);
    m_inputField->setGeometry(32, 5, width - 32 - 36, 24);
    m_closeButton->setGeometry(width - 30, 6, 22, 22);
    m_view->resize(width, BarHeight);
    m_originalSize = m_view->size();

    connect(m_inputField, &QLineEdit::returnPressed, this, &BrainstormBarViewController::addButtonClick);
    connect(m_closeButton, &QToolButton::clicked, this, &BrainstormBarViewController::closeButtonClick);
    // Comes after the width is measured, since a stored count of 4 puts the short hint into the
    // field and the bar would then be sized for that. A stored 0 changes nothing.
    setHintCounter(UserDefaults::standardUserDefaults().integerForKey(HintCounterKey));
}

BrainstormBarViewController::~BrainstormBarViewController() {
    NotificationCenter::defaultCenter().removeObserver(m_notificationToken);
    // The view is a child of the editor and may have gone with it; the guarded pointer is null
    // then and the delete does nothing.
    delete m_view;
}

void BrainstormBarViewController::startSession() {
    m_inputField->clear();
    m_view->show();
    m_view->raise();
    m_inputField->setFocus(Qt::OtherFocusReason);
}

void BrainstormBarViewController::addButtonClick() {
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    if (!map || m_editor->isReadOnly() || map->readOnly())
        return;
    const QString text = m_inputField->text().trimmed();
    if (text.isEmpty())
        return;
    // The field is cleared further down, after the node exists, so text that made no node stays
    // for another try.
    MindMapNode *node = map->addBrainstormNodeWithText(text);
    if (!node)
        return;
    scrollElement(node);
    setHintCounter(m_hintCounter + 1);
    m_inputField->clear();
}

void BrainstormBarViewController::scrollElement(MindMapElement *element) {
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    if (!map || !element)
        return;
    map->forceElementVisible(element);
    map->setSelectedElement(element);
    m_editor->scrollElementVisible(element, true);
}

void BrainstormBarViewController::setHintCounter(qint64 count) {
    // The counter only rises and stops at the limit. From 3, a count of 4 or 9 is stored as 4 and
    // switches the hint; after that every call returns here without writing the defaults again.
    const qint64 n = std::min<qint64>(count, HintLimit);
    if (n <= m_hintCounter)
        return;
    m_hintCounter = n;
    UserDefaults::standardUserDefaults().setInteger(HintCounterKey, n);
    if (n >= HintLimit)
        m_inputField->setPlaceholderText(text("brainstorm_bar_hint_condensed"));
}

void BrainstormBarViewController::closeButtonClick() {
    if (!m_view->isVisible())
        return;
    const QRect frame = m_view->geometry();
    // The bar leaves by its own height: at y = 0 and 34 high it ends at y = -34, hidden by the
    // fade's last step.
    BarAnimation::animate(m_view, frame, frame.translated(0, -frame.height()), BarAnimation::Fade::Out);
    if (m_editor)
        m_editor->setFocus(Qt::OtherFocusReason);
}

bool BrainstormBarViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_inputField && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Two presses close a filled field's bar: the first one empties the text, the second
            // finds it empty and posts the cancel.
            if (!m_inputField->text().isEmpty())
                m_inputField->clear();
            else
                NotificationCenter::defaultCenter().postNotification(EditorSearchBarCancelledNotification,
                                                                     m_view.data());
            // The key is consumed in both cases, so neither the field nor the widgets around it
            // act on the same Escape.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvix
