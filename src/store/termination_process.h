#pragma once

#include <QImage>
#include <QString>

namespace quorvix {

class TerminationProcess;

// Told (on the main thread) what a termination process is doing and when it
// has finished. The quit sequence implements it.
class TerminationProcessDelegate {
public:
    virtual ~TerminationProcessDelegate() = default;
    virtual void terminationProcessActionChanged(TerminationProcess *process) = 0;
    virtual void terminationProcessCompleted(TerminationProcess *process) = 0;
};

// Work that must finish before the application may quit (a cloud's upload of
// local changes, the clean-up of unused pictures). A subclass starts its work
// in run(); whoever drives the work sets the action text as it goes and calls
// setCompleted() once, on the main thread.
class TerminationProcess {
public:
    TerminationProcess(const QString &title, const QImage &icon); // initWithTitle:icon:
    virtual ~TerminationProcess() = default;
    TerminationProcess(const TerminationProcess &) = delete;
    TerminationProcess &operator=(const TerminationProcess &) = delete;

    // Starts the work; the base does nothing (its work was started by its creator).
    virtual void run() {}
    // Tells the delegate unless it is the very text already set.
    void setAction(const QString &action);
    // Only the first call counts: sets the flag and tells the delegate.
    void setCompleted();

    QString title() const { return m_title; }
    QString action() const { return m_action; }
    QImage iconImage() const { return m_iconImage; }
    void setIconImage(const QImage &image) { m_iconImage = image; }
    bool completed() const { return m_completed; }
    // Not owned.
    TerminationProcessDelegate *delegate() const { return m_delegate; }
    void setDelegate(TerminationProcessDelegate *delegate) { m_delegate = delegate; }

private:
    const QString m_title;
    QString m_action = QStringLiteral("");
    QImage m_iconImage;
    bool m_completed = false;
    TerminationProcessDelegate *m_delegate = nullptr;
};

} // namespace quorvix
