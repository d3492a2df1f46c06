#include "thumbnails/thumbnail_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <cmath>
#include <memory>

#include "base/node_shapes.h"
#include "core/initialize_core.h"
#include "formats/container/mind_map_format_detector.h"
#include "formats/container/qvrx_archive_reader.h"
#include "layout/mind_map_painter.h"
#include "model/custom_image_store.h"
#include "model/markdown_span_parser.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/user_defaults.h"
#include "store/data_mind_map_provider.h"
#include "store/data_mind_map_storage.h"
#include "store/open_map_thumbnails.h"
#include "styles/style_manager.h"

namespace quorvix {

namespace {

std::atomic_bool processSetUp{false};

// Reads a regular file whole, refusing one larger than the cap (and anything
// that is no regular file, such as a pipe or a device, which could block or
// never end).
QByteArray readRequestFile(const QString &path, qint64 maximumSize) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maximumSize)
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // The buffer is sized by the file, not by the cap, so that a small map
    // takes little of the drawing process's limited address space. A file that
    // grew since it was looked at is being written: it is left alone.
    const qint64 expected = info.size();
    QByteArray data = file.read(expected + 1);
    if (data.size() > expected)
        return QByteArray();
    return data;
}

QByteArray readWorkingFile(const QString &path, qint64 maximumSize) {
    if (path.isEmpty())
        return QByteArray();
    return readRequestFile(path, maximumSize);
}

} // namespace

const ThumbnailLimits &ThumbnailProvider::limits() {
    static const ThumbnailLimits value;
    return value;
}

ThumbnailProvider::ThumbnailProvider(const QString &cacheRootDirectory) {
    setUpProcessOnce(cacheRootDirectory);
}

void ThumbnailProvider::setUpProcessOnce(const QString &cacheRootDirectory) {
    if (processSetUp.exchange(true))
        return;
    // The style options below are stored as user settings: keep them in the
    // process's own folder, never in the user's settings of the application.
    if (!cacheRootDirectory.isEmpty())
        UserDefaults::standardUserDefaults().setStorageFile(
            QDir(cacheRootDirectory).filePath(QStringLiteral("settings.ini")));
    QImageReader::setAllocationLimit(limits().maximumImageAllocationMiB);
    initCloudShapePoints();
    MarkdownSpanParser::initMarkdownSupport();
    StyleManager::styleManager()->options()->setColorMode(StyleColorModeLight);
    initializeCore();
    // Zipped maps from outside are unpacked within the plug-in's own limits.
    DataMindMapStorage::setContainerReaderFactory(
        [](const QByteArray &data) -> std::unique_ptr<MapContainerReader> {
            auto reader = std::make_unique<QvrxArchiveReader>(data);
            if (!reader->isValid())
                return nullptr;
            reader->setMaximumEntrySize(limits().maximumEntrySize);
            reader->setMaximumTotalSize(limits().maximumUnzippedSize);
            return reader;
        });
    if (!cacheRootDirectory.isEmpty())
        DataMindMapProvider::initDataMindMapProvider(
            QDir(cacheRootDirectory).filePath(QStringLiteral("Quorvix QL")));
}

int ThumbnailProvider::extensionToFormatType(const QString &extension) {
    if (extension.compare(QLatin1String("qvrx"), Qt::CaseInsensitive) == 0)
        return MindMapFormatXml;
    if (extension.compare(QLatin1String("mm"), Qt::CaseInsensitive) == 0)
        return MindMapFormatFreeMind;
    if (extension.compare(QLatin1String("opml"), Qt::CaseInsensitive) == 0)
        return MindMapFormatOpml;
    return MindMapFormatUnknown;
}

int ThumbnailProvider::contentFormatType(const QByteArray &data, int extensionFormat) {
    switch (const int format = MindMapFormatDetector::contentFormatType(data, extensionFormat)) {
    case MindMapFormatQvrx:
        return MindMapFormatXml;
    case MindMapFormatQvr:
        // The older property-list maps have no reader here.
        return MindMapFormatUnknown;
    default:
        return format;
    }
}

void ThumbnailProvider::provideThumbnailForFileRequest(const ThumbnailRequest &request,
                                                       const CompletionHandler &completion) {
    const ThumbnailReply reply = ThumbnailReply::replyWithContextSize(
        request.maximumSize, [this, request](QPainter &painter) { return drawThumbnail(request, painter); });
    completion(reply, QuorvixError());
}

bool ThumbnailProvider::drawThumbnail(const ThumbnailRequest &request, QPainter &painter) {
    std::unique_lock<std::mutex> guard(m_lock, std::try_to_lock);
    if (!guard.owns_lock())
        return false;

    const QSize pixelSize(int(std::ceil(request.maximumSize.width() * request.scale)),
                          int(std::ceil(request.maximumSize.height() * request.scale)));
    if (pixelSize.width() < 1 || pixelSize.height() < 1 || pixelSize.width() > limits().maximumPixelSide ||
        pixelSize.height() > limits().maximumPixelSide)
        return false;
    if (!request.fileURL.isLocalFile())
        return false;
    const QString path = request.fileURL.toLocalFile();

    const int named = extensionToFormatType(QFileInfo(path).suffix());
    if (named == MindMapFormatUnknown)
        return false;
    const QByteArray fileData = readRequestFile(path, limits().maximumFileSize);
    if (fileData.isEmpty())
        return false;
    const int format = contentFormatType(fileData, named);
    if (format == MindMapFormatUnknown)
        return false;

    std::unique_ptr<DataMindMapStorage> storage;
    std::unique_ptr<MindMap> map;
    QByteArray mapData;
    if (format == MindMapFormatXml) {
        storage = std::make_unique<DataMindMapStorage>(fileData);
        map = std::make_unique<MindMap>(nullptr, storage->imageStore());
        if (storage->isOpen())
            mapData = readWorkingFile(storage->cacheMindMapFileName(), qint64(limits().maximumEntrySize));
    } else {
        map = std::make_unique<MindMap>(nullptr, CustomImageStore::nullImageStore());
        mapData = fileData;
    }

    bool drawn = false;
    if (!mapData.isEmpty() && map->readFromData(mapData, QString(), format)) {
        // A large map is sketched, as the application's lists do: at this size its topics are
        // far below a pixel, and the painter's own pass drew a blank picture after seconds.
        const QImage image = OpenMapThumbnails::drawAtOnce(map.get(), pixelSize,
                                                           ThumbnailHighResolution | ThumbnailNoFrame);
        if (!image.isNull()) {
            painter.drawImage(QRectF(QPointF(0, 0), request.maximumSize), image);
            drawn = true;
        }
    }

    if (const std::shared_ptr<StyleSheet> sheet = map->styleSheet(); sheet && sheet->isCustomStyle())
        StyleManager::styleManager()->unregisterStyle(sheet);
    map.reset();
    storage.reset();
    return drawn;
}

} // namespace quorvix
