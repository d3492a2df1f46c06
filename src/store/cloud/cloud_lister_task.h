#pragma once

#include <QString>

#include "store/cloud/cloud_task.h"
#include "store/cloud/file_list_item.h"

namespace quorvix {

// What a lister hands its explorer with a listing.
enum class ListerResult : qint32 {
    Online = 0,        // online listing complete
    Interim = 1,       // from the cache; an online listing follows
    Offline = 2,       // offline listing
    NotFound = 3,      // the folder does not exist
    Error = 4,         // error, or not connected
    SearchResults = 5, // search results
    SearchError = 6,   // the search failed
    Busy = 7,          // busy, or the service is not initialised
};

// What the folder shown in a cloud explorer allows.
enum FolderCapability : quint32 {
    FolderCanCreateMap = 1,
    FolderCanAddFolder = 2,
    FolderCanDuplicate = 4,
    FolderCanRename = 8,
    FolderCanDelete = 16,
    FolderCanMove = 32,
    FolderCanCopyToCloud = 64,
    FolderCanImport = 128,
};
using FolderCapabilities = quint32;
inline constexpr FolderCapabilities AllFolderCapabilities = 0xffffffffu;

// How a lister answers. The folder id is the one the answer is for; the
// items are null for no list.
class CloudListerDelegate {
public:
    virtual ~CloudListerDelegate() = default;
    virtual void listerCompleted(const std::optional<FileListItems> &items, const QString &folderId,
                                 ListerResult result) = 0;
};

// A service's lister: lists one folder or searches, answering its delegate
// on the event loop (never from inside the call). A lister that was cancelled
// answers nothing more. The explorer makes one through its service's hook.
class CloudListerTask : public CloudTask {
public:
    // Lists the folder, keeping only items whose type has a bit in the mask,
    // sorted in the date order when asked, else the name order. It may
    // answer twice: first from its cache (Interim), then online.
    virtual void loadContentsOfFolderId(const QString &folderId, quint32 typeMask, bool sortOnDate) = 0;
    // Maps whose titles (or, with fullText, contents) match: SearchResults or SearchError.
    virtual void loadSearchResults(const QString &text, bool fullText) = 0;
    // Whether the service can search at all; a lister that cannot answers
    // every search with SearchError, and the explorer offers no search.
    virtual bool canSearch() const { return true; }

    void setListerDelegate(CloudListerDelegate *delegate) { m_listerDelegate = delegate; }
    CloudListerDelegate *listerDelegate() const { return m_listerDelegate; }

private:
    CloudListerDelegate *m_listerDelegate = nullptr;
};

} // namespace quorvix
