#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace quorvix {

class ImageSource;

inline constexpr int MaxImageSourceSize = 1280;
inline constexpr qint64 ImageSourceMaxAgeSeconds = 3888000; // 45 days

// The folder of larger copies of placed pictures, named by the SHA-1 of their
// PNG bytes. Copies unchanged for 45 days are deleted when the cache starts.
class ImageSourceCache {
public:
    // The shared cache over the "Image Sources" folder; created (and cleaned
    // up once) on first use.
    static ImageSourceCache &instance();
    static std::optional<ImageSource> captureImage(const QImage &image);

    explicit ImageSourceCache(const QString &cacheDirectory = QString());

    std::optional<ImageSource> doCapturePicture(const QImage &image);
    // The size of the copy kept of a picture of that pixel size.
    static QSize captureSize(const QSize &pixels);
    // Keeps the PNG of a picture's copy made at captureSize (as
    // scaledImagePng makes it); nothing for empty bytes.
    std::optional<ImageSource> capturePng(const QSize &size, const QByteArray &png);
    // Deletes the "png" copies last modified at or before `now` minus 45 days;
    // answers their number.
    int cleanupImageSources(const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Null unless the id is 40 lower-case hex digits.
    QString getCacheFileName(const QString &sourceId) const;

    QString cacheDirectory() const { return m_cacheDirectory; }
    void setCacheDirectory(const QString &directory) { m_cacheDirectory = directory; }

private:
    QString m_cacheDirectory;
};

} // namespace quorvix
