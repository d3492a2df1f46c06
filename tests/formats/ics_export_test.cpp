// The iCalendar file export of dated topics, judged by a real iCalendar parser.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "calendar_fixture.h"
#include "formats/outputs/calendar_export_options.h"
#include "formats/outputs/ics_calendar_exporter.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"
#include "support/outside_tools.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// Checks the iCalendar export from three sides: the exact bytes icsData builds, the fields a
// Python icalendar parser reads back from them, and the files, error codes and notifications that
// exportToIcsFile leaves. A test takes a CalendarMap, sets dates or a selection on it, turns it
// into export options through the helper below and hands them to the shared exporter instance.
// This fixed stamp goes in with the icsData calls, so that DTSTAMP has a known value instead of
// the current time. The static helpers for folding, escaping and naming are tested directly,
// without a map.
const QDateTime kStamp(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);

// Builds the options with the title "Trips". The hour counts for timed events only: the all-day
// cases pass 0 or 23 and still expect plain dates. A reminderDays of 0 means no alarm.
CalendarExportOptions options(MindMap *map, bool allDay, int hour, int reminderDays,
                              bool selectionOnly = false) {
    CalendarExportOptions o(map, QStringLiteral("Trips"));
    o.setAllDayEvent(allDay);
    o.setEventTime(hour);
    o.setReminderDays(reminderDays);
    o.setSelectionOnly(selectionOnly);
    return o;
}

// What the parser reads of a file: the calendar name and each event's fields.
QJsonObject parseWithICalendar(const QByteArray &ics) {
    // The script takes the file from standard input as raw bytes, so folding, escapes and line
    // ends reach the parser untouched. An alarm trigger comes back in seconds, negative when it
    // lies before the start, and an event without DTEND gives an empty "end".
    const QString script = QStringLiteral(R"py(
import json, sys, icalendar
cal = icalendar.Calendar.from_ical(sys.stdin.buffer.read())
events = []
for ev in cal.walk("VEVENT"):
    alarms = [int(a.decoded("TRIGGER").total_seconds()) for a in ev.walk("VALARM")]
    events.append({"uid": str(ev["UID"]), "summary": str(ev["SUMMARY"]), "description": str(ev["DESCRIPTION"]),
                   "start": ev["DTSTART"].to_ical().decode(),
                   "end": ev["DTEND"].to_ical().decode() if "DTEND" in ev else "",
                   "stampUtc": ev.decoded("DTSTAMP").utcoffset() is not None
                               and ev.decoded("DTSTAMP").utcoffset().total_seconds() == 0,
                   "alarms": alarms})
print(json.dumps({"name": str(cal["X-WR-CALNAME"]), "events": events}))
)py");
    const test::ToolResult r = test::runTool(test::systemPython(), {"-c", script}, ics);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. After a failed run the output is usually no JSON, and the callers then see an empty
    // object.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out).object();
}

// Looked up in the string table, so that the tests hold whatever the wording or language of the
// message.
QString noDatesMessage() {
    return localizedString(QStringLiteral("calendar_export_error_no_dates_found"));
}

} // namespace

