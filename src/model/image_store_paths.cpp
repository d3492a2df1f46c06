#include "model/image_store_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace quorvix {

namespace {
QString storeFolder(const QString &name) {
    return QDir(ImageStorePaths::dataRoot()).filePath(QStringLiteral("Mind Maps/") + name);
}
} // namespace

QString ImageStorePaths::dataRoot() {
    const QString fromEnv = qEnvironmentVariable("QUORVIX_DATA_ROOT");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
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
QString ImageStorePaths::imageSourcesDirectory() {
    return QDir(dataRoot()).filePath(QStringLiteral("Image Sources"));
}

} // namespace quorvix
