#include "base/text_size_calculator.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <optional>

#include "base/line_breaks.h"
#include "base/unwrapped_text_layout.h"
#include "platform/kept_threads.h"

namespace quorvix {

namespace {

QSizeF measure(const QString &text, const QFont &font, const QList<QTextLayout::FormatRange> &formats) {
    QTextLayout layout(textForLineLayout(text), font);
    if (!formats.isEmpty())
        layout.setFormats(formats);
    const UnwrappedLines lines = layOutUnwrapped(layout, [](double) { return 0.0; });
    return QSizeF(lines.width, lines.height);
}

// The characters a one-line text may hold to be measured from the font's metrics: Latin, its
// extensions and the spacing modifiers, without controls (which include every line break but the
// two separators, which lie above) and without the soft hyphen. Combining marks, right-to-left and
// complex scripts all lie above; the line layout treats none of these characters specially.
constexpr char16_t kSimpleCharacterLimit = 0x0300;

bool isSimpleCharacter(char16_t c) {
    return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && c != 0xAD && c < kSimpleCharacterLimit;
}

using Coverage = std::bitset<kSimpleCharacterLimit>;

// What the shortcut needs of a font: taken once per font, which of those characters the font
// itself has glyphs for (the font matched first, without the fallback fonts a layout turns to for a
// missing glyph) and the height of a line with its leading; taken per character the first time a
// text ends in it (a glyph is loaded for it), whether its glyph reaches past its advance.
struct FontFacts {
    Coverage coverage;
    qreal lineHeight = 0;
    // Under the store's mutex.
    Coverage overhangKnown;
    Coverage overhanging;
};

struct FontFactsStore {
    std::mutex mutex;
    QHash<QFont, std::shared_ptr<FontFacts>> facts;
    // The font asked for last, compared before hashing: a map's topics mostly share a font.
    QFont lastFont;
    std::shared_ptr<FontFacts> lastFacts;
};

FontFactsStore &fontFactsStore() {
    static FontFactsStore *store = new FontFactsStore(); // lives for the process
    return *store;
}

void forgetFontFacts() {
    FontFactsStore &store = fontFactsStore();
    std::lock_guard<std::mutex> guard(store.mutex);
    store.facts.clear();
    store.lastFacts.reset();
}

std::shared_ptr<FontFacts> factsOf(const QFont &font) {
    FontFactsStore &store = fontFactsStore();
    std::lock_guard<std::mutex> guard(store.mutex);
    if (store.lastFacts && store.lastFont == font)
        return store.lastFacts;
    std::shared_ptr<FontFacts> &entry = store.facts[font];
    if (!entry) {
        auto facts = std::make_shared<FontFacts>();
        const QRawFont raw = QRawFont::fromFont(font);
        const QFontMetricsF metrics(font);
        if (raw.isValid())
            for (char16_t c = 0x20; c < kSimpleCharacterLimit; ++c)
                if (isSimpleCharacter(c) && raw.supportsCharacter(QChar(c)))
                    facts->coverage.set(c);
        facts->lineHeight =
            std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading()));
        entry = std::move(facts);
    }
    store.lastFont = font;
    store.lastFacts = entry;
    return entry;
}

// Whether the glyph of a character the font covers reaches past its advance.
bool overhangs(FontFacts &facts, const QFont &font, char16_t c) {
    std::lock_guard<std::mutex> guard(fontFactsStore().mutex);
    if (!facts.overhangKnown.test(c)) {
        if (QFontMetricsF(font).rightBearing(QChar(c)) < 0)
            facts.overhanging.set(c);
        facts.overhangKnown.set(c);
    }
    return facts.overhanging.test(c);
}

// The size of a non-empty text that is one line of simple characters, all in the font, whose last
// glyph stays within its advance: the sum of the advances by the line height with its leading,
// which is what the line layout gives for it.
std::optional<QSizeF> simpleLineSize(const QString &text, const QFont &font) {
    if (text.isEmpty())
        return std::nullopt;
    const std::shared_ptr<FontFacts> facts = factsOf(font);
    for (const QChar c : text)
        if (!isSimpleCharacter(c.unicode()) || !facts->coverage.test(c.unicode()))
            return std::nullopt;
    // A last glyph that reaches past its advance widens the laid-out line: left to the layout.
    if (overhangs(*facts, font, text.back().unicode()))
        return std::nullopt;
    return QSizeF(QFontMetricsF(font).horizontalAdvance(text), facts->lineHeight);
}

