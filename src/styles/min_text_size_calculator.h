#pragma once

#include <QFont>
#include <QList>
#include <QPair>
#include <QSizeF>

#include <functional>

#include "platform/notification_center.h"

#include "styles/style_notifications.h"

namespace quorvix {


// The minimum text box of a font: a square whose side is the line height of
// the sample "Wyg", so that an empty or short text still has a line's height.
// The answers for the style sheet's fonts (central theme, main branch, sub
// branch, free text) are kept, each measured when it is first asked for, and
// forgotten whenever those fonts change; other fonts are measured on every
// request.
class MinTextSizeCalculator {
public:
    using StyleSheetFontsProvider = std::function<QList<QFont>()>;

    static MinTextSizeCalculator &instance();
    ~MinTextSizeCalculator();

    QSizeF minTextSizeForFont(const QFont &font) const;
    QSizeF calcTextSizeForFont(const QFont &font) const;

    // Where the style sheet's current fonts come from, in the order central
    // theme, main branch, sub branch, text. Setting it rebuilds the cache.
    void setStyleSheetFontsProvider(StyleSheetFontsProvider provider);
    // Rebuilds the cache from the provider (also run on the style fonts notification).
    void styleSheetFontsChanged(const Notification *notification = nullptr);

    bool isCachedFont(const QFont &font) const;
    int cachedFontCount() const { return int(m_styleSheetFonts.size()); }

private:
    MinTextSizeCalculator();

    StyleSheetFontsProvider m_provider;
    // A style sheet font with its box, empty until the font is first asked for: measuring loads the
    // font, which a start-up should not do for fonts nothing shows yet.
    mutable QList<QPair<QFont, QSizeF>> m_styleSheetFonts;
    NotificationCenter::Token m_observer = 0;
};

} // namespace quorvix
