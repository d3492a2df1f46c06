#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace quorvix {

// The program's named pictures (our stand-in for a platform's named-image
// lookup): "icons/<name>.svg", "icons/<name>.png" or "images/<name>.png" in the
// resources folder. A vector picture's own size is the width and height its
// file declares; it is drawn at any pixel size on request, so icons stay sharp
// at every zoom and screen scale. Every answer is cached per name and pixel
// size. Whether a picture exists is answered from the folders' listing, without
// reading the file. Names holding a path separator, starting with a dot or using other
// characters than letters, digits, "_", "-" and "." are refused.
class ResourceImages {
public:
    // The picture at its own pixel size; a null image when there is none.
    static QImage imageNamed(const QString &name);
    // The picture drawn into exactly `pixelSize` pixels; null when there is no
    // such picture or the size is empty.
    static QImage imageNamed(const QString &name, const QSize &pixelSize);
    // The picture's own pixel size; an empty size when there is none.
    static QSize nominalSize(const QString &name);
    static bool hasImage(const QString &name);
    // Starts reading the picture on a thread of its own, so that its first
    // drawing (a button of a window being made) finds it read, and drawn at
    // `pixelSize` when one is given (a later call may add a size while the
    // picture is not taken yet). Asked on the main thread, as everything here;
    // nothing happens for a name that is refused, missing or already read, or
    // without an application object.
    static void prepare(const QString &name, const QSize &pixelSize = QSize());
    // Starts reading the resources' listing on a thread of its own (the first
    // question about a picture waits for it), so that the application's start
    // goes on meanwhile. Asked on the main thread, once the application object exists.
    static void listAhead();
    // The file the name resolves to; empty when none (or the name is refused).
    static QString filePath(const QString &name);
    // How many drawings the cache holds (for tests and benchmarks).
    static int cachedRenderCount();
    static void clearCache();
    // A picture file read as its name says: a ".png" by Qt's own reader, without
    // loading every image plugin to ask which of them knows the file (what a
    // plain QImage(path) does first). Other files, or a ".png" that is not one,
    // are read as QImage reads them.
    static QImage readFile(const QString &path);
};

} // namespace quorvix
