#include "store/open_map_thumbnails.h"

#include <QBuffer>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <memory>

#include "layout/map_thumbnail_sketch.h"
#include "layout/mind_map_painter.h"
#include "model/mind_map.h"
#include "platform/kept_threads.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "store/store_files.h"

namespace quorvix::OpenMapThumbnails {

namespace {

std::atomic<int> filesRead{0};

// The size of every list thumbnail (shown at 64 x 42, drawn for twice the pixels).
const QSize ThumbnailSize(108, 72);

QThreadPool *drawingThread() {
    static QThreadPool *pool = makeKeptThreadPool(1, 30000);
    return pool;
}

void writePng(const QString &path, const QImage &image) {
    if (path.isEmpty() || image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    // A thumbnail not written is drawn again next time: nothing is lost.
    if (buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
        writeStoreFileAtomically(path, png);
}

using Delivery = std::function<void(const QImage &)>;

// Draws the sketch on the kept thread and hands the picture to `delivered` on the main thread
// (through `context`, unless it is gone by then), then writes it to `pngPath`.
void drawOnThread(std::shared_ptr<const MapThumbnailSketch> sketch, const QString &pngPath, QObject *context,
                  Delivery delivered) {
    QPointer<QObject> guard(context);
    drawingThread()->start([sketch = std::move(sketch), pngPath, guard, delivered = std::move(delivered)] {
        const QImage image = sketch->draw(ThumbnailSize);
        // Shown first, stored after: the list need not wait for the file to reach the disk.
        if (guard)
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, image, delivered] {
                    if (guard && delivered)
                        delivered(image);
                },
                Qt::QueuedConnection);
        writePng(pngPath, image);
    });
}

// The picture drawn ahead for one shown map, as the map was when it was sketched. Main thread only.
struct DrawnAhead {
    const MindMap *map = nullptr;
    quint64 stateKey = 0;
    qsizetype topics = 0;
    bool ready = false;
    QImage image;
    // Those that asked while it was being drawn, and where the picture goes once it is there.
    QList<std::pair<QPointer<QObject>, Delivery>> waiting;
    QString pngPath;

    bool isOf(const MindMap *shown) const {
        return shown && shown == map && shapeKey(shown) == stateKey && shown->nodes().size() == topics;
    }
    // Grows with every change of what the thumbnail shows: its topics, their places and sizes.
    static quint64 shapeKey(const MindMap *shown) {
        return shown->geometryGeneration() + shown->structureGeneration() + shown->outlineStamp();
    }
};

std::shared_ptr<DrawnAhead> &drawnAhead() {
    static std::shared_ptr<DrawnAhead> ahead;
    return ahead;
}

// What receives the pictures drawn ahead on the main thread.
QObject *aheadReceiver() {
    static QObject *receiver = new QObject;
    return receiver;
}

// The loaded map of the first editor whose storage `matches`.
MindMap *shownMindMapWhere(const std::function<bool(const MindMapStorage &)> &matches) {
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        const MindMapStorage *storage = editor->currentStorage();
        if (!storage || !matches(*storage))
            continue;
        MindMap *map = editor->shownMindMap();
        if (map && map->enabled() && !map->isLoadingOrPasting() && !map->nodes().isEmpty())
            return map;
    }
    return nullptr;
}

} // namespace

MindMap *shownMindMap(const MindMapProvider *provider, const QString &id) {
    if (!provider || id.isEmpty())
        return nullptr;
    return shownMindMapWhere(
        [&](const MindMapStorage &storage) { return storage.provider() == provider && storage.id() == id; });
}

MindMap *shownLocalStoreMindMap(const QString &guid) {
    if (guid.isEmpty())
        return nullptr;
    return shownMindMapWhere([&](const MindMapStorage &storage) {
        return storage.provider() && storage.provider()->type() == ProviderType::Local &&
               storage.guid().compare(guid, Qt::CaseInsensitive) == 0;
    });
}

QImage draw(MindMap *map, const QString &pngPath, QObject *receiver,
            std::function<void(const QImage &)> done) {
    if (!map)
        return QImage();
    if (map->nodes().size() <= PaintedAtOnceTopics) {
        const QImage image = MindMapPainter::createThumbnailImage(map);
        writePng(pngPath, image);
        return image;
    }
    if (const std::shared_ptr<DrawnAhead> ahead = std::exchange(drawnAhead(), nullptr); ahead && ahead->isOf(map)) {
        if (ahead->ready) {
            if (!pngPath.isEmpty())
                drawingThread()->start([pngPath, image = ahead->image] { writePng(pngPath, image); });
            return ahead->image;
        }
        ahead->waiting.append({QPointer<QObject>(receiver), std::move(done)});
        ahead->pngPath = pngPath;
        return MindMapPainter::emptyMindMapThumbnail();
    }
    drawOnThread(std::make_shared<const MapThumbnailSketch>(MapThumbnailSketch::capture(map)), pngPath, receiver,
                 std::move(done));
    return MindMapPainter::emptyMindMapThumbnail();
}

QImage drawAtOnce(MindMap *map) {
    return drawAtOnce(map, ThumbnailSize, 0);
}

QImage drawAtOnce(MindMap *map, const QSize &size, quint32 options) {
    if (!map || map->nodes().size() <= PaintedAtOnceTopics)
        return MindMapPainter::createThumbnailImage(map, size, options);
    // As the painter's pass would, on a map whose states may not have been brought up to date.
    map->validateElementStates();
    return MapThumbnailSketch::capture(map).draw(size, !(options & ThumbnailNoFrame));
}

void drawAhead(MindMap *map) {
    if (!map || map->nodes().size() <= PaintedAtOnceTopics || !map->enabled() || map->isLoadingOrPasting())
        return;
    auto ahead = std::make_shared<DrawnAhead>();
    ahead->map = map;
    ahead->stateKey = DrawnAhead::shapeKey(map);
    ahead->topics = map->nodes().size();
    drawnAhead() = ahead;
    drawOnThread(std::make_shared<const MapThumbnailSketch>(MapThumbnailSketch::capture(map)), QString(),
                 aheadReceiver(), [drawn = ahead](const QImage &image) {
                     drawn->ready = true;
                     drawn->image = image;
                     // Asked for meanwhile: handed over and stored as a picture drawn then would be.
                     if (!drawn->waiting.isEmpty()) {
                         for (const auto &[guard, done] : std::exchange(drawn->waiting, {}))
                             if (guard && done)
                                 done(image);
                         if (!drawn->pngPath.isEmpty())
                             drawingThread()->start(
                                 [path = drawn->pngPath, image] { writePng(path, image); });
                     }
                 });
}

bool isDrawnAheadReady(const MindMap *map) {
    return drawnAhead() && drawnAhead()->ready && drawnAhead()->isOf(map);
}

int mapFilesReadForThumbnails() {
    return filesRead.load();
}

void noteMapFileReadForThumbnail() {
    ++filesRead;
}

} // namespace quorvix::OpenMapThumbnails