// The font of a formatted text that is one run changing nothing but the colour; null for more
// runs (the layout shapes each run apart, so kerning and ligatures stop at their ends) and for a
// run that changes the baseline or the decoration.
const QFont *singleFontOf(const AttributedString &text, const QFont &defaultFont) {
    if (text.runs().size() != 1)
        return nullptr;
    const TextAttributes &a = text.runs().first().attributes;
    if (a.superscript != 0 || a.underlineStyle != 0 || a.strikethroughStyle != 0)
        return nullptr;
    return a.font ? &*a.font : &defaultFont;
}

std::atomic<bool> s_fontMetricsShortcut{true};
std::atomic<bool> s_checkShortcut{false};
std::atomic<qsizetype> s_shortcutsChecked{0};
std::atomic<qsizetype> s_shortcutMismatches{0};

} // namespace

QSizeF TextSizeCalculator::measureWithLineLayout(const AttributedString &text, const QFont &font,
                                                 bool formatted) {
    return formatted ? measure(text.string(), font, text.formatRanges()) : measure(text.string(), font, {});
}

void TextSizeCalculator::setFontMetricsShortcutEnabled(bool enabled) {
    s_fontMetricsShortcut = enabled;
}

void TextSizeCalculator::setFontMetricsShortcutChecked(bool checked) {
    s_checkShortcut = checked;
    s_shortcutsChecked = 0;
    s_shortcutMismatches = 0;
}

TextSizeCalculator::ShortcutCheck TextSizeCalculator::fontMetricsShortcutCheck() {
    return {s_shortcutsChecked, s_shortcutMismatches};
}

TextSizeCalculator::Probe TextSizeCalculator::probeOf(const QString &string, const AttributedString *attributed,
                                                      const QFont &font) {
    QtPrivate::QHashCombine combine;
    size_t seed = QHashSeed::globalSeed();
    seed = combine(seed, string);
    seed = combine(seed, font);
    seed = combine(seed, attributed != nullptr);
    if (attributed)
        for (const AttributedRun &run : attributed->runs()) {
            seed = combine(seed, run.start);
            seed = combine(seed, run.length);
            if (run.attributes.font)
                seed = combine(seed, *run.attributes.font);
        }
    return Probe{string, attributed, font, seed};
}

bool TextSizeCalculator::matches(const Key &key, const Probe &probe) {
    if (key.formatted != (probe.attributed != nullptr))
        return false;
    if (probe.attributed ? !(key.text == *probe.attributed) : key.text.string() != probe.string)
        return false;
    return key.font == probe.font;
}

std::optional<QSizeF> TextSizeCalculator::rememberedSize(const Probe &probe) const {
    if (m_slots.empty())
        return std::nullopt;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = probe.hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.entry == 0)
            return std::nullopt;
        if (slot.hash == probe.hash) {
            const Entry &entry = m_entries[slot.entry - 1];
            if (matches(entry.key, probe))
                return entry.size;
        }
    }
}

void TextSizeCalculator::rememberSize(const Probe &probe, QSizeF size) const {
    // Another thread may have measured the same text meanwhile.
    if (!m_slots.empty()) {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = probe.hash & mask; m_slots[i].entry != 0; i = (i + 1) & mask)
            if (m_slots[i].hash == probe.hash && matches(m_entries[m_slots[i].entry - 1].key, probe)) {
                m_entries[m_slots[i].entry - 1].size = size;
                return;
            }
    }
    if (qsizetype(m_entries.size()) >= kCacheCapacity) {
        m_entries.clear();
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
    }
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        growSlots(std::max<size_t>(1024, m_slots.size() * 2));
    m_entries.push_back(Entry{Key{probe.attributed ? *probe.attributed : AttributedString(probe.string), probe.font,
                                  probe.attributed != nullptr},
                              size});
    const size_t mask = m_slots.size() - 1;
    size_t i = probe.hash & mask;
    while (m_slots[i].entry != 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{probe.hash, quint32(m_entries.size())};
}

void TextSizeCalculator::growSlots(size_t slotCount) const {
    std::vector<Slot> grown(slotCount);
    const size_t mask = grown.size() - 1;
    for (const Slot &slot : m_slots)
        if (slot.entry != 0) {
            size_t i = slot.hash & mask;
            while (grown[i].entry != 0)
                i = (i + 1) & mask;
            grown[i] = slot;
        }
    m_slots.swap(grown);
}

void TextSizeCalculator::reserveSizes(qsizetype count) {
    const size_t wanted = size_t(std::clamp<qsizetype>(count, 0, kCacheCapacity));
    std::lock_guard<std::mutex> guard(m_mutex);
    // At least twice the entries, as remembering keeps it.
    size_t slotCount = std::max<size_t>(1024, m_slots.size());
    while (wanted * 2 > slotCount)
        slotCount *= 2;
    if (slotCount > m_slots.size())
        growSlots(slotCount);
}

