// Exports of dated and checkbox topics into the calendar store, with rollback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <thread>

#include "calendar_fixture.h"
#include "formats/outputs/calendar_export_options.h"
#include "formats/outputs/calendar_export_prompts.h"
#include "formats/outputs/calendar_exporter.h"
#include "model/feedback_item.h"
#include "platform/calendar_store.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"
#include "support/outside_tools.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// A store that fails where a test says, and answers on access as told (from
// another thread, as the system's store may).
class ScriptedCalendarStore : public CalendarStore {
public:
    using CalendarStore::CalendarStore;
    // Counts from 0 over events and reminders together. The default of -1 never matches, because
    // the counter starts at 0 and only rises.
    int failItemAt = -1; // the n-th item saved fails
    // Makes commit() fail after the single saves have passed, so a test reaches the point where
    // items were accepted but the calendar as a whole was not.
    bool failCommit = false;
    CalendarAuthorizationStatus status = CalendarAuthorizationStatus::Authorized;
    bool grant = true;
    int accessRequests = 0;

    // The entity type is ignored, so events and reminders get the same answer.
    CalendarAuthorizationStatus authorizationStatusForEntityType(CalendarEntityType) const override {
        return status;
    }
    // The completion runs on a second thread, and the join makes sure it has finished before this
    // returns. An exporter that prompted straight from the completion would do so off the main
    // thread and before the event loop turns, which the access test below would notice.
    void requestAccessToEntityType(CalendarEntityType, const AccessCompletion &completion) override {
        ++accessRequests;
        std::thread answer([this, completion] { completion(grant, QuorvixError()); });
        answer.join();
    }
    // The refusal is decided before the base class is called, so a refused item never reaches the
    // real store. Other items go through with their arguments unchanged.
    bool saveEvent(CalendarEvent &event, bool commitNow, QuorvixError *error) override {
        return itemFails(error) ? false : CalendarStore::saveEvent(event, commitNow, error);
    }
    bool saveReminder(CalendarReminder &reminder, bool commitNow, QuorvixError *error) override {
        return itemFails(error) ? false : CalendarStore::saveReminder(reminder, commitNow, error);
    }
    // A scripted failure returns without calling the base commit, so whatever earlier saves left
    // in the store is still there for the exporter to roll back.
    bool commit(QuorvixError *error) override {
        if (failCommit) {
            setError(error, QuorvixErrorWithDetails(1, QStringLiteral("The disk is full."), QString()));
            return false;
        }
        return CalendarStore::commit(error);
    }

private:
    // Called once for each save and counts refused items too. With failItemAt = 1 the first call
    // compares 0 and passes, the second compares 1 and is refused, and a third would compare 2 and
    // pass.
    bool itemFails(QuorvixError *error) {
        if (m_saved++ != failItemAt)
            return false;
        setError(error, QuorvixErrorWithDetails(2, QStringLiteral("The item was refused."), QString()));
        return true;
    }
    // Runs over the whole life of the store and is not reset by a commit, so a test that relies on
    // failItemAt needs a new store.
    int m_saved = 0;
};

// Stands in for the user's dialogs. It installs itself as the prompts instance when built and
// clears the instance when destroyed, without restoring an earlier one, so only one may live at a
// time and it must outlive the exports that are to find it.
class ScriptedPrompts : public CalendarExportPrompts {
public:
    bool confirm = true;
    bool ok = true;
    // Keeps the prompts in the order they were asked, so tests can check both which came up and
    // their sequence.
    QStringList asked;
    ScriptedPrompts() { setInstance(this); }
    ~ScriptedPrompts() override { setInstance(nullptr); }
    bool confirmReminderExport(MindMap *, const QString &) override {
        asked << "reminders";
        return confirm;
    }
    // Fills in the options even when ok is false, so a cancelled prompt differs from an accepted
    // one only by the return value. The values match timedAtNine().
    bool askCalendarExportOptions(CalendarExportOptions &options, bool) override {
        asked << "calendar";
        options.setAllDayEvent(false);
        options.setEventTime(9);
        options.setReminderDays(2);
        return ok;
    }
    QString askIcsExportFile(CalendarExportOptions &, const QString &, bool) override { return QString(); }
};

