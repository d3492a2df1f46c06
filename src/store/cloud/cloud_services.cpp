/*
 * Holds one process-wide list of cloud services and passes the application's session and quit
 * requests to each entry in list order. The loops walk the list itself, so a service must not
 * register or unregister during such a call. Lookup hands out a raw pointer; ownership stays with
 * the shared pointers.
 */
#include "store/cloud/cloud_services.h"

#include "store/cloud/cloud_service.h"
#include "store/termination_process.h"

namespace quorvix {

CloudServices &CloudServices::instance() {
    // Only the pointer is static, so no destructor runs at exit and late callers still find the
    // list.
    static CloudServices *registry = new CloudServices;
    return *registry;
}

QList<std::shared_ptr<CloudService>> CloudServices::registeredCloudServices() {
    return instance().clouds();
}

void CloudServices::registerCloud(const std::shared_ptr<CloudService> &service) {
    if (service && !m_clouds.contains(service))
        m_clouds.append(service);
}

void CloudServices::unregisterCloud(const CloudService *service) {
    m_clouds.removeIf([service](const std::shared_ptr<CloudService> &s) { return s.get() == service; });
}

void CloudServices::initiateSessions() {
    for (const auto &service : std::as_const(m_clouds))
        service->initiateSession();
}

QList<std::shared_ptr<TerminationProcess>> CloudServices::startTerminationProcesses() {
    QList<std::shared_ptr<TerminationProcess>> processes;
    for (const auto &service : std::as_const(m_clouds)) {
        // Null answers are dropped, so the result can be shorter than the list.
        if (auto process = service->startTerminationProcess())
            processes.append(process);
    }
    return processes;
}

void CloudServices::terminateSessions() {
    for (const auto &service : std::as_const(m_clouds))
        service->terminateSession();
}

CloudService *CloudServices::serviceOfProvider(const MindMapProvider *provider) const {
    // Otherwise null would match a service without a provider.
    if (!provider)
        return nullptr;
    for (const std::shared_ptr<CloudService> &service : m_clouds)
        if (service->provider().get() == provider)
            return service.get();
    return nullptr;
}

} // namespace quorvix
