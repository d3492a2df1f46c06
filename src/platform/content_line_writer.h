#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace quorvix {

// Writes iCalendar (RFC 5545) text: one content line at a time, escaped where
// asked, folded at UTF-8 character boundaries and joined by CR LF.
class ContentLineWriter {
public:
    // A line whose name, parameters and value are already formed.
    void addLine(const QString &line);
    void addLine(const char *line) { addLine(QString::fromLatin1(line)); }
    // "NAME:" followed by the text, escaped.
    void addText(const char *nameAndParameters, const QString &text);
    // "NAME:yyyyMMddTHHmmssZ", the moment in UTC.
    void addUtcDateTime(const char *name, const QDateTime &moment);

    // The folded lines, each ended by CR LF.
    QByteArray data() const { return m_data; }

    // Backslash, comma and semicolon get a backslash in front; a line break
    // (LF, VT, FF, CR, NEL, line and paragraph separators) becomes "\n"; other
    // control characters but the tab, which a TEXT value may not hold, are dropped.
    static QString escapeText(const QString &text);
    static void appendEscapedText(QString &out, const QString &text);

    // Appends a line's UTF-8 bytes, folded: a line of fewer than 76 bytes stays
    // whole; a longer one is cut where a piece, at a character boundary, holds
    // 71 bytes or more, every piece after the first starting with one space.
    // Pieces are joined by CR LF; no break is added after the last one.
    static void appendFolded(QByteArray &out, const char *line, qsizetype length);
    static QList<QByteArray> foldLine(const QByteArray &line);

    // "yyyyMMddTHHmmssZ" for the moment in UTC; "yyyyMMdd" for a day.
    static QByteArray utcDateTimeText(const QDateTime &moment);
    static QByteArray dateText(const QDate &day);
    // Whether a value can hold the day or the moment in UTC: its year has four digits, 0001 to
    // 9999; the texts above of any other are no iCalendar values.
    static bool holdsDate(const QDate &day);
    static bool holdsUtcDateTime(const QDateTime &moment);
    // A signed duration ("-P1DT21H", "PT0S") of whole seconds.
    static QByteArray durationText(qint64 seconds);

private:
    QByteArray m_data;
};

} // namespace quorvix
