#pragma once

#include <QString>

#include <memory>

#include "store/mind_map_storage.h"

namespace quorvix {

class StorageWorkingFolder;

// The storage of one cached map file: opening unpacks the zipped map (or copies
// a bare map document) into the storage's own working folder; committing
// writes the map there, packs the folder into a new container and puts it over
// the cached file in one atomic step, then calls mindMapCommitted(), through
// which a cloud storage queues its upload.
class ExternalMindMapStorage : public MindMapStorage {
public:
    // Made through MindMapStorage::make<...>(provider, fileId, cachedFile, workingFolder).
    ExternalMindMapStorage(MindMapProvider *provider, const QString &fileId, const QString &fileName,
                           const QString &cacheDirectory);
    ~ExternalMindMapStorage() override;

    std::shared_ptr<CustomImageStore> imageStore() const override;
    // The cached file's name without its extension.
    QString title() const override;
    QString cacheMindMapFileName() const;
    QUrl mindMapFileUrl() const override;
    QString cacheSlidesFileName() const;
    QUrl getSlidesFileUrl() const override;
    // The cached file moved (a rename or move at the cloud).
    void setSourceFile(const QString &fileName) { m_fileName = fileName; }

    // Unpacks the cached file; the storage stays closed when it cannot be read
    // or unpacked.
    void open() override;
    // Unpacks the current cached file over the working folder when open.
    void reopen() override;
    // Deletes the working folder when the storage was open.
    void close() override;
    // False (with the error) when the map cannot be written into the working
    // folder or the container cannot be built or put in place; the cached
    // file is then unchanged and mindMapCommitted() is not called.
    bool commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error = nullptr) override;
    // Called after every successful commit; the base does nothing.
    virtual void mindMapCommitted() {}
    // The cached file's bytes, as stored.
    QByteArray getMindMapExportData() const override;
    // The cached file was replaced (the path compares ignoring case): the editor reloads.
    void fileExternallyChanged(const QString &path);

    QString fileName() const { return m_fileName; }
    QString cacheDirectory() const { return m_cacheDirectory; }

private:
    QString m_cacheDirectory;
    QString m_fileName;
    std::unique_ptr<StorageWorkingFolder> m_cache;
};

} // namespace quorvix