TextSizeCalculator::TextSizeCalculator() {
    // A font installed or removed may change what a remembered text measures.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [this] {
            forgetFontFacts();
            clearCache();
        });
}

TextSizeCalculator &TextSizeCalculator::instance() {
    static TextSizeCalculator *calculator = new TextSizeCalculator(); // lives for the process
    return *calculator;
}

void TextSizeCalculator::clearCache() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_entries.clear();
    m_slots.clear();
    m_linesAhead.clear();
    m_hasLinesAhead = false;
}

qsizetype TextSizeCalculator::rememberedSizes() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return qsizetype(m_entries.size());
}

qsizetype TextSizeCalculator::linesMeasuredAhead() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return qsizetype(m_linesAhead.size());
}

TextSizeCalculator::LineKey TextSizeCalculator::lineKey(const QString &text, const QFont &font) {
    QtPrivate::QHashCombine combine;
    size_t hash = combine(QHashSeed::globalSeed(), text);
    hash = combine(hash, font);
    return LineKey{text, font, hash};
}

std::optional<QSizeF> TextSizeCalculator::takeLineMeasuredAhead(const QString &text,
                                                                const QFont &font) const {
    const LineKey key = lineKey(text, font);
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto it = m_linesAhead.find(key);
    if (it == m_linesAhead.end())
        return std::nullopt;
    const QSizeF size = it->second;
    m_linesAhead.erase(it);
    if (m_linesAhead.empty())
        m_hasLinesAhead = false;
    return size;
}

void TextSizeCalculator::rememberLinesMeasuredAhead(std::vector<std::pair<LineKey, QSizeF>> &lines) const {
    if (lines.empty())
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (qsizetype(m_linesAhead.size() + lines.size()) > kCacheCapacity)
        m_linesAhead.clear();
    for (auto &[key, size] : lines)
        m_linesAhead.insert_or_assign(std::move(key), size);
    m_hasLinesAhead = true;
}

namespace {

// The thread that measures ahead: one, kept a while between two maps read. Made once and never
// destroyed; the thread itself (with the fonts it loaded) ends with the application object.
QThreadPool &measuringAheadThreads() {
    static QThreadPool *const pool = makeKeptThreadPool(1, 30 * 1000);
    static bool endsWithApplication = false;
    if (!endsWithApplication && QCoreApplication::instance()) {
        endsWithApplication = true;
        // The routines run once, when the application object goes: a later one registers again.
        qAddPostRoutine([] {
            pool->waitForDone();
            endsWithApplication = false;
        });
    }
    return *pool;
}

// Texts handed to the measuring thread at a time.
constexpr qsizetype kMeasuredAheadBatch = 256;

} // namespace

struct TextSizeCalculator::MeasuringAhead::Shared {
    std::mutex mutex;
    std::condition_variable wake; // a batch came, or the measuring stops
    std::condition_variable idle; // the thread is done
    std::deque<QList<QPair<QString, QFont>>> batches;
    bool stopped = false;
    bool draining = false; // ends once the batches are measured
    bool running = false;
    // Whether the thread has begun; a waiter takes the work back from one that has not (a
    // pool may accept the work and then fail to start its thread).
    bool begun = false;
    bool takenBack = false;
    std::atomic<bool> stopNow{false};
};

TextSizeCalculator::MeasuringAhead::MeasuringAhead() : m_shared(std::make_shared<Shared>()) {}

TextSizeCalculator::MeasuringAhead::~MeasuringAhead() {
    stop();
}

void TextSizeCalculator::MeasuringAhead::add(const QString &text, const QFont &font) {
    m_pending.append(qMakePair(text, font));
    if (m_pending.size() >= kMeasuredAheadBatch)
        handOver();
}

void TextSizeCalculator::MeasuringAhead::handOver() {
    if (!m_started) {
        m_started = true;
        m_shared->running = true;
        // Fonts used on two threads at once hand their engines back and forth: the thread
        // measures in copies of its own.
        const bool started = measuringAheadThreads().tryStart([shared = m_shared] {
            QList<QPair<QFont, QFont>> copies;
            auto copyOf = [&copies](const QFont &font) {
                for (const auto &pair : std::as_const(copies))
                    if (pair.first == font)
                        return pair.second;
                QFont own(font);
                own.setKerning(!font.kerning());
                own.setKerning(font.kerning());
                copies.append(qMakePair(font, own));
                return own;
            };
            std::unique_lock lock(shared->mutex);
            if (shared->takenBack)
                return;
            shared->begun = true;
            for (;;) {
                shared->wake.wait(lock, [&shared] {
                    return shared->stopped || shared->draining || !shared->batches.empty();
                });
                if (shared->stopped || (shared->draining && shared->batches.empty()))
                    break;
                const QList<QPair<QString, QFont>> batch = std::move(shared->batches.front());
                shared->batches.pop_front();
                lock.unlock();
                measureBatch(batch, copyOf, shared->stopNow);
                lock.lock();
            }
            shared->running = false;
            shared->idle.notify_all();
        });
        if (!started)
            m_shared->running = false;
    }
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->running) {
            m_shared->batches.push_back(std::move(m_pending));
            m_shared->wake.notify_one();
        }
    }
    m_pending.clear();
}

