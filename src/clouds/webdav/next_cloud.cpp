/*
 * Fits the shared WebDAV service to Nextcloud by supplying its DAV root, its provider's texts and
 * icons, and a connect dialog in which the user types the server.
 */
#include "clouds/webdav/next_cloud.h"

namespace quorvix {

const QString NextCloud::DavPrefix = QStringLiteral("/remote.php/webdav");

// ---- NextCloudProvider ----

NextCloudProvider::NextCloudProvider(NextCloud *service)
    : WebDAVProvider(service, ProviderType::Nextcloud,
                     {QStringLiteral("provider_nextcloud_title"), QStringLiteral("nextcloud_white_16"),
                      QStringLiteral("nextcloud_white_128")}) {}

// ---- NextCloud ----

NextCloud::NextCloud(const WebDAVEnvironment &environment)
    : NextCloudService(QStringLiteral("NextCloud"), DavPrefix, environment) {}

// Unlike DavPrefix this has no leading "/": a relative path stays below a server address such as
// ".../cloud/", where a leading "/" would restart at the host's root.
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
