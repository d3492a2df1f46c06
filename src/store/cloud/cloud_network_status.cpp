/*
 * Keeps the observers in registration order and passes each flip of the online state on to them.
 * The first registration and the last removal also tell the installed handler, so that the source
 * of the flips can start and stop.
 */
#include "store/cloud/cloud_network_status.h"

namespace quorvix {

CloudNetworkStatus &CloudNetworkStatus::shared() {
    static CloudNetworkStatus status;
    return status;
}

void CloudNetworkStatus::registerObserver(CloudNetworkObserver *observer) {
    if (!observer || m_observers.contains(observer))
        return;
    m_observers.append(observer);
    if (m_observers.size() == 1 && m_observingChanged)
        m_observingChanged(true);
}

void CloudNetworkStatus::unregisterObserver(CloudNetworkObserver *observer) {
    if (!m_observers.removeOne(observer))
        return;
    if (m_observers.isEmpty() && m_observingChanged)
        m_observingChanged(false);
}

bool CloudNetworkStatus::isRegistered(const CloudNetworkObserver *observer) const {
    return m_observers.contains(const_cast<CloudNetworkObserver *>(observer));
}

void CloudNetworkStatus::notifyOnlineStateChanged(bool online) {
    // An observer may unregister another while it is told.
    const QList<CloudNetworkObserver *> observers = m_observers;
    for (CloudNetworkObserver *observer : observers) {
        // An observer removed during this round may be destroyed already, so the live list
        // decides, not the copy.
        if (m_observers.contains(observer))
            observer->onlineStateChanged(online);
    }
}

} // namespace quorvix
