#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/http/cloud_http_client.h"
#include "store/cloud/cloud_lister_task.h"

namespace quorvix {

class GDrive;
class GDriveError;
class GDriveMetadata;
class MindMapSearchCache;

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
class GDriveFolderLister : public CloudListerTask {
public:
    // The explorer's virtual top level.
    static const QString HomeFolderId; // "home"
    // The MIME type maps are stored with, which a search asks for.
    static const QString MapMimeType; // "application/octet-stream"

    // The service is the shared one when none is given.
    explicit GDriveFolderLister(CloudListerDelegate *delegate, GDrive *service = nullptr); // initWithDelegate:
    ~GDriveFolderLister() override;

    bool busy() const override { return m_serviceTicket.isRunning(); }
    // Stops the request and forgets the state and any answer not yet given.
    void cancel() override;

    void loadContentsOfFolderId(const QString &folderId, quint32 typeMask, bool sortOnDate) override;
    void loadSearchResults(const QString &text, bool fullText) override;

    // A row of a Drive entry: its id, name, modified time and size; files
    // carry the record's offline flag.
    static FileListItemPtr gdriveMetadataToFileListItem(const GDriveMetadata &metadata, FileListItemType type,
                                                        const GDriveFileInfoCache *fileInfo);
    // The files.list query of a folder's listing and of a search.
    static QString folderListingQuery(const QString &folderId);
    static QString searchQuery(const QString &text);

    QString folderId() const { return m_folderId; }
    QString searchText() const { return m_searchText; }

private:
    struct Answer {
        std::optional<FileListItems> items;
        QString folderId;
        ListerResult result;
    };

    GDrive *service() const;
    void clearState();
    // Answers on the event loop, after every answer given before.
    void answer(const std::optional<FileListItems> &items, const QString &folderId, ListerResult result);
    void deliverAnswers();
    void listerCompleted(const std::optional<FileListItems> &items, ListerResult result);
    void listerCompleted(const std::optional<FileListItems> &items, ListerResult result, const QString &error);
    void searchError(const QString &text);

    void loadOnlineContentsOfFolder();
    void onlineListingAnswered(const QList<QJsonObject> &files, const GDriveError &error);
    std::optional<FileListItems> loadOfflineContentsOfFolder() const;
    void appendNewFiles(FileListItems &items) const;
    FileListItemPtr recordToFileListItem(const GDriveFileInfoItemPtr &record) const;
    bool matchesFilter(FileListItemType type) const { return (quint32(type) & m_filter) != 0; }
    void sortItems(FileListItems &items) const;
    void returnOnLineSearchMatches();
    void returnOfflineSearchMatches();

    GDrive *m_service;
    CloudHttpCall m_serviceTicket;
    quint32 m_filter = 0;
    QString m_folderId;
    bool m_sortOnDate = false;
    QString m_searchText;
    bool m_fullTextSearch = false;
    QList<Answer> m_pending;
    bool m_deliveryScheduled = false;
    // Expires with the lister: scheduled deliveries check it first.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};

} // namespace quorvix
