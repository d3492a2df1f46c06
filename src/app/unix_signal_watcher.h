#pragma once

#include <QObject>

class QSocketNotifier;

namespace quorvix {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so
// that a request from the session or the system to end the process runs the
// quit sequence (every map saved) instead of ending it on the spot.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quorvix
