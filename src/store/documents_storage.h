#pragma once

#include <QString>
#include <QUrl>

#include <memory>

#include "platform/atomic_file.h"
#include "platform/timestamp.h"
#include "store/storage_working_folder.h"

namespace quorvix {

class DocumentServices;

// One map file anywhere on disk, named by its absolute path. Opening unpacks
// the file into a working folder below the providers' storages root;
// committing writes the map there, packs it and saves the container over the
// file at once and atomically: the answer is the result of that save.
//
// The storage remembers the file as it last read or wrote it (FileStamp: size,
// date and the file itself). When another program changed the file since, a
// commit keeps that version: the map goes into a conflict copy beside it
// ("Plan Conflict Copy.qvrx", then "Plan Conflict Copy (1).qvrx"), the user is
// told which file holds which version, and the editor reloads the file. A file
// another program emptied is no version: the editor keeps its map, and the next
// save writes it there.
class DocumentsStorage : public WorkingFolderStorage {
public:
    // Made through MindMapStorage::make<DocumentsStorage>(provider, path, workingFolder).
    DocumentsStorage(MindMapProvider *provider, const QString &mindMapId, const QString &cacheDirectory);
    ~DocumentsStorage() override;

    // The file's URL, looked up in the recent list on first use.
    QUrl securityScopedURL() const;
    void setSecurityScopedURL(const QUrl &url) { m_securityScopedURL = url; }
    // The file name with its extension.
    QString title() const override;

    // Reports an outside change when the file is not the one last read or
    // written and holds something (only while open and not saving).
    void detectExternalChanges();
    QByteArray readSourceData() const;
    QByteArray getMindMapExportData() const override { return readSourceData(); }
    // Unpacks the file; the storage stays closed when it cannot be read or unpacked.
    void open() override;
    void close() override;
    bool commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error = nullptr) override;
    // Save As: writes the map to the file at the path (replacing one there,
    // which the user agreed to), and the storage stands for that file from then
    // on; the file it stood for stays as it was. Refused with the reason when
    // another editor has that file open. The path of this storage's own file is
    // an ordinary commit.
    bool commitMindMapAs(MindMap *mindMap, MapSlides *slides, const QString &path, QuorvixError *error);
    // A save of that id finished: for the storage that saved, the file's date
    // becomes the known one; any other storage of the file checks it for a change.
    void documentSaved(const QString &mindMapId);
    // The file moved: the storage follows it under its new id.
    void fileMovedFromURL(const QUrl &from, const QUrl &to);

    Timestamp timeStamp() const { return m_timeStamp; }
    void setTimeStamp(const Timestamp &timeStamp) { m_timeStamp = timeStamp; }
    bool isSaving() const { return m_isSaving; }
    // The file as this storage last read or wrote it.
    FileStamp fileStamp() const { return m_fileStamp; }

protected:
    // Also remembers the file as read (FileStamp and date), unpacked or not.
    bool unpackFile(QuorvixError *error) override;

private:
    DocumentServices *services() const;
    QString filePath() const { return securityScopedURL().toLocalFile(); }
    // The provider's watch on the file while the storage is open.
    void watchFile(bool watch);
    // Writes the container beside the file under the first free conflict-copy
    // name; answers its path, or null with the error.
    QString saveConflictCopy(const QByteArray &container, QuorvixError *error);
    void reportConflictCopy(const QString &copyPath);

    bool m_isSaving = false;
    mutable QUrl m_securityScopedURL;
    Timestamp m_timeStamp;
    FileStamp m_fileStamp;
    QString m_watchedPath;
};

} // namespace quorvix
