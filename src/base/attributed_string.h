#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <optional>

#include "base/color.h"

namespace quorvix {

// The formatting of one stretch of an attributed string. Absent values mean
// "not set": no font, no colour, no underline, no strike-through, baseline.
struct TextAttributes {
    std::optional<QFont> font;
    Color foregroundColor;      // clear when not set
    int underlineStyle = 0;     // 0 none, 1 single
    int strikethroughStyle = 0; // 0 none, 1 single
    int superscript = 0;        // > 0 raised, < 0 lowered, 0 baseline

    bool operator==(const TextAttributes &o) const {
        return font == o.font && foregroundColor == o.foregroundColor && underlineStyle == o.underlineStyle &&
               strikethroughStyle == o.strikethroughStyle && superscript == o.superscript;
    }
    bool operator!=(const TextAttributes &o) const { return !(*this == o); }
};

// One attribute run: a maximal stretch of text sharing the same attributes.
struct AttributedRun {
    int start = 0;
    int length = 0;
    TextAttributes attributes;
    int end() const { return start + length; }
};

// A text with formatting: the UTF-16 string plus runs that cover it without
// gaps. Adjacent runs with equal attributes are always merged, so runs() are
// the attribute runs of the text. Ranges are in UTF-16 code units.
class AttributedString {
public:
    AttributedString() = default;
    explicit AttributedString(const QString &text, const TextAttributes &attributes = TextAttributes());

    const QString &string() const { return m_text; }
    int length() const { return int(m_text.size()); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QList<AttributedRun> &runs() const { return m_runs; }

    // The attributes at index and the run that holds them.
    TextAttributes attributesAt(int index, int *runStart = nullptr, int *runEnd = nullptr) const;

    // Setters over [start, start+length); the range is clipped to the text.
    void setFont(const QFont &font, int start, int length);
    void setForegroundColor(const Color &color, int start, int length);
    void setUnderlineStyle(int style, int start, int length);
    void setStrikethroughStyle(int style, int start, int length);
    void setSuperscript(int level, int start, int length);
    void modifyAttributes(int start, int length, const std::function<void(TextAttributes &)> &change);
    // Adds text with its attributes at the end, one run or the last run longer: a text built piece
    // by piece costs what its pieces do, where setting each piece's range walks every run.
    void append(const QString &text, const TextAttributes &attributes);

    // Formats for QTextLayout over the whole text, for drawing and measuring.
    QList<QTextLayout::FormatRange> formatRanges() const;

    bool operator==(const AttributedString &o) const;
    bool operator!=(const AttributedString &o) const { return !(*this == o); }

private:
    // The index of the run that starts at the position, a run cut in two there when one spans it
    // (the number of runs for the end of the text).
    qsizetype splitAt(int position);
    // Joins the equal neighbours among the runs from `first` to `last`.
    void mergeRuns(qsizetype first, qsizetype last);

    QString m_text;
    QList<AttributedRun> m_runs;
};

} // namespace quorvix
