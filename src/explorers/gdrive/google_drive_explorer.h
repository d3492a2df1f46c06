#pragma once

#include <memory>

#include "explorers/cloud/cloud_id_drive_explorer.h"

namespace quorvix {

class GDrive;
class GDriveFolderInfoItem;

// The cloud explorer of Google Drive. Its folder stack starts at "home", the
// virtual top level that lists My Drive and Shared with Me, and holds Drive
// folder ids from there down; the breadcrumbs are built from the folder
// cache. "home" is read-only and allows no command; in Shared with Me only
// renaming and copying to another cloud are offered, and a copy or move
// target cannot be picked there. The shown folder is listed again when the
// service announces that its content changed.
class GoogleDriveExplorer : public CloudIdDriveExplorer {
    Q_OBJECT
public:
    static const QString HomeFolderId; // "home"

    // The shared service when none is given.
    explicit GoogleDriveExplorer(int mode, std::shared_ptr<GDrive> service = nullptr,
                                 QObject *parent = nullptr); // initInMode:
    ~GoogleDriveExplorer() override;

    GDrive *gdrive() const;

    std::shared_ptr<CloudListerTask> instantiateLister() override;
    void rebuildStackForCurrentMindMap() override;
    void showListerResult(const std::optional<FileListItems> &items, const QString &folderId,
                            ListerResult result) override;
    BreadcrumbBarPathItems getBreadcrumbPathItems(const QString &folderId) override;
    void navigateToBreadcrumbPath(const QString &path) override;
    QString selectedBrowserItem() const override;
    FolderCapabilities folderCapabilities() const override;
    bool isSameFolderId(const QString &a, const QString &b) const override { return a == b; }

    // The picker's target line: the root caption, My Drive or Shared with Me
    // and the folders down to this one, joined with "/"; null for a null id.
    QString normalizedPathName(const QString &folderId) const override;
    // "home", then the folders from My Drive or Shared with Me down to the folder.
    QStringList folderStackFor(const GDriveFolderInfoItem *folder) const;

protected:
    void recordPickedFile(const FileListItem &item) override;

private:
    // The folder and the folders above it, the outermost first; a folder met again (a loop in the
    // cache) ends the chain.
    QList<const GDriveFolderInfoItem *> folderChain(const GDriveFolderInfoItem *folder) const;

    std::shared_ptr<GDrive> m_gdrive;
};

} // namespace quorvix