// The store keeps each calendar as a folder under its root, so the folder names show which
// calendars exist on disk. Without NoDotAndDotDot an empty root would still list two entries.
QStringList collections(const QString &root) {
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// Options for timed events at 09:00 with an alarm two days ahead, the same choices ScriptedPrompts
// makes, for tests that call the exporter without going through the prompts.
CalendarExportOptions timedAtNine(MindMap *map) {
    CalendarExportOptions options(map, QStringLiteral("Trips"));
    options.setAllDayEvent(false);
    options.setEventTime(9);
    options.setReminderDays(2);
    return options;
}

// Keeps turning the event loop until the time is up, rather than once, so that work queued by
// another queued call, or arriving a little later, still runs.
void processEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// What khal, a calendar program reading these folders, lists of the calendars under the root from
// that day on, and what it complains of.
struct KhalListing {
    // Stays at -1 when the configuration cannot be written or khal does not finish, so a test that
    // expects 0 fails instead of taking an empty listing for a good one.
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs khal with a throwaway home, configuration and database, so neither the settings of the
// person running the tests nor a cache from an earlier call affects the result. The home folder is
// deleted on return, after the output has been copied.
KhalListing listWithKhal(const QString &root, const QString &from, const QString &span) {
    QTemporaryDir home;
    // Events are compared by local wall clock time, so khal has to use the system's zone. With
    // another one, an event at 09:00 could be listed at a different hour.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    QFile config(home.filePath("config"));
    if (!config.open(QIODevice::WriteOnly))
        return {};
    config.write(
        QStringLiteral("[calendars]\n[[exported]]\npath = %1/*\ntype = discover\n"
                       "[sqlite]\npath = %2/khal.db\n[locale]\nlocal_timezone = %3\ndefault_timezone = %3\n"
                       "timeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                       "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n")
            .arg(root, home.path(), zone == "UTC" || zone.isEmpty() ? "UTC" : zone)
            .toUtf8());
    // Closing flushes the text to disk, which must happen before khal reads the file.
    config.close();
    QProcess khal;
    // Starts from the system environment so that PATH and the like still work, then redirects the
    // folders where khal would look for its own files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path());
    khal.setProcessEnvironment(env);
    // The arguments go to the program without a shell, so the braces and brackets of the format
    // arrive as written. They give lines such as "2024-05-01 09:00 Passport [Trips]".
    khal.start("khal",
               {"-c", config.fileName(), "list", "--format", "{start} {title} [{calendar}]", from, span});
    // False means either that khal could not be started or that a minute has passed. If it is
    // still running, the QProcess destructor kills it, and as khal is declared after home this
    // happens before the folder is removed.
    if (!khal.waitForFinished(60000))
        return {};
    return {khal.exitCode(), QString::fromUtf8(khal.readAllStandardOutput()),
            QString::fromUtf8(khal.readAllStandardError())};
}

} // namespace

// Checks the result in two ways: first through the store's own reading of what it wrote, then
// through an independent program.
TEST(CalendarExport, DatedTopicsBecomeEventsThatACalendarProgramLists) {
    QTemporaryDir root;
    auto store = std::make_shared<CalendarStore>(root.path());
    CalendarExporter exporter(store);
    test::CalendarMap m;
    // Declared after the map, so it records from the export onwards and nothing that building the
    // map may have shown.
    test::NotificationRecorder recorder;

    // Four topics have a date: Trip, Pack, Passport and Ideas. Budget has none and Plans has none,
    // so neither counts.
    EXPECT_EQ(exporter.doAddCalendarEvents(timedAtNine(&m.map)), 4);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown.first().title, localizedString("action_export_to_calendar"));
    EXPECT_EQ(recorder.shown.first().message,
              localizedString("export_to_calendar_number_of_events_added").arg(4));
    EXPECT_EQ(recorder.shown.first().state, 0u);

    const QList<StoreCalendar> calendars = store->calendars();
    ASSERT_EQ(calendars.size(), 1);
    EXPECT_EQ(calendars.first().title, QStringLiteral("Trips"));
    QList<CalendarItem> items = store->itemsInCalendar(calendars.first().identifier);
    ASSERT_EQ(items.size(), 4);
    // The order in which the store returns items is not part of the test. Sorting by start lines
    // them up with the table below, whose days ascend.
    std::sort(items.begin(), items.end(),
              [](const CalendarItem &a, const CalendarItem &b) { return a.start < b.start; });
    // The notes hold the path of parent topics from the central theme down, joined with " - ". A
    // line break inside a parent's text becomes a space there ("Pack bags"), while the topic's own
    // title keeps it ("Pack\nbags").
    const struct {
        const char *title;
        QDate day;
        const char *notes;
    } expected[] = {
        {"Passport", QDate(2024, 5, 1), "Plans - Trip, Rome; May - Pack bags"},
        {"Pack\nbags", QDate(2024, 5, 3), "Plans - Trip, Rome; May"},
        {"Trip, Rome; May", QDate(2024, 5, 6), "Plans"},
        {"Ideas", QDate(2024, 6, 1), ""}, // a central theme has no notes
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(items[i].title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(items[i].notes, QString::fromUtf8(expected[i].notes));
        // The map stores its dates at midnight, so the 9 o'clock comes from the options and is
        // local time.
        EXPECT_EQ(items[i].start, QDateTime(expected[i].day, QTime(9, 0)));
        // Two full days before would be 48 hours, but the alarm goes off at noon and not at 09:00,
        // which is 3 hours later: 48 - 3 = 45. For Trip, 6 May 09:00 less 45 hours is 4 May 12:00.
        EXPECT_EQ(items[i].alarmOffsets, QList<qint64>{-45 * 3600}); // 12:00 two days before
    }

    // Everything above works without an outside program; the rest needs khal.
    QUORVIX_REQUIRE_TOOL(test::toolAvailable("khal"), "khal");
    // Ninety days from 1 April reach to the end of June, which takes in all four events, from 1
    // May to 1 June.
    const KhalListing listed = listWithKhal(root.path(), "2024-04-01", "90d");
    EXPECT_EQ(listed.exitCode, 0) << listed.errors.toStdString();
    // The commas and the semicolon in "Trip, Rome; May" have special meaning in iCalendar text, so
    // this line shows that they survive writing and reading. The title with a line break is not
    // looked for here, only in the store check above.
    for (const char *line : {"2024-05-01 09:00 Passport [Trips]", "2024-05-06 09:00 Trip, Rome; May [Trips]",
                             "2024-06-01 09:00 Ideas [Trips]"})
        EXPECT_TRUE(listed.output.contains(QString::fromUtf8(line)))
            << line << "\n"
            << listed.output.toStdString();
}

// Reminders are chosen by checkbox mode and not by date: Budget has no date and is still exported,
// while Ideas has a date but no checkbox and is not.
TEST(CalendarExport, CheckboxAndProgressTopicsBecomeReminders) {
    QTemporaryDir root;
    auto store = std::make_shared<CalendarStore>(root.path());
    CalendarExporter exporter(store);
    test::CalendarMap m;
    test::NotificationRecorder recorder;
    // Trip, Pack and Budget count. Passport has a checkbox too, but its progress is rolled up from
    // its subtopics.
    EXPECT_EQ(exporter.doAddReminders(&m.map, QStringLiteral("Trips")), 3); // not the roll-up topic
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown.first().message,
              localizedString("export_to_reminders_number_of_reminders_added").arg(3));
    EXPECT_EQ(recorder.shown.first().state, 0u);
    const QList<StoreCalendar> calendars = store->calendars();
    ASSERT_EQ(calendars.size(), 1);
    QList<CalendarItem> items = store->itemsInCalendar(calendars.first().identifier);
    std::sort(items.begin(), items.end(),
              [](const CalendarItem &a, const CalendarItem &b) { return a.title < b.title; });
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].title, QStringLiteral("Budget"));
    // Completion follows the progress: Budget and Trip stand at 100 and are done, Pack stands at
    // 40 and is open.
    EXPECT_TRUE(items[0].completed); // progress 100
    EXPECT_EQ(items[1].title, QStringLiteral("Pack\nbags"));
    EXPECT_FALSE(items[1].completed);
    EXPECT_EQ(items[1].notes, QStringLiteral("Plans - Trip, Rome; May"));
    EXPECT_EQ(items[2].title, QStringLiteral("Trip, Rome; May"));
    EXPECT_TRUE(items[2].completed);
    for (const CalendarItem &item : items)
        EXPECT_TRUE(item.isReminder);
}

