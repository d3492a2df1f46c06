#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "model/custom_image_store.h"
#include "model/emoji_icon_store.h"
#include "model/flat_stock_icons.h"
#include "model/icon_history_store.h"
#include "model/icon_provider.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "panels/icons/icon_browsers.h"
#include "panels/icons/icon_picker_panel.h"
#include "platform/user_defaults.h"

namespace quorvix::test {

// Records what providers, browsers and the panel hand on.
class RecordingIconTarget : public IconSelectorTarget, public IconPickerPanelDelegate {
public:
    void stockIconSelected(const QString &name) override { stockNames << name; }
    void customIconSelected(const QImage &image, double scale) override {
        images << image;
        scales << scale;
    }
    void iconPickerIconPicked(const QString &name, bool addAsImage) override {
        picked << name;
        asImage << addAsImage;
    }
    void addIconFromImage(const QImage &image, double scale) override {
        images << image;
        scales << scale;
    }
    int calls() const { return int(stockNames.size() + images.size() + picked.size()); }

    QStringList stockNames;
    QList<QImage> images;
    QList<double> scales;
    QStringList picked;
    QList<bool> asImage;
};

// A private custom icon store with `count` pictures of distinct colours.
inline QStringList fillIconTestStore(const QString &folder, int count) {
    QDir().mkpath(folder);
    std::shared_ptr<CustomImageStore> store = CustomImageStore::initCustomIconStore(folder, false);
    store->deleteAllImages();
    QStringList keys;
    for (int i = 0; i < count; ++i) {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
        keys << store->importImage(image, 240);
    }
    // In the store's listing order.
    keys.sort();
    return keys;
}

// Resets the shared icon lists the pages show: the emoji defaults, the stock
// order, an empty history, the small size, no custom order file.
inline void resetIconLists() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const QString &key :
         {IconPickerLargeIconSizeKey, IconPickerSelectedTabKey, QStringLiteral("AddEmojisMessageDisplayed")})
        defaults.removeObjectForKey(key);
    QFile::remove(CustomIconViewController::orderFilePath());
    QFile::remove(FlatStockIcons::stockIconsFilePath());
    FlatStockIcons::flatStockIcons().loadOrderedIcons();
    QFile::remove(EmojiIconStore::emojiFilePath());
    EmojiIconStore::instance().loadEmojiIcons();
    QFile::remove(IconHistoryStore::historyFilePath());
    IconHistoryStore::instance().loadHistory();
    IconHistoryStore::instance().changed();
}

} // namespace quorvix::test
