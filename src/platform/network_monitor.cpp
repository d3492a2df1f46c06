/*
 * Answers reachability from the system's network information and forwards its changes as a signal
 * while reports are on. All monitors share one system object, but each has its own connection and
 * switch.
 */
#include "platform/network_monitor.h"

#include <QNetworkInformation>

namespace quorvix {

namespace {

// Loads the system's backend once; null when the machine has none.
QNetworkInformation *systemInformation() {
    // The first result is kept for the process, so a failed load is not tried again.
    static QNetworkInformation *information = [] {
        if (!QNetworkInformation::instance())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        return QNetworkInformation::instance();
    }();
    return information;
}

} // namespace

NetworkMonitor::NetworkMonitor(QObject *parent) : QObject(parent) {}

NetworkMonitor::~NetworkMonitor() = default;

std::unique_ptr<NetworkMonitor> NetworkMonitor::createInternetMonitor() {
    return std::make_unique<NetworkMonitor>();
}

bool NetworkMonitor::isReachable() const {
    const QNetworkInformation *information = systemInformation();
    if (!information)
        return true;
    // Local and Site mean a network without the internet, so they count as unreachable.
    switch (information->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        return false;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    return true;
}

void NetworkMonitor::startNotifier() {
    // A second connection would report each change twice.
    if (m_notifying)
        return;
    m_notifying = true;
    if (QNetworkInformation *information = systemInformation())
        m_systemConnection = connect(information, &QNetworkInformation::reachabilityChanged, this,
                                     &NetworkMonitor::reportChange, Qt::QueuedConnection);
}

void NetworkMonitor::stopNotifier() {
    if (!m_notifying)
        return;
    m_notifying = false;
    disconnect(m_systemConnection);
    m_systemConnection = {};
}

void NetworkMonitor::reportChange() {
    // A queued report can still arrive after stopNotifier() has disconnected, so the switch is
    // checked again on delivery.
    if (m_notifying)
        emit reachabilityChanged();
}

} // namespace quorvix
