#pragma once

#include <memory>

#include "explorers/cloud/cloud_path_explorer.h"

namespace quorvix {

class WebDAVCloud;

// The explorer of a WebDAV service (never made itself: Nextcloud's and
// Nutstore's derive from it). Folder ids on the stack are DAV paths with a
// trailing "/" ("/" the root); with no map of the service open it starts in
// "/Quorvix". It lists through the service's lister, shows the last listing
// of a folder at once, and lists again when its own service reports a change
// of the folder shown.
class WebDAVExplorer : public CloudPathExplorer {
    Q_OBJECT
public:
    WebDAVExplorer(int mode, std::shared_ptr<WebDAVCloud> service, QObject *parent = nullptr);

    WebDAVCloud *webDAVCloud() const { return m_service.get(); }

    // The stack from "/" down to the folder of the path (a trailing "/" on each).
    static QStringList folderStackForPath(const QString &path);

    void showListerResult(const std::optional<FileListItems> &items, const QString &folderId,
                            ListerResult result) override;

private:
    void showRows(const std::optional<FileListItems> &items, bool updateBreadcrumb);
    void showError(bool popAfterwards);

    std::shared_ptr<WebDAVCloud> m_service;
};

class NextCloudExplorer : public WebDAVExplorer {
    Q_OBJECT
public:
    // Over the shared Nextcloud service.
    explicit NextCloudExplorer(int mode, QObject *parent = nullptr);
    NextCloudExplorer(int mode, std::shared_ptr<WebDAVCloud> service, QObject *parent = nullptr);

    std::shared_ptr<CloudListerTask> instantiateLister() override;
};

// Nutstore's explorer: its root folder "我的坚果云" shows as "My Nutstore" on
// systems whose language is not Chinese, in the bar and in the picker's title.
class NutstoreExplorer : public WebDAVExplorer {
    Q_OBJECT
public:
    explicit NutstoreExplorer(int mode, QObject *parent = nullptr);
    NutstoreExplorer(int mode, std::shared_ptr<WebDAVCloud> service, bool nonChinese, QObject *parent = nullptr);

    std::shared_ptr<CloudListerTask> instantiateLister() override;
    QString selectedBrowserItemTitle() const override;
    BreadcrumbBarPathItems getBreadcrumbPathItems(const QString &folderId) override;

private:
    bool m_isNonChinese;
};

} // namespace quorvix
