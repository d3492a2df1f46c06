#pragma once

#include <QStringList>
#include <QTimer>

#include <memory>

#include "explorers/cloud/cloud_id_drive_explorer.h"

namespace quorvix {

class OneDrive;
class OneDriveFolderInfoItem;

// The OneDrive pane of the sidebar and of the picker: a cloud explorer whose
// path stack holds folder ids (the root folder's id at the bottom), whose
// lister is the OneDrive folder lister, whose breadcrumbs and picker titles
// come from the folder cache, and which lists again after the service's
// folder-changed notification, once for a burst of them.
class OneDriveExplorer : public CloudIdDriveExplorer {
    Q_OBJECT
public:
    // A burst of folder-changed notifications within this time causes one listing.
    static constexpr int RefreshCoalescingMs = 10;

    // The shared OneDrive service when none is given.
    explicit OneDriveExplorer(int mode, std::shared_ptr<OneDrive> service = nullptr,
                              QObject *parent = nullptr);
    ~OneDriveExplorer() override;

    OneDrive *oneDrive() const { return m_oneDrive.get(); }

    std::shared_ptr<CloudListerTask> instantiateLister() override;
    void rebuildStackForCurrentMindMap() override;
    BreadcrumbBarPathItems getBreadcrumbPathItems(const QString &folderId) override;
    // A folder id or "root" (the bar's root path).
    void navigateToBreadcrumbPath(const QString &path) override;

    // The folder's name; its id when it has none; "undefined folder" without either.
    static QString folderName(const OneDriveFolderInfoItem *folder);
    // "«OneDrive»/A/B" for the folder B in A (offline the offline root's name in guillemets).
    QString normalizedPathName(const QString &folderId) const override;
    // Lists again soon when the folder shown changed (or any folder while searching).
    void directoryChangedNotification(const QString &folderId);
    // Drops a scheduled listing and lists at once.
    void asyncRefreshListing();
    int scheduledRefreshes() const { return m_refreshTimer.isActive() ? 1 : 0; }

protected:
    void recordPickedFile(const FileListItem &item) override;

private:
    // The folder's id and its ancestors', outermost first, the root folder's id at the bottom.
    QStringList stackDownTo(const OneDriveFolderInfoItem *folder) const;

    std::shared_ptr<OneDrive> m_oneDrive;
    QTimer m_refreshTimer;
};

// Makes OneDrive explorers for the sidebar and the picker.
void registerOneDriveExplorer();

} // namespace quorvix
