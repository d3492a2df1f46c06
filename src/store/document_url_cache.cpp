/*
 * Keeps the recent map files in memory and mirrors them to one XML file. Methods that alter the
 * list report through changed(), which saves and notifies at once or, between beginUpdate and
 * endUpdate, gathers bits for one save and at most one notification. While FirstFrameGate is held,
 * the write waits behind a pending flag until the gate opens, the application quits or the list is
 * destroyed. Each entry stores its file's date, and comparing that with the disk reveals outside
 * changes.
 */
#include "store/document_url_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

#include "platform/first_frame_gate.h"
#include "platform/notification_center.h"
#include "platform/trash_folders.h"
#include "store/document_file_info_cache_filer.h"

namespace quorvix {

DocumentURLCache::DocumentURLCache(const QString &directory)
    : m_directory(directory),
      // Without a folder the list lives in memory only (never in the working directory).
      m_fileName(directory.isEmpty() ? QString() : QDir(directory).filePath(QStringLiteral("fileInfo.xml"))) {
    load();
}

DocumentURLCache::~DocumentURLCache() {
    if (m_savePending)
        save();
}

void DocumentURLCache::itemLoaded(const DocumentURLCacheItemPtr &item) {
    if (item)
        m_items.append(item);
}

void DocumentURLCache::load() {
    m_items.clear();
    // The entries arrive through itemLoaded, which bypasses changed(), so loading neither writes
    // the file back nor posts a notification.
    DocumentFileInfoCacheFiler::loadCache(this);
    m_changes = 0;
}

void DocumentURLCache::save() {
    m_savePending = false;
    ++m_saveCount;
    DocumentFileInfoCacheFiler::saveCache(this);
    m_changes = 0;
}

void DocumentURLCache::changed(quint64 changes) {
    if (m_lockCount > 0) {
        m_changes |= changes;
        return;
    }
    saveWhenFirstFrameShown();
    // The mask is 1 | 4 = 5. A pure reordering (2) gives 2 & 5 = 0, so it is saved without making
    // listeners reload.
    if (changes & (ChangeEntries | ChangeFile))
        NotificationCenter::defaultCenter().postNotification(DocumentsURLCacheChangeNotification, this);
}

void DocumentURLCache::saveWhenFirstFrameShown() {
    if (!FirstFrameGate::isHeld()) {
        save();
        return;
    }
    // One write covers every change made while waiting, because save() writes the list as it
    // stands then.
    if (m_savePending)
        return;
    m_savePending = true;
    // Both the quit signal and the gate can run this. save() clears the flag, so whichever comes
    // second does nothing.
    auto saveNow = [this] {
        if (m_savePending)
            save();
    };
    // Made once, so later waits do not connect to the quit signal again. Destroying it ends that
    // connection, so the captured pointer is not used after the list is gone.
    if (!m_saveContext) {
        m_saveContext = std::make_unique<QObject>();
        // An application that quits right after its first frame still writes the list.
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, m_saveContext.get(), saveNow);
    }
    FirstFrameGate::whenOpen(m_saveContext.get(), saveNow);
}

void DocumentURLCache::beginUpdate() {
    // Batches nest, and only the outermost one starts with empty bits; an inner one must not
    // discard what was gathered.
    if (m_lockCount++ == 0)
        m_changes = 0;
}

void DocumentURLCache::endUpdate() {
    if (m_lockCount <= 0)
        return;
    // The count is already 0 when changed() runs, so this call saves instead of gathering again.
    // Two removals give 1 | 1 = 1: one write and one notification.
    if (--m_lockCount == 0 && m_changes != 0)
        changed(std::exchange(m_changes, 0));
}

QUrl DocumentURLCache::restoreURLForId(const QString &mindMapId) {
    if (mindMapId.isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(mindMapId);
}

bool DocumentURLCache::bookmarkURL(const QUrl &url, const QString &mindMapId) const {
    (void)url;
    (void)mindMapId;
    return true;
}

DocumentURLCacheItemPtr DocumentURLCache::cacheItemById(const QString &mindMapId) const {
    const int index = indexOfMindMapId(mindMapId);
    return index < 0 ? nullptr : m_items.at(index);
}

int DocumentURLCache::indexOfMindMapId(const QString &mindMapId) const {
    if (mindMapId.isEmpty())
        return -1;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->mindMapId() == mindMapId)
            return int(i);
    }
    return -1;
}

