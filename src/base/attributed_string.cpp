#include "base/attributed_string.h"

#include <QTextCharFormat>

namespace quorvix {

AttributedString::AttributedString(const QString &text, const TextAttributes &attributes) : m_text(text) {
    if (!m_text.isEmpty())
        m_runs.append(AttributedRun{0, int(m_text.size()), attributes});
}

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

void AttributedString::splitAt(int position) {
    for (int i = 0; i < m_runs.size(); ++i) {
        AttributedRun &run = m_runs[i];
        if (position > run.start && position < run.end()) {
            AttributedRun tail{position, run.end() - position, run.attributes};
            run.length = position - run.start;
            m_runs.insert(i + 1, tail);
            return;
        }
    }
}

void AttributedString::mergeRuns() {
    if (m_runs.size() < 2)
        return;
    QList<AttributedRun> merged;
    merged.reserve(m_runs.size());
    for (const AttributedRun &run : std::as_const(m_runs)) {
        if (!merged.isEmpty() && merged.last().attributes == run.attributes)
            merged.last().length += run.length;
        else
            merged.append(run);
    }
    m_runs = std::move(merged);
}

void AttributedString::modifyAttributes(int start, int length,
                                        const std::function<void(TextAttributes &)> &change) {
    const int size = int(m_text.size());
    int end = start + length;
    start = qBound(0, start, size);
    end = qBound(start, end, size);
    if (start == end)
        return;
    splitAt(start);
    splitAt(end);
    for (AttributedRun &run : m_runs) {
        if (run.start >= start && run.end() <= end)
            change(run.attributes);
    }
    mergeRuns();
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
