#pragma once

#include <QList>
#include <QObject>

#include <memory>

namespace quorvix {

class NetworkMonitor;

// Told when the combined online state flips (see NetworkController).
class NetworkControllerObserver {
public:
    virtual ~NetworkControllerObserver() = default;
    virtual void onlineStateChanged(bool online) = 0;
};

// Whether the clouds may be contacted now: the internet is reachable (as the
// system's network monitor reports it) and the user has not switched to
// working offline. Observers hear onlineStateChanged() only when that combined
// state flips; the same flip is also sent as the Qt signal. Change reports of
// the monitor are followed only while at least one observer is registered;
// without observers online() may be stale and callers that need the truth ask
// networkAvailable(), which looks again.
//
// Main thread only. Observers are not owned: each unregisters before it goes.
class NetworkController : public QObject {
    Q_OBJECT
public:
    // A controller over the system's internet monitor.
    NetworkController();
    // A controller over the given monitor (tests hand in one they drive).
    explicit NetworkController(std::unique_ptr<NetworkMonitor> monitor);
    ~NetworkController() override;

    // The shared controller, made on first use and kept until the process ends.
    static NetworkController &instance();
    // The last known state of the shared controller, without looking again.
    static bool online();
    // The shared controller's checkNetworkAvailable(): looks again.
    static bool networkAvailable();

    // Replaces the monitor (for instance by one a test drives). When observers
    // are registered the new monitor's reports are followed and it is asked at
    // once, which may notify the observers.
    void setMonitor(std::unique_ptr<NetworkMonitor> monitor);
    NetworkMonitor *monitor() const { return m_reachability.get(); }

    // Online from the stored state: reachable and not user-offline.
    bool isOnline() const { return m_networkAvailable && !m_userOffline; }
    // Asks the monitor now, stores the answer (observers may hear a flip) and
    // answers whether the controller is online.
    bool checkNetworkAvailable();
    // Stores the monitor's answer; observers hear of a flip of the online state.
    void setNetworkAvailable(bool available);
    bool isNetworkAvailable() const { return m_networkAvailable; }
    // The user's work-offline switch; false at start, not kept between runs.
    void setUserOffline(bool offline);
    bool userOffline() const { return m_userOffline; }

    // Adds the observer unless present; the first one starts the monitor's
    // change reports and looks at once.
    void registerObserver(NetworkControllerObserver *observer);
    // Removes the observer when present; the last one stops the change reports.
    void unregisterObserver(NetworkControllerObserver *observer);
    const QList<NetworkControllerObserver *> &observers() const { return m_observers; }

signals:
    void onlineStateChanged(bool online);

private:
    void networkStatusChanged(bool online);
    // Sets one of the two things isOnline() asks, telling of the flip when it makes one.
    void setOnlineInput(bool &input, bool value);
    void reachabilityChanged();
    void followMonitor();

    std::unique_ptr<NetworkMonitor> m_reachability;
    QList<NetworkControllerObserver *> m_observers;
    bool m_networkAvailable = false;
    bool m_userOffline = false;
};

} // namespace quorvix
