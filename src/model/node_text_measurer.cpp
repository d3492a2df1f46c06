/*
 * Hands out the measurer that topics use for their text sizes: the installed one if there is one,
 * otherwise a default that forwards to the shared calculators and caches minimum text boxes. The
 * choice is made at each instance() call, so setInstance() takes effect from the next call on.
 */
#include "model/node_text_measurer.h"

#include <QList>
#include <QPair>

#include "styles/min_text_size_calculator.h"
#include "base/text_size_calculator.h"

namespace quorvix {

namespace {

class DefaultNodeTextMeasurer : public NodeTextMeasurer {
public:
    QSizeF sizeForText(const QString &text, const QFont &font) override {
        return TextSizeCalculator::instance().sizeForText(text, font);
    }
    QSizeF sizeForAttributedString(const AttributedString &text, const QFont &defaultFont) override {
        return TextSizeCalculator::instance().sizeForAttributedString(text, defaultFont);
    }
    QSizeF minTextSizeForFont(const QFont &font) override {
        // Topics of one level share a font: keep the last few boxes rather than
        // measuring the sample text again for every topic.
        for (const auto &entry : std::as_const(m_recent))
            if (entry.first == font)
                return entry.second;
        const QSizeF size = MinTextSizeCalculator::instance().minTextSizeForFont(font);
        // Drops the oldest entry once eight are held, which keeps the linear search short. A hit
        // does not move its entry, so entries leave in the order they were added.
        if (m_recent.size() >= 8)
            m_recent.removeFirst();
        m_recent.append(qMakePair(font, size));
        return size;
    }

private:
    QList<QPair<QFont, QSizeF>> m_recent;
};

NodeTextMeasurer *installedMeasurer = nullptr;

} // namespace

NodeTextMeasurer &NodeTextMeasurer::instance() {
    if (installedMeasurer)
        return *installedMeasurer;
    static DefaultNodeTextMeasurer *fallback = new DefaultNodeTextMeasurer(); // lives for the process
    return *fallback;
}

void NodeTextMeasurer::setInstance(NodeTextMeasurer *measurer) {
    // Whoever installs a measurer must replace it or pass nullptr before deleting it, because
    // instance() dereferences this pointer.
    installedMeasurer = measurer;
}

bool NodeTextMeasurer::measuresWithTextSizeCalculator() {
    return installedMeasurer == nullptr;
}

} // namespace quorvix
