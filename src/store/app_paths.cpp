#include "store/app_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "base/file_helpers.h"
#include "base/file_name_formatter.h"
#include "base/string_helpers.h"
#include "model/image_store_paths.h"

namespace quorvix {

namespace {

// Makes the folder when nothing exists there; the parent must exist.
void makeFolderIfMissing(const QString &path) {
    if (!path.isEmpty() && !somethingExistsAt(path))
        QDir().mkdir(path);
}

} // namespace

AppPaths &AppPaths::instance() {
    // Never released: background work may read the paths while the process ends.
    static AppPaths *paths = new AppPaths(userDataRootPath());
    return *paths;
}

AppPaths::AppPaths(const QString &dataRoot) {
    if (!dataRoot.isEmpty() && QDir::isAbsolutePath(dataRoot))
        m_root = QDir::cleanPath(dataRoot);
    initDocumentsDirectory();
    emptyScratchDirectory();
}

QString AppPaths::userDataRootPath() {
    const QString root = ImageStorePaths::dataRoot();
    if (root.isEmpty() || !QDir::isAbsolutePath(root))
        return QString();
    return QDir::cleanPath(root);
}

void AppPaths::initDocumentsDirectory() {
    const QString &root = m_root;
    if (!root.isEmpty()) {
        if (!somethingExistsAt(root)) {
            // The user data folder is the platform's: it is made when missing,
            // the data root below it as one folder.
            QDir().mkpath(QFileInfo(root).absolutePath());
            QDir().mkdir(root);
        }
        m_documentsDirectoryCreated = !somethingExistsAt(QDir(root).filePath(QStringLiteral("Mind Maps")));
    }
    m_documentsDirectory = quorvixStoreSubDirPath(QStringLiteral("Mind Maps"));
    if (!m_documentsDirectory.isEmpty()) {
        const QDir store(m_documentsDirectory);
        m_localImagesDirectory = store.filePath(QStringLiteral("Images"));
        m_customIconsDirectory = store.filePath(QStringLiteral("Custom Icons"));
        m_clipboardImagesDirectory = store.filePath(QStringLiteral("Clipboard"));
        makeFolderIfMissing(m_localImagesDirectory);
        makeFolderIfMissing(m_customIconsDirectory);
        makeFolderIfMissing(m_clipboardImagesDirectory);
    }
    m_imageSourcesDirectory = quorvixStoreSubDirPath(QStringLiteral("Image Sources"));
    if (!root.isEmpty()) {
        m_scratchDirectory = QDir(root).filePath(QStringLiteral("Scratch"));
        makeFolderIfMissing(m_scratchDirectory);
    }
    m_cachesDirectory = quorvixStoreSubDirPath(QStringLiteral("Caches"));
}

QString AppPaths::quorvixStoreSubDirPath(const QString &name) const {
    const QString &root = m_root;
    if (root.isEmpty() || name.isEmpty())
        return QString();
    const QString path = QDir(root).filePath(canonicalForFileSystem(name));
    if (somethingExistsAt(path))
        return path;
    return QDir().mkdir(path) ? path : QString();
}

QString AppPaths::appSupportDirectory() const {
    return quorvixStoreSubDirPath(QStringLiteral("AppSupport"));
}

QString AppPaths::uniqueFileInScratchDirectory(const QString &fileName) const {
    if (m_scratchDirectory.isEmpty())
        return QString();
    // The number goes before the extension; decomposing leaves it between the two parts as it is.
    const QString base = FileNameFormatter::removeExtension(fileName);
    const QString extension = FileNameFormatter::extensionOf(fileName);
    return firstFreePathIn(QDir(m_scratchDirectory), canonicalForFileSystem(fileName),
                           {canonicalForFileSystem(base), canonicalForFileSystem(extension), false},
                           somethingExistsAt);
}

void AppPaths::emptyScratchDirectory() const {
    if (m_scratchDirectory.isEmpty())
        return;
    QDirIterator entries(m_scratchDirectory,
                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QFileInfo info(entries.next());
        // Only regular files go; a link stays even when it points at a file.
        if (info.isFile() && !info.isSymLink())
            QFile::remove(info.filePath());
    }
}

} // namespace quorvix
