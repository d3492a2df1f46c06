// The vdir calendar store and the reader of iCalendar and vCard text.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include "platform/calendar_store.h"
#include "platform/content_line_reader.h"
#include "platform/quorvix_error.h"
#include "support/outside_tools.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// The calendar comes back after the save, and its identifier doubles as the name of its folder
// under the store's root, which is how the tests find its files. A failed save is recorded by
// EXPECT_TRUE without ending the test, so the caller goes on with the calendar either way.
StoreCalendar savedCalendar(CalendarStore &store, const QString &title) {
    StoreCalendar calendar =
        CalendarStore::calendarForEntityType(CalendarEntityType::Event, CalendarSource(), title);
    EXPECT_TRUE(store.saveCalendar(calendar));
    return calendar;
}

// Runs from 9:00 to 10:00 on 6 May 2024 in the machine's local time, since no zone is given.
// Nothing is saved here: tests first bend single fields, such as the end or the all-day flag, to
// reach the case they want.
CalendarEvent timedEvent(const StoreCalendar &calendar, const QString &title) {
    CalendarEvent event;
    event.calendarIdentifier = calendar.identifier;
    event.title = title;
    event.start = QDateTime(QDate(2024, 5, 6), QTime(9, 0));
    event.end = event.start.addSecs(3600);
    return event;
}

// Without QDir::Hidden the list leaves out names that start with a dot, and a folder that does not
// exist gives an empty list too.
QStringList icsFiles(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
}

} // namespace

// ---- content lines from outside ---------------------------------------------------------------

TEST(ContentLineReader, UnfoldsSplitsParametersAndDecodesQuotedPrintable) {
    const QByteArray text = "BEGIN:VCARD\r\n"
                            "item1.TEL;TYPE=cell,pref;X-A=\"a:b;c\":+1 \r\n"
                            " 555\r\n"
                            "\tonce\r\n"
                            "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:caf=C3=A9 =\r\n"
                            "au lait\r\n"
                            "PHOTO;JPEG;ENCODING=BASE64:AAAA\n" // 2.1 bare parameter, LF only
                            "END:VCARD\r\n";
    QList<ContentComponent> components;
    ASSERT_TRUE(ContentLineReader::parse(text, &components));
    ASSERT_EQ(components.size(), 1);
    const ContentComponent &card = components.first();
    ASSERT_NE(card.property("TEL"), nullptr);
    // A line that starts with a space or tab continues the one before, and just that one character
    // goes with the line break: "+1 " + "555" + "once". The blank inside the number is the one at
    // the end of the first line.
    EXPECT_EQ(card.property("TEL")->value, QStringLiteral("+1 555once"));
    // TYPE=cell,pref holds two values, each of which can be asked for, and neither parameter names
    // nor values of this kind depend on case.
    EXPECT_TRUE(card.property("TEL")->hasParameterValue("TYPE", "PREF"));
    // The quotes keep the colon and the semicolon inside the value. Taken as separators, they
    // would end the parameters at "a" and put the rest into the number.
    EXPECT_EQ(card.property("TEL")->parameter("X-A"), QStringLiteral("a:b;c"));
    // =C3=A9 are the two UTF-8 bytes of one é, so the bytes have to be gathered before the charset
    // is applied. The "=" at the line's end vanishes with the break, while the space before it
    // stays.
    EXPECT_EQ(card.property("NOTE")->value, QStringLiteral("café au lait"));
    // The bare JPEG of version 2.1 is filed as a value of TYPE, so callers need not know the older
    // form.
    EXPECT_TRUE(card.property("PHOTO")->hasParameterValue("TYPE", "jpeg"));
    // After the compiler has read the literal, the text ends in two backslashes and an "e", which
    // become one backslash and an "e"; the \n before it becomes a real line break.
    EXPECT_EQ(ContentLineReader::unescapeText(QStringLiteral("a\\,b\\;c\\nd\\\\e")),
              QStringLiteral("a,b;c\nd\\e"));
    // The split has to come before the unescaping, or the escaped semicolon in "Jane\;Ann" would
    // part the name. Empty fields are kept, because a field's position gives its meaning: two
    // trailing semicolons leave two empty strings.
    EXPECT_EQ(ContentLineReader::splitStructured(QStringLiteral("Doe;Jane\\;Ann;;")),
              (QStringList{"Doe", "Jane;Ann", "", ""}));
}

