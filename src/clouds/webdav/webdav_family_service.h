#pragma once

#include <QImage>
#include <QString>

#include <memory>

#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_file_synchronizer.h"
#include "clouds/webdav/webdav_initialization_task.h"
#include "clouds/webdav/webdav_provider.h"
#include "clouds/webdav/webdav_tasks.h"
#include "platform/resource_images.h"
#include "store/app_paths.h"
#include "store/mind_map_providers.h"

namespace quorvix {

// A member's provider: its type, its cache folder named after the service
// class, and its icons of 16 and 128 pixels by their picture names. The
// member says its title.
class WebDAVFamilyProvider : public WebDAVProvider {
public:
    QImage iconImage() const override { return m_icon; }
    QImage largeIcon() const override { return m_largeIcon; }

protected:
    WebDAVFamilyProvider(WebDAVCloud *service, ProviderType type, const QString &iconName,
                         const QString &largeIconName)
        : WebDAVProvider(service, type,
                         WebDAVProvider::assureCacheRootDirectory(*service->paths(), service->className())),
          m_icon(ResourceImages::imageNamed(iconName, QSize(16, 16))),
          m_largeIcon(ResourceImages::imageNamed(largeIconName, QSize(128, 128))) {}

private:
    const QImage m_icon;
    const QImage m_largeIcon;
};

// A member of the WebDAV family by its parts: `Service` (the class deriving
// from this) makes its `Provider`; the initialisation task, the one-file
// synchroniser and the folder commands are the family's own classes. The
// service says only its DAV paths and its connect dialog.
template <class Service, class Provider, class InitializationTask, class Synchronizer, class AddFolderTask,
          class DeleteTask, class MoveTask>
class WebDAVFamilyService : public WebDAVCloud {
public:
    void instantiateProvider() override {
        m_provider = std::make_shared<Provider>(static_cast<Service *>(this));
        MindMapProviders::instance().registerProvider(m_provider);
    }
    std::shared_ptr<MindMapProvider> provider() const override { return m_provider; }
    std::shared_ptr<CloudInitializationTask> instantiateInitializationTask() override {
        return std::make_shared<InitializationTask>(this, previousInitializationSuccess());
    }
    CloudFileSynchronizerPtr instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) override {
        return std::make_shared<Synchronizer>(this, delegate);
    }
    std::shared_ptr<WebDAVAddFolderTask> instantiateAddFolderTask() override {
        return std::make_shared<AddFolderTask>(this);
    }
    std::shared_ptr<WebDAVDeleteTask> instantiateDeleteTask() override {
        return std::make_shared<DeleteTask>(this);
    }
    std::shared_ptr<WebDAVMoveTask> instantiateMoveTask() override {
        return std::make_shared<MoveTask>(this);
    }

protected:
    using WebDAVCloud::WebDAVCloud;

    // The connect dialog's title and icon, the provider's.
    WebDAVConnectDialogSettings providerDialogSettings() const {
        WebDAVConnectDialogSettings settings;
        settings.title = m_provider->actionConnectToCloudString();
        settings.icon = m_provider->largeIcon();
        return settings;
    }

    std::shared_ptr<Provider> m_provider;
};

} // namespace quorvix
