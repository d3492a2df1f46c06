/*
 * Loads a map from one cached container file into a working folder and writes it back as a new
 * container. open() goes on to the base class only after unpack() has succeeded. A commit runs in
 * a fixed order: pack the folder, replace the cached file, tell the cloud service, call
 * mindMapCommitted(), then queue a reload for the provider's other storages that hold the same
 * file name.
 */
#include "store/external_mind_map_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "store/cloud/cloud_service.h"
#include "store/cloud/cloud_services.h"
#include "store/external_provider.h"
#include "store/storage_working_folder.h"

namespace quorvix {

ExternalMindMapStorage::ExternalMindMapStorage(MindMapProvider *provider, const QString &fileId,
                                               const QString &fileName, const QString &cacheDirectory)
    : WorkingFolderStorage(provider, fileId, cacheDirectory), m_fileName(fileName) {}

ExternalMindMapStorage::~ExternalMindMapStorage() = default;

QString ExternalMindMapStorage::title() const {
    return QFileInfo(m_fileName).completeBaseName();
}

void ExternalMindMapStorage::open() {
    if (unpack())
        MindMapStorage::open();
}

bool ExternalMindMapStorage::unpackFile(QuorvixError *error) {
    QFile file(m_fileName);
    return !m_fileName.isEmpty() && file.open(QIODevice::ReadOnly) &&
           workingFolder().open(file.readAll(), error);
}

bool ExternalMindMapStorage::commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) {
    const QByteArray container = workingFolder().commitMindMap(mindMap, slides, error);
    if (container.isEmpty())
        return false;
    // The new container replaces the cached file in one rename, so the file
    // is always either the old map or the new one.
    QString reason;
    // An empty name counts as a failed write, with `reason` left empty. Returning here skips the
    // cloud notice, mindMapCommitted() and the reloads, so nobody hears of a container that is not
    // in place.
    if (m_fileName.isEmpty() || !writeFileAtomically(m_fileName, container, &reason)) {
        setLocalizedError(error, CachedFileErrorPackFailed, "cached_file_pack_failed",
                          QFileInfo(m_fileName).fileName(), reason);
        return false;
    }
    // A cloud's copy now holds changes its server has not seen yet.
    if (CloudService *service = CloudServices::instance().serviceOfProvider(provider()))
        service->mapSavedLocally(id());
    mindMapCommitted();
    tellOtherStoragesOfCopy();
    return true;
}

void ExternalMindMapStorage::tellOtherStoragesOfCopy() {
    MindMapProvider *own = provider();
    if (!own)
        return;
    for (const std::shared_ptr<ExternalMindMapStorage> &other : own->storagesOf<ExternalMindMapStorage>()) {
        if (other.get() == this || other->m_fileName != m_fileName)
            continue;
        // After the save has ended: the other editor reloads from the event loop.
        ExternalMindMapStorage *target = other.get();
        // The call runs after this commit, so it checks again: by then the target may be closed,
        // or setSourceFile() may have given it another file. The path is captured by value for
        // that comparison.
        target->runLater([target, path = m_fileName] {
            if (target->isOpen() && target->m_fileName == path)
                target->externallyChanged();
        });
    }
}

QByteArray ExternalMindMapStorage::getMindMapExportData() const {
    QFile file(m_fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ExternalMindMapStorage::fileExternallyChanged(const QString &path) {
    if (!path.isEmpty() && QString::compare(path, m_fileName, Qt::CaseInsensitive) == 0)
        externallyChanged();
}

} // namespace quorvix
