// Store archives: the whole store packed into one zip file and merged back.
#include "store/mind_map_store.h"

#include <QDir>
#include <QFileInfo>

#include "base/data_helpers.h"
#include "formats/zip_archive.h"
#include "platform/string_table.h"
#include "store/store_archive_importer.h"

namespace quorvix {

namespace {

const QString picturesFolder = QStringLiteral("images");

// The size test turns away a name that is nothing but an extension: .qvrx is no longer than its
// suffix, while a.qvrx passes. The folder index has none of these endings, so the export adds it
// separately.
bool isArchivedStoreFile(const QString &name) {
    // Exactly these extensions, in this letter case.
    for (const char *extension : {".qvrx", ".qvrstyle", ".qvwx"}) {
        const QLatin1String suffix(extension);
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseSensitive))
            return true;
    }
    return false;
}

// Keeps the first failure for the caller.
void noteFailure(QuorvixError *error, bool &ok, const QuorvixError &failure) {
    // ok is still true only at the first failure, so a later one leaves *error alone. A caller
    // that passes no error object still gets ok cleared.
    if (ok && error)
        *error = failure;
    ok = false;
}

QuorvixError fileFailure(const QString &name, const QuorvixError &cause) {
    return QuorvixErrorWithDetails(
        StoreArchiveExportFailedError,
        localizedString(QStringLiteral("store_archive_export_file_failed")).arg(name), cause.description);
}

} // namespace

// A problem with the store folder or with creating the zip ends the export at once. After that a
// failure only clears ok, and the zip is closed either way.
bool MindMapStore::exportToArchive(const QString &archivePath, QuorvixError *error) {
    if (m_storeFolder.isEmpty()) {
        setError(error, QuorvixErrorWithDetails(StoreArchiveNoStoreError,
                                                localizedString(QStringLiteral("store_archive_no_store")),
                                                QString()));
        return false;
    }
    // The archive carries the tree as it is now.
    saveFolderIndexFile();
    ZipArchive zip;
    QuorvixError failure;
    if (!zip.CreateZipFile2(archivePath, &failure)) {
        setError(error, QuorvixErrorWithDetails(StoreArchiveExportFailedError, failure.description,
                                                failure.failureReason));
        return false;
    }
    const QDir store(m_storeFolder);
    if (!store.exists()) {
        // The zip was already begun when the folder turns out to be absent, so it is given up here
        // and not closed as a finished archive.
        zip.AbortZipFile();
        setError(error, QuorvixErrorWithDetails(StoreArchiveNoStoreError,
                                                localizedString(QStringLiteral("store_archive_no_store")),
                                                m_storeFolder));
        return false;
    }
    bool ok = true;
    // Qt lists names with a leading dot only when Hidden is asked for; the extension test then
    // decides about them as about the others.
    const QStringList names = store.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        if (!isArchivedStoreFile(name))
            continue;
        if (!zip.addFileToZip(store.filePath(name), name, &failure))
            noteFailure(error, ok, fileFailure(name, failure));
    }
    // Unlike a missing slides file, a picture that cannot be packed makes the
    // export incomplete: maps in the archive would lose it.
    if (CustomImageStore::hasLocalImageStore()) {
        const std::shared_ptr<CustomImageStore> images = CustomImageStore::localImageStore();
        const QDir folder(images->imagesDirectory());
        QStringList pictures = images->imageFiles();
        pictures.sort();
        for (const QString &name : std::as_const(pictures)) {
            if (!zip.addFileToZip(folder.filePath(name), picturesFolder + QLatin1Char('/') + name, &failure))
                noteFailure(error, ok, fileFailure(name, failure));
        }
    }
    const QString indexFile = folderIndexFileName();
    if (!zip.addFileToZip(indexFile, QStringLiteral("folder-index.xml"), &failure))
        noteFailure(error, ok, fileFailure(QStringLiteral("folder-index.xml"), failure));
    // Closing can fail after a file already did. The first error stays: when a map could not be
    // packed and the close fails too, the caller hears about the map.
    if (!zip.CloseZipFile2(&failure))
        noteFailure(error, ok,
                    QuorvixErrorWithDetails(StoreArchiveExportFailedError, failure.description,
                                            failure.failureReason));
    return ok;
}

std::optional<MindMapStoreImportResult> MindMapStore::importFromArchive(const QString &archivePath,
                                                                        QuorvixError *error) {
    if (m_storeFolder.isEmpty()) {
        setError(error, QuorvixErrorWithDetails(StoreArchiveNoStoreError,
                                                localizedString(QStringLiteral("store_archive_no_store")),
                                                QString()));
        return std::nullopt;
    }
    beginUpdate();
    std::optional<MindMapStoreImportResult> result;
    {
        // The inner block ends the importer's life before endUpdate(), so whatever its destructor
        // does still belongs to the batch.
        StoreArchiveImporter importer(this);
        result = importer.importStore(archivePath, error);
    }
    // Set whatever the result, so that maps taken in before an import failed also count as a
    // change when the batch ends.
    m_lockedChanges = true;
    endUpdate();
    return result;
}

MindMapInfoItemPtr MindMapStore::mindmapFileImported(const QString &path, MindMapStoreFolder *importFolder,
                                                     const QByteArray &data) {
    const QString fileName = QFileInfo(path).fileName();
    // Only the last dot counts: abc.qvrx gives abc. Without a dot, or with one only in first
    // place, the whole name goes to the GUID test.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString guid = dot > 0 ? fileName.left(dot) : fileName;
    if (guid.isEmpty() || !isValidGuidString(guid))
        return nullptr;
    UpdateBatch batch;
    if (MindMapInfoItemPtr existing = mindMapByGuid(guid)) {
        // A null array means the caller has no bytes; an empty array that is not null counts as
        // data. A map already known stays in its folder, since importFolder is not looked at here.
        data.isNull() ? existing->synchronize() : existing->synchronizeWithFileData(data);
        existing->noteFileStamp();
        mindMapExternalCommitted(existing.get());
        return existing;
    }
    // The file name is rebuilt from the id, so the extension in path has no effect on the item.
    const MindMapInfoItemPtr item = MindMapInfoItem::create(importFolder ? importFolder : m_rootFolder.get(),
                                                            guid + QStringLiteral(".qvrx"));
    addToMapIndex(item, true);
    data.isNull() ? item->synchronize() : item->synchronizeWithFileData(data);
    item->noteFileStamp();
    return item;
}

} // namespace quorvix
