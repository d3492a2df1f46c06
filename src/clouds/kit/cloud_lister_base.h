#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "clouds/http/cloud_http_client.h"
#include "clouds/kit/cloud_paths.h"
#include "store/cloud/cloud_lister_task.h"
#include "store/cloud/file_list_item.h"

namespace quorvix {

class MindMapSearchCache;

// What the services' listers share: the rows they make of folders, cached
// files and search matches, the names a listing may hold and the messages of
// a listing that failed. A service's lister says only what differs: how it
// asks for a folder's pages and reads them, and what identifies a file.

// Which part of a row a lookup compares.
enum class CloudRowKey { Path, FileName };

// The keys of the rows (folded for a case-insensitive comparison).
QSet<QString> cloudRowKeys(const FileListItems &items, CloudRowKey key, Qt::CaseSensitivity sensitivity);
QString cloudRowKeyText(const QString &value, Qt::CaseSensitivity sensitivity);

// A folder's row.
FileListItemPtr cloudFolderRow(const QString &id, const QString &name);
// The row of an entry as the service listed it (a size below zero counts as none).
FileListItemPtr cloudListedRow(FileListItemType type, const QString &id, const QString &name,
                               const QDateTime &modified, qint64 size, bool offlineAvailable);
// The row of a file the index knows: its copy's size and date when the copy is a file.
FileListItemPtr cloudCachedFileRow(FileListItemType type, const QString &id, const QString &name,
                                   bool offlineAvailable, const QString &cachePath);

// A match the service's own search found: the map's search record (made with
// the title when new, or always retitled) marked as the service's match.
void addCloudSearchHit(MindMapSearchCache &cache, const QString &mapId, const QString &title,
                       bool retitleKnown = false);
// The rows of the maps the search cache matches, by name.
FileListItems cloudSearchMatchRows(MindMapSearchCache &cache, const QString &text, bool fullText);

// When a listing's error text is shown: as the request ends, as its answer
// is delivered, or as the answer is delivered and kept in the feedback list
// with the service's icon.
enum class CloudListingErrorShown { AtOnce, OnDelivery, Kept };

// A file or folder in a path-keyed service's cache folder: the service's
// path of it, the name its row shows and its type.
struct CloudCachedCopy {
    QString path;
    QString name;
    FileListItemType type;
};

// How a service's lister behaves where the services differ.
struct CloudListerManner {
    // Busy until the answer that ends a request is delivered (else idle as it is sent).
    bool idleOnDelivery = false;
    // Whether listing and searching show in the feedback centre's progress.
    bool showsProgress = true;
    // Whether cancel() forgets the delegate for good: a lister without one
    // (cancelled) takes no request at all.
    bool quietWithoutDelegate = false;
    // When a listing's error text is shown.
    CloudListingErrorShown errorShown = CloudListingErrorShown::AtOnce;
    // Milliseconds by which the answer that ends a request is deferred.
    int completionDelayMs = 0;
};

// The lister every service's lister is: it takes one request at a time (one
// asked for while another runs is answered Busy, a folder without id Error),
// keeps what was asked for, shows its progress, and answers its delegate on
// the event loop in the order the answers were given. cancel() ends the
// request and drops every answer not yet delivered. A service says how it
// lists a folder and searches, and how it reads its pages into rows.
class CloudListerBase : public CloudListerTask {
public:
    enum class State { Idle = 0, Listing = 1, Searching = 2 };

    bool busy() const override { return m_state != State::Idle; }
    State state() const { return m_state; }
    void setState(State state);
    bool isCancelled() const { return listerDelegate() == nullptr; }
    void cancel() override;

    void loadContentsOfFolderId(const QString &folderId, quint32 typeMask, bool sortOnDate) override;
    void loadSearchResults(const QString &text, bool fullText) override;

    QString folderId() const { return m_folderId; }
    QString searchText() const { return m_searchText; }
    quint32 filter() const { return m_filter; }

protected:
    CloudListerBase(CloudListerDelegate *delegate, CloudListerManner manner);

    // The request recorded: list m_folderId, or search m_searchText.
    virtual void listFolder() = 0;
    virtual void search() = 0;
    // Forgets what was asked for.
    virtual void clearState();

    // Answers without ending the request (Busy, Interim, …). `onDelivery`
    // runs as the answer is delivered, before the delegate hears it.
    void answer(const std::optional<FileListItems> &items, const QString &folderId, ListerResult result,
                const std::function<void()> &onDelivery = {}, int delayMs = 0);
    // Ends the request with its answer, for the folder it was for.
    void complete(const std::optional<FileListItems> &items, ListerResult result,
                  const std::function<void()> &onDelivery = {}, int delayMs = 0);

