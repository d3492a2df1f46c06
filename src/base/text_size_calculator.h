#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/attributed_string.h"

namespace quorvix {

// The one text measurer of the program: canvas, export and thumbnails all
// measure through it, so a text takes the same room everywhere. Text is laid
// out without wrapping; "\n" (and the other line breaks) start new lines.
//
// Measured sizes are remembered by everything they depend on (the text, its
// runs and their fonts, the font), so that reloading a map (undo, redo, a
// second open) measures again only the texts that changed. The memory is
// bounded and forgotten when the fonts installed in the system change.
class TextSizeCalculator {
public:
    static TextSizeCalculator &instance();

    // The used rectangle of the text laid out in the font: the widest line
    // (trailing spaces included) by the sum of the line heights.
    QSizeF sizeForText(const QString &text, const QFont &font) const;
    // The same for formatted text; runs without a font use defaultFont.
    QSizeF sizeForAttributedString(const AttributedString &text, const QFont &defaultFont) const;

    // A text that is one line of Latin characters in one font the font has glyphs for is measured
    // from the font's metrics, which give the same size as the line layout for less work; on by
    // default (tests turn it off to compare).
    static void setFontMetricsShortcutEnabled(bool enabled);
    // While checked, every size taken from the font metrics is measured by the line layout too and
    // a difference is counted and warned about (the layout's size is used); for the checks of the
    // tests and of the map-bytes tool.
    static void setFontMetricsShortcutChecked(bool checked);
    struct ShortcutCheck {
        qsizetype checked = 0;
        qsizetype mismatches = 0;
    };
    static ShortcutCheck fontMetricsShortcutCheck();
    // The size measured by a line layout, without the shortcut and without the memory.
    static QSizeF measureWithLineLayout(const AttributedString &text, const QFont &font, bool formatted);

    // Forgets every remembered size.
    void clearCache();
    // How many one-line texts measured ahead wait to be asked for.
    qsizetype linesMeasuredAhead() const;
    // How many sizes are remembered.
    qsizetype rememberedSizes() const;
    // Makes room to remember `count` sizes in all (at most the capacity) at once, so that a reader
    // expecting that many topics does not have the memory grown, and every size moved, step by step
    // while their texts are measured. Nothing is forgotten.
    void reserveSizes(qsizetype count);

    // Measures one-line texts on a kept thread of its own while the caller goes on (a large map
    // being read hands over its topics' texts and the fonts they will most likely show in); what
    // it finds is remembered by text and font, for a later measure of the same one-line text in
    // that font, even with other colours. stop() (and the destructor) ends it at once, dropping the
    // texts not measured yet. Only while nothing else measures much meanwhile: the threads share
    // the fonts' locks.
    class MeasuringAhead {
    public:
        MeasuringAhead();
        ~MeasuringAhead();
        MeasuringAhead(const MeasuringAhead &) = delete;
        MeasuringAhead &operator=(const MeasuringAhead &) = delete;
        void add(const QString &text, const QFont &font);
        // Hands the texts added since the last batch to the thread at once.
        void flush();
        // Waits until every text added is measured, then ends.
        void finish();
        void stop();

    private:
        struct Shared;
        void handOver();
        void waitForThread(std::unique_lock<std::mutex> &lock);
        template <class FontFor>
        static void measureBatch(const QList<QPair<QString, QFont>> &batch, FontFor &&fontFor,
                                 const std::atomic<bool> &stopNow);
        std::shared_ptr<Shared> m_shared;
        QList<QPair<QString, QFont>> m_pending;
        bool m_started = false;
    };
    // How many sizes are remembered at most; past it the memory starts afresh.
    static constexpr qsizetype kCacheCapacity = 200000;

private:
    TextSizeCalculator();

    // A remembered size is found by everything it depends on: the text with its runs and their
    // fonts (for a formatted text), the font and whether the text is formatted.
    struct Key {
        AttributedString text; // a plain text as one run without attributes
        QFont font;
        bool formatted = false;
    };
    // What a lookup compares with the remembered keys: the caller's own text and font, nothing
    // copied until a new size is remembered.
    struct Probe {
        const QString &string;
        const AttributedString *attributed; // null for a plain text
        const QFont &font;
        size_t hash; // taken once: hashing the fonts costs more than the lookup
    };
    static Probe probeOf(const QString &string, const AttributedString *attributed, const QFont &font);
    static bool matches(const Key &key, const Probe &probe);

    QSizeF cachedSize(const Probe &probe) const;
    std::optional<QSizeF> rememberedSize(const Probe &probe) const;
    void rememberSize(const Probe &probe, QSizeF size) const;
    // Spreads the remembered sizes over a table of `slotCount` slots (a power of two).
    void growSlots(size_t slotCount) const;

    // One-line texts measured ahead, by text and font (see MeasuringAhead); an entry goes once used.
    struct LineKey {
        QString text;
        QFont font;
        size_t hash = 0;
        bool operator==(const LineKey &other) const {
            return hash == other.hash && text == other.text && font == other.font;
        }
    };
    struct LineKeyHash {
        size_t operator()(const LineKey &key) const noexcept { return key.hash; }
    };
    static LineKey lineKey(const QString &text, const QFont &font);
    std::optional<QSizeF> takeLineMeasuredAhead(const QString &text, const QFont &font) const;
    void rememberLinesMeasuredAhead(std::vector<std::pair<LineKey, QSizeF>> &lines) const;

    mutable std::mutex m_mutex; // thumbnails measure on their own threads
    // The remembered sizes: an open-addressing table of slots, each a key's hash and the index of
    // its entry, so that a lookup reads a slot or two side by side and, on an equal hash, one
    // entry (a list of nodes would be a cache miss per node). Slots keep the hash, so growing the
    // table hashes no key again.
    struct Slot {
        size_t hash = 0;
        quint32 entry = 0; // the entry's index + 1; 0 for a free slot
    };
    struct Entry {
        Key key;
        QSizeF size;
    };
    mutable std::vector<Slot> m_slots; // a power of two, at least twice the entries
    // A deque: an entry stays where it is as more come (a vector would copy every key as it grew).
    mutable std::deque<Entry> m_entries;
    mutable std::unordered_map<LineKey, QSizeF, LineKeyHash> m_linesAhead;
    mutable std::atomic<bool> m_hasLinesAhead{false};
};

} // namespace quorvix
