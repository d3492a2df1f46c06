#include "clouds/webdav/next_cloud.h"

#include "clouds/webdav/webdav_file_synchronizer.h"
#include "clouds/webdav/webdav_initialization_task.h"
#include "clouds/webdav/webdav_tasks.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/mind_map_providers.h"

namespace quorvix {

const QString NextCloud::DavPrefix = QStringLiteral("/remote.php/webdav");

// ---- NextCloudProvider ----

NextCloudProvider::NextCloudProvider(NextCloud *service)
    : WebDAVProvider(service, ProviderType::Nextcloud,
                     WebDAVProvider::assureCacheRootDirectory(*service->appPaths(), service->className())) {}

QString NextCloudProvider::title() const {
    return localizedString(QStringLiteral("provider_nextcloud_title"));
}

QImage NextCloudProvider::iconImage() const {
    static const QImage icon =
        ResourceImages::imageNamed(QStringLiteral("nextcloud_white_16"), QSize(16, 16));
    return icon;
}

QImage NextCloudProvider::largeIcon() const {
    static const QImage icon =
        ResourceImages::imageNamed(QStringLiteral("nextcloud_white_128"), QSize(128, 128));
    return icon;
}

// ---- NextCloud ----

NextCloud::NextCloud(const WebDAVEnvironment &environment)
    : WebDAVCloud(QStringLiteral("NextCloud"), DavPrefix, environment) {}

NextCloud::~NextCloud() = default;

void NextCloud::instantiateProvider() {
    m_provider = std::make_shared<NextCloudProvider>(this);
    MindMapProviders::instance().registerProvider(m_provider);
}

QString NextCloud::buildDavURLString(const QString &davPath) const {
    return requestPathWithPrefix(QStringLiteral("remote.php/webdav"), davPath);
}

WebDAVConnectDialogSettings NextCloud::connectDialogSettings() const {
    WebDAVConnectDialogSettings settings;
    settings.title = m_provider->actionConnectToCloudString();
    settings.icon = m_provider->largeIcon();
    settings.serverEditable = true;
    settings.helpKey = QStringLiteral("nextcloud-mac");
    settings.focusServer = true;
    return settings;
}

std::shared_ptr<CloudInitializationTask> NextCloud::instantiateInitializationTask() {
    return std::make_shared<NextCloudInitializationTask>(this, previousInitializationSuccess());
}

CloudFileSynchronizerPtr NextCloud::instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) {
    return std::make_shared<NextCloudFileSynchronizer>(this, delegate);
}

std::shared_ptr<WebDAVAddFolderTask> NextCloud::instantiateAddFolderTask() {
    return std::make_shared<NextCloudAddFolderTask>(this);
}

std::shared_ptr<WebDAVDeleteTask> NextCloud::instantiateDeleteTask() {
    return std::make_shared<NextCloudDeleteTask>(this);
}

std::shared_ptr<WebDAVMoveTask> NextCloud::instantiateMoveTask() {
    return std::make_shared<NextCloudMoveTask>(this);
}

} // namespace quorvix