TEST(IcsExport, WritesTheLinesOfATimedEventWithItsAlarm) {
    test::CalendarMap m;
    // Together with selectionOnly this narrows the export to one event, which keeps the expected
    // bytes below to a single VEVENT.
    m.map.setSelectedNode(m.trip);
    CalendarExportOptions o = options(&m.map, false, 9, 2, true);
    // The title has a character of each kind that needs care: the comma and the semicolon are
    // escaped in X-WR-CALNAME, and the line break turns into a space.
    o.setTitle(QStringLiteral("My, map;\none line"));
    // The alarm goes off at 12:00 on the day that lies reminderDays before the event. Two days
    // before 6 May is 4 May 12:00, which is 45 hours before the start at 9:00, hence -P1DT21H. The
    // UID is the topic's GUID, so it has to be joined in at run time.
    const QByteArray expected = "BEGIN:VCALENDAR\r\n"
                                "VERSION:2.0\r\n"
                                "PRODID:-//Quorvix//Quorvix Mind Maps//EN\r\n"
                                "X-WR-CALNAME:My\\, map\\; one line\r\n"
                                "BEGIN:VEVENT\r\n"
                                "UID:" +
                                m.trip->guid().toUtf8() +
                                "\r\n"
                                "DTSTART;VALUE=DATE-TIME:20240506T090000\r\n"
                                "DTEND;VALUE=DATE-TIME:20240506T100000\r\n"
                                "TRANSP:TRANSPARENT\r\n"
                                "SUMMARY:Trip\\, Rome\\; May\r\n"
                                "CLASS:PUBLIC\r\n"
                                "DESCRIPTION:Trip\\, Rome\\; May\r\n"
                                "DTSTAMP:20240102T030405Z\r\n"
                                "BEGIN:VALARM\r\n"
                                "TRIGGER:-P1DT21H\r\n"
                                "ACTION:DISPLAY\r\n"
                                "DESCRIPTION:Trip\\, Rome\\; May\r\n"
                                "END:VALARM\r\n"
                                "END:VEVENT\r\n"
                                "END:VCALENDAR\r\n";
    int events = 0;
    EXPECT_EQ(IcsCalendarExporter::instance().icsData(o, kStamp, &events), expected);
    EXPECT_EQ(events, 1);
}

