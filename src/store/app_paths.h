#pragma once

#include <QString>

namespace quorvix {

// Where the program keeps its own files. The data root is the folder "Quorvix"
// in the user's data folder (XDG_DATA_HOME, usually ~/.local/share), or the
// absolute folder named by $QUORVIX_DATA_ROOT (tests and portable set-ups point
// it elsewhere). It is never a relative path: without a usable user data folder
// every path stays null and the features that need one are off.
//
// The shared object is made on first use: it creates the fixed folders and
// removes the plain files left in the scratch folder. Its paths never change
// afterwards, so background work may read them.
class AppPaths {
public:
    // The shared object over the user's data root.
    static AppPaths &instance();
    // The folders below another data root (a copy of the program's data kept
    // elsewhere). A relative or empty root gives no paths at all.
    explicit AppPaths(const QString &dataRoot);

    AppPaths(const AppPaths &) = delete;
    AppPaths &operator=(const AppPaths &) = delete;

    // The user's data root; null when there is no absolute user data folder.
    static QString userDataRootPath();
    // This object's data root; null when it has none.
    QString quorvixStoreRootPath() const { return m_root; }
    // The data root joined with the name (canonical decomposed form). Makes the
    // folder when nothing exists there (the data root itself must exist); null
    // when that fails or without a data root. Whatever already exists at the path
    // is answered unchanged.
    QString quorvixStoreSubDirPath(const QString &name) const;
    // "AppSupport" below the data root, made on demand.
    QString appSupportDirectory() const;
    // A path in the scratch folder where nothing exists yet: the name itself, or
    // the base name followed by "(N)" and the extension. Creates nothing.
    QString uniqueFileInScratchDirectory(const QString &fileName) const;
    // Removes the regular files directly in the scratch folder; folders, links
    // and other kinds stay.
    void emptyScratchDirectory() const;

    // True when the store folder did not exist when this object was made.
    bool documentsDirectoryCreated() const { return m_documentsDirectoryCreated; }
    QString documentsDirectory() const { return m_documentsDirectory; }             // <root>/Mind Maps
    QString clipboardImagesDirectory() const { return m_clipboardImagesDirectory; } // <store>/Clipboard
    QString customIconsDirectory() const { return m_customIconsDirectory; }         // <store>/Custom Icons
    QString localImagesDirectory() const { return m_localImagesDirectory; }         // <store>/Images
    QString scratchDirectory() const { return m_scratchDirectory; }                 // <root>/Scratch
    QString cachesDirectory() const { return m_cachesDirectory; }                   // <root>/Caches
    QString imageSourcesDirectory() const { return m_imageSourcesDirectory; }       // <root>/Image Sources

private:
    void initDocumentsDirectory();

    QString m_root;
    bool m_documentsDirectoryCreated = false;
    QString m_documentsDirectory;
    QString m_clipboardImagesDirectory;
    QString m_customIconsDirectory;
    QString m_localImagesDirectory;
    QString m_scratchDirectory;
    QString m_cachesDirectory;
    QString m_imageSourcesDirectory;
};

} // namespace quorvix
