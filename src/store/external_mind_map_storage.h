#pragma once

#include <QString>

#include <memory>

#include "store/storage_working_folder.h"

namespace quorvix {

// The storage of one cached map file: opening unpacks the zipped map (or copies
// a bare map document) into the storage's own working folder; committing
// writes the map there, packs the folder into a new container and puts it over
// the cached file in one atomic step, then calls mindMapCommitted(), through
// which a cloud storage queues its upload.
class ExternalMindMapStorage : public WorkingFolderStorage {
public:
    // Made through MindMapStorage::make<...>(provider, fileId, cachedFile, workingFolder).
    ExternalMindMapStorage(MindMapProvider *provider, const QString &fileId, const QString &fileName,
                           const QString &cacheDirectory);
    ~ExternalMindMapStorage() override;

    // The cached file's name without its extension.
    QString title() const override;
    // The cached file moved (a rename or move at the cloud).
    void setSourceFile(const QString &fileName) { m_fileName = fileName; }

    // Unpacks the cached file; the storage stays closed when it cannot be read
    // or unpacked.
    void open() override;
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

protected:
    bool unpackFile(QuorvixError *error) override;

private:
    // Every other storage of the same cached copy (another window on the map,
    // read-only while this one writes) reads the copy just written, so that
    // none keeps an older version to save back over it once it may edit.
    void tellOtherStoragesOfCopy();

    QString m_fileName;
};

} // namespace quorvix