TEST(IcsExport, AParserReadsEveryEventWithItsTimesAndAlarms) {
    QUORVIX_REQUIRE_TOOL(test::pythonHasModule("icalendar"), "python3-icalendar");
    test::CalendarMap m;
    // The alarm seconds follow from the alarm at 12:00. At 0:00 with 7 days, it rings on 29 April
    // at 12:00, 6 days and 12 hours ahead; at 18:00 with one day, 24 + 6 = 30 hours ahead. An
    // all-day event starts at 0:00 and has no end.
    const struct {
        const char *name;
        bool allDay;
        int hour;
        int reminderDays;
        const char *tripStart;
        const char *tripEnd;
        int alarmSeconds; // 0: no alarm
    } cases[] = {
        // At 12:00 one day before the event's day: 12 hours before its start.
        {"all day, one day ahead", true, 0, 1, "20240506", "", -12 * 3600},
        {"at 21:00, no alert", false, 21, 0, "20240506T210000", "20240506T220000", 0},
        {"at 9:00, two days ahead", false, 9, 2, "20240506T090000", "20240506T100000", -45 * 3600},
        {"at 0:00, a week ahead", false, 0, 7, "20240506T000000", "20240506T010000", -(6 * 24 + 12) * 3600},
        {"at 18:00, one day ahead", false, 18, 1, "20240506T180000", "20240506T190000", -30 * 3600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int count = 0;
        const QByteArray ics = IcsCalendarExporter::instance().icsData(
            options(&m.map, c.allDay, c.hour, c.reminderDays), kStamp, &count);
        // A byte order mark would stand before BEGIN:VCALENDAR, which has to be the first thing in
        // the data.
        EXPECT_FALSE(ics.startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(ics.endsWith("END:VCALENDAR\r\n")); // every line ends in CR LF, the last one too
        EXPECT_FALSE(ics.endsWith("\r\n\r\n"));
        const QJsonObject parsed = parseWithICalendar(ics);
        EXPECT_EQ(parsed["name"].toString(), QStringLiteral("Trips"));
        const QJsonArray events = parsed["events"].toArray();
        // Fatal, since the lines below index into the events and the list of summaries. The
        // fixture has six topics, of which plans and budget carry no date.
        ASSERT_EQ(events.size(), 4); // the dated topics, depth first, central themes in order
        EXPECT_EQ(count, 4);
        const QStringList summaries = {"Trip, Rome; May", "Pack bags", "Passport", "Ideas"};
        for (int i = 0; i < events.size(); ++i) {
            const QJsonObject ev = events.at(i).toObject();
            EXPECT_EQ(ev["summary"].toString(), summaries.at(i));
            EXPECT_TRUE(ev["stampUtc"].toBool());
            // Without a reminder there must be no VALARM at all, not one with a trigger of zero.
            EXPECT_EQ(ev["alarms"].toArray().size(), c.alarmSeconds ? 1 : 0);
            if (c.alarmSeconds) {
                EXPECT_EQ(ev["alarms"].toArray().first().toInt(), c.alarmSeconds);
            }
        }
        const QJsonObject trip = events.at(0).toObject();
        EXPECT_EQ(trip["uid"].toString(), m.trip->guid());
        EXPECT_EQ(trip["start"].toString(), QString::fromLatin1(c.tripStart));
        // For the all-day case both sides are empty, which shows that no DTEND was written.
        EXPECT_EQ(trip["end"].toString(), QString::fromLatin1(c.tripEnd));
        // The description keeps the topic's line break, while the summary of the same topic,
        // compared above as "Pack bags", has a space in its place.
        EXPECT_EQ(events.at(1).toObject()["description"].toString(), QStringLiteral("Pack\nbags"));
    }
}

// A date the format cannot hold (a year outside 0001 to 9999, or a timed event ending there) leaves
// its topic out; the rest is written and the export says how many were left out.
TEST(IcsExport, DatesOutsideTheFormatsYearsAreLeftOutAndTold) {
    // QDate knows no year 0, so 31 December of year -1 is the day before 1 January of year 1. A
    // timed event lasts one hour: from 23:00 on the last day of 9999 it would end in the year
    // 10000, from 22:00 it ends at 23:00 and is kept. An all-day event has no end time, so hour 23
    // does no harm there.
    const struct {
        const char *name;
        QDate tripDay;
        bool allDay;
        int hour;
        bool kept;
    } cases[] = {
        {"before the year 1", QDate(-5, 3, 1), true, 0, false},
        {"the last day before the year 1", QDate(-1, 12, 31), false, 9, false},
        {"after the year 9999", QDate(10000, 1, 1), true, 0, false},
        {"an hour that ends in the year 10000", QDate(9999, 12, 31), false, 23, false},
        {"the last hour that ends in 9999", QDate(9999, 12, 31), false, 22, true},
        {"the last day, all day", QDate(9999, 12, 31), true, 23, true},
        {"the first day", QDate(1, 1, 1), true, 0, true},
    };
    // Exactly eight digits for the date, so a year with a sign or a fifth digit does not match.
    const QRegularExpression dateLine(QStringLiteral("^DT(START|END);VALUE=DATE(-TIME)?:\\d{8}(T\\d{6})?$"));
    // The parser is an extra here: the checks on the bytes run without it too.
    const bool haveParser = test::pythonHasModule("icalendar");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the trip's date, so each needs a map of its own.
        test::CalendarMap m;
        m.trip->setDate(QDateTime(c.tripDay, QTime(12, 0)));
        int events = 0;
        // Starts at a value no case expects, so that a call which does not set it fails in either
        // case.
        int leftOut = -1;
        const QByteArray ics =
            IcsCalendarExporter::instance().icsData(options(&m.map, c.allDay, c.hour, 1), kStamp, &events, &leftOut);
        EXPECT_EQ(events, c.kept ? 4 : 3);
        EXPECT_EQ(leftOut, c.kept ? 0 : 1);
        // The GUID is the event's UID, so its presence tells whether the trip itself was kept, not
        // just how many events there are.
        EXPECT_EQ(ics.contains(m.trip->guid().toUtf8()), c.kept);
        for (const QByteArray &line : ics.split('\n')) {
            // Splitting at the line feed leaves the carriage return at the end of a line;
            // chopped(1) takes it off before the match.
            if (line.startsWith("DTSTART") || line.startsWith("DTEND"))
                EXPECT_TRUE(dateLine.match(QString::fromLatin1(line.chopped(1))).hasMatch()) << line.constData();
        }
        if (haveParser)
            EXPECT_EQ(parseWithICalendar(ics)["events"].toArray().size(), events);
    }

    // Through the command's path: the file is written without those topics, and a warning says so.
    QTemporaryDir dir;
    test::CalendarMap m;
    // Trip and ideas move out of range on either side, while pack and passport keep their dates.
    // This gives the 2 in the warning and the 2 events in the file.
    m.trip->setDate(QDateTime(QDate(-44, 3, 15), QTime(12, 0)));
    m.ideas->setDate(QDateTime(QDate(12000, 1, 1), QTime(12, 0)));
    const QString path = dir.filePath(QStringLiteral("out.ics"));
    {
        // The block ends this recorder before the second one further down is made, so each holds
        // only the notifications of its own export.
        test::NotificationRecorder recorder;
        ASSERT_TRUE(IcsCalendarExporter::instance().exportToIcsFile(options(&m.map, true, 0, 0), path));
        // The export succeeds and still notifies once: leaving topics out is a warning, not an
        // error.
        ASSERT_EQ(recorder.shown.size(), 1);
        EXPECT_EQ(recorder.shown.first().state, quint64(FeedbackStateWarning));
        EXPECT_EQ(recorder.shown.first().message,
                  localizedString(QStringLiteral("ics_export_warning_dates_out_of_range")).arg(2));
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().count("BEGIN:VEVENT"), 2);

    // When every dated topic is left out there is no file: the warning says why, the error that
    // nothing was exported.
    m.pack->setDate(QDateTime(QDate(-1, 1, 1), QTime(12, 0)));
    // Now all four dated topics are out of range, since trip and ideas still have the dates set
    // above.
    m.passport->setDate(QDateTime(QDate(10000, 1, 1), QTime(12, 0)));
    // A new name, because out.ics exists from the first export and would spoil the check that no
    // file is written.
    const QString none = dir.filePath(QStringLiteral("none.ics"));
    test::NotificationRecorder recorder;
    QuorvixError error;
    EXPECT_FALSE(IcsCalendarExporter::instance().exportToIcsFile(options(&m.map, true, 0, 0), none, &error));
    EXPECT_EQ(error.code, IcsExportErrorNoDates);
    EXPECT_FALSE(QFile::exists(none));
    // The order counts: first the warning with the number left out, then the error. Fatal, since
    // both entries are read below.
    ASSERT_EQ(recorder.shown.size(), 2);
    EXPECT_EQ(recorder.shown.at(0).message,
              localizedString(QStringLiteral("ics_export_warning_dates_out_of_range")).arg(4));
    EXPECT_EQ(recorder.shown.at(1).message, noDatesMessage());
}

// A line of up to 75 bytes stays whole. A longer one is cut after 71 bytes of its text, or at the
// end of the character that crosses this point, and every further piece starts with a space that
// is not part of the text.
TEST(IcsExport, FoldsLongLinesAtCharacterBoundaries) {
    // The sizes count UTF-8 bytes, not characters. "SUMMARY:" and 80 letters are 88 bytes, so 71
    // and 17 remain, plus the space. With 69 letters and three emoji (81 bytes) the first emoji
    // fills bytes 69 to 72, so the first piece has 73 bytes and 8 are left.
    const struct {
        const char *name;
        QString line;
        QList<int> pieceBytes; // each piece, the leading space of a continuation included
    } cases[] = {
        {"80 ASCII characters", QStringLiteral("SUMMARY:") + QString(80, 'a'), {71, 1 + 17}},
        {"exactly 75 bytes", QString(75, 'b'), {75}},
        {"76 bytes", QString(76, 'c'), {71, 1 + 5}},
        // A two-byte character from byte 70 to 71 ends the first piece at 72.
        {"two bytes across 71", QString(70, 'd') + QString(3, QChar(0x00E9)), {72, 1 + 4}},
        {"four-byte characters",
         QString(69, 'e') + QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"),
         {73, 1 + 8}},
        {"three pieces", QString(150, 'f'), {71, 1 + 71, 1 + 8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> pieces = IcsCalendarExporter::wrapBuffer({c.line});
        QList<int> sizes;
        QByteArray joined;
        for (int i = 0; i < pieces.size(); ++i) {
            sizes << int(pieces.at(i).size());
            if (i > 0) {
                EXPECT_TRUE(pieces.at(i).startsWith(' '));
                EXPECT_LE(pieces.at(i).size(), 75);
            }
            // Undoes the folding as a reader would, by dropping the one leading space; the result
            // must be the line that went in.
            joined += i > 0 ? pieces.at(i).mid(1) : pieces.at(i);
            // Decoding half a character gives U+FFFD, which encodes to other bytes, so the round
            // trip is equal only when the piece holds whole characters.
            EXPECT_TRUE(QString::fromUtf8(pieces.at(i)).toUtf8() == pieces.at(i))
                << "split inside a character";
        }
        EXPECT_EQ(sizes, c.pieceBytes);
        EXPECT_EQ(joined, c.line.toUtf8());
    }
}

TEST(IcsExport, LongAndMultiByteTextsComeBackWhole) {
    QUORVIX_REQUIRE_TOOL(test::pythonHasModule("icalendar"), "python3-icalendar");
    test::CalendarMap m;
    // Mixes characters of one to four bytes with a comma, a semicolon, a backslash and a line
    // break, so that folding and escaping meet in the same lines.
    const QString text = QStringLiteral("Große Überraschung, 日本語のテキスト; ") +
                         QString(60, QChar(0x00E9)) +
                         QStringLiteral("\nzweite Zeile mit \\ Backslash 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀");
    m.trip->setText(text, TextFormatPlain);
    // The event count is optional; null is passed where it is not needed.
    const QByteArray ics =
        IcsCalendarExporter::instance().icsData(options(&m.map, true, 0, 1), kStamp, nullptr);
    for (const QByteArray &line : ics.split('\n')) {
        EXPECT_LE(line.size(), 76) << line.constData(); // 75 bytes and the CR
        EXPECT_EQ(QString::fromUtf8(line).toUtf8(), line) << "split inside a character";
    }
    const QJsonObject trip = parseWithICalendar(ics)["events"].toArray().first().toObject();
    EXPECT_EQ(trip["description"].toString(), text);
    // The parser removes the escapes, so the summary differs from the text only in its line break.
    EXPECT_EQ(trip["summary"].toString(), QString(text).replace('\n', ' '));
}

TEST(IcsExport, EscapesAndCleansTexts) {
    // CR and LF are turned into \n one by one, so a CR LF pair gives two. The line separator
    // U+2028 counts as a line break too. Of the control characters here, the tab stays and the
    // bell goes.
    const struct {
        QString in;
        QString escaped;
    } cases[] = {
        {"", ""},
        {"a,b;c\\d", "a\\,b\\;c\\\\d"},
        {"one\ntwo\r\nthree\u2028four", "one\\ntwo\\n\\nthree\\nfour"},
        {QStringLiteral("tab\tkept, bell\u0007 dropped"), QStringLiteral("tab\tkept\\, bell dropped")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IcsCalendarExporter::escapeParam(c.in), c.escaped) << c.in.toStdString();
    EXPECT_EQ(IcsCalendarExporter::singleLineTitle("a\nb\nc"), QStringLiteral("a b c"));
    // An invalid date gives an empty string.
    EXPECT_EQ(IcsCalendarExporter::dateToString(QDateTime()), QStringLiteral(""));
    EXPECT_EQ(IcsCalendarExporter::dateToString(QDateTime(QDate(2024, 2, 29), QTime(23, 0))),
              QStringLiteral("20240229"));
    EXPECT_EQ(IcsCalendarExporter::getTimeStamp(kStamp), QStringLiteral("20240102T030405Z"));
    // Characters that are unfit for file names are dropped without a substitute, so "Rome/May"
    // closes up to "RomeMay". The suggestion has no extension.
    EXPECT_EQ(IcsCalendarExporter::suggestedFileName(QStringLiteral("Trip: Rome/May *2024*")),
              QStringLiteral("Trip RomeMay 2024"));
    EXPECT_EQ(IcsCalendarExporter::suggestedFileName(QString(100, 'x')).size(), 70);
}

TEST(IcsExport, TheChoiceOfTopicsAndNoDatesGiveNoFileButAnError) {
    test::CalendarMap m;
    // The collected topics include the undated ones, plans and budget; these drop out later, when
    // the events are made.
    EXPECT_EQ(collectCalendarNodes(&m.map, false),
              (QList<MindMapNode *>{m.plans, m.trip, m.pack, m.passport, m.budget, m.ideas}));
    m.map.setSelectedNode(m.ideas);
    m.map.toggleSelection(m.budget, false);
    // A selection comes back in the order it was made: ideas is before budget here, after it in
    // the whole map.
    EXPECT_EQ(collectCalendarNodes(&m.map, true), (QList<MindMapNode *>{m.ideas, m.budget}));
    int count = 0;
    IcsCalendarExporter::instance().icsData(options(&m.map, true, 0, 0, true), kStamp, &count);
    // Two topics are selected, but budget has no date.
    EXPECT_EQ(count, 1);

    QTemporaryDir dir;
    // Each case sets a selection without a dated topic. The line belongs to the dated trip, yet
    // selecting it must not export the trip.
    const struct {
        const char *name;
        std::function<void(test::CalendarMap &)> select;
    } cases[] = {
        {"an undated topic selected", [](test::CalendarMap &c) { c.map.setSelectedNode(c.budget); }},
        {"a line selected", [](test::CalendarMap &c) { c.map.setSelectedElement(c.trip->parentRelation()); }},
        {"nothing selected", [](test::CalendarMap &c) { c.map.setSelectedElement(nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::CalendarMap fresh;
        c.select(fresh);
        test::NotificationRecorder recorder;
        // All cases use the same path, so a file written by one of them would show up here.
        const QString path = dir.filePath(QStringLiteral("out.ics"));
        QuorvixError error;
        EXPECT_FALSE(IcsCalendarExporter::instance().exportToIcsFile(options(&fresh.map, true, 0, 0, true),
                                                                     path, &error));
        EXPECT_EQ(error.code, IcsExportErrorNoDates);
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_EQ(recorder.shown.size(), 1);
        EXPECT_EQ(recorder.shown.first().title, localizedString("action_export_to_ics"));
        EXPECT_EQ(recorder.shown.first().message, noDatesMessage());
        EXPECT_EQ(recorder.shown.first().state, 2u);
    }
}

TEST(IcsExport, WritesTheFileAndReportsAFailedWrite) {
    test::CalendarMap m;
    QTemporaryDir dir;
    const QString path = dir.filePath("trips.ics");
    test::NotificationRecorder recorder;
    ASSERT_TRUE(IcsCalendarExporter::instance().exportToIcsFile(options(&m.map, true, 0, 0), path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("BEGIN:VCALENDAR\r\n"));
    // A successful export without left-out topics shows no notification.
    EXPECT_TRUE(recorder.shown.isEmpty());
    // Hidden files are listed as well, so a temporary file left behind under a dotted name would
    // be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"trips.ics"}); // no leftovers

    // The parent folders do not exist, so the file cannot be created there.
    const QString unwritable = dir.filePath("missing/folder/trips.ics");
    QuorvixError error;
    EXPECT_FALSE(
        IcsCalendarExporter::instance().exportToIcsFile(options(&m.map, true, 0, 0), unwritable, &error));
    EXPECT_EQ(error.code, IcsExportErrorWriteFailed);
    // The recorder was still empty after the first export, so this entry comes from the failed
    // one.
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown.first().state, 2u);
    EXPECT_TRUE(recorder.shown.first().message.contains(unwritable));
}