Timestamp DocumentURLCache::modificationDate(const QString &path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return Timestamp();
    return Timestamp::fromDateTime(info.lastModified());
}

QString DocumentURLCache::update(const QString &mindMapId, const QUrl &url) {
    if (mindMapId.isEmpty() || url.isEmpty())
        return QString();
    const int index = indexOfMindMapId(mindMapId);
    if (index >= 0) {
        const DocumentURLCacheItemPtr item = m_items.at(index);
        // A listed file with the same URL keeps its place; markAccessed is what brings it forward.
        if (item->url() == url)
            return mindMapId;
        beginUpdate();
        item->setUrl(url);
        m_items.move(index, 0);
    } else {
        beginUpdate();
        auto item = std::make_shared<DocumentURLCacheItem>(mindMapId, url);
        // With the current date stored, the next detectExternalChanges does not report the new
        // entry as changed.
        item->setTimestamp(modificationDate(url.toLocalFile()));
        m_items.prepend(item);
        while (m_items.size() > MaximumItems)
            m_items.removeLast();
    }
    changed(ChangeEntries);
    endUpdate();
    return mindMapId;
}

void DocumentURLCache::markAccessed(const QString &mindMapId) {
    const int index = indexOfMindMapId(mindMapId);
    // Covers both -1 (not listed) and 0 (already in front), so neither causes a write.
    if (index <= 0)
        return;
    m_items.move(index, 0);
    changed(ChangeOrder);
}

void DocumentURLCache::fileWritten(const QString &mindMapId) {
    const DocumentURLCacheItemPtr item = cacheItemById(mindMapId);
    if (!item)
        return;
    // Taking the new date keeps detectExternalChanges from treating our own save as an outside
    // change.
    item->setTimestamp(modificationDate(item->url().toLocalFile()));
    changed(ChangeFile);
}

void DocumentURLCache::remove(const QString &mindMapId) {
    const int index = indexOfMindMapId(mindMapId);
    if (index < 0)
        return;
    m_items.removeAt(index);
    changed(ChangeEntries);
}

void DocumentURLCache::clearHistory(const QStringList &keep) {
    beginUpdate();
    // Running backwards keeps the positions still to be visited valid after a removal.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (!keep.contains(m_items.at(i)->mindMapId())) {
            m_items.removeAt(i);
            changed(ChangeEntries);
        }
    }
    endUpdate();
}

QStringList DocumentURLCache::getUsedHashes() const {
    QStringList hashes;
    for (const DocumentURLCacheItemPtr &item : m_items)
        hashes << item->hashValue();
    return hashes;
}

bool DocumentURLCache::approxEqualDates(const Timestamp &date1, const Timestamp &date2) {
    // Two null dates count as equal, a null and a real one as different. Real dates 0.4 seconds
    // apart are equal, 0.5 seconds apart are not.
    if (date1.isNull() || date2.isNull())
        return date1.isNull() && date2.isNull();
    return std::fabs(date1.secondsSinceReferenceDate() - date2.secondsSinceReferenceDate()) < 0.5;
}

QList<DocumentURLCacheItemPtr> DocumentURLCache::detectExternalChanges() {
    QList<DocumentURLCacheItemPtr> affected;
    beginUpdate();
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        const DocumentURLCacheItemPtr item = m_items.at(i);
        const QString path = item->url().toLocalFile();
        // A file in a trash folder still exists, so the existence test alone would keep it listed.
        if (TrashFolders::isInTrash(path) || !QFileInfo::exists(path)) {
            m_items.removeAt(i);
            changed(ChangeEntries);
            affected.append(item);
            continue;
        }
        const Timestamp date = modificationDate(path);
        // The file can vanish after the test above; its entry then stays until a later pass.
        if (date.isNull())
            continue;
        if (item->timestamp().isNull() || !approxEqualDates(item->timestamp(), date)) {
            // Written by another program: its row shows the new size and date.
            item->setTimestamp(date);
            changed(ChangeFile);
            affected.append(item);
        }
    }
    endUpdate();
    return affected;
}

QUrl DocumentURLCache::securityScopedURL(const QString &mindMapId) {
    if (mindMapId.isEmpty())
        return QUrl();
    if (const DocumentURLCacheItemPtr item = cacheItemById(mindMapId))
        return item->url();
    const QUrl url = restoreURLForId(mindMapId);
    if (QFileInfo::exists(url.toLocalFile()))
        update(mindMapId, url);
    return url;
}

} // namespace quorvix