TEST(ContentLineReader, QuotedPrintableSoftBreaksJoinOnlyValues) {
    // A value broken 30,000 times, and as many lines that end in "=" before any ":" under a name
    // that mentions the encoding: those are no value, so nothing joins them (nor the END line).
    QByteArray value;
    QByteArray noValue;
    for (int i = 0; i < 30000; ++i) {
        value += "ab=\r\n";
        noValue += "a=\r\n";
    }
    // The X-NOTE lines hold no colon up to END:VCARD. Joining them as soft breaks would swallow
    // that line as well, leave the card open and make the whole parse fail.
    const QByteArray text = "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:" + value +
                            "c\r\nX-NOTE;ENCODING=QUOTED-PRINTABLE;X=" + noValue + "END:VCARD\r\n";
    // The two runs take 30,000 × 5 and 30,000 × 4 bytes, about 270,000 in all. This guard makes
    // sure that a refusal below cannot come from the byte limit.
    ASSERT_LT(text.size(), ContentLineLimits().maximumBytes);
    QList<ContentComponent> components;
    QuorvixError error;
    ASSERT_TRUE(ContentLineReader::parse(text, &components, &error)) << error.description.toStdString();
    ASSERT_EQ(components.size(), 1);
    ASSERT_NE(components.first().property("NOTE"), nullptr);
    // The last piece, "c", has no "=" at its end and so closes the value, which is 60,001
    // characters long.
    EXPECT_EQ(components.first().property("NOTE")->value,
              QString(QStringLiteral("ab").repeated(30000) + u'c'));
    // A line without a colon is passed over and does not make the text malformed.
    EXPECT_EQ(components.first().property("X-NOTE"), nullptr);
}

