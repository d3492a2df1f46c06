/*
 * Draws a sample mind map in a given style sheet and keeps the picture under that sheet's key. A
 * request that misses the cache picks one of two sample maps, puts the sheet on it, renders it and
 * then gives the map the default sheet back. Style notifications drop single entries, so the next
 * request for that key draws afresh. Both maps are shared by successive requests, so one render
 * has to finish before another starts.
 */
#include "layout/style_preview_cache.h"

#include "layout/mind_map_painter.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/string_table.h"
#include "styles/relation_style.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"

#include <QDir>
#include <QFile>

namespace quorvix {

namespace {

constexpr qreal kPixelRatio = 2.0;

std::unique_ptr<MindMap> readSample(const QByteArray &data) {
    auto map = std::make_unique<MindMap>(nullptr, CustomImageStore::nullImageStore());
    if (!data.isEmpty())
        map->readFromData(data, QString(), MindMapFormatXml);
    return map;
}

} // namespace

QByteArray StylePreviewCache::sampleMapData() {
    QFile file(QDir(resourceDirectory()).filePath(QStringLiteral("style_sample.qvrx")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

StylePreviewCache &StylePreviewCache::instance() {
    // Created on first use and never deleted, so its destructor does not run at program exit.
    static StylePreviewCache *cache = new StylePreviewCache();
    return *cache;
}

StylePreviewCache::StylePreviewCache(const QByteArray &sampleMapData) {
    // Only a null array selects the resource. An empty array that is not null is kept, and
    // readSample then reads nothing into the maps.
    const QByteArray data = sampleMapData.isNull() ? StylePreviewCache::sampleMapData() : sampleMapData;
    m_mindMap = readSample(data);
    m_angledMindMap = readSample(data);
    if (!m_angledMindMap->centralThemes().isEmpty()) {
        m_angledMindMap->centralThemes().first()->setDefaultLayoutMode(LayoutStrictHorizontal);
        m_angledMindMap->validateElementStates();
    }
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const QString &name :
         {styleSheetChangedNotification, styleSheetRemovedNotification, styleSheetAddedNotification})
        m_observers << center.addObserver(
            name, nullptr, [this](const Notification &note) { styleManagerChangedNotify(note); });
}

// The observers capture this, so they must be gone before the cache is.
StylePreviewCache::~StylePreviewCache() {
    for (const NotificationCenter::Token token : std::as_const(m_observers))
        NotificationCenter::defaultCenter().removeObserver(token);
}

void StylePreviewCache::styleManagerChangedNotify(const Notification &notification) {
    // The three notifications carry the sheet as their object.
    if (const auto *sheet = static_cast<const StyleSheet *>(notification.object))
        m_cache.remove(sheet->styleKeyName());
}

QImage StylePreviewCache::stylePreviewImage(const std::shared_ptr<StyleSheet> &sheet) {
    if (!sheet)
        return QImage();
    const QString key = sheet->styleKeyName();
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    // Orthogonal and rounded parent lines are shown on the strictly horizontal sample, other path
    // styles on the sample as stored.
    const RelationPathStyle path = sheet->parentRelationStyle()->relationPathStyle();
    MindMap *sample = path == PathOrtho || path == PathRounded ? m_angledMindMap.get() : m_mindMap.get();
    sample->assignStyleSheet(sheet);
    sample->validateElementStates();
    QImage image =
        MindMapPainter::createThumbnailImage(sample, cPreviewSize * kPixelRatio, ThumbnailHighResolution);
    // The thumbnail is requested at 384 by 216; with the ratio set to 2, Qt paints such an image
    // 192 by 108 points large.
    image.setDevicePixelRatio(kPixelRatio);
    sample->assignStyleSheet(StyleManager::styleManager()->defaultStyle());
    ++m_renderCount;
    m_cache.insert(key, image);
    return image;
}

} // namespace quorvix
