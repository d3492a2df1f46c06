/*
 * Resolves icon names to pictures and turns a pick into one call on an IconSelectorTarget. Stock
 * icons go out as a size-specific name, while custom, emoji and map pictures go out as an image
 * with a scale. The stock, custom and emoji providers are function-local statics, so pointers to
 * them stay usable while the process runs normally. MapCustomIconProvider is instead built for a
 * map and can be switched to another.
 */
#include "model/icon_provider.h"

#include "model/custom_image_store.h"
#include "model/emoji_icon_store.h"
#include "model/flat_stock_icons.h"
#include "model/mind_map.h"
#include "model/node_icon.h"
#include "model/stock_icons.h"

namespace quorvix {

StockIconProvider &StockIconProvider::instance() {
    static StockIconProvider provider;
    return provider;
}

bool StockIconProvider::iconNameIsEqualTo(const QString &a, const QString &b) const {
    if (a == b)
        return true;
    // Both names are brought to their 96 form on copies, since replace edits in place: "x48" and
    // "x96" both become "x96" and match.
    return QString(a).replace(QLatin1String("48"), QLatin1String("96")) ==
           QString(b).replace(QLatin1String("48"), QLatin1String("96"));
}

QImage StockIconProvider::getPreviewImage(const QString &name) const {
    return StockIcons::instance().iconNamed(FlatStockIcons::iconNameForBaseName(name, 0));
}

void StockIconProvider::selectIcon(const QString &name, bool largeSize, IconSelectorTarget *target) const {
    if (target)
        target->stockIconSelected(FlatStockIcons::iconNameForBaseName(name, largeSize ? 1 : 0));
}

namespace {

QImage customIconStorePicture(const QString &key) {
    // The local shared_ptr keeps the store alive during the lookup; without a store the picture is
    // null.
    const std::shared_ptr<CustomImageStore> store = CustomImageStore::customIconStore();
    return store ? store->customImageWithHash(key) : QImage();
}

} // namespace

CustomIconProvider &CustomIconProvider::instance() {
    static CustomIconProvider provider;
    return provider;
}

QImage CustomIconProvider::getPreviewImage(const QString &name) const {
    return customIconStorePicture(name);
}

void CustomIconProvider::selectIcon(const QString &name, bool, IconSelectorTarget *target) const {
    if (target)
        target->customIconSelected(customIconStorePicture(name), NoIconCustomScale);
}

EmojiIconProvider &EmojiIconProvider::instance() {
    static EmojiIconProvider provider;
    return provider;
}

QImage EmojiIconProvider::getPreviewImage(const QString &name) const {
    return name.isEmpty() ? QImage() : EmojiIconStore::instance().emojiImage(name, 48);
}

void EmojiIconProvider::selectIcon(const QString &name, bool largeSize, IconSelectorTarget *target) const {
    // The scale is fixed, so the pixel size alone decides how large the topic shows the emoji: 96
    // * 0.5 = 48, or 48 * 0.5 = 24.
    if (target && !name.isEmpty())
        target->customIconSelected(EmojiIconStore::instance().unscaledEmojiImage(name, largeSize ? 96 : 48), 0.5);
}

MapCustomIconProvider::MapCustomIconProvider(MindMap *map) {
    setMindMap(map);
}

// Map and store change together, and lookups use only the store. A null map drops it, after which
// previews are null and selections do nothing; the custom scale is kept.
void MapCustomIconProvider::setMindMap(MindMap *map) {
    m_mindMap = map;
    m_imageStore = map ? map->imageStore() : nullptr;
}

QImage MapCustomIconProvider::getPreviewImage(const QString &name) const {
    return m_imageStore ? m_imageStore->customImageWithHash(name) : QImage();
}

void MapCustomIconProvider::selectIcon(const QString &name, bool, IconSelectorTarget *target) const {
    if (!target)
        return;
    const QImage image = getPreviewImage(name);
    if (!image.isNull())
        target->customIconSelected(image, m_customScale);
}

} // namespace quorvix
