#pragma once

#include <QObject>

#include <memory>

namespace quorvix {

// Watches whether the internet can be reached. The operating system's answer
// comes through QNetworkInformation; a machine without a backend for it, or a
// backend that cannot tell, counts as reachable, so the program never works
// offline by mistake. Change reports arrive on the thread that made the monitor
// (the main thread) while they are switched on.
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    explicit NetworkMonitor(QObject *parent = nullptr);
    ~NetworkMonitor() override;

    // A monitor of general internet connectivity over the system's service.
    static std::unique_ptr<NetworkMonitor> createInternetMonitor();

    // Whether the internet is reachable now.
    virtual bool isReachable() const;
    // Change reports (reachabilityChanged) are sent only between these two calls.
    virtual void startNotifier();
    virtual void stopNotifier();
    bool isNotifying() const { return m_notifying; }

signals:
    // The reachability may have changed: ask isReachable().
    void reachabilityChanged();

protected:
    // Subclasses that know of a change call this; it is dropped while reports are off.
    void reportChange();

private:
    bool m_notifying = false;
    QMetaObject::Connection m_systemConnection;
};

} // namespace quorvix
