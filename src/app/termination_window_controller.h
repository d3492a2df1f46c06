#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quorvix {

class TerminationProcess;

// The small window shown while work that must finish before the application
// ends is still running: a title, a message, a busy indicator and the list of
// that work (each line its current action, else its title). The list is the
// document controller's own, so a finished process leaves the window at once.
// After 30 seconds a "Quit Anyway" button offers to end without waiting.
class TerminationWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr int QuitAnywayDelayMs = 30000;

    explicit TerminationWindowController(const QList<std::shared_ptr<TerminationProcess>> *processes,
                                         QWidget *parent = nullptr); // initWithProcesses:
    // Reloads the list.
    void processesChanged();
    int numberOfRows() const;
    QString textOfRow(int row) const;
    bool isQuitAnywayOffered() const;
    const QTimer &quitAnywayTimer() const { return m_quitAnywayTimer; }
    // Shows the button (the 30-second timer calls it).
    void offerQuitAnyway();

signals:
    void quitAnywayRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    const QList<std::shared_ptr<TerminationProcess>> *m_processes; // the controller's
    QProgressBar *m_indicator;
    QLabel *m_messageLabel;
    QListWidget *m_tableView;
    QPushButton *m_quitAnywayButton;
    QTimer m_quitAnywayTimer;
};

} // namespace quorvix