// Each row breaks the export at a different point, and all rows must end alike: nothing added, no
// calendar folder, no pending items, and one notification with the reason.
TEST(CalendarExport, EveryFailureLeavesNoNewCalendarBehind) {
    const QString noDates = localizedString("calendar_export_error_no_dates_found");
    const QString noCheckboxes = localizedString("reminder_export_error_no_checkboxes_found");
    // Refusing item 1 means that one event was already accepted, so the roll back has to drop an
    // item as well as the calendar. Refusing item 0 leaves only the new calendar to take back.
    const struct {
        const char *name;
        bool reminders;
        int failItemAt;
        bool failCommit;
        // Changes the map before the export; null leaves it as the fixture built it.
        std::function<void(test::CalendarMap &)> prepare;
        QString message;
    } cases[] = {
        {"calendar, second event refused", false, 1, false, nullptr, "The item was refused."},
        {"calendar, commit fails", false, -1, true, nullptr, "The disk is full."},
        {"reminders, first reminder refused", true, 0, false, nullptr, "The item was refused."},
        {"reminders, commit fails", true, -1, true, nullptr, "The disk is full."},
        {"calendar, no dates", false, -1, false,
         [](test::CalendarMap &c) {
             for (MindMapNode *n : {c.trip, c.pack, c.passport, c.ideas})
                 n->setDate(QDateTime());
         },
         noDates},
        {"calendar, selected topic without date", false, -1, false,
         [](test::CalendarMap &c) { c.map.setSelectedNode(c.budget); }, noDates},
        {"reminders, no checkboxes", true, -1, false,
         [](test::CalendarMap &c) {
             // Passport keeps its roll-up checkbox on purpose: it must not be enough to make an
             // export.
             for (MindMapNode *n : {c.trip, c.pack, c.budget})
                 n->setCheckboxMode(CheckboxNone);
         },
         noCheckboxes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and store for each row restart the item counter and keep leftovers of one
        // case from showing up in the next.
        QTemporaryDir root;
        auto store = std::make_shared<ScriptedCalendarStore>(root.path());
        store->failItemAt = c.failItemAt;
        store->failCommit = c.failCommit;
        CalendarExporter exporter(store);
        test::CalendarMap m;
        if (c.prepare)
            c.prepare(m);
        test::NotificationRecorder recorder;
        CalendarExportOptions options = timedAtNine(&m.map);
        // Has to come after prepare(), since that is where a row may select a topic. Only the
        // calendar export reads these options; the reminder export takes the map and title
        // directly.
        options.setSelectionOnly(m.map.selectedNode() != nullptr);
        const int added = c.reminders ? exporter.doAddReminders(&m.map, QStringLiteral("Trips"))
                                      : exporter.doAddCalendarEvents(options);
        EXPECT_EQ(added, 0);
        EXPECT_TRUE(collections(root.path()).isEmpty()) << collections(root.path()).join(' ').toStdString();
        // Looks at the store's memory as well as the disk: an item still pending here could be
        // written by the next commit on the same store.
        EXPECT_EQ(store->pendingItemCount(), 0);
        ASSERT_EQ(recorder.shown.size(), 1);
        EXPECT_EQ(recorder.shown.first().title,
                  localizedString(c.reminders ? "action_export_to_reminders" : "action_export_to_calendar"));
        // The store's own error text has to reach the user unchanged, not a general message.
        EXPECT_EQ(recorder.shown.first().message, c.message);
        EXPECT_EQ(recorder.shown.first().state, 2u);
    }
}

// The user's calendar lies beside the one the exporter creates, under the same root. The roll back
// may remove only its own folder.
TEST(CalendarExport, ACalendarOfTheUserIsNeverTouchedByARollBack) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("personal"));
    QFile existing(root.filePath("personal/keep.ics"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    existing.close();
    auto store = std::make_shared<ScriptedCalendarStore>(root.path());
    // Failing at the commit makes the roll back start as late as it can, when the new calendar and
    // all its events have been accepted.
    store->failCommit = true;
    CalendarExporter exporter(store);
    test::CalendarMap m;
    test::NotificationRecorder recorder;
    EXPECT_EQ(exporter.doAddCalendarEvents(timedAtNine(&m.map)), 0);
    EXPECT_EQ(collections(root.path()), QStringList{"personal"});
    EXPECT_TRUE(QFile::exists(root.filePath("personal/keep.ics")));
}

// The exporter has to ask for access, get its answer on another thread and carry on in the main
// thread. Nothing may be prompted or written until the event loop runs.
TEST(CalendarExport, AccessIsAskedAndTheExportGoesOnInTheMainLoop) {
    for (const bool grant : {true, false}) {
        SCOPED_TRACE(grant ? "granted" : "denied");
        QTemporaryDir root;
        auto store = std::make_shared<ScriptedCalendarStore>(root.path());
        store->status = CalendarAuthorizationStatus::NotDetermined;
        store->grant = grant;
        CalendarExporter exporter(store);
        // Must stay alive until the events have been processed, because the prompts are only asked
        // there, long after the export calls have returned.
        ScriptedPrompts prompts;
        test::CalendarMap m;
        test::NotificationRecorder recorder;
        exporter.doExportToCalendar(&m.map, QStringLiteral("Trips"));
        exporter.doExportToReminders(&m.map, QStringLiteral("Trips"));
        // One request for each export. The scripted status stays NotDetermined after the first
        // answer, so the second export asks again.
        EXPECT_EQ(store->accessRequests, 2);
        EXPECT_TRUE(prompts.asked.isEmpty()); // nothing before the main loop runs
        processEventsFor(50);
        if (grant) {
            // The two exports continue in the order in which they were started.
            EXPECT_EQ(prompts.asked, (QStringList{"calendar", "reminders"}));
            // Both exports use the title "Trips", yet they must end in separate folders: the
            // second does not add to the calendar of the first.
            EXPECT_EQ(collections(root.path()).size(), 2);
            EXPECT_EQ(recorder.shown.size(), 2);
        } else {
            EXPECT_TRUE(prompts.asked.isEmpty());
            EXPECT_TRUE(collections(root.path()).isEmpty());
            EXPECT_TRUE(recorder.shown.isEmpty()); // denied access shows nothing
        }
    }
}

TEST(CalendarExport, CancellingThePromptsExportsNothing) {
    QTemporaryDir root;
    auto store = std::make_shared<CalendarStore>(root.path());
    CalendarExporter exporter(store);
    test::CalendarMap m;
    {
        // The inner block ends the life of the prompts, which clears the installed instance before
        // the last export below.
        ScriptedPrompts prompts;
        prompts.confirm = false;
        prompts.ok = false;
        exporter.doExportToCalendar(&m.map, QStringLiteral("Trips"));
        exporter.doExportToReminders(&m.map, QStringLiteral("Trips"));
        // Checked with no turn of the event loop in between, unlike in the access test: here the
        // prompts come up within the export calls themselves.
        EXPECT_EQ(prompts.asked, (QStringList{"calendar", "reminders"}));
    }
    // With no prompts instance there is nobody to choose the options, and the export has to end
    // without writing anything.
    exporter.doExportToCalendar(&m.map, QStringLiteral("Trips")); // no user interface installed
    EXPECT_TRUE(collections(root.path()).isEmpty());
}

// A date an item file cannot hold (a year outside 0001 to 9999, or an all-day event whose end, the
// next day, lies past 9999) leaves its topic out; the others are added and a warning says how many
// were left out. What is written, a calendar program reads.
TEST(CalendarExport, DatesAnItemCannotHoldAreLeftOutAndTold) {
    // An all-day event on 9999-12-31 would end on 10000-01-01, so it is dropped, while one on
    // 9999-12-30 ends on the 31st and fits. Qt has no year 0, so QDate(-1, 12, 31) is the day
    // right before 0001-01-01. Timed events are written in UTC, so those rows stay a day away from
    // the end of 9999 and the zone of the machine does not change the outcome.
    const struct {
        const char *name;
        QDate tripDay;
        bool allDay;
        bool kept;
    } cases[] = {
        {"the last day, all day", QDate(9999, 12, 31), true, false},
        {"the day before it, all day", QDate(9999, 12, 30), true, true},
        {"the first day, all day", QDate(1, 1, 1), true, true},
        {"before the year 1", QDate(-1, 12, 31), true, false},
        {"a day after the year 9999, timed", QDate(10000, 1, 2), false, false},
        {"the last day before the year 1, timed", QDate(-1, 12, 31), false, false},
        {"a day before the last, timed", QDate(9999, 12, 30), false, true},
    };
    // Exactly eight digits for the date, so a five-digit year or a minus sign does not match. A
    // time, if there is one, must be in UTC with a Z.
    const QRegularExpression dateLine(QStringLiteral("^DT(START|END)(;VALUE=DATE)?:\\d{8}(T\\d{6}Z)?$"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        auto store = std::make_shared<CalendarStore>(root.path());
        CalendarExporter exporter(store);
        test::CalendarMap m;
        // Only Trip gets the date under test. The other three keep theirs from 2024, so the count
        // is 4 when Trip is kept and 3 when it is left out.
        m.trip->setDate(c.tripDay.startOfDay());
        CalendarExportOptions options = timedAtNine(&m.map);
        options.setAllDayEvent(c.allDay);
        test::NotificationRecorder recorder;
        EXPECT_EQ(exporter.doAddCalendarEvents(options), c.kept ? 4 : 3);
        QStringList messages;
        for (const auto &shown : recorder.shown)
            messages << shown.message;
        if (c.kept) {
            const QString added = localizedString("export_to_calendar_number_of_events_added").arg(4);
            EXPECT_EQ(messages, QStringList{added});
        } else {
            // The warning comes before the second notification here. When nothing at all can be
            // exported, the order is the other way round, as the end of this test shows.
            ASSERT_EQ(recorder.shown.size(), 2);
            EXPECT_EQ(recorder.shown.first().message,
                      localizedString("ics_export_warning_dates_out_of_range").arg(1));
            EXPECT_EQ(recorder.shown.first().state, quint64(FeedbackStateWarning));
        }
        const QList<StoreCalendar> calendars = store->calendars();
        ASSERT_EQ(calendars.size(), 1);
        // The identifier of a calendar is also the name of its folder under the root.
        const QString folder = root.filePath(calendars.first().identifier);
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files);
        // There is one file for each event, so a topic left out must not leave a file either.
        EXPECT_EQ(files.size(), c.kept ? 4 : 3);
        for (const QString &name : files) {
            QFile item(QDir(folder).filePath(name));
            ASSERT_TRUE(item.open(QIODevice::ReadOnly));
            // iCalendar lines end in CR LF. Splitting at the LF leaves the CR, which trimmed()
            // takes off before the match.
            for (const QByteArray &line : item.readAll().split('\n'))
                if (line.startsWith("DTSTART") || line.startsWith("DTEND"))
                    EXPECT_TRUE(dateLine.match(QString::fromLatin1(line.trimmed())).hasMatch())
                        << line.constData();
        }
        // khal is an optional extra in this test: without it, the checks above still stand.
        if (test::toolAvailable("khal")) {
            const KhalListing listed = listWithKhal(root.path(), "2024-04-01", "90d");
            EXPECT_EQ(listed.exitCode, 0);
            EXPECT_FALSE(listed.errors.contains("Skipping")) << listed.errors.toStdString();
            // Ideas lies inside the listed 90 days. It must show up even though the same calendar
            // may hold an event thousands of years away.
            EXPECT_TRUE(listed.output.contains("Ideas [Trips]")) << listed.output.toStdString();
        }
    }

    // Every dated topic left out: no calendar, the warning and the error that nothing had a date.
    QTemporaryDir root;
    auto store = std::make_shared<CalendarStore>(root.path());
    CalendarExporter exporter(store);
    test::CalendarMap m;
    // As an all-day event, each of the four would end after 9999, so all of them are left out.
    for (MindMapNode *node : {m.trip, m.pack, m.passport, m.ideas})
        node->setDate(QDate(9999, 12, 31).startOfDay());
    CalendarExportOptions options = timedAtNine(&m.map);
    options.setAllDayEvent(true);
    test::NotificationRecorder recorder;
    EXPECT_EQ(exporter.doAddCalendarEvents(options), 0);
    EXPECT_TRUE(collections(root.path()).isEmpty());
    QStringList messages;
    for (const auto &shown : recorder.shown)
        messages << shown.message;
    // The error about missing dates comes first, then the warning with the count of all four
    // topics.
    EXPECT_EQ(messages, (QStringList{localizedString("calendar_export_error_no_dates_found"),
                                     localizedString("ics_export_warning_dates_out_of_range").arg(4)}));
}
