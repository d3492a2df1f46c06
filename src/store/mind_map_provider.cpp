/*
 * Gives map providers their neutral base behaviour and keeps the list of open storages. Operations
 * that a concrete provider does not replace do nothing or answer an empty value. The list holds
 * shared references: addStorage() enters them, removeStorage() takes them out, and
 * disposeAllStorages() closes them from the end until none is left. For derived classes,
 * newMindMapData() supplies the bytes of a new map, either built empty or read from a template.
 */
#include "store/mind_map_provider.h"

#include <QFile>
#include <QFileInfo>

#include "base/data_helpers.h"
#include "formats/conversions/mind_map_importer.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/feedback_center.h"
#include "platform/notification_center.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"

namespace quorvix {

MindMapProvider::MindMapProvider(ProviderType type) : m_type(type) {}

// The derived part is already destroyed here, so virtual calls that a closing storage makes on its
// provider reach only the base versions. A provider that emptied the list in its own destructor
// leaves nothing to do.
MindMapProvider::~MindMapProvider() {
    disposeAllStorages();
}

void MindMapProvider::disposeAllStorages() {
    // The list is looked at afresh on each pass because dispose() may itself take the storage out,
    // which would upset an index or iterator. The local shared pointer keeps the storage alive
    // through both calls.
    while (!m_storages.isEmpty()) {
        const MindMapStoragePtr storage = m_storages.last();
        storage->dispose();
        // A storage that lost its provider reference some other way still leaves the list.
        removeStorage(storage.get());
    }
}

QString MindMapProvider::id() const {
    return providerIdForType(m_type);
}

QImage MindMapProvider::iconImage() const {
    static const QImage icon =
        ResourceImages::readFile(resourceDirectory() + QStringLiteral("/images/icon_transparent.png"));
    return icon;
}

void MindMapProvider::enabledChanged() {
    NotificationCenter::defaultCenter().postNotification(ProvidersChangedNotification, this);
}

void MindMapProvider::asyncOpenStorage(const QString &storageId, const OpenInfo &info,
                                       const QString &editorId) {
    (void)storageId;
    (void)info;
    (void)editorId;
}

QString MindMapProvider::uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                             MindMapStorage *reference) {
    (void)localPath;
    (void)targetName;
    (void)reference;
    return QString();
}

void MindMapProvider::prepareCopyToCloud(int count, const CopyDecision &completion) {
    (void)count;
    // The answer comes before this function returns, so a caller must have everything its
    // completion uses ready before the call.
    if (completion)
        completion(true);
}

QString MindMapProvider::performCopyToCloud(const QString &folderId, const QString &title,
                                            const QByteArray &data) {
    (void)folderId;
    (void)title;
    (void)data;
    return QString();
}

void MindMapProvider::getImageFromLink(const QString &link, const ImageAvailable &onAvailable) {
    (void)link;
    // Two null strings tell the caller that there is no image; without the call, one that waits
    // for the answer would never hear.
    if (onAvailable)
        onAvailable(QString(), QString());
}

MindMapStoragePtr MindMapProvider::createStorage(const QString &storageId) {
    (void)storageId;
    return nullptr;
}

QString MindMapProvider::createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                                       const QString &title) {
    (void)reference;
    (void)templateFile;
    (void)title;
    return QString();
}

void MindMapProvider::duplicateMindMap(MindMapStorage *storage, const QString &editorId) {
    (void)storage;
    (void)editorId;
}

std::shared_ptr<MindMapListInfo> MindMapProvider::getMindMapListInfo(const QString &storageId) {
    (void)storageId;
    return nullptr;
}

bool MindMapProvider::prefersNativeLinks(const QString &fileId) const {
    (void)fileId;
    return false;
}

QUrl MindMapProvider::getSourceFileURL(const QString &storageId) const {
    (void)storageId;
    return QUrl();
}

bool MindMapProvider::isValidMapId(const QString &storageId) const {
    (void)storageId;
    return false;
}

void MindMapProvider::addStorage(const MindMapStoragePtr &storage) {
    // Compares the objects' addresses, not their ids, so two different storages of the same map
    // are both kept.
    if (storage && !m_storages.contains(storage))
        m_storages.append(storage);
}

void MindMapProvider::removeStorage(const MindMapStorage *storage) {
    // Taken out of the list first and released afterwards, so a storage whose
    // last reference is the list is not destroyed while the list changes.
    MindMapStoragePtr removed;
    // Stopping at the first match is enough because addStorage() enters a storage once. A null or
    // unknown pointer finds no match and leaves the list as it is.
    for (qsizetype i = 0; i < m_storages.size(); ++i) {
        if (m_storages.at(i).get() == storage) {
            removed = m_storages.takeAt(i);
            break;
        }
    }
}

QByteArray MindMapProvider::getMindMapXmlScanData(const QString &storageId) {
    (void)storageId;
    return QByteArray();
}

std::shared_ptr<MindMapSearchCache> MindMapProvider::buildSearchCache() {
    return nullptr;
}

std::optional<QByteArray> MindMapProvider::newMindMapData(const QString &templateFile, const QString &title) {
    // Without a template the map gets a fresh id and the title. With one, the file's bytes are
    // returned unchanged and `title` is not used.
    if (templateFile.isEmpty())
        return QvrxMindMapWriter::getEmptyMindMapData(createGUIDString(), title);
    // A template deleted or damaged since it was listed: no map, and said so.
    QFile file(templateFile);
    // A file that cannot be opened becomes empty data, so a deleted template and a damaged one
    // meet in the same check.
    QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!MindMapImporter::readsAsMindMap(data)) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("filer_read_error")), QFileInfo(templateFile).fileName(),
            FeedbackStateError);
        // The empty optional tells the caller that no map may be created and that the user has
        // already been notified.
        return std::nullopt;
    }
    return data;
}

} // namespace quorvix
