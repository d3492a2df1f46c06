/*
 * Builds content lines in memory and formats the values that go into them. The adding methods all
 * end in addLine, which turns the line into UTF-8, has appendFolded cut it and appends the closing
 * CR LF. Text is escaped before it is folded, so the added backslashes count towards a piece's
 * length, and a cut may fall between a backslash and its character, which unfolding joins again.
 * The static date and duration functions only format; whether a date fits is asked separately.
 */
#include "platform/content_line_writer.h"

#include <QTimeZone>

#include <cstdio>

namespace quorvix {

namespace {

constexpr qsizetype kFoldThreshold = 76; // lines of fewer bytes stay whole
// Characters from toUtf8 take at most four bytes, so a cut piece holds 71 to 74 bytes, and its
// leading space brings the line to 75 at most.
constexpr qsizetype kPieceLength = 71;   // a piece ends at the first boundary at or past this

// The length of the character that begins with this byte, by its lead byte.
int characterLength(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF)
        return 2;
    if (byte >= 0xE0 && byte <= 0xEF)
        return 3;
    if (byte >= 0xF0 && byte <= 0xF7)
        return 4;
    if (byte >= 0xF8 && byte <= 0xFB)
        return 5;
    if (byte == 0xFC || byte == 0xFD)
        return 6;
    // ASCII, stray continuation bytes and bytes that begin no character count as one, so the loop
    // in appendFolded moves on at each step.
    return 1;
}

bool isLineBreak(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

void ContentLineWriter::addLine(const QString &line) {
    const QByteArray utf8 = line.toUtf8();
    appendFolded(m_data, utf8.constData(), utf8.size());
    m_data.append("\r\n");
}

void ContentLineWriter::addText(const char *nameAndParameters, const QString &text) {
    QString line = QString::fromLatin1(nameAndParameters);
    line.append(QLatin1Char(':'));
    appendEscapedText(line, text);
    addLine(line);
}

void ContentLineWriter::addUtcDateTime(const char *name, const QDateTime &moment) {
    QByteArray line(name);
    line.append(':');
    line.append(utcDateTimeText(moment));
    addLine(QString::fromLatin1(line));
}

QString ContentLineWriter::escapeText(const QString &text) {
    QString out;
    appendEscapedText(out, text);
    return out;
}

void ContentLineWriter::appendEscapedText(QString &out, const QString &text) {
    out.reserve(out.size() + text.size() + 8);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Tested before the control characters: LF to CR lie below 0x20 and would be dropped
        // there.
        if (isLineBreak(c)) {
            out.append(QLatin1String("\\n"));
        } else if (c == u',' || c == u';' || c == u'\\') {
            out.append(QLatin1Char('\\'));
            out.append(ch);
        } else if ((c < 0x20 && c != u'\t') || c == 0x7F) {
            continue;
        } else {
            out.append(ch);
        }
    }
}

void ContentLineWriter::appendFolded(QByteArray &out, const char *line, qsizetype length) {
    if (length < kFoldThreshold) {
        out.append(line, length);
        return;
    }
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < length) {
        i += characterLength(static_cast<unsigned char>(line[i]));
        // A character cut off at the end of the data would count past it.
        if (i > length)
            i = length;
        // With 100 ASCII bytes the cut comes at 71, and the other 29 follow after a space. A piece
        // that reaches the end is left to the code after the loop.
        if (i - start >= kPieceLength && i < length) {
            if (start > 0)
                out.append("\r\n ");
            out.append(line + start, i - start);
            start = i;
        }
    }
    if (start < length) {
        if (start > 0)
            out.append("\r\n ");
        out.append(line + start, length - start);
    }
}

QList<QByteArray> ContentLineWriter::foldLine(const QByteArray &line) {
    QByteArray folded;
    appendFolded(folded, line.constData(), line.size());
    QList<QByteArray> pieces = folded.split('\n');
    for (QByteArray &piece : pieces)
        if (piece.endsWith('\r'))
            piece.chop(1);
    return pieces;
}

QByteArray ContentLineWriter::utcDateTimeText(const QDateTime &moment) {
    const QDateTime utc = moment.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02dZ", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    return QByteArray(buffer);
}

QByteArray ContentLineWriter::dateText(const QDate &day) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", day.year(), day.month(), day.day());
    return QByteArray(buffer);
}

bool ContentLineWriter::holdsDate(const QDate &day) {
    return day.isValid() && day.year() >= 1 && day.year() <= 9999;
}

bool ContentLineWriter::holdsUtcDateTime(const QDateTime &moment) {
    // The year is checked after the conversion: 23:30 on 31 December 9999 at UTC-1 falls in year
    // 10000 in UTC.
    return moment.isValid() && holdsDate(moment.toUTC().date());
}

QByteArray ContentLineWriter::durationText(qint64 seconds) {
    QByteArray text;
    if (seconds < 0) {
        text.append('-');
        seconds = -seconds;
    }
    text.append('P');
    const qint64 days = seconds / 86400;
    seconds %= 86400;
    if (days > 0)
        text.append(QByteArray::number(days)).append('D');
    // -162000 gives "-P1DT21H": one day, then 75600 seconds as 21 hours. Whole days need no "T"
    // part (86400 gives "P1D"), but zero must still name a unit and becomes "PT0S".
    if (seconds > 0 || days == 0) {
        text.append('T');
        const qint64 hours = seconds / 3600;
        const qint64 minutes = (seconds % 3600) / 60;
        const qint64 rest = seconds % 60;
        if (hours > 0)
            text.append(QByteArray::number(hours)).append('H');
        if (minutes > 0)
            text.append(QByteArray::number(minutes)).append('M');
        if (rest > 0 || (hours == 0 && minutes == 0))
            text.append(QByteArray::number(rest)).append('S');
    }
    return text;
}

} // namespace quorvix
