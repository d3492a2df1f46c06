#pragma once

#include <QString>
#include <QUrl>

#include <memory>

#include "platform/timestamp.h"
#include "store/mind_map_storage.h"

namespace quorvix {

class DocumentServices;
class StorageWorkingFolder;

// One map file anywhere on disk, named by its absolute path. Opening unpacks
// the file into a working folder below the providers' storages root;
// committing writes the map there, packs it and saves the container over the
// file at once and atomically: the answer is the result of that save.
class DocumentsStorage : public MindMapStorage {
public:
    // Made through MindMapStorage::make<DocumentsStorage>(provider, path, workingFolder).
    DocumentsStorage(MindMapProvider *provider, const QString &mindMapId, const QString &cacheDirectory);
    ~DocumentsStorage() override;

    std::shared_ptr<CustomImageStore> imageStore() const override;
    // The file's URL, looked up in the recent list on first use.
    QUrl securityScopedURL() const;
    void setSecurityScopedURL(const QUrl &url) { m_securityScopedURL = url; }
    // The file name with its extension.
    QString title() const override;
    QString cacheMindMapFileName() const;
    QUrl mindMapFileUrl() const override;
    QString cacheSlidesFileName() const;
    QUrl getSlidesFileUrl() const override;

    // Reports an outside change when the file's modification date moved since
    // the last open or save (only while open and not saving).
    void detectExternalChanges();
    QByteArray readSourceData() const;
    QByteArray getMindMapExportData() const override { return readSourceData(); }
    // Unpacks the file; the storage stays closed when it cannot be read or unpacked.
    void open() override;
    void reopen() override;
    void close() override;
    bool commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error = nullptr) override;
    // A save of that id finished: the file's date becomes the known one.
    void documentSaved(const QString &mindMapId);
    // The file moved: the storage follows it under its new id.
    void fileMovedFromURL(const QUrl &from, const QUrl &to);

    QString cacheDirectory() const { return m_cacheDirectory; }
    Timestamp timeStamp() const { return m_timeStamp; }
    void setTimeStamp(const Timestamp &timeStamp) { m_timeStamp = timeStamp; }
    bool isSaving() const { return m_isSaving; }

private:
    DocumentServices *services() const;

    std::unique_ptr<StorageWorkingFolder> m_cache;
    bool m_isSaving = false;
    QString m_cacheDirectory;
    mutable QUrl m_securityScopedURL;
    Timestamp m_timeStamp;
};

} // namespace quorvix
