// The store's two index files: the folder index (the tree) and the index cache
// (what start-up would otherwise learn by parsing every map file).
#include "store/mind_map_store.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QVariantMap>

#include <optional>

#include "base/data_helpers.h"
#include "base/value_set_strings.h"
#include "model/feedback_center.h"
#include "platform/property_list_helpers.h"
#include "platform/string_table.h"
#include "platform/xml_document.h"
#include "store/store_files.h"

namespace quorvix {

namespace {

const QString indexRootFolderId = QStringLiteral("/.root");
const QString indexRecyclerFolderId = QStringLiteral("/.recycler");

// What the cache remembers of one map file, when the entry is well-formed.
struct CacheEntry {
    QString sha1;
    QString title;
    bool hasImages = false;
};

std::optional<CacheEntry> cacheEntry(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap entry = value.toMap();
    const QVariant sha1 = entry.value(QStringLiteral("sha1"));
    const QVariant title = entry.value(QStringLiteral("title"));
    if (sha1.typeId() != QMetaType::QString || title.typeId() != QMetaType::QString)
        return std::nullopt;
    const QVariant hasImages = entry.value(QStringLiteral("hasImages"));
    return CacheEntry{sha1.toString(), title.toString(),
                      hasImages.typeId() == QMetaType::Bool && hasImages.toBool()};
}

} // namespace

QString MindMapStore::folderIndexFileName() const {
    return m_storeFolder.isEmpty() ? QString()
                                   : QDir(m_storeFolder).filePath(QStringLiteral("folder-index.xml"));
}

QString MindMapStore::indexCacheFilePath() const {
    if (m_storeFolder.isEmpty())
        return QString();
    return QDir(m_storeFolder).filePath(QStringLiteral("mind_map_index_v%1.plist").arg(IndexVersion));
}

// The folder listing decides which maps exist; the cache only spares parsing
// files whose bytes did not change (same SHA-1). Its keys are looked up by the
// listed names and never become paths themselves.
void MindMapStore::validateIndex() {
    if (m_storeFolder.isEmpty())
        return;
    QHash<QString, CacheEntry> cache;
    const QByteArray cacheData = readStoreFile(indexCacheFilePath());
    if (!cacheData.isEmpty()) {
        const QVariant plist = propertyListWithData(cacheData);
        if (plist.typeId() == QMetaType::QVariantMap) {
            const QVariantMap entries = plist.toMap();
            cache.reserve(entries.size());
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                if (const std::optional<CacheEntry> entry = cacheEntry(it.value()))
                    cache.insert(it.key(), *entry);
            }
        }
    }
    const QDir store(m_storeFolder);
    if (!store.exists())
        return;
    const QStringList names = storeFileNamesWithExtension(m_storeFolder, QStringLiteral("qvrx"));
    for (const QString &name : names) {
        StoreFileStamp stamp;
        const QByteArray data = readStoreFile(store.filePath(name), &stamp);
        if (data.isNull())
            continue;
        const auto entry = cache.constFind(name);
        if (entry != cache.cend() && entry->sha1 == stringByHexEncoding(SHA1(data))) {
            const MindMapInfoItemPtr item = MindMapInfoItem::create(m_rootFolder.get(), name);
            addToMapIndex(item, false);
            item->setFileStamp(stamp);
            item->setSha1(entry->sha1);
            item->setTitle(entry->title);
            item->setContainsImages(entry->hasImages);
        } else {
            takeInMapFile(name, data, false);
        }
    }
}

MindMapInfoItemPtr MindMapStore::takeInMapFile(const QString &fileName, const QByteArray &data, bool first) {
    const MindMapInfoItemPtr item = MindMapInfoItem::create(m_rootFolder.get(), fileName);
    addToMapIndex(item, first);
    item->synchronizeWithFileData(data);
    item->noteFileStamp();
    return item;
}

bool MindMapStore::isAcceptableLoadedFolderId(const QString &id) const {
    if (m_loadedFolderIds.contains(id.toLower()))
        return false; // a second folder of one id would make the tree ambiguous
    if (id.compare(indexRecyclerFolderId, Qt::CaseInsensitive) == 0)
        return true;
    return id.startsWith(QLatin1Char('/')) && isValidGuidString(id.mid(1));
}

void MindMapStore::loadFolderIndexFile() {
    const QString path = folderIndexFileName();
    if (path.isEmpty())
        return;
    const QByteArray data = readStoreFile(path);
    const XmlDocument doc = XmlDocument::fromData(data);
    const XmlElement root = doc.rootElement();
    const XmlElement first = root.firstChildElement();
    if (!root.hasName("diagram-index") || first.isNull() || !first.hasName("folder")) {
        // The maps stay in the root; the file is kept until the first write
        // would replace it, so the user's tree can still be recovered by hand.
        m_folderIndexUnreadable = storePathIsTaken(path);
        return;
    }

    beginUpdate();
    // Every map waits outside the tree until the index places it; those the
    // index does not mention go back into the root in their order.
    const QList<MindMapStoreItemPtr> waiting = m_rootFolder->takeAllChildren();
    m_loadedFolderIds = {indexRootFolderId};
    loadFolder(m_rootFolder.get(), first);
    m_loadedFolderIds.clear();
    for (const MindMapStoreItemPtr &item : waiting) {
        if (!item->parent())
            m_rootFolder->insertChild(item);
    }
    fixupSystemFolders();
    m_lockedChanges = true;
    endUpdate();
}

