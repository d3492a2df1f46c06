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
    auto sketch = std::make_shared<const MapThumbnailSketch>(MapThumbnailSketch::capture(map));
    QPointer<QObject> guard(receiver);
    drawingThread()->start([sketch, pngPath, guard, done = std::move(done)] {
        const QImage image = sketch->draw(ThumbnailSize);
        // Shown first, stored after: the list need not wait for the file to reach the disk.
        if (guard)
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, image, done] {
                    if (guard && done)
                        done(image);
                },
                Qt::QueuedConnection);
        writePng(pngPath, image);
    });
    return MindMapPainter::emptyMindMapThumbnail();
}

int mapFilesReadForThumbnails() {
    return filesRead.load();
}

void noteMapFileReadForThumbnail() {
    ++filesRead;
}

} // namespace quorvix::OpenMapThumbnails
