/*
 * Joins what a NetworkMonitor reports with the user's offline setting and tells observers and
 * signal receivers when the resulting online state flips. Both inputs go through setOnlineInput(),
 * which stays silent when a change leaves that state as it was. The monitor's notifier is started
 * with the first observer and stopped with the last; while there are none, checkNetworkAvailable()
 * renews the stored availability on demand.
 */
#include "store/network_controller.h"

#include "platform/network_monitor.h"

namespace quorvix {

NetworkController::NetworkController() : NetworkController(NetworkMonitor::createInternetMonitor()) {}

NetworkController::NetworkController(std::unique_ptr<NetworkMonitor> monitor) {
    setMonitor(std::move(monitor));
}

NetworkController::~NetworkController() {
    if (m_reachability)
        m_reachability->stopNotifier();
}

NetworkController &NetworkController::instance() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static NetworkController *controller = new NetworkController;
    return *controller;
}

bool NetworkController::online() {
    return instance().isOnline();
}

bool NetworkController::networkAvailable() {
    return instance().checkNetworkAvailable();
}

void NetworkController::setMonitor(std::unique_ptr<NetworkMonitor> monitor) {
    if (m_reachability) {
        m_reachability->stopNotifier();
        m_reachability->disconnect(this);
    }
    m_reachability = std::move(monitor);
    if (!m_reachability)
        return;
    connect(m_reachability.get(), &NetworkMonitor::reachabilityChanged, this,
            &NetworkController::reachabilityChanged);
    // Observers registered earlier will not start the new monitor, since registerObserver() does
    // so just for the first one.
    if (!m_observers.isEmpty())
        followMonitor();
}

void NetworkController::followMonitor() {
    m_reachability->startNotifier();
    setNetworkAvailable(m_reachability->isReachable());
}

void NetworkController::networkStatusChanged(bool online) {
    // A copy: an observer may unregister while it is told.
    const QList<NetworkControllerObserver *> observers = m_observers;
    // The live list is asked before each call, so an observer removed by an earlier one in this
    // round is not called through a pointer that may be dangling.
    for (NetworkControllerObserver *observer : observers)
        if (m_observers.contains(observer))
            observer->onlineStateChanged(online);
    emit onlineStateChanged(online);
}

void NetworkController::setOnlineInput(bool &input, bool value) {
    if (value == input)
        return;
    const bool wasOnline = isOnline();
    input = value;
    const bool nowOnline = isOnline();
    if (wasOnline != nowOnline)
        networkStatusChanged(nowOnline);
}

void NetworkController::setNetworkAvailable(bool available) {
    setOnlineInput(m_networkAvailable, available);
}

// Besides answering, this can notify observers, as the fresh reading may flip the state. Without a
// monitor the last stored value counts.
bool NetworkController::checkNetworkAvailable() {
    if (m_reachability)
        setNetworkAvailable(m_reachability->isReachable());
    return m_networkAvailable && !m_userOffline;
}

void NetworkController::reachabilityChanged() {
    if (m_reachability)
        setNetworkAvailable(m_reachability->isReachable());
}

void NetworkController::setUserOffline(bool offline) {
    setOnlineInput(m_userOffline, offline);
}

void NetworkController::registerObserver(NetworkControllerObserver *observer) {
    if (!observer || m_observers.contains(observer))
        return;
    m_observers.append(observer);
    // The observer is already in the list here, so it can be told of a state change before this
    // call returns.
    if (m_observers.size() == 1 && m_reachability)
        followMonitor();
}

void NetworkController::unregisterObserver(NetworkControllerObserver *observer) {
    if (!m_observers.removeOne(observer))
        return;
    if (m_observers.isEmpty() && m_reachability)
        m_reachability->stopNotifier();
}

} // namespace quorvix
