#pragma once

#include <memory>

#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_file_synchronizer.h"
#include "clouds/webdav/webdav_initialization_task.h"
#include "clouds/webdav/webdav_provider.h"
#include "clouds/webdav/webdav_tasks.h"
#include "store/mind_map_providers.h"

namespace quorvix {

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
