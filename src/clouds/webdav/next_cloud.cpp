#include "clouds/webdav/next_cloud.h"

#include "platform/string_table.h"
#include "store/app_paths.h"

namespace quorvix {

const QString NextCloud::DavPrefix = QStringLiteral("/remote.php/webdav");

// ---- NextCloudProvider ----

NextCloudProvider::NextCloudProvider(NextCloud *service)
    : WebDAVFamilyProvider(service, ProviderType::Nextcloud, QStringLiteral("nextcloud_white_16"),
                           QStringLiteral("nextcloud_white_128")) {}

QString NextCloudProvider::title() const {
    return localizedString(QStringLiteral("provider_nextcloud_title"));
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
