#include "model/icon_provider.h"

namespace quorvix {

StockIconProvider &StockIconProvider::instance() {
    static StockIconProvider provider;
    return provider;
}

bool StockIconProvider::iconNameIsEqualTo(const QString &a, const QString &b) const {
    if (a == b)
        return true;
    return QString(a).replace(QLatin1String("48"), QLatin1String("96")) ==
           QString(b).replace(QLatin1String("48"), QLatin1String("96"));
}

CustomIconProvider &CustomIconProvider::instance() {
    static CustomIconProvider provider;
    return provider;
}

EmojiIconProvider &EmojiIconProvider::instance() {
    static EmojiIconProvider provider;
    return provider;
}

} // namespace quorvix
