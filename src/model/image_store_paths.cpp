/*
 * Builds the folder paths of the picture stores from one data root, worked out afresh on each
 * call. A null root gives null folders, which ImageSourceCache treats as having no cache.
 */
#include "model/image_store_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace quorvix {

namespace {
QString storeFolder(const QString &name) {
    // The null root is passed on, since joining a name to it would give a relative path.
    const QString root = ImageStorePaths::dataRoot();
    return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("Mind Maps/") + name);
}
} // namespace

QString ImageStorePaths::dataRoot() {
    const QString fromEnv = qEnvironmentVariable("QUORVIX_DATA_ROOT");
    // A relative override gives null instead of falling back to the user's data folder.
    if (!fromEnv.isEmpty())
        return QDir::isAbsolutePath(fromEnv) ? QDir::cleanPath(fromEnv) : QString();
    // The folder "Quorvix" in the user's data folder (XDG_DATA_HOME); never
    // relative, so nothing lands in the current folder.
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (userData.isEmpty() || !QDir::isAbsolutePath(userData))
        return QString();
    return QDir(userData).filePath(QStringLiteral("Quorvix"));
}

QString ImageStorePaths::localImagesDirectory() {
    return storeFolder(QStringLiteral("Images"));
}
QString ImageStorePaths::customIconsDirectory() {
    return storeFolder(QStringLiteral("Custom Icons"));
}
QString ImageStorePaths::clipboardImagesDirectory() {
    return storeFolder(QStringLiteral("Clipboard"));
}
// Lies directly under the root, beside "Mind Maps", so it does not go through storeFolder.
QString ImageStorePaths::imageSourcesDirectory() {
    const QString root = dataRoot();
    return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("Image Sources"));
}

} // namespace quorvix
