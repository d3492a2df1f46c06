#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include "clouds/common/cloud_listing_bounds.h"
#include "clouds/dropbox/dropbox_client.h"
#include "clouds/kit/cloud_lister_base.h"

namespace quorvix {

class Dropbox;
class MindMapSearchCache;

// Lists a Dropbox folder or searches maps for one explorer, one request at a
// time. Online, a folder listed earlier in this run is answered at once from
// the browsing cache (Interim), then every page of the service's listing is
// fetched (Online); a failure on any page ends with Error and nothing of the
// listing is kept. Offline the cache folder and the index answer (Offline).
// A search asks the service for map names ("qvrx") or, offline, the search
// cache. Every answer reaches the delegate from the event loop; a cancelled
// lister answers nothing more. Entries whose names or paths could not name
// a local file are left out.
class DropboxLister : public CloudListerBase {
public:
    DropboxLister(Dropbox *service, CloudListerDelegate *delegate);
    ~DropboxLister() override;

    // The items of the folder's cache copy and index that pass the filter;
    // none when the cache folder cannot be read.
    std::optional<FileListItems> loadOfflineContentsInDbPath(const QString &folder) const;
    // Whether a listed entry may stand for a file or folder of `folder` here:
    // a safe path directly in that folder, ending with the entry's plain name.
    static bool isUsableEntry(const DropboxMetadata &entry, const QString &folder);

private:
    void listFolder() override;
    void search() override;
    void clearState() override;
    // Ends the request; an error text is shown at once.
    void listerCompleted(const std::optional<FileListItems> &items, ListerResult result,
                         const QString &error = QString());
    void searchError(const QString &text);
    // Ends the listing or search: not signed in.
    void failSignedOut();
    // The service, while it is there and the answer was not refused for the
    // sign-in (the request then failed).
    Dropbox *answeringService(const DropboxError &error);
    void listReply(const DropboxListResult &page, const DropboxError &error, bool first);
    void processListResult(const DropboxListResult &page, const DropboxError &error);
    FileListItems convertMetaData(const QList<DropboxMetadata> &entries) const;
    void appendNewFiles(FileListItems &items) const override;
    void searchReply(const DropboxListResult &result, const DropboxError &error);

    QPointer<Dropbox> m_service;
    QString m_requestPath; // the folder without a trailing "/"
    QList<DropboxMetadata> m_folderContents;
    CloudListingBounds m_bounds;
    DropboxClient *m_client = nullptr;
};

} // namespace quorvix
