/*
 * Shows a small frameless window with a busy bar and a label, and counts how many such windows are
 * visible. The count is one number for the whole program, raised by the show event and lowered by
 * the hide event, so it follows visibility and not construction.
 */
#include "panels/pictures/cloud_progress_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include "platform/string_table.h"

namespace quorvix {

namespace {
int g_openProgressWindows = 0;
} // namespace

CloudProgressWindowController::CloudProgressWindowController(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("CloudProgressWindow"));
    // Showing the window leaves the active window as it is, so typing in the editor goes on
    // undisturbed.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    m_indicator = new QProgressBar(this);
    m_indicator->setRange(0, 0); // spins until closed
    m_indicator->setTextVisible(false);
    m_indicator->setFixedWidth(80);
    m_label = new QLabel(localizedString(QStringLiteral("db_download_progress")), this);
    layout->addWidget(m_indicator);
    layout->addWidget(m_label);
    adjustSize();
}

void CloudProgressWindowController::showWindow() {
    // The size must be final before the frame is centred, or the window would sit off centre.
    // Without a primary screen it shows where it stands.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        setGeometry(frame);
    }
    show();
}

int CloudProgressWindowController::openCount() {
    return g_openProgressWindows;
}

void CloudProgressWindowController::showEvent(QShowEvent *event) {
    ++g_openProgressWindows;
    QWidget::showEvent(event);
}

void CloudProgressWindowController::hideEvent(QHideEvent *event) {
    --g_openProgressWindows;
    QWidget::hideEvent(event);
}

} // namespace quorvix
