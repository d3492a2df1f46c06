/*
 * Keeps reduced PNG copies of pictures in one folder and hands back an ImageSource that finds them
 * again. A capture runs from doCapturePicture through captureSize and scaledImagePng to
 * capturePng, which hashes the bytes and writes the file. The hash is both the source id and the
 * file stem, so getCacheFileName needs no index. With an empty directory captures return nothing,
 * paths are null and cleanup deletes nothing.
 */
#include "model/image_source_cache.h"

#include "model/image_source.h"
#include "model/image_store_paths.h"
#include "model/image_utilities.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace quorvix {

ImageSourceCache &ImageSourceCache::instance() {
    // The lambda runs within the static's initialisation, so the cleanup finishes before any
    // caller gets the cache.
    static ImageSourceCache cache = [] {
        ImageSourceCache made(ImageStorePaths::imageSourcesDirectory());
        made.cleanupImageSources();
        return made;
    }();
    return cache;
}

std::optional<ImageSource> ImageSourceCache::captureImage(const QImage &image) {
    return instance().doCapturePicture(image);
}

ImageSourceCache::ImageSourceCache(const QString &cacheDirectory) : m_cacheDirectory(cacheDirectory) {}

QSize ImageSourceCache::captureSize(const QSize &pixels) {
    // At least 1, so that the divisions below never divide by zero.
    const double w = std::max(1, pixels.width());
    const double h = std::max(1, pixels.height());
    // The smaller ratio keeps the proportions and never enlarges: 2560 x 1440 gives min(0.5, 0.89)
    // = 0.5 and so 1280 x 720, while 600 x 400 keeps factor 1.
    const double factor =
        std::min(std::min<double>(MaxImageSourceSize, w) / w, std::min<double>(MaxImageSourceSize, h) / h);
    return QSize(int(std::lround(w * factor)), int(std::lround(h * factor)));
}

std::optional<ImageSource> ImageSourceCache::doCapturePicture(const QImage &image) {
    if (image.isNull() || m_cacheDirectory.isEmpty())
        return std::nullopt;
    const QSize size = captureSize(getRepresentationSize(image));
    return capturePng(size, scaledImagePng(image, size.width(), size.height()));
}

std::optional<ImageSource> ImageSourceCache::capturePng(const QSize &size, const QByteArray &png) {
    if (png.isEmpty() || m_cacheDirectory.isEmpty())
        return std::nullopt;
    // Equal bytes give the same id and so share one file.
    const QString id = sha1Hex(png);
    const QString path = getCacheFileName(id);
    QDir().mkpath(m_cacheDirectory);
    if (!writeFileAtomically(path, png))
        return std::nullopt;
    ImageSource source(ImageSourceType::Cache, id);
    source.setSize(QSizeF(size));
    return source;
}

int ImageSourceCache::cleanupImageSources(const QDateTime &now) {
    if (m_cacheDirectory.isEmpty())
        return 0;
    const QDir dir(m_cacheDirectory);
    if (!dir.exists())
        return 0;
    const QDateTime limit = now.addSecs(-ImageSourceMaxAgeSeconds);
    int deleted = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        if (!name.endsWith(QLatin1String(".png"), Qt::CaseSensitive))
            continue;
        const QFileInfo info(dir.filePath(name));
        const QDateTime modified = info.lastModified();
        // A file without a readable time is kept, and only successful removals are counted.
        if (modified.isValid() && modified <= limit && QFile::remove(info.filePath()))
            ++deleted;
    }
    return deleted;
}

QString ImageSourceCache::getCacheFileName(const QString &sourceId) const {
    // The id may come from a map file; requiring a content key keeps separators and ".." out of
    // the path.
    if (m_cacheDirectory.isEmpty() || !isContentKey(sourceId))
        return QString();
    return QDir(m_cacheDirectory).filePath(sourceId + QStringLiteral(".png"));
}

} // namespace quorvix
