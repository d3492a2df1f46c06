#pragma once

#include <QHash>
#include <QString>

#include "platform/quorvix_error.h"

namespace quorvix {

class MindMapInfoItem;
class MindMapStore;
class MindMapStoreFolder;

// Writes the whole local store out into a folder the user chose: every folder
// of the store becomes a real folder (empty ones and the recycle bin are left
// out), every map a zipped map file named after its title, and links between
// local maps become relative file links, so the published maps still lead to
// each other when opened from disk. The store itself is not changed.
//
// Titles come from the user and from imported maps: a name is reduced to
// characters a file name may hold (no separators, no control characters),
// "." and ".." and empty names become "Folder" or "Mind Map", and nothing is
// ever written outside the chosen folder or through a link.
class LocalStorePublisher {
public:
    // The folder, and whether the store's root goes into a new subfolder of it.
    LocalStorePublisher(const QString &directory, bool createSubDir); // init:createSubDir:

    // Publishes the store; answers the number of map files written.
    int publishMindMaps(MindMapStore *store);
    // The first failure (a folder not made, a file not written), null when none.
    const QuorvixError &lastError() const { return m_lastError; }

    // A file-name-safe name for a title.
    static QString sanitizedName(const QString &title, bool isFolder);
    QString normalizedFolderPath(const QString &directory, const QString &title) const;
    // The path of a free "<name>.qvrx" (or "<name> (N).qvrx") in the directory.
    static QString uniqueFileName(const QString &name, const QString &directory);
    static QString uniqueFolderName(const QString &name, const QString &directory);

    const QString &rootDirectory() const { return m_rootDirectory; }
    void setRootDirectory(const QString &directory) { m_rootDirectory = directory; }
    const QString &rootFolderDirectory() const { return m_rootFolderDirectory; }
    void setRootFolderDirectory(const QString &directory) { m_rootFolderDirectory = directory; }
    int fixedLinks() const { return m_fixedLinks; }
    // Map GUID → the file written for it.
    const QHash<QString, QString> &files() const { return m_files; }

private:
    void handleFolder(MindMapStoreFolder *folder);
    void handleMindMap(MindMapInfoItem *item);
    void fixLinks();
    // Whether the directory lies inside the chosen folder (after cleaning).
    bool isInsideRoot(const QString &path) const;
    // Makes the directory and every missing one above it, never through a link.
    bool makeDirectory(const QString &path);
    void noteFailure(const QuorvixError &error);

    MindMapStore *m_store = nullptr;
    QHash<QString, QString> m_folders; // folder id → directory
    QHash<QString, QString> m_files;   // map GUID → file
    QHash<QString, MindMapInfoItem *> m_items;
    int m_fixedLinks = 0;
    QString m_rootDirectory;
    QString m_rootFolderDirectory;
    QuorvixError m_lastError;
};

} // namespace quorvix
