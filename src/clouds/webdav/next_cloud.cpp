#include "clouds/webdav/next_cloud.h"

#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/app_paths.h"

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
    : NextCloudService(QStringLiteral("NextCloud"), DavPrefix, environment) {}

NextCloud::~NextCloud() = default;

QString NextCloud::buildDavURLString(const QString &davPath) const {
    return requestPathWithPrefix(QStringLiteral("remote.php/webdav"), davPath);
}

WebDAVConnectDialogSettings NextCloud::connectDialogSettings() const {
    WebDAVConnectDialogSettings settings = providerDialogSettings();
    settings.serverEditable = true;
    settings.helpKey = QStringLiteral("nextcloud-mac");
    settings.focusServer = true;
    return settings;
}

} // namespace quorvix
