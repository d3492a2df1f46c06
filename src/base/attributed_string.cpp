/*
 * Keeps a text and a sorted list of runs that covers it without gaps or equal neighbours. The
 * attribute setters go through modifyAttributes, which cuts runs at the two ends of the range,
 * changes the runs between them and joins what has become equal. append keeps the same rules at
 * the end of the text. Lookup, comparison and conversion to Qt formats rely on that order and
 * coverage.
 */
#include "base/attributed_string.h"

#include <algorithm>

#include <QTextCharFormat>

namespace quorvix {

AttributedString::AttributedString(const QString &text, const TextAttributes &attributes) : m_text(text) {
    // An empty text has no runs at all, so no run ever has length zero.
    if (!m_text.isEmpty())
        m_runs.append(AttributedRun{0, int(m_text.size()), attributes});
}

// Walks the runs from the start. An index outside the text gives default attributes and an empty
// range, with runStart and runEnd both equal to the index.
TextAttributes AttributedString::attributesAt(int index, int *runStart, int *runEnd) const {
    for (const AttributedRun &run : m_runs) {
        if (index >= run.start && index < run.end()) {
            if (runStart)
                *runStart = run.start;
            if (runEnd)
                *runEnd = run.end();
            return run.attributes;
        }
    }
    if (runStart)
        *runStart = index;
    if (runEnd)
        *runEnd = index;
    return TextAttributes();
}

// With runs [0,5) and [5,10), position 7 cuts the second into [5,7) and [7,10) and returns 2;
// position 5 is already a boundary, so nothing is cut and 1 is returned. The binary search needs
// the runs sorted by their ends.
qsizetype AttributedString::splitAt(int position) {
    // The first run that ends after the position: the one that holds it.
    const auto holder = std::upper_bound(m_runs.cbegin(), m_runs.cend(), position,
                                         [](int at, const AttributedRun &run) { return at < run.end(); });
    const qsizetype i = holder - m_runs.cbegin();
    if (i == m_runs.size() || m_runs.at(i).start == position)
        return i;
    AttributedRun &run = m_runs[i];
    // The tail is built before the head is shortened, since run.end() still has to give the old
    // end. The insertion may move the list's storage, so `run` must not be used after it.
    AttributedRun tail{position, run.end() - position, run.attributes};
    run.length = position - run.start;
    m_runs.insert(i + 1, tail);
    return i + 1;
}

// The bounds may lie one outside the list and are clamped here, so callers can name neighbours
// that do not exist.
void AttributedString::mergeRuns(qsizetype first, qsizetype last) {
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, m_runs.size() - 1);
    // Goes backwards so that removing run i leaves the indexes still to be visited unchanged.
    // Three equal runs collapse into the first, its length growing to the sum.
    for (qsizetype i = last; i > first; --i) {
        if (m_runs.at(i - 1).attributes != m_runs.at(i).attributes)
            continue;
        m_runs[i - 1].length += m_runs.at(i).length;
        m_runs.removeAt(i);
    }
}

// Only the runs of the range change; the runs are merged everywhere else already, so only they and
// their two neighbours are merged again. Setting the ranges of a text one after the other, as the
// markup and the editors do, then costs what the ranges do, not the whole text each time.
void AttributedString::modifyAttributes(int start, int length,
                                        const std::function<void(TextAttributes &)> &change) {
    const int size = int(m_text.size());
    // The end is computed before the start is clipped: start -2 with length 5 covers [0,3), not
    // [0,5).
    int end = start + length;
    start = qBound(0, start, size);
    end = qBound(start, end, size);
    if (start == end)
        return;
    // The start is cut first; the later cut at the end lies beyond it and leaves `first` valid. In
    // one run of 10, start 3 and length 4 give [0,3), [3,7), [7,10), with first and last both 1.
    const qsizetype first = splitAt(start);
    const qsizetype last = splitAt(end) - 1;
    for (qsizetype i = first; i <= last; ++i)
        change(m_runs[i].attributes);
    mergeRuns(first - 1, last + 1);
}

void AttributedString::append(const QString &text, const TextAttributes &attributes) {
    if (text.isEmpty())
        return;
    // The new run starts at the old length, so this must be read before the text grows.
    const int start = int(m_text.size());
    m_text += text;
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes)
        m_runs.last().length += int(text.size());
    else
        m_runs.append(AttributedRun{start, int(text.size()), attributes});
}

void AttributedString::setFont(const QFont &font, int start, int length) {
    modifyAttributes(start, length, [&](TextAttributes &a) { a.font = font; });
}

void AttributedString::setForegroundColor(const Color &color, int start, int length) {
    modifyAttributes(start, length, [&](TextAttributes &a) { a.foregroundColor = color; });
}

void AttributedString::setUnderlineStyle(int style, int start, int length) {
    modifyAttributes(start, length, [&](TextAttributes &a) { a.underlineStyle = style; });
}

void AttributedString::setStrikethroughStyle(int style, int start, int length) {
    modifyAttributes(start, length, [&](TextAttributes &a) { a.strikethroughStyle = style; });
}

void AttributedString::setSuperscript(int level, int start, int length) {
    modifyAttributes(start, length, [&](TextAttributes &a) { a.superscript = level; });
}

// Gives one format per run, in the same order. Attributes that are not set are left out of the
// format, so the layout's own font and colour apply there.
QList<QTextLayout::FormatRange> AttributedString::formatRanges() const {
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(m_runs.size());
    for (const AttributedRun &run : m_runs) {
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.length;
        const TextAttributes &a = run.attributes;
        if (a.font)
            range.format.setFont(*a.font);
        if (!a.foregroundColor.isClear())
            range.format.setForeground(a.foregroundColor.toQColor());
        // Any value other than 0 draws a plain underline; the value itself is not passed on.
        // Strike-through works the same way.
        if (a.underlineStyle != 0)
            range.format.setFontUnderline(true);
        if (a.strikethroughStyle != 0)
            range.format.setFontStrikeOut(true);
        if (a.superscript > 0)
            range.format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (a.superscript < 0)
            range.format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        ranges.append(range);
    }
    return ranges;
}

// Comparing run by run is enough because equal neighbours are always joined: the same formatting
// cannot be cut up in two different ways.
bool AttributedString::operator==(const AttributedString &o) const {
    if (m_text != o.m_text || m_runs.size() != o.m_runs.size())
        return false;
    for (int i = 0; i < m_runs.size(); ++i) {
        if (m_runs[i].start != o.m_runs[i].start || m_runs[i].length != o.m_runs[i].length ||
            m_runs[i].attributes != o.m_runs[i].attributes)
            return false;
    }
    return true;
}

} // namespace quorvix
