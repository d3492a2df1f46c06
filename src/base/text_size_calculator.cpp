#include "base/text_size_calculator.h"

#include <QGuiApplication>
#include <QTextLayout>
#include <QTextOption>

#include "base/line_breaks.h"

namespace quorvix {

namespace {

// QTextLayout breaks lines only at U+2028; every other line break becomes one.
QString layoutText(const QString &text) {
    QString result = normalizeLineBreaks(text);
    result.replace(u'\n', QChar::LineSeparator);
    return result;
}

QSizeF measure(const QString &text, const QFont &font, const QList<QTextLayout::FormatRange> &formats) {
    QTextLayout layout(layoutText(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    if (!formats.isEmpty())
        layout.setFormats(formats);
    qreal width = 0;
    qreal height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(1.0e7);
        line.setPosition(QPointF(0, height));
        height += line.height();
        width = qMax(width, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(width, height);
}

} // namespace

size_t qHash(const TextSizeCalculator::Key &key, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, key.text.string());
    seed = combine(seed, key.font);
    seed = combine(seed, key.formatted);
    for (const AttributedRun &run : key.text.runs()) {
        seed = combine(seed, run.start);
        seed = combine(seed, run.length);
        if (run.attributes.font)
            seed = combine(seed, *run.attributes.font);
    }
    return seed;
}

TextSizeCalculator::TextSizeCalculator() {
    // A font installed or removed may change what a remembered text measures.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [this] { clearCache(); });
}

TextSizeCalculator &TextSizeCalculator::instance() {
    static TextSizeCalculator *calculator = new TextSizeCalculator(); // lives for the process
    return *calculator;
}

void TextSizeCalculator::clearCache() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_cache.clear();
}

QSizeF TextSizeCalculator::cachedSize(const Key &key) const {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_cache.constFind(key);
        if (it != m_cache.cend())
            return it.value();
    }
    const QSizeF size = key.formatted ? measure(key.text.string(), key.font, key.text.formatRanges())
                                      : measure(key.text.string(), key.font, {});
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_cache.size() >= kCacheCapacity)
        m_cache.clear();
    m_cache.insert(key, size);
    return size;
}

QSizeF TextSizeCalculator::sizeForText(const QString &text, const QFont &font) const {
    return cachedSize(Key{AttributedString(text), font, false});
}

QSizeF TextSizeCalculator::sizeForAttributedString(const AttributedString &text,
                                                   const QFont &defaultFont) const {
    return cachedSize(Key{text, defaultFont, true});
}

} // namespace quorvix
