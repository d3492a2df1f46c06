/*
 * Shows what is still running while the application quits: a message, a busy bar and one row of
 * text per termination process. The process list is borrowed through a pointer, so it must outlive
 * its use here, and its owner calls processesChanged() after altering it. The "Quit Anyway" button
 * starts hidden and is revealed by offerQuitAnyway(), reached from a timer or from an attempt to
 * close the window. A click is passed on as quitAnywayRequested; nothing here stops a process.
 */
#include "app/termination_window_controller.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/string_table.h"
#include "store/termination_process.h"

namespace quorvix {

TerminationWindowController::TerminationWindowController(
    const QList<std::shared_ptr<TerminationProcess>> *processes, QWidget *parent)
    : QWidget(parent, Qt::Window), m_processes(processes) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(localizedString(QStringLiteral("termination_window_shutting_down_title")));
    auto *layout = new QVBoxLayout(this);
    m_messageLabel = new QLabel(localizedString(QStringLiteral("termination_window_shutting_down_message")));
    m_messageLabel->setWordWrap(true);
    m_indicator = new QProgressBar;
    m_indicator->setRange(0, 0); // busy
    m_indicator->setTextVisible(false);
    m_tableView = new QListWidget;
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_quitAnywayButton = new QPushButton(localizedString(QStringLiteral("termination_window_quit_anyway")));
    // Hidden explicitly, so that showing the window does not reveal it along with the other
    // children.
    m_quitAnywayButton->setVisible(false);
    connect(m_quitAnywayButton, &QPushButton::clicked, this,
            &TerminationWindowController::quitAnywayRequested);
    // The widgets were made without a parent; adding them to the installed layout gives them to
    // this window, which then deletes them.
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_indicator);
    layout->addWidget(m_tableView);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_quitAnywayButton);
    layout->addLayout(buttons);
    resize(420, 240);
    // rect() must already have the new size. At 420 by 240 its centre is (209, 119), so a 1920 by
    // 1080 area at the origin, centre (959, 539), puts the corner at (750, 420).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_quitAnywayTimer.setSingleShot(true);
    m_quitAnywayTimer.setInterval(QuitAnywayDelayMs);
    connect(&m_quitAnywayTimer, &QTimer::timeout, this, &TerminationWindowController::offerQuitAnyway);
    // The delay counts from construction, not from when the window is shown.
    m_quitAnywayTimer.start();
    processesChanged();
}

// Rebuilds every row, since rows hold copied text and do not follow a process by themselves.
void TerminationWindowController::processesChanged() {
    m_tableView->clear();
    for (int row = 0; row < numberOfRows(); ++row)
        m_tableView->addItem(textOfRow(row));
}

// A null list counts as empty, which also makes textOfRow() return before it uses the pointer.
int TerminationWindowController::numberOfRows() const {
    return m_processes ? int(m_processes->size()) : 0;
}

QString TerminationWindowController::textOfRow(int row) const {
    if (row < 0 || row >= numberOfRows())
        return QString();
    const TerminationProcess *process = m_processes->at(row).get();
    // Entries must not be null here. The title stands in while a process reports no action.
    return process->action().isEmpty() ? process->title() : process->action();
}

bool TerminationWindowController::isQuitAnywayOffered() const {
    // isHidden() reflects the button's own state, whereas isVisible() would also be false while
    // the window is not shown.
    return !m_quitAnywayButton->isHidden();
}

// Can run twice, when the timer fires after a close attempt; the second run sets the same state
// again.
void TerminationWindowController::offerQuitAnyway() {
    m_quitAnywayButton->setVisible(true);
    m_messageLabel->setText(localizedString(QStringLiteral("termination_window_still_waiting_message")));
}

void TerminationWindowController::closeEvent(QCloseEvent *event) {
    // The window stays while work runs; "Quit Anyway" is the way out.
    event->ignore();
    // Closing brings the offer forward instead of waiting for the timer.
    if (!isQuitAnywayOffered())
        offerQuitAnyway();
}

} // namespace quorvix