// The limits are small enough for short texts to cross them. Seven lines against five make 41
// bytes, well under 200, so that case can fail by its line count alone. Size and line count share
// one error code; depth and unbalanced blocks share the other.
TEST(ContentLineReader, RefusesTextAboveTheLimitsAndUnbalancedBlocks) {
    ContentLineLimits small;
    small.maximumBytes = 200;
    small.maximumLines = 5;
    small.maximumDepth = 2;
    const struct {
        const char *name;
        QByteArray text;
        int code;
    } cases[] = {
        {"too many bytes", "BEGIN:A\r\nX:" + QByteArray(300, 'x') + "\r\nEND:A\r\n",
         ContentLineErrorTooLarge},
        {"too many lines", "BEGIN:A\r\nX:1\r\nX:2\r\nX:3\r\nX:4\r\nX:5\r\nEND:A\r\n",
         ContentLineErrorTooLarge},
        {"too deep", "BEGIN:A\r\nBEGIN:B\r\nBEGIN:C\r\n", ContentLineErrorMalformed},
        {"never closed", "BEGIN:A\r\nX:1\r\n", ContentLineErrorMalformed},
        {"wrong end", "BEGIN:A\r\nEND:B\r\n", ContentLineErrorMalformed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<ContentComponent> components;
        QuorvixError error;
        EXPECT_FALSE(ContentLineReader::parse(c.text, &components, &error, small));
        EXPECT_EQ(error.code, c.code);
        EXPECT_FALSE(error.description.isEmpty());
        // Callers get no partial result from a refused text: the list stays empty.
        EXPECT_TRUE(components.isEmpty());
    }
}

// ---- the vdir store ---------------------------------------------------------------------------

TEST(CalendarStore, ItemsWaitForTheCommitAndAreWrittenOneFileEach) {
    QTemporaryDir root;
    CalendarStore store(root.path());
    const StoreCalendar calendar = savedCalendar(store, QStringLiteral("Plans, big; and small"));
    const QString folder = root.filePath(calendar.identifier);
    // The name file holds the title as plain UTF-8, without the backslashes that iCalendar text
    // would need before the comma and the semicolon.
    EXPECT_EQ(test::readFile(QDir(folder).filePath("displayname")), QByteArray("Plans, big; and small"));
    ASSERT_EQ(store.calendars().size(), 1);
    EXPECT_EQ(store.calendars().first().title, QStringLiteral("Plans, big; and small"));

    CalendarEvent timed = timedEvent(calendar, QStringLiteral("Review, round 1; notes"));
    timed.notes = QStringLiteral("Root - Branch");
    // Offsets are in seconds relative to the start: -162000 is 45 hours before it.
    timed.alarmOffsets = {-162000};
    CalendarEvent allDay;
    allDay.calendarIdentifier = calendar.identifier;
    allDay.title = QStringLiteral("Holiday");
    allDay.allDay = true;
    allDay.start = QDate(2024, 12, 24).startOfDay();
    // In memory an all-day event ends on its last day, so equal start and end mean one day. The
    // file counts differently and names the day after.
    allDay.end = allDay.start;
    CalendarReminder task;
    task.calendarIdentifier = calendar.identifier;
    task.title = QStringLiteral("Done already");
    task.completed = true;
    // With false the item is checked and queued, and no file appears until commit() is called. The
    // reminder shares the same queue, hence the count of three.
    ASSERT_TRUE(store.saveEvent(timed, false));
    ASSERT_TRUE(store.saveEvent(allDay, false));
    ASSERT_TRUE(store.saveReminder(task, false));
    EXPECT_TRUE(icsFiles(folder).isEmpty());
    EXPECT_EQ(store.pendingItemCount(), 3);

    ASSERT_TRUE(store.commit());
    EXPECT_EQ(store.pendingItemCount(), 0);
    EXPECT_EQ(icsFiles(folder).size(), 3);

    QList<CalendarItem> items = store.itemsInCalendar(calendar.identifier);
    ASSERT_EQ(items.size(), 3);
    // Sorting by title gives the fixed order Done, Holiday, Review, so the indexes below do not
    // depend on the order in which the store reads its files.
    std::sort(items.begin(), items.end(),
              [](const CalendarItem &a, const CalendarItem &b) { return a.title < b.title; });
    EXPECT_EQ(items[0].title, QStringLiteral("Done already"));
    EXPECT_TRUE(items[0].isReminder);
    EXPECT_TRUE(items[0].completed);
    EXPECT_EQ(items[1].title, QStringLiteral("Holiday"));
    EXPECT_TRUE(items[1].allDay);
    EXPECT_EQ(items[1].start.date(), QDate(2024, 12, 24));
    EXPECT_EQ(items[2].title, QStringLiteral("Review, round 1; notes"));
    EXPECT_EQ(items[2].notes, QStringLiteral("Root - Branch"));
    // QDateTime compares moments, so the times match even though the file holds UTC and the event
    // was made in local time.
    EXPECT_EQ(items[2].start, timed.start);
    EXPECT_EQ(items[2].alarmOffsets, QList<qint64>{-162000});
}

TEST(CalendarStore, ItemFilesAreReadByAnICalendarParserWithUtcStamps) {
    QUORVIX_REQUIRE_TOOL(test::pythonHasModule("icalendar"), "python3-icalendar");
    QTemporaryDir root;
    CalendarStore store(root.path());
    const StoreCalendar calendar = savedCalendar(store, QStringLiteral("Parsed"));
    // Forty é take 80 bytes in UTF-8, more than the 75 octets iCalendar recommends for a line. The
    // title therefore also shows that a long, non-ASCII summary reaches another parser intact.
    CalendarEvent event = timedEvent(calendar, QStringLiteral("Ünïcödé, ") + QString(40, QChar(0x00E9)));
    event.alarmOffsets = {-3600};
    // The clock times of 9:00 and 10:00 stay in the event on purpose: once allDay is set, just the
    // date may reach the file.
    CalendarEvent allDay = timedEvent(calendar, QStringLiteral("All day"));
    allDay.allDay = true;
    ASSERT_TRUE(store.saveEvent(event, false));
    // The first event is still waiting here. Saving this one with true commits the whole queue,
    // which is why the script finds two events.
    ASSERT_TRUE(store.saveEvent(allDay, true));
    const QString script = QStringLiteral(R"py(
import glob, json, sys, icalendar
out = []
for path in sorted(glob.glob(sys.argv[1] + "/*.ics")):
    cal = icalendar.Calendar.from_ical(open(path, "rb").read())
    for ev in cal.walk("VEVENT"):
        alarms = [str(a.decoded("TRIGGER")) for a in ev.walk("VALARM")]
        out.append({"summary": str(ev["SUMMARY"]), "stamp": ev["DTSTAMP"].to_ical().decode(),
                    "start": ev["DTSTART"].to_ical().decode(), "end": ev["DTEND"].to_ical().decode(),
                    "alarms": alarms})
print(json.dumps(out))
)py");
    // With -c, the argument after the script becomes sys.argv[1], the folder to read. A file the
    // parser rejects raises an exception there, so the exit code is not 0 and the error text is
    // shown.
    const test::ToolResult r =
        test::runTool(test::systemPython(), {"-c", script, root.filePath(calendar.identifier)});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonArray events = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(events.size(), 2);
    // The script goes through the files by name, which says nothing about the order of saving, so
    // each event is recognised by its summary.
    for (const QJsonValue &value : events) {
        const QJsonObject ev = value.toObject();
        SCOPED_TRACE(ev["summary"].toString().toStdString());
        EXPECT_TRUE(ev["stamp"].toString().endsWith('Z'));
        if (ev["summary"].toString() == QStringLiteral("All day")) {
            EXPECT_EQ(ev["start"].toString(), QStringLiteral("20240506"));
            EXPECT_EQ(ev["end"].toString(),
                      QStringLiteral("20240507")); // the day after, as the format counts
        } else {
            EXPECT_EQ(ev["summary"].toString(), event.title);
            // The expected text is worked out from the local start, so the test holds in any zone:
            // at two hours ahead of UTC, 9:00 has to be written as 20240506T070000Z.
            EXPECT_EQ(ev["start"].toString().toLatin1(),
                      event.start.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1());
            // Python prints a negative duration as whole days plus a positive rest: minus 24 hours
            // plus 23 hours is the one hour before the start.
            EXPECT_EQ(ev["alarms"].toArray().first().toString(), QStringLiteral("-1 day, 23:00:00"));
        }
    }
}

// One commit covers the waiting items of all calendars and succeeds or fails as a whole. A problem
// in one calendar must leave no file in another, whichever is written first.
TEST(CalendarStore, AFailedCommitTakesBackWhatItWroteAndDropsThePendingItems) {
    QTemporaryDir root;
    CalendarStore store(root.path());
    const StoreCalendar first = savedCalendar(store, QStringLiteral("First"));
    const StoreCalendar second = savedCalendar(store, QStringLiteral("Second"));
    CalendarEvent a = timedEvent(first, QStringLiteral("A"));
    CalendarEvent b = timedEvent(second, QStringLiteral("B"));
    // Both saves succeed because both folders still exist at this point; the failure must not show
    // before the commit.
    ASSERT_TRUE(store.saveEvent(a, false));
    ASSERT_TRUE(store.saveEvent(b, false));
    // The second calendar's folder is gone by the time of the commit.
    ASSERT_TRUE(QDir(root.filePath(second.identifier)).removeRecursively());
    QuorvixError error;
    EXPECT_FALSE(store.commit(&error));
    EXPECT_EQ(error.code, CalendarStoreErrorWriteFailed);
    EXPECT_TRUE(icsFiles(root.filePath(first.identifier)).isEmpty());
    // The queue is emptied on failure too, so a caller who wants to try again has to save the
    // items anew.
    EXPECT_EQ(store.pendingItemCount(), 0);
    EXPECT_TRUE(store.commit()); // nothing left to write
    EXPECT_TRUE(icsFiles(root.filePath(first.identifier)).isEmpty());
}

// Being listed and being removable are separate: the store shows a folder it did not make as a
// calendar, even one without a displayname file, but refuses to delete it.
TEST(CalendarStore, RemovesOnlyTheCalendarsItCreated) {
    QTemporaryDir root;
    // A collection of the user's, made by another program.
    const QString own = root.filePath("personal");
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(test::writeFile(QDir(own).filePath("x.ics"), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
    CalendarStore store(root.path());
    ASSERT_EQ(store.calendars().size(), 1);
    QuorvixError error;
    EXPECT_FALSE(store.removeCalendar(store.calendars().first(), &error));
    EXPECT_EQ(error.code, CalendarStoreErrorRemoveRefused);
    // The copy differs in its identifier alone. An identifier has to name a folder directly under
    // the root, so one that climbs out of it is refused as well.
    StoreCalendar lookalike = store.calendars().first();
    lookalike.identifier = QStringLiteral("../personal");
    EXPECT_FALSE(store.removeCalendar(lookalike));
    EXPECT_TRUE(QFile::exists(QDir(own).filePath("x.ics")));

    const StoreCalendar made = savedCalendar(store, QStringLiteral("Made here"));
    CalendarEvent event = timedEvent(made, QStringLiteral("E"));
    // Committed at once, so the folder holds a file when it is removed and deleting an empty
    // folder would not be enough.
    ASSERT_TRUE(store.saveEvent(event, true));
    CalendarEvent pending = timedEvent(made, QStringLiteral("P"));
    // This one is still waiting when its calendar goes. Left in the queue, it would make the next
    // commit fail for want of its folder.
    ASSERT_TRUE(store.saveEvent(pending, false));
    EXPECT_TRUE(store.removeCalendar(made));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(made.identifier)));
    EXPECT_EQ(store.pendingItemCount(), 0);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"personal"});
}

