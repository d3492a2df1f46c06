#pragma once

#include <QString>
#include <QStringList>

#include "model/stock_icon_store.h"
#include "platform/quorvix_error.h"

namespace quorvix {

// Posted by the stock icon picker after the user moved an icon.
inline const QString StockIconsChangedNotification = QStringLiteral("StockIconsChangedNotification");

// The flat icon set: 183 icons named "ic8_48_" and a base word (48-pixel
// pictures), each with a 96-pixel twin, offered in the user's own order, which
// is kept in "stock-icons.plist" in the application support folder.
class FlatStockIcons : public StockIconStore {
public:
    static constexpr int FlatIconCount = 183;

    // The process-wide set, made (and its order loaded) on first use.
    static FlatStockIcons &flatStockIcons();

    // The flat names in definition order.
    QStringList iconNames() const override { return m_iconNames; }
    const QStringList &orderedIconNames() const { return m_orderedIconNames; }

    // Size 1: the name with every "48" replaced by "96"; any other size: every "96" by "48".
    static QString iconNameForBaseName(const QString &name, int iconSize);

    void addImage(const QString &name);
    void initializeImages();
    static QString stockIconsFilePath();
    // The order file's names that are still defined, in its order, then the rest in definition order.
    void loadOrderedIcons();
    // Writes the order atomically. A failure is logged and reported through the
    // feedback centre, and answered with the error.
    bool saveOrderedIcons(QuorvixError *error = nullptr);
    // Moves one icon (indices limited to the list), then saves; equal indices answer false.
    bool moveIconFromIndex(int from, int to);

private:
    FlatStockIcons();

    QStringList m_iconNames;
    QStringList m_orderedIconNames;
};

} // namespace quorvix
