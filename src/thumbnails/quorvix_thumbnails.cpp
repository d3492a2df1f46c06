/*
 * Turns one map file into PNG bytes behind a C interface. Initialization builds a single
 * process-wide state holding the Qt application, an optional temporary folder and the provider;
 * drawing is refused until the provider exists. A request is checked, drawn by the provider into
 * an image through a callback, encoded in memory and copied to a malloc block that the caller
 * releases with the free function. Shutdown takes the state down in reverse order.
 */
#include "thumbnails/quorvix_thumbnails.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "thumbnails/thumbnail_provider.h"

using namespace quorvix;

namespace {

// Members are destroyed last to first, so the provider goes before its folder and the application
// goes last.
struct PluginState {
    std::unique_ptr<QGuiApplication> application;
    std::unique_ptr<QTemporaryDir> privateDirectory;
    std::unique_ptr<ThumbnailProvider> provider;
};

PluginState &state() {
    static PluginState value;
    return value;
}

// QGuiApplication keeps references to argc and argv, so they must outlive it and cannot be locals.
int applicationArgc = 1;
char applicationName[] = "quorvix-thumbnails";
char *applicationArgv[] = {applicationName, nullptr};

} // namespace

extern "C" int quorvix_thumbnails_initialize(const char *cache_root_directory) {
    PluginState &s = state();
    // A repeated call succeeds and ignores its cache folder argument.
    if (s.provider)
        return QUORVIX_THUMBNAIL_OK;
    // An application made by the host is used as it is and never stored, so shutdown leaves it
    // alone.
    if (!QCoreApplication::instance()) {
        // A preview needs fonts and painting but never a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        s.application = std::make_unique<QGuiApplication>(applicationArgc, applicationArgv);
    }
    QString root = cache_root_directory ? QFile::decodeName(cache_root_directory) : QString();
    if (root.isEmpty()) {
        s.privateDirectory = std::make_unique<QTemporaryDir>();
        if (s.privateDirectory->isValid())
            root = s.privateDirectory->path();
    }
    s.provider = std::make_unique<ThumbnailProvider>(root);
    return QUORVIX_THUMBNAIL_OK;
}

extern "C" int quorvix_thumbnails_create_png(const char *path, double max_width, double max_height,
                                             double scale, unsigned char **png_data, size_t *png_size) {
    if (!path || !png_data || !png_size)
        return QUORVIX_THUMBNAIL_BAD_REQUEST;
    *png_data = nullptr;
    *png_size = 0;
    PluginState &s = state();
    if (!s.provider)
        return QUORVIX_THUMBNAIL_NOT_INITIALIZED;
    const int side = ThumbnailProvider::limits().maximumPixelSide;
    // The negated form also rejects NaN, for which every comparison is false. The limit applies to
    // pixels: 600 points at scale 2 count as 1200.
    if (!(max_width >= 1 && max_height >= 1 && scale >= 1 && scale <= 4) || max_width * scale > side ||
        max_height * scale > side)
        return QUORVIX_THUMBNAIL_BAD_REQUEST;

    ThumbnailRequest request;
    request.fileURL = QUrl::fromLocalFile(QFile::decodeName(path));
    request.maximumSize = QSizeF(max_width, max_height);
    request.scale = scale;

    QImage image;
    bool drawn = false;
    // The provider calls back before it returns, so capturing locals by reference works here.
    s.provider->provideThumbnailForFileRequest(
        request, [&](const std::optional<ThumbnailReply> &reply, const QuorvixError &) {
            if (!reply || !reply->drawingBlock)
                return;
            // Rounds up so that no part of a point is cut off: 100.5 points at scale 1.5 give
            // 150.75, hence 151 pixels.
            const QSize pixels(int(std::ceil(reply->contextSize.width() * scale)),
                               int(std::ceil(reply->contextSize.height() * scale)));
            image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            if (image.isNull())
                return;
            // Lets the drawing block paint in points while the image holds scaled pixels.
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            drawn = reply->drawingBlock(painter);
        });
    if (!drawn)
        return QUORVIX_THUMBNAIL_NOT_DRAWN;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.setDevicePixelRatio(1.0);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty())
        return QUORVIX_THUMBNAIL_ENCODING_FAILED;
    auto *out = static_cast<unsigned char *>(std::malloc(size_t(bytes.size())));
    if (!out)
        return QUORVIX_THUMBNAIL_ENCODING_FAILED;
    // The bytes must outlive the local QByteArray. The outputs are set only after this copy, so a
    // failed encoding leaves them null and 0.
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    *png_data = out;
    *png_size = size_t(bytes.size());
    return QUORVIX_THUMBNAIL_OK;
}

extern "C" void quorvix_thumbnails_free(unsigned char *png_data) {
    std::free(png_data);
}

extern "C" void quorvix_thumbnails_shutdown(void) {
    PluginState &s = state();
    s.provider.reset();
    s.privateDirectory.reset();
    s.application.reset();
}