void TextSizeCalculator::MeasuringAhead::flush() {
    if (!m_pending.isEmpty())
        handOver();
}

void TextSizeCalculator::MeasuringAhead::finish() {
    flush();
    std::unique_lock lock(m_shared->mutex);
    m_shared->draining = true;
    m_shared->wake.notify_all();
    waitForThread(lock);
}

// Measures the one-line texts of a batch in the fonts `fontFor` gives and remembers them, until
// `stopNow` is set.
template <class FontFor>
void TextSizeCalculator::MeasuringAhead::measureBatch(const QList<QPair<QString, QFont>> &batch,
                                                      FontFor &&fontFor, const std::atomic<bool> &stopNow) {
    std::vector<std::pair<LineKey, QSizeF>> lines;
    lines.reserve(size_t(batch.size()));
    for (const auto &[text, font] : batch) {
        if (stopNow.load(std::memory_order_relaxed))
            break;
        if (const std::optional<QSizeF> size = simpleLineSize(text, fontFor(font)))
            lines.emplace_back(lineKey(text, font), *size);
    }
    TextSizeCalculator::instance().rememberLinesMeasuredAhead(lines);
}

// Waits until the thread is done. Work no thread has begun is taken back (a pool may accept
// it and then fail to start its thread): measured here when draining, else dropped.
void TextSizeCalculator::MeasuringAhead::waitForThread(std::unique_lock<std::mutex> &lock) {
    if (m_shared->running && !m_shared->begun) {
        m_shared->takenBack = true;
        m_shared->running = false;
        std::deque<QList<QPair<QString, QFont>>> batches;
        batches.swap(m_shared->batches);
        const bool measure = m_shared->draining && !m_shared->stopped;
        lock.unlock();
        if (measure) {
            for (const QList<QPair<QString, QFont>> &batch : batches)
                measureBatch(batch, [](const QFont &font) { return font; }, m_shared->stopNow);
        }
        lock.lock();
        return;
    }
    m_shared->idle.wait(lock, [this] { return !m_shared->running; });
}

void TextSizeCalculator::MeasuringAhead::stop() {
    m_pending.clear();
    std::unique_lock lock(m_shared->mutex);
    m_shared->stopped = true;
    m_shared->stopNow = true;
    m_shared->batches.clear();
    m_shared->wake.notify_all();
    waitForThread(lock);
}

QSizeF TextSizeCalculator::cachedSize(const Probe &probe) const {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (const std::optional<QSizeF> size = rememberedSize(probe))
            return *size;
    }
    const bool formatted = probe.attributed != nullptr;
    std::optional<QSizeF> simple;
    if (s_fontMetricsShortcut)
        if (const QFont *font = formatted ? singleFontOf(*probe.attributed, probe.font) : &probe.font) {
            if (m_hasLinesAhead.load(std::memory_order_relaxed))
                simple = takeLineMeasuredAhead(probe.string, *font);
            if (!simple)
                simple = simpleLineSize(probe.string, *font);
        }
    auto laidOut = [&probe, formatted] {
        return formatted ? measureWithLineLayout(*probe.attributed, probe.font, true)
                         : measure(probe.string, probe.font, {});
    };
    QSizeF size = simple ? *simple : laidOut();
    if (simple && s_checkShortcut) {
        const QSizeF layoutSize = laidOut();
        ++s_shortcutsChecked;
        if (layoutSize != size) {
            ++s_shortcutMismatches;
            qWarning("Text size from the font metrics differs from the line layout: %s in %s (%gx%g, %gx%g)",
                     qPrintable(probe.string), qPrintable(probe.font.toString()), size.width(), size.height(),
                     layoutSize.width(), layoutSize.height());
            size = layoutSize;
        }
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    rememberSize(probe, size);
    return size;
}

QSizeF TextSizeCalculator::sizeForText(const QString &text, const QFont &font) const {
    return cachedSize(probeOf(text, nullptr, font));
}

QSizeF TextSizeCalculator::sizeForAttributedString(const AttributedString &text,
                                                   const QFont &defaultFont) const {
    return cachedSize(probeOf(text.string(), &text, defaultFont));
}

} // namespace quorvix
