#pragma once

#include <memory>

#include "clouds/webdav/webdav_family_service.h"
#include "clouds/webdav/webdav_provider.h"

namespace quorvix {

class NextCloud;

// The provider of Nextcloud (type 3, id "Nextcloud").
class NextCloudProvider : public WebDAVProvider {
public:
    explicit NextCloudProvider(NextCloud *service);
};

// NextCloud's parts in the WebDAV family.
using NextCloudService =
    WebDAVFamilyService<NextCloud, NextCloudProvider, NextCloudInitializationTask, NextCloudFileSynchronizer,
                        NextCloudAddFolderTask, NextCloudDeleteTask, NextCloudMoveTask>;

// Nextcloud on the server the user names: the DAV root "remote.php/webdav"
// below the server address typed (which may have a path of its own). One
// shared instance, made at start-up.
class NextCloud : public NextCloudService, public CloudSharedService<NextCloud, WebDAVEnvironment> {
    Q_OBJECT
public:
    static const QString DavPrefix; // "/remote.php/webdav"

    explicit NextCloud(const WebDAVEnvironment &environment = {});

    // "remote.php/webdav" followed by the path as the server spells it.
    QString buildDavURLString(const QString &davPath) const override;
    WebDAVConnectDialogSettings connectDialogSettings() const override;
};

} // namespace quorvix
