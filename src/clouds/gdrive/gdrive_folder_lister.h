#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "clouds/gdrive/gdrive.h"
#include "clouds/http/cloud_http_client.h"
#include "clouds/kit/cloud_id_drive_lister.h"

namespace quorvix {

class GDriveError;
class GDriveProvider;

// The rows of the Google Drive explorer: the contents of one folder, or the
// maps whose names match a search text. Online it shows the folder's last
// known listing at once (Interim) and then the fresh one from Drive (Online),
// each with the files made here and not uploaded yet; offline it lists from
// the folder cache and the file-info cache (Offline). Every listing from
// Drive reaches both caches, trashed entries included, but trashed entries
// give no rows. "home" lists My Drive and Shared with Me, also offline. A
// request while another runs is answered Busy and leaves the running one
// alone. Answers come on the event loop, in order, never from inside a call;
// after cancel() nothing more is answered. Main thread only.
class GDriveFolderLister : public CloudIdDriveLister<GDrive, GDriveProvider> {
public:
    // The explorer's virtual top level.
    static const QString HomeFolderId; // "home"
    // The MIME type maps are stored with, which a search asks for.
    static const QString MapMimeType; // "application/octet-stream"

    // The service is the shared one when none is given.
    explicit GDriveFolderLister(CloudListerDelegate *delegate, GDrive *service = nullptr); // initWithDelegate:
    ~GDriveFolderLister() override;

    // The files.list query of a folder's listing (Shared with Me, no folder
    // of Drive, asks for the shared items) and of a search.
    static QString folderListingQuery(const QString &folderId);
    static QString searchQuery(const QString &text);

private:
    GDrive *drive() const override;
    // Shared with Me lists the files shared with the account.
    QList<GDriveFileInfoItemPtr> offlineRecords() const override;
    void listFolder() override;
    void search() override;
    void searchError(const QString &text);

    void loadOnlineContentsOfFolder();
    void onlineListingAnswered(const QList<QJsonObject> &files, const GDriveError &error);
    std::optional<FileListItems> loadOfflineContentsOfFolder() const { return cachedRows(); }
    void appendNewFiles(FileListItems &items) const override { appendNewRecordRows(items, false); }
    void returnOnLineSearchMatches();
    void returnOfflineSearchMatches();

    GDrive *m_service;
};

} // namespace quorvix