    // Ends the request with its answer; an error text is shown as the manner says.
    void completeListing(const std::optional<FileListItems> &items, ListerResult result,
                         const QString &error = QString());
    // The icon a kept error is shown with.
    virtual QImage listingErrorIcon() const { return QImage(); }
    // Keeps the error in the feedback list as an answer is delivered (none for no error).
    std::function<void()> keepListingError(const QString &error) const;

    // The rows of the search cache's matches of m_searchText.
    FileListItems searchRows(MindMapSearchCache &cache) const;

    // Whether the request of the moment it was made still runs (the lister
    // alive, not cancelled since): network callbacks check it first.
    std::function<bool()> currentCheck() const;
    template <class F> auto whileCurrent(F f) const {
        return [current = currentCheck(), f](auto &&...args) {
            if (current())
                f(std::forward<decltype(args)>(args)...);
        };
    }

    bool passes(FileListItemType type) const { return (m_filter & fileListTypeBit(type)) != 0; }
    // The rows of the entries whose type passes the filter: `typeOf(entry)`
    // gives an entry's type (None leaves it out), `rowOf(entry, type)` its row.
    template <class Entries, class TypeOf, class RowOf>
    FileListItems filteredRows(const Entries &entries, TypeOf typeOf, RowOf rowOf) const {
        FileListItems items;
        items.reserve(entries.size());
        for (const auto &entry : entries) {
            const FileListItemType type = typeOf(entry);
            if (passes(type))
                items.append(rowOf(entry, type));
        }
        return items;
    }
    // Adds the row of each record the listing holds no row of yet: a row's
    // `key` compared with `keyOf(record)` as `sensitivity` says; `rowOf(record)`
    // makes the row, or none to leave the record out.
    template <class Records, class KeyOf, class RowOf>
    static void appendUnlistedRows(FileListItems &items, const Records &records, CloudRowKey key,
                                   Qt::CaseSensitivity sensitivity, KeyOf keyOf, RowOf rowOf) {
        if (records.isEmpty())
            return;
        QSet<QString> listed = cloudRowKeys(items, key, sensitivity);
        for (const auto &record : records) {
            const QString recordKey = cloudRowKeyText(keyOf(record), sensitivity);
            if (listed.contains(recordKey))
                continue;
            if (FileListItemPtr row = rowOf(record)) {
                items.append(std::move(row));
                listed.insert(recordKey);
            }
        }
    }
    // The offline rows of a path-keyed service's cache folder: `copyOf(info)`
    // says what each of `copies` is (none leaves it out); a folder whose type
    // passes gives its row, a file the row of its record in `index` (named
    // `nameOf(record path)`), none without one. Sorted.
    template <class Index, class CopyOf, class NameOf>
    FileListItems cachedCopyRows(const QFileInfoList &copies, const Index &index, CopyOf copyOf,
                                 NameOf nameOf) const {
        FileListItems items;
        for (const QFileInfo &info : copies) {
            const std::optional<CloudCachedCopy> copy = copyOf(info);
            if (!copy || !passes(copy->type))
                continue;
            if (copy->type == FileListItemType::Folder)
                items.append(cloudFolderRow(copy->path, copy->name));
            else if (const auto record = index.get(copy->path))
                items.append(cloudCachedFileRow(copy->type, record->path(), nameOf(record->path()),
                                                record->offlineAvailable(), info.absoluteFilePath()));
        }
        sortRows(items);
        return items;
    }
    // The service's files made here and not uploaded yet, added to a listing of m_folderId.
    virtual void appendNewFiles(FileListItems &items) const { (void)items; }
    // A listing's rows made complete: the files not uploaded yet added, sorted as asked.
    void finishRows(FileListItems &items) const;
    void sortRows(FileListItems &items) const { sortFileListItems(items, m_sortOnDate); }

    // The service's request at work, stopped by cancel().
    CloudHttpCall m_call;
    quint32 m_filter = 0;
    QString m_folderId;
    bool m_sortOnDate = false;
    QString m_searchText;
    bool m_fullTextSearch = false;

private:
    void post(const std::optional<FileListItems> &items, const QString &folderId, ListerResult result,
              bool endsRequest, const std::function<void()> &onDelivery, int delayMs);

    CloudListerManner m_manner;
    State m_state = State::Idle;
    // Grows with every cancel: what was sent or asked for before is dropped.
    quint64 m_generation = 0;
    std::shared_ptr<char> m_life = std::make_shared<char>();
    QObject m_context;
};

// Tells the user a folder could not be listed, and why.
void showCloudListingError(const QString &reason);
// The same, kept in the feedback list with the service's icon.
void keepCloudListingError(const QString &reason, const QImage &icon);

} // namespace quorvix
