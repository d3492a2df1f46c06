/*
 * Places a small tool window from a stored frame, or in the middle of a screen, and closes it once
 * attention goes elsewhere. showWindow() does all placing before the window is visible, and the
 * move and resize handlers store frames only while it is visible, so placing never overwrites the
 * stored one. Closing is driven by an event filter on the whole application and by activation
 * changes; both post the close to the event loop instead of closing inside the handler.
 */
#include "window/dialogs/modeless_panel_controller.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "platform/user_defaults.h"
#include "window/kit/window_frames.h"
#include "window/kit/window_titles.h"

namespace quorvix {

ModelessPanelController::ModelessPanelController(const QString &frameAutosaveName, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_frameAutosaveName(frameAutosaveName) {
    // Closing deletes the object, so a panel must be created with new and not used after it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // No zoom button.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // On the application object the filter sees events for all objects of the GUI thread, which is
    // how menus of other windows reach eventFilter().
    qApp->installEventFilter(this);
}

ModelessPanelController::~ModelessPanelController() {
    qApp->removeEventFilter(this);
}

void ModelessPanelController::showWindow() {
    const bool restored = restoreWindowFrame();
    if (!restored)
        adjustSize();
    // The window opens at least as wide as the title bar needs for the whole
    // title; a frame kept from a narrower window widens too.
    const int titleWidth = windowTitleFittingWidth(this);
    if (width() < titleWidth)
        resize(titleWidth, height());
    if (!restored) {
        // Without a parent the primary screen stands in; with no screen at all the window stays
        // where it is.
        const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = geometry();
            frame.moveCenter(screen->availableGeometry().center());
            setGeometry(frame);
        }
    }
    m_framePlaced = true;
    show();
    raise();
    activateWindow();
}

// False means nothing was applied and the caller must size and place the window itself: no name,
// no readable frame, or a frame that touches no screen's available area.
bool ModelessPanelController::restoreWindowFrame() {
    if (m_frameAutosaveName.isEmpty())
        return false;
    const std::optional<QRect> frame =
        frameFromString(UserDefaults::standardUserDefaults().stringForKey(m_frameAutosaveName));
    // A frame that no screen shows any more cannot be applied.
    bool visible = false;
    if (frame)
        for (const QScreen *screen : QGuiApplication::screens())
            visible = visible || screen->availableGeometry().intersects(*frame);
    if (!visible)
        return false;
    setGeometry(*frame);
    return true;
}

void ModelessPanelController::saveWindowFrame() {
    if (m_frameAutosaveName.isEmpty() || !m_framePlaced)
        return;
    UserDefaults::standardUserDefaults().setString(m_frameAutosaveName, frameString(geometry()));
}

bool ModelessPanelController::eventFilter(QObject *watched, QEvent *event) {
    // Any menu that opens, and any menu command or shortcut, ends the panel.
    const bool menuOpens = event->type() == QEvent::Show && qobject_cast<QMenu *>(watched);
    const bool commandFires = event->type() == QEvent::Shortcut;
    // The panel is the timer's context object, so the queued close is dropped if the panel is
    // deleted first.
    if ((menuOpens || commandFires) && isVisible())
        QTimer::singleShot(0, this, &QWidget::close);
    // The event is only observed; the menu or shortcut still goes on to its own receiver.
    return false;
}

void ModelessPanelController::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && m_framePlaced)
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer fires, because the panel may have become active again
            // or been closed in the meantime.
            if (isVisible() && !isActiveWindow())
                close();
        });
}

void ModelessPanelController::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    if (isVisible())
        saveWindowFrame();
}

void ModelessPanelController::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (isVisible())
        saveWindowFrame();
}

} // namespace quorvix
