#pragma once

#include <memory>

#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_provider.h"

namespace quorvix {

class NextCloud;

// The provider of Nextcloud (type 3, id "Nextcloud").
class NextCloudProvider : public WebDAVProvider {
public:
    explicit NextCloudProvider(NextCloud *service); // initWithWebDAVCloud

    QString title() const override;
    QImage iconImage() const override;
    QImage largeIcon() const override;
};

// Nextcloud on the server the user names: the DAV root "remote.php/webdav"
// below the server address typed (which may have a path of its own). One
// shared instance, made at start-up.
class NextCloud : public WebDAVCloud, public CloudSharedService<NextCloud, WebDAVEnvironment> {
    Q_OBJECT
public:
    static const QString DavPrefix; // "/remote.php/webdav"

    explicit NextCloud(const WebDAVEnvironment &environment = {});
    ~NextCloud() override;

    void instantiateProvider() override;
    std::shared_ptr<MindMapProvider> provider() const override { return m_provider; }
    // "remote.php/webdav" followed by the path as the server spells it.
    QString buildDavURLString(const QString &davPath) const override;
    WebDAVConnectDialogSettings connectDialogSettings() const override;
    std::shared_ptr<CloudInitializationTask> instantiateInitializationTask() override;
    CloudFileSynchronizerPtr instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) override;
    std::shared_ptr<WebDAVAddFolderTask> instantiateAddFolderTask() override;
    std::shared_ptr<WebDAVDeleteTask> instantiateDeleteTask() override;
    std::shared_ptr<WebDAVMoveTask> instantiateMoveTask() override;

private:
    std::shared_ptr<NextCloudProvider> m_provider;
};

} // namespace quorvix
