#pragma once

#include "platform/quorvix_error_codes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvix {

class CalendarExportOptions;
class MindMap;
struct QuorvixError;

// Writes the dated topics of a map as an iCalendar file (RFC 5545): one event
// per topic, all-day or at the chosen hour, with an optional display alarm.
// Every line ends in CR LF, the last one too, and is folded at UTF-8 character
// boundaries; the text is UTF-8 without byte order mark. A topic whose date
// lies outside the years 1 to 9999 (or whose timed event would end there) has
// no value the format can hold: it is left out, and the export says how many.
class IcsCalendarExporter {
public:
    static IcsCalendarExporter &instance();

    // The export command: asks for the file and the options (through the
    // installed CalendarExportPrompts) and writes the file.
    static void exportToIcs(MindMap *mindMap, const QString &title);

    // The file's bytes; null when no topic has a date, after an error
    // notification that says so. Topics left out for their dates are told in a
    // warning notification.
    QByteArray doExportToIcs(const CalendarExportOptions &options) const;
    // The file's bytes with that moment as time stamp (tests and the command);
    // the events written and the dated topics left out for their dates.
    QByteArray icsData(const CalendarExportOptions &options, const QDateTime &stamp, int *eventCount,
                       int *leftOutCount = nullptr) const;

    // Exports into the file, written atomically. A failure to write is shown as
    // an error notification and answered false; so is a map without dates.
    bool exportToIcsFile(const CalendarExportOptions &options, const QString &path,
                         QuorvixError *error = nullptr) const;

    // "yyyyMMdd" of the date in the local time zone; empty for a null date.
    static QString dateToString(const QDateTime &date);
    // The moment in UTC: "yyyyMMdd'T'HHmmss'Z'".
    static QString getTimeStamp(const QDateTime &moment = QDateTime::currentDateTimeUtc());
    // Every line break replaced by one space.
    static QString singleLineTitle(const QString &text);
    // Line breaks become "\n"; comma, semicolon and backslash get a backslash
    // in front; other control characters but the tab are dropped.
    static QString escapeParam(const QString &text);
    // Each line as UTF-8, folded into pieces (see ContentLineWriter::appendFolded).
    static QList<QByteArray> wrapBuffer(const QStringList &lines);
    // The title as a file name: characters invalid in file names removed,
    // spaces kept, cut to the sane length.
    static QString suggestedFileName(const QString &title);

    static const char *const productIdentifier;
};

} // namespace quorvix
