/*
 * Publishes the local store as a tree of folders and map files in two passes. handleFolder walks
 * the tree, makes each directory before anything goes into it, and records the directories and
 * files by GUID. fixLinks then rewrites the maps that link to other local maps, which has to wait
 * until the target files have their final names. A failure skips the folder or map concerned and
 * the rest goes on, with the first error kept for the caller.
 */
#include "store/local_store_publisher.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include "base/file_helpers.h"
#include "base/string_helpers.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_store.h"
#include "store/store_files.h"

namespace quorvix {

namespace {

const QString mapExtension = QStringLiteral("qvrx");

// Whether anything exists at the path, a dangling link included.
bool pathExists(const QString &path) {
    return storePathIsTaken(path);
}

// A directory that is really one, not a link to one.
bool isRealDirectory(const QString &path) {
    // lstat looks at the link itself, where stat would follow it and report a linked directory as
    // a real one.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The map's container: the map document given, its slides file and the
// pictures of the local store it uses.
QByteArray containerFor(MindMapInfoItem *item, const QByteArray &mapDocument, QuorvixError *error) {
    QvrxArchiveWriter writer;
    writer.addMindMapDocumentData(mapDocument);
    writer.addSlidesDocument(item->slidesFilePath());
    if (item->containsImages()) {
        QSet<QString> images;
        item->collectReferencedImages(images);
        QSet<QString> stored;
        // Clip-art keys are left out, so a map that uses nothing but clip art gets no pictures
        // added to its container.
        for (const QString &key : std::as_const(images)) {
            if (!CustomImageStore::isClipArtImageHash(key))
                stored.insert(key);
        }
        if (!stored.isEmpty())
            writer.addCustomImages(stored, MindMapInfoItem::storeImageStore().get());
    }
    return writer.getArchiveData(error);
}

} // namespace

// The root is made absolute and cleaned because isInsideRoot compares paths as text. A subfolder
// name is only chosen here; the directory itself is made during publishing.
LocalStorePublisher::LocalStorePublisher(const QString &directory, bool createSubDir)
    : m_rootDirectory(QDir::cleanPath(QDir(directory).absolutePath())) {
    m_rootFolderDirectory =
        createSubDir ? uniqueFolderName(QStringLiteral("Dod Ozaz Ader"), m_rootDirectory) : m_rootDirectory;
}

QString LocalStorePublisher::sanitizedName(const QString &title, bool isFolder) {
    QString name = stringByRemovingInvalidFileNameCharsAllowSpaces(title, true).trimmed();
    name.remove(QLatin1Char('/'));
    // Trimmed a second time because shortening can cut the name right after a space.
    name = stringWithSaneFileNameLength(name).trimmed();
    // "." and ".." name folders that already exist: the current one and its parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return isFolder ? QStringLiteral("Folder") : QStringLiteral("Mind Map");
    return name;
}

// No free name is sought here: sibling folders whose titles reduce to the same name share one
// directory, and uniqueFileName keeps their maps apart.
QString LocalStorePublisher::normalizedFolderPath(const QString &directory, const QString &title) const {
    return QDir(directory).filePath(sanitizedName(title, true));
}

QString LocalStorePublisher::uniqueFileName(const QString &name, const QString &directory) {
    const QString extension = QLatin1Char('.') + mapExtension;
    return firstFreePathIn(QDir(directory), name + extension, {name, extension}, pathExists);
}

QString LocalStorePublisher::uniqueFolderName(const QString &name, const QString &directory) {
    return firstFreePathIn(QDir(directory), name, {name}, pathExists);
}

bool LocalStorePublisher::isInsideRoot(const QString &path) const {
    const QString cleaned = QDir::cleanPath(path);
    // The added slash keeps the match to whole path parts: with the root "/out", "/out/a" is
    // inside but "/output" is not.
    return cleaned == m_rootDirectory || cleaned.startsWith(m_rootDirectory + QLatin1Char('/'));
}

void LocalStorePublisher::noteFailure(const QuorvixError &error) {
    if (m_lastError.isNull())
        m_lastError = error;
}

// For the root "/out" and the path "/out/Work/Plans", "/out" is ensured first, then "/out/Work",
// then "/out/Work/Plans", each level being checked before the next is built on it.
bool LocalStorePublisher::makeDirectory(const QString &path) {
    if (!isInsideRoot(path))
        return false;
    // Every level below the chosen folder must be a real folder: a link
    // planted in the tree would lead the writing elsewhere.
    const QStringList parts =
        QDir::cleanPath(path).mid(m_rootDirectory.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = m_rootDirectory;
    if (!isRealDirectory(current) && !QDir().mkpath(current))
        return false;
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        if (isRealDirectory(current))
            continue;
        // Something that exists here but is not a real directory, such as a file or a link, stops
        // the work; it is neither replaced nor followed.
        if (pathExists(current) || !QDir().mkdir(current))
            return false;
    }
    return true;
}

// Results of an earlier run are cleared first, so one publisher can be used again. The store must
// outlive the call, since its items are held by plain pointers.
int LocalStorePublisher::publishMindMaps(MindMapStore *store) {
    m_store = store;
    m_folders.clear();
    m_files.clear();
    m_items.clear();
    m_fixedLinks = 0;
    m_lastError = QuorvixError();
    if (!store || !store->rootFolder())
        return 0;
    handleFolder(store->rootFolder().get());
    fixLinks();
    return int(m_files.size());
}

// The directory is recorded before the children are visited, because they look up their parent's
// entry. If it cannot be made, the whole subtree is left out. Only a folder without children
// counts as empty: one that holds just an empty subfolder still gets a directory.
void LocalStorePublisher::handleFolder(MindMapStoreFolder *folder) {
    if (!folder || folder->childCount() == 0 || folder->folderKind() == StoreFolderKind::RecycleBin)
        return;
    QString directory;
    if (folder == m_store->rootFolder().get()) {
        directory = m_rootFolderDirectory;
    } else {
        const QString parent = m_folders.value(folder->parent() ? folder->parent()->guid() : QString());
        if (parent.isEmpty())
            return;
        directory = normalizedFolderPath(parent, folder->singleLineTitle());
    }
    if (!makeDirectory(directory)) {
        noteFailure(QuorvixErrorWithDetails(
            StorePublishFolderError,
            localizedString(QStringLiteral("store_publish_folder_failed")).arg(folder->singleLineTitle()),
            directory));
        return;
    }
    m_folders.insert(folder->guid(), directory);
    // Maps wait until the subfolders are done. If a folder's directory is called "Plan.qvrx", a
    // map named "Plan" then moves on to "Plan (1).qvrx"; written first, the map's file would block
    // that directory.
    QList<MindMapInfoItem *> maps;
    for (const MindMapStoreItemPtr &child : folder->orderedChildren()) {
        if (child->isFolder())
            handleFolder(static_cast<MindMapStoreFolder *>(child.get()));
        else
            maps.append(static_cast<MindMapInfoItem *>(child.get()));
    }
    for (MindMapInfoItem *map : std::as_const(maps))
        handleMindMap(map);
}

void LocalStorePublisher::handleMindMap(MindMapInfoItem *item) {
    const QString directory = m_folders.value(item->parent() ? item->parent()->guid() : QString());
    if (directory.isEmpty())
        return;
    QuorvixError error;
    const QByteArray data = item->getMindMapExportData();
    if (data.isEmpty()) {
        error = QuorvixErrorWithDetails(
            StorePublishWriteError,
            localizedString(QStringLiteral("store_publish_write_failed")).arg(item->singleLineTitle()),
            QString());
    } else {
        const QString name = sanitizedName(item->singleLineTitle(), false);
        // The name is checked and the file made in one step: a name taken in
        // between is passed over, never written through.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString path = uniqueFileName(name, directory);
            const NewStoreFileResult result = createNewStoreFile(path, data, QDateTime(), &error);
            if (result == NewStoreFileResult::Created) {
                // Only maps really written are recorded, so fixLinks treats a map that failed here
                // as having no file to link to.
                m_files.insert(item->guid(), path);
                m_items.insert(item->guid(), item);
                return;
            }
            // A failure ends the attempts, while a result that is neither Created nor Failed goes
            // round again with a freshly chosen name.
            if (result == NewStoreFileResult::Failed)
                break;
        }
    }
    qWarning("Could not write file: %s", qPrintable(error.description));
    noteFailure(error);
}

// Works on a temporary map read from the store's data, so changing its links leaves the store's
// own map untouched. Maps without local links keep the file from the first pass.
void LocalStorePublisher::fixLinks() {
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        MindMapInfoItem *item = m_items.value(it.key());
        const QByteArray xml = item ? item->getMindMapData() : QByteArray();
        if (xml.isEmpty())
            continue;
        MindMap map(nullptr, MindMapInfoItem::storeImageStore());
        if (!map.readFromData(xml, item->guid(), MindMapFormatXml))
            continue;
        const QString directory = QFileInfo(it.value()).absolutePath();
        bool changed = false;
        for (const MindMapNodePtr &node : map.nodes()) {
            const DiagramLink *link = node->diagramLink();
            if (!link || link->linkType() != LinkLocalMap)
                continue;
            const QString target = m_files.value(link->linkID());
            // The target has no published file, for example because it lies in the recycle bin, so
            // the link is removed rather than left pointing at a GUID.
            if (target.isEmpty()) {
                node->clearHyperlink();
            } else {
                // Copied out first, because linkToCloudMap gives the node a new link and the old
                // one may not be read after that.
                const QString element = link->element();
                node->linkToCloudMap(makeFileRelativeToDirectory(target, directory, true), QString(),
                                     element);
            }
            changed = true;
        }
        if (!changed)
            continue;
        const QByteArray document = map.dataOfType(MindMapFormatXml);
        // The container is built anew around the changed document, with slides and pictures added
        // again, since the write replaces the whole file.
        const QByteArray data = document.isEmpty() ? QByteArray() : containerFor(item, document, nullptr);
        if (!data.isEmpty() && writeStoreFileAtomically(it.value(), data))
            ++m_fixedLinks;
    }
}

} // namespace quorvix
