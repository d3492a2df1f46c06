/*
 * Turns the dated topics of a map into iCalendar text and writes it to a file. The export command
 * collects path and options, exportToIcsFile() drives the work, doExportToIcs() tells the user
 * about missing or left-out dates, and icsData() builds the lines. icsData() shows nothing itself:
 * it passes its counts back through out-parameters. A null byte array is the signal for an export
 * without events, and the file step relies on it to write nothing.
 */
#include "formats/outputs/ics_calendar_exporter.h"

#include "base/string_helpers.h"
#include "formats/outputs/calendar_export_options.h"
#include "formats/outputs/calendar_export_prompts.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "platform/atomic_file.h"
#include "platform/content_line_writer.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"

#include <cstdio>

namespace quorvix {

namespace {

const QString kExportTitleKey = QStringLiteral("action_export_to_ics");

// Collects the lines of the file, each folded as it is added and ended by CR LF (the last one too,
// as every content line is).
class IcsLines {
public:
    // Folding needs the finished line with its property name, because the length limit applies to
    // the whole line.
    void add(const QByteArray &line) {
        ContentLineWriter::appendFolded(m_data, line.constData(), line.size());
        m_data.append("\r\n");
    }
    void add(const char *prefix, const QByteArray &value) { add(QByteArray(prefix) + value); }
    QByteArray data() const { return m_data; }

private:
    QByteArray m_data;
};

// Escaping has to come before the folding in IcsLines::add(), so that the added backslashes count
// towards the line length.
QByteArray escapedUtf8(const QString &text) {
    return ContentLineWriter::escapeText(text).toUtf8();
}

// The day at that hour; hour 24 is the next day's 00.
QDate dayOfHour(const QDate &day, int hour) {
    return hour >= 24 ? day.addDays(1) : day;
}

// "yyyyMMddTHH0000" of the day at that hour; hour 24 is the next day's 00.
QByteArray dateTimeText(const QDate &day, int hour) {
    // The day moves on while the hour wraps to 00: 31 December 2024 at hour 24 gives
    // "20250101T000000".
    const QDate date = dayOfHour(day, hour);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d0000", date.year(), date.month(), date.day(),
                  hour % 24);
    return QByteArray(buffer);
}

void showIcsError(const QString &message) {
    FeedbackCenter::feedbackCenter().showEditorNotification(localizedString(kExportTitleKey), message, 2);
}

} // namespace

const char *const IcsCalendarExporter::productIdentifier = "-//Quorvix//Quorvix Mind Maps//EN";

IcsCalendarExporter &IcsCalendarExporter::instance() {
    static IcsCalendarExporter exporter;
    return exporter;
}

void IcsCalendarExporter::exportToIcs(MindMap *mindMap, const QString &title) {
    CalendarExportPrompts *prompts = CalendarExportPrompts::instance();
    if (!mindMap || !prompts)
        return;
    CalendarExportOptions options(mindMap, title);
    const QString path =
        prompts->askIcsExportFile(options, suggestedFileName(title), mindMap->selectedNode() != nullptr);
    if (path.isEmpty())
        return;
    // Map and title are set again after the prompt, so the export uses the caller's values
    // whatever the prompt left in the options.
    options.setMindMap(mindMap);
    options.setTitle(title);
    instance().exportToIcsFile(options, path);
}

QByteArray IcsCalendarExporter::doExportToIcs(const CalendarExportOptions &options) const {
    int events = 0;
    int leftOut = 0;
    const QByteArray data = icsData(options, QDateTime::currentDateTimeUtc(), &events, &leftOut);
    // This comes before the check for no events, so a map whose dates are all out of range gets
    // both the warning and the error.
    if (leftOut > 0) {
        const QString message =
            localizedString(QStringLiteral("ics_export_warning_dates_out_of_range")).arg(leftOut);
        FeedbackCenter::feedbackCenter().showEditorNotification(localizedString(kExportTitleKey), message,
                                                                FeedbackStateWarning);
    }
    if (events == 0) {
        showIcsError(localizedString(QStringLiteral("calendar_export_error_no_dates_found")));
        return QByteArray();
    }
    return data;
}

QByteArray IcsCalendarExporter::icsData(const CalendarExportOptions &options, const QDateTime &stamp,
                                        int *eventCount, int *leftOutCount) const {
    IcsLines lines;
    lines.add("BEGIN:VCALENDAR");
    lines.add("VERSION:2.0");
    lines.add("PRODID:", productIdentifier);
    lines.add("X-WR-CALNAME:", escapedUtf8(singleLineTitle(options.title())));

    // Taken once, so all events of a file carry the same stamp.
    const QByteArray timeStamp = getTimeStamp(stamp).toLatin1();
    const int hour = options.clampedEventHour();
    // Stays empty without reminder days, and then no alarm is written. An offset of 2 days and 9
    // hours becomes "TRIGGER:-P1DT9H", which is 33 hours before the start of the event.
    QByteArray trigger;
    if (options.reminderDays() > 0) {
        qint64 days = 0;
        qint64 hours = 0;
        options.reminderOffset(&days, &hours);
        trigger = "TRIGGER:-P" + QByteArray::number(days - 1) + "DT" + QByteArray::number(hours) + "H";
    }

    int events = 0;
    int leftOut = 0;
    for (MindMapNode *node : collectCalendarNodes(options.mindMap(), options.selectionOnly())) {
        if (!node->hasDate())
            continue;
        // The day is the one in the local time zone: 23:30 UTC on 4 March counts as 5 March two
        // hours east of UTC.
        const QDate day = node->date().toLocalTime().date();
        // A timed event must also end on a day the format can hold. At hour 23, one on 31 December
        // 9999 would end in the year 10000 and is left out, while an all-day event on that day is
        // kept.
        if (!ContentLineWriter::holdsDate(day) ||
            (!options.allDayEvent() && !ContentLineWriter::holdsDate(dayOfHour(day, hour + 1)))) {
            ++leftOut;
            continue;
        }
        const QString text = node->textAsPlainText();
        const QByteArray description = escapedUtf8(text);
        lines.add("BEGIN:VEVENT");
        // Calendar programs recognise an event by its UID, so the topic's own identifier is used
        // rather than a new one for each export.
        lines.add("UID:", node->guid().toUtf8());
        // An all-day event needs no end: iCalendar takes a start that is a plain date as lasting
        // one day.
        if (options.allDayEvent()) {
            lines.add("DTSTART;VALUE=DATE:", ContentLineWriter::dateText(day));
            lines.add("X-MICROSOFT-CDO-ALLDAYEVENT:TRUE");
        } else {
            // The times carry no zone, so they are read as local time wherever the file is opened.
            // A timed event lasts one hour.
            lines.add("DTSTART;VALUE=DATE-TIME:", dateTimeText(day, hour));
            lines.add("DTEND;VALUE=DATE-TIME:", dateTimeText(day, hour + 1));
        }
        // Transparent events do not mark the time as busy.
        lines.add("TRANSP:TRANSPARENT");
        // Breaks must become spaces before the escaping, which would otherwise turn them into "\n"
        // as in the description. "Plan, part" and "two" on separate lines give the summary "Plan\,
        // part two" and the description "Plan\, part\ntwo".
        lines.add("SUMMARY:", escapedUtf8(singleLineTitle(text)));
        lines.add("CLASS:PUBLIC");
        lines.add("DESCRIPTION:", description);
        lines.add("DTSTAMP:", timeStamp);
        if (!trigger.isEmpty()) {
            lines.add("BEGIN:VALARM");
            lines.add(trigger);
            lines.add("ACTION:DISPLAY");
            // A display alarm must have a description of its own, so the event's is repeated.
            lines.add("DESCRIPTION:", description);
            lines.add("END:VALARM");
        }
        lines.add("END:VEVENT");
        ++events;
    }
    lines.add("END:VCALENDAR");
    if (eventCount)
        *eventCount = events;
    if (leftOutCount)
        *leftOutCount = leftOut;
    return lines.data();
}

bool IcsCalendarExporter::exportToIcsFile(const CalendarExportOptions &options, const QString &path,
                                          QuorvixError *error) const {
    const QByteArray data = doExportToIcs(options);
    // Null can only mean that no event was written, since other results hold at least the
    // calendar's opening and closing lines. doExportToIcs() has already notified the user, so only
    // the error is filled here.
    if (data.isNull()) {
        const QString text = localizedString(QStringLiteral("calendar_export_error_no_dates_found"));
        setError(error, QuorvixErrorWithDetails(IcsExportErrorNoDates, text, text));
        return false;
    }
    QString reason;
    if (!writeFileAtomically(path, data, &reason)) {
        const QString text =
            localizedString(QStringLiteral("ics_export_error_write_failed")).arg(path, reason);
        setError(error, QuorvixErrorWithDetails(IcsExportErrorWriteFailed, text, text));
        showIcsError(text);
        return false;
    }
    return true;
}

QString IcsCalendarExporter::dateToString(const QDateTime &date) {
    if (!date.isValid())
        return QStringLiteral("");
    return QString::fromLatin1(ContentLineWriter::dateText(date.toLocalTime().date()));
}

QString IcsCalendarExporter::getTimeStamp(const QDateTime &moment) {
    return QString::fromLatin1(ContentLineWriter::utcDateTimeText(moment));
}

QString IcsCalendarExporter::singleLineTitle(const QString &text) {
    QString line = text;
    for (QChar &c : line) {
        const char16_t u = c.unicode();
        // Covers line feed, vertical tab, form feed, carriage return, next line and the Unicode
        // line and paragraph separators. Each character is replaced by itself, so the length stays
        // the same and CR LF gives two spaces.
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return line;
}

QString IcsCalendarExporter::escapeParam(const QString &text) {
    return ContentLineWriter::escapeText(text);
}

QList<QByteArray> IcsCalendarExporter::wrapBuffer(const QStringList &lines) {
    QList<QByteArray> folded;
    for (const QString &line : lines)
        folded.append(ContentLineWriter::foldLine(line.toUtf8()));
    return folded;
}

QString IcsCalendarExporter::suggestedFileName(const QString &title) {
    // Invalid characters are removed before the cut, so they use up none of the permitted length.
    return stringWithSaneFileNameLength(stringByRemovingInvalidFileNameCharsAllowSpaces(title, true));
}

} // namespace quorvix
