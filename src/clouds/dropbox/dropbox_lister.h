#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "clouds/common/cloud_listing_bounds.h"
#include "clouds/dropbox/dropbox_client.h"
#include "store/cloud/cloud_lister_task.h"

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
class DropboxLister : public CloudListerTask {
public:
    enum class State { Idle = 0, Listing = 1, Searching = 2 };

    DropboxLister(Dropbox *service, CloudListerDelegate *delegate);
    ~DropboxLister() override;

    bool busy() const override { return m_state != State::Idle; }
    bool isCancelled() const { return listerDelegate() == nullptr; }
    void cancel() override;
    State state() const { return m_state; }

    void loadContentsOfFolderId(const QString &folderId, quint32 typeMask, bool sortOnDate) override;
    void loadSearchResults(const QString &text, bool fullText) override;

    // The items of the folder's cache copy and index; none when the cache folder cannot be read.
    std::optional<FileListItems> loadOfflineContentsInDbPath(const QString &folder, quint32 filter) const;
    static FileListItemPtr dropboxEntryToFileListItem(const DropboxMetadata &entry, FileListItemType type);
    // Whether a listed entry may stand for a file or folder of `folder` here:
    // a safe path directly in that folder, ending with the entry's plain name.
    static bool isUsableEntry(const DropboxMetadata &entry, const QString &folder);

private:
    void setState(State state);
    void clearState();
    // The answer, handed to the delegate from the event loop.
    void listerCompleted(const std::optional<FileListItems> &items, ListerResult result);
    void listerCompleted(const std::optional<FileListItems> &items, ListerResult result,
                         const QString &error);
    void deliver(const std::optional<FileListItems> &items, const QString &folder, ListerResult result,
                 bool finishesRequest);
    void searchError(const QString &text);
    void listReply(const DropboxListResult &page, const DropboxError &error, bool first);
    void processListResult(const DropboxListResult &page, const DropboxError &error);
    FileListItems convertMetaData(const QList<DropboxMetadata> &entries) const;
    void appendNewFiles(FileListItems &items, const QString &folder) const;
    void sortItems(FileListItems &items) const;
    void searchReply(const DropboxListResult &result, const DropboxError &error);
    void returnOfflineSearchMatches();
    template <class F> auto guarded(F f);

    QPointer<Dropbox> m_service;
    State m_state = State::Idle;
    QString m_dbPath;      // the folder as the explorer named it
    QString m_requestPath; // the same without a trailing "/"
    quint32 m_filter = 0;
    bool m_sortOnDate = false;
    QList<DropboxMetadata> m_folderContents;
    CloudListingBounds m_bounds;
    QString m_searchText;
    bool m_fullTextSearch = false;
    DropboxClient *m_client = nullptr;
    CloudHttpCall m_call;
    QObject m_context;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvix
