#pragma once

#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <mutex>
#include <optional>

#include "platform/quorvix_error.h"

class QPainter;

namespace quorvix {

// One request of the preview host: the file to draw, the largest size of the
// picture in points and the number of pixels per point.
struct ThumbnailRequest {
    QUrl fileURL;
    QSizeF maximumSize;
    double scale = 1.0;
};

// The answer to a request: a drawing context of `contextSize` points and the
// callback that draws into it later. The callback answers whether it drew.
struct ThumbnailReply {
    QSizeF contextSize;
    std::function<bool(QPainter &painter)> drawingBlock;

    static ThumbnailReply replyWithContextSize(const QSizeF &size, std::function<bool(QPainter &)> block) {
        return ThumbnailReply{size, std::move(block)};
    }
};

// Limits on what one drawing reads and makes, so that a hostile or damaged file
// handed to the preview host unasked cannot exhaust the machine.
struct ThumbnailLimits {
    qint64 maximumFileSize = 64ll * 1024 * 1024;        // the file read into memory
    quint64 maximumEntrySize = 128ull * 1024 * 1024;    // one unzipped entry
    quint64 maximumUnzippedSize = 256ull * 1024 * 1024; // everything unzipped from one file
    int maximumPixelSide = 2048;                        // each side of the picture made
    int maximumImageAllocationMiB = 64;                 // each picture decoded from the map
};

// The plug-in's principal object. Set up once per process (shared shapes,
// styles in their light variants, layout and container support) and draws one
// map file at a time: a request made while it draws gets no thumbnail.
class ThumbnailProvider {
public:
    // `cacheRootDirectory` is where the process keeps its working folders; it
    // should be private to this process (several previews may run at once).
    // Without one there is no provider of working folders and zipped maps are
    // not drawn.
    explicit ThumbnailProvider(const QString &cacheRootDirectory = QString()); // init
    ~ThumbnailProvider() = default;
    ThumbnailProvider(const ThumbnailProvider &) = delete;
    ThumbnailProvider &operator=(const ThumbnailProvider &) = delete;

    static const ThumbnailLimits &limits();

    // "qvrx" 2, "mm" 5, "opml" 4, ignoring case; anything else 0.
    static int extensionToFormatType(const QString &extension);
    // The format a file taken for its extension is read in. A file keeps the
    // name it was given when renamed or sent, so its content decides where it
    // tells: the zip signature or the plain document of our own maps (both
    // read through the working folder, 2), the root element of a FreeMind or
    // OPML file. An older property-list map, which the plug-in has no reader
    // for, answers 0; content that tells nothing keeps the extension's format,
    // whose reader then refuses what is not its own.
    static int contentFormatType(const QByteArray &data, int extensionFormat);

    using CompletionHandler =
        std::function<void(const std::optional<ThumbnailReply> &reply, const QuorvixError &error)>;
    // Answers at once with a reply of the request's maximum size whose
    // callback draws the map when it is run.
    void provideThumbnailForFileRequest(const ThumbnailRequest &request, const CompletionHandler &completion);

    // The drawing callback's work: false (nothing drawn) when busy, or the file
    // is unknown, too large or no readable map.
    bool drawThumbnail(const ThumbnailRequest &request, QPainter &painter);

private:
    static void setUpProcessOnce(const QString &cacheRootDirectory);

    std::mutex m_lock;
};

} // namespace quorvix