void MindMapStore::loadFolder(MindMapStoreFolder *folder, const XmlElement &element) {
    for (const XmlElement child : element.children()) {
        if (child.hasName("folder")) {
            QString id = child.attribute("id");
            // Folder ids never name files, but a bad, reserved or repeated one
            // would make look-ups ambiguous: such a folder gets a new id.
            if (id.isEmpty() || !isAcceptableLoadedFolderId(id))
                id = createFolderGuid();
            m_loadedFolderIds.insert(id.toLower());
            const QString name = child.attribute("name");
            const MindMapStoreFolderPtr sub =
                addFolder(folder, name.isNull() ? QStringLiteral("") : restoreLineBreaks(name), id, false);
            if (!sub->parent())
                m_rootFolder->insertChild(sub);
            loadFolder(sub.get(), child);
        } else if (child.hasName("diagram")) {
            // Ids of maps the store does not hold are ignored; a later element
            // for the same map moves it again.
            const QString id = child.attribute("id");
            if (id.isEmpty())
                continue;
            if (const MindMapInfoItemPtr map = mindMapByGuid(id))
                map->setParent(folder);
        }
    }
}

void MindMapStore::saveFolder(const MindMapStoreFolder *folder, XmlElement parentElement) const {
    XmlElement element = parentElement.addChild("folder");
    element.setAttribute("name", formatLineBreaks(folder->title()));
    element.setAttribute("id", folder->guid());
    for (const MindMapStoreItemPtr &child : folder->children()) {
        if (child->isFolder()) {
            saveFolder(static_cast<const MindMapStoreFolder *>(child.get()), element);
        } else {
            XmlElement diagram = element.addChild("diagram");
            diagram.setAttribute("name", formatLineBreaks(child->title()));
            diagram.setAttribute("id", child->guid());
        }
    }
}

QByteArray MindMapStore::getFolderIndexData() const {
    XmlDocument doc("diagram-index");
    if (m_rootFolder)
        saveFolder(m_rootFolder.get(), doc.rootElement());
    return doc.toData();
}

bool MindMapStore::saveFolderIndexFile() {
    QuorvixError error;
    if (writeFolderIndexFile(&error) || folderIndexFileName().isEmpty())
        return !folderIndexFileName().isEmpty();
    // Tried again after the next change, and at release. The user hears of
    // it once: folders made or filed meanwhile would be gone after a restart.
    if (!m_folderIndexFailureShown)
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("store_folder_index_not_saved")),
            error.failureReason.isEmpty() ? error.description : error.failureReason, FeedbackStateError);
    m_folderIndexFailureShown = true;
    return false;
}

bool MindMapStore::writeFolderIndexFile(QuorvixError *error) {
    m_indexWriteTimer.stop();
    const QString path = folderIndexFileName();
    if (path.isEmpty())
        return false;
    if (m_folderIndexUnreadable) {
        const QString aside = setStoreFileAside(path);
        if (aside.isNull())
            qWarning("MindMapStore: the unreadable folder index %s could not be kept aside", qPrintable(path));
        else
            qWarning("MindMapStore: the unreadable folder index was kept as %s", qPrintable(aside));
        m_folderIndexUnreadable = false;
    }
    if (!writeStoreFileAtomically(path, getFolderIndexData(), error))
        return false;
    m_folderIndexFailureShown = false;
    m_treeChanged = false;
    return true;
}

bool MindMapStore::keepFolderIndex(QuorvixError *error) {
    if (m_storeFolder.isEmpty() || !m_treeChanged)
        return true;
    return writeFolderIndexFile(error);
}

bool MindMapStore::saveIndexCache() {
    const QString path = indexCacheFilePath();
    if (path.isEmpty())
        return false;
    QVariantMap cache;
    for (const MindMapInfoItemPtr &map : std::as_const(m_mindMaps)) {
        QVariantMap entry;
        entry.insert(QStringLiteral("title"), map->MindMapStoreItem::title());
        entry.insert(QStringLiteral("sha1"), map->sha1());
        entry.insert(QStringLiteral("hasImages"), map->containsImages());
        cache.insert(map->mindMapFile(), entry);
    }
    const QByteArray data = dataWithPropertyList(cache, PropertyListXMLFormat);
    return !data.isNull() && writeStoreFileAtomically(path, data);
}

void MindMapStore::saveIndexToFile() {
    m_indexWriteTimer.stop();
    if (m_storeFolder.isEmpty())
        return;
    saveFolderIndexFile();
    saveIndexCache();
}

} // namespace quorvix