// Items are checked when they are saved, even with false, so a bad one never enters the queue and
// cannot spoil a later commit for the good ones.
TEST(CalendarStore, ChecksItemsAndSkipsOversizedFilesWhenReading) {
    QTemporaryDir root;
    CalendarStore store(root.path());
    CalendarEvent orphan;
    orphan.calendarIdentifier = QStringLiteral("no-such-calendar");
    // Start and end are valid and equal, which leaves the unknown calendar as the reason for the
    // refusal.
    orphan.start = orphan.end = QDateTime::currentDateTime();
    QuorvixError error;
    EXPECT_FALSE(store.saveEvent(orphan, false, &error));
    EXPECT_EQ(error.code, CalendarStoreErrorNoCalendar);
    const StoreCalendar calendar = savedCalendar(store, QStringLiteral("C"));
    CalendarEvent backwards = timedEvent(calendar, QStringLiteral("B"));
    backwards.end = backwards.start.addSecs(-1);
    EXPECT_FALSE(store.saveEvent(backwards, false, &error));
    EXPECT_EQ(error.code, CalendarStoreErrorInvalidItem);
    // An event whose file would name a year of five digits (or none): all day on the last day of
    // 9999 ends on the next, a timed one ending past that year's last hour in UTC.
    CalendarEvent lastDay = timedEvent(calendar, QStringLiteral("Last day"));
    lastDay.allDay = true;
    // One day in memory, but the file's end would be the day after, 1 January 10000.
    lastDay.start = lastDay.end = QDate(9999, 12, 31).startOfDay();
    CalendarEvent lastHour = timedEvent(calendar, QStringLiteral("Last hour"));
    // Given in UTC so that the result does not hang on the machine's zone: 23:30 plus an hour is
    // 00:30 on 1 January 10000.
    lastHour.start = QDateTime(QDate(9999, 12, 31), QTime(23, 30), QTimeZone::utc());
    lastHour.end = lastHour.start.addSecs(3600);
    CalendarEvent beforeYearOne = timedEvent(calendar, QStringLiteral("Before the year 1"));
    beforeYearOne.allDay = true;
    // QDate has no year 0, so the day after this one is 1 January of the year 1. The end could be
    // written; it is the start that cannot.
    beforeYearOne.start = beforeYearOne.end = QDate(-1, 12, 31).startOfDay();
    for (CalendarEvent *unwritable : {&lastDay, &lastHour, &beforeYearOne}) {
        SCOPED_TRACE(unwritable->title.toStdString());
        EXPECT_FALSE(store.saveEvent(*unwritable, false, &error));
        EXPECT_EQ(error.code, CalendarStoreErrorInvalidItem);
    }
    EXPECT_EQ(store.pendingItemCount(), 0);

    CalendarEvent fine = timedEvent(calendar, QStringLiteral("Fine"));
    ASSERT_TRUE(store.saveEvent(fine, true));
    // The summary alone uses up the whole allowance, and the lines around it push the file over.
    const QByteArray huge = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:huge\r\nSUMMARY:" +
                            QByteArray(CalendarStore::MaximumItemFileBytes, 'x') +
                            "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_TRUE(test::writeFile(root.filePath(calendar.identifier + "/huge.ics"), huge));
    const QList<CalendarItem> items = store.itemsInCalendar(calendar.identifier);
    // An oversized file is passed over by itself: the calendar's other items are still returned.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().title, QStringLiteral("Fine"));
}
