#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

#include "platform/timestamp.h"
#include "store/document_url_cache_item.h"

namespace quorvix {

// Posted by the recent list (as sender) when an entry was added, removed or
// got a new URL, or its file was written, here or by another program; the
// Files explorer reloads on it.
inline const QString DocumentsURLCacheChangeNotification =
    QStringLiteral("DocumentsURLCacheChangeNotification");

// The map files the user opened, created or linked anywhere on disk, newest
// first and at most 25: the Files provider's recent list. It resolves a map
// id (the file's absolute path) to its URL, is kept in "fileInfo.xml" in its
// folder (rewritten whole and atomically after every change, or once at the
// end of an update batch) and finds files changed, trashed or deleted outside.
// While the application makes its first frame (see FirstFrameGate) a change
// is written once that frame is shown, or when the application is about to
// quit or the list goes, if sooner.
// Main thread only.
class DocumentURLCache {
public:
    static constexpr int MaximumItems = 25;

    enum Change : quint64 {
        ChangeEntries = 1, // an entry was added, removed or got a new URL
        ChangeOrder = 2,   // only the order or a timestamp changed
        ChangeFile = 4,    // a listed file was written, here or outside: its size and date changed
    };

    explicit DocumentURLCache(const QString &directory); // initWithDirectory
    ~DocumentURLCache();
    DocumentURLCache(const DocumentURLCache &) = delete;
    DocumentURLCache &operator=(const DocumentURLCache &) = delete;

    // Appends an entry (the reader uses it).
    void itemLoaded(const DocumentURLCacheItemPtr &item);
    // Empties the list and reads the file.
    void load();
    void save();
    // Outside a batch: saves, and posts the notification for ChangeEntries or ChangeFile;
    // inside one: collects the bits.
    void changed(quint64 changes);
    void beginUpdate();
    void endUpdate();

    // The file URL of the id; null for an empty id.
    static QUrl restoreURLForId(const QString &mindMapId);
    // Files are reached by their plain paths: always true.
    bool bookmarkURL(const QUrl &url, const QString &mindMapId) const;
    // The entry with exactly that id; null for an empty id or none.
    DocumentURLCacheItemPtr cacheItemById(const QString &mindMapId) const;
    // Its position, or -1.
    int indexOfMindMapId(const QString &mindMapId) const;
    // Records the file as just used: a new entry goes to the front (the
    // oldest beyond 25 drop out), a known one with a new URL takes it and
    // moves to the front. Answers the id, or null for an empty id or URL.
    QString update(const QString &mindMapId, const QUrl &url);
    // Moves the entry to the front (saved, no notification).
    void markAccessed(const QString &mindMapId);
    // The entry's file was just written by a save here: its date is taken
    // and the notification posted, so that the list shows the new size and
    // date at once. Nothing for an id not listed.
    void fileWritten(const QString &mindMapId);
    void remove(const QString &mindMapId);
    // Removes every entry whose id is not in the list, in one batch.
    void clearHistory(const QStringList &keep);
    QStringList getUsedHashes() const;
    static bool approxEqualDates(const Timestamp &date1, const Timestamp &date2);
    // The entries whose files went to the trash or vanished (removed) or whose
    // modification date changed (stored, and the notification posted so that
    // their rows show the new size and date); in one batch.
    QList<DocumentURLCacheItemPtr> detectExternalChanges();
    // The URL of a map id: the entry's, or the file URL of the id, recorded
    // when the file exists. Null for an empty id.
    QUrl securityScopedURL(const QString &mindMapId);

    const QList<DocumentURLCacheItemPtr> &items() const { return m_items; }
    QString directory() const { return m_directory; }
    QString fileName() const { return m_fileName; }
    // How often the list file was written (for checks of batching).
    int saveCount() const { return m_saveCount; }

    // The modification date of a file; null when it cannot be read.
    static Timestamp modificationDate(const QString &path);

private:
    QList<DocumentURLCacheItemPtr> m_items;
    quint64 m_changes = 0;
    qint64 m_lockCount = 0;
    QString m_directory;
    QString m_fileName;
    int m_saveCount = 0;
    bool m_savePending = false;             // a save waits for the first frame
    std::unique_ptr<QObject> m_saveContext; // what that waiting save is tied to

    void saveWhenFirstFrameShown();
};

} // namespace quorvix
