#pragma once

#include <QList>

#include <memory>

namespace quorvix {

class CloudService;
class MindMapProvider;
class TerminationProcess;

// The registry of the cloud services, in creation order. Made on first use and
// never released; a service enters it at the end of its making.
class CloudServices {
public:
    static CloudServices &instance();
    // The registered services (makes the registry when needed).
    static QList<std::shared_ptr<CloudService>> registeredCloudServices();

    // Added unless null or already present.
    void registerCloud(const std::shared_ptr<CloudService> &service);
    // Taken out (tests, and a service that goes away before the process ends).
    void unregisterCloud(const CloudService *service);
    const QList<std::shared_ptr<CloudService>> &clouds() const { return m_clouds; }
    // The service whose provider that is, or null.
    CloudService *serviceOfProvider(const MindMapProvider *provider) const;

    // What the application asks of every service, in registration order: at
    // start-up the sessions; at quit the uploads (only those that run), and at
    // the very end the sessions' ends (what is still queued is kept).
    void initiateSessions();
    QList<std::shared_ptr<TerminationProcess>> startTerminationProcesses();
    void terminateSessions();

private:
    QList<std::shared_ptr<CloudService>> m_clouds;
};

} // namespace quorvix
