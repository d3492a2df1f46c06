/*
 * Measures the smallest text box of a font and remembers it for the fonts a provider lists.
 * Setting a provider or receiving the style fonts notification rebuilds the list with unmeasured
 * entries. minTextSizeForFont then fills an entry on its first request and measures unlisted fonts
 * afresh.
 */
#include "styles/min_text_size_calculator.h"

#include <algorithm>

#include "base/text_size_calculator.h"

namespace quorvix {

namespace {
const QString MinTextSample = QStringLiteral("Wyg"); // a capital and two descenders
} // namespace

MinTextSizeCalculator &MinTextSizeCalculator::instance() {
    static MinTextSizeCalculator *calculator = new MinTextSizeCalculator(); // lives for the process
    return *calculator;
}

MinTextSizeCalculator::MinTextSizeCalculator() {
    m_observer = NotificationCenter::defaultCenter().addObserver(
        QuorvixStyleFontsChangeNotification, nullptr,
        [this](const Notification &notification) { styleSheetFontsChanged(&notification); }, this);
    // No provider is set yet at this point, so this first call leaves the list empty.
    styleSheetFontsChanged(nullptr);
}

MinTextSizeCalculator::~MinTextSizeCalculator() {
    NotificationCenter::defaultCenter().removeObserver(m_observer);
}

QSizeF MinTextSizeCalculator::calcTextSizeForFont(const QFont &font) const {
    const qreal h = TextSizeCalculator::instance().sizeForText(MinTextSample, font).height();
    return QSizeF(h, h);
}

QSizeF MinTextSizeCalculator::minTextSizeForFont(const QFont &font) const {
    for (auto &entry : m_styleSheetFonts) {
        if (entry.first == font) {
            // A default QSizeF is -1 by -1 and so counts as empty, which marks an entry not yet
            // measured. The entry is taken by reference and the list is mutable, so the result
            // stays in the cache.
            if (entry.second.isEmpty())
                entry.second = calcTextSizeForFont(font);
            return entry.second;
        }
    }
    return calcTextSizeForFont(font);
}

bool MinTextSizeCalculator::isCachedFont(const QFont &font) const {
    for (const auto &entry : m_styleSheetFonts) {
        if (entry.first == font)
            return true;
    }
    return false;
}

void MinTextSizeCalculator::setStyleSheetFontsProvider(StyleSheetFontsProvider provider) {
    m_provider = std::move(provider);
    styleSheetFontsChanged(nullptr);
}

void MinTextSizeCalculator::styleSheetFontsChanged(const Notification *) {
    m_styleSheetFonts.clear();
    if (!m_provider)
        return;
    const QList<QFont> fonts = m_provider();
    for (const QFont &font : fonts) {
        // Fonts repeated among the roles are listed once: A, B, B, A gives two entries, and
        // cachedFontCount returns 2.
        const bool listed = std::any_of(m_styleSheetFonts.cbegin(), m_styleSheetFonts.cend(),
                                        [&font](const QPair<QFont, QSizeF> &entry) { return entry.first == font; });
        if (!listed)
            m_styleSheetFonts.append(qMakePair(font, QSizeF()));
    }
}

} // namespace quorvix
