/*
 * Writes a map's topics into a newly made calendar of the calendar store, as reminders for topics
 * with a checkbox or as events for topics with a date. Both exports go through withAccess for
 * permission, then ask the user through the installed prompts, then reach doAddReminders or
 * doAddCalendarEvents. Those two gather the topics, save the calendar and pass a per-topic
 * function to NewCalendar::addItems, which queues the items and commits them together. The
 * calendar has to be saved before items are added, and a failure after that removes it again.
 */
#include "formats/outputs/calendar_exporter.h"

#include "formats/outputs/calendar_export_options.h"
#include "formats/outputs/calendar_export_prompts.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "platform/calendar_store.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <optional>

namespace quorvix {

namespace {

// The calendar an export writes into, new in the store: saved first; when a later step fails, the
// store's pending changes and the calendar go again and the error is shown.
struct NewCalendar {
    // Held by reference, so the store must outlive this value; both exports build it as a local
    // from m_eventStore.
    CalendarStore &store;
    StoreCalendar calendar;
    // Chosen by the export, so that the shared steps report under the title of reminders or of the
    // calendar.
    void (*showError)(const QString &message);

    bool save() const {
        QuorvixError error;
        if (store.saveCalendar(calendar, &error))
            return true;
        // Nothing has been queued yet, so there is nothing to roll back; the callers return 0 at
        // once.
        showError(error.description);
        return false;
    }
    void rollBack(const QString &message) const {
        // The queued items belong to the calendar, so they are dropped first; the calendar was
        // already saved by save() and needs its own removal.
        store.reset();
        store.removeCalendar(calendar);
        showError(message);
    }
    // Puts an item into the calendar for each node `make` makes one of, and writes them: how many,
    // or 0 (rolled back) when one cannot be queued, there are none or the store cannot write them.
    template <class Item, class Make>
    int addItems(const QList<MindMapNode *> &nodes, Make make, const QString &noneMessage) const {
        QuorvixError error;
        int count = 0;
        for (MindMapNode *node : nodes) {
            std::optional<Item> item = make(node);
            // An empty result means that the topic is skipped, which is not an error.
            if (!item)
                continue;
            // Set here for every item, so the functions that make items need not know the
            // calendar.
            item->calendarIdentifier = calendar.identifier;
            // One failure gives up the whole export: if the third of five items cannot be queued,
            // the two before it go as well and the result is 0.
            if (!queue(*item, &error)) {
                rollBack(error.description);
                return 0;
            }
            ++count;
        }
        // The calendar is already in the store at this point; without the rollback an empty one
        // would be left behind.
        if (count == 0) {
            rollBack(noneMessage);
            return 0;
        }
        if (!store.commit(&error)) {
            rollBack(error.description);
            return 0;
        }
        return count;
    }

private:
    // The two overloads let addItems queue either kind of item; the item's type picks the store
    // call.
    bool queue(CalendarReminder &reminder, QuorvixError *error) const {
        return store.saveReminder(reminder, false, error);
    }
    bool queue(CalendarEvent &event, QuorvixError *error) const { return store.saveEvent(event, false, error); }
};

const QString kRemindersTitleKey = QStringLiteral("action_export_to_reminders");
const QString kCalendarTitleKey = QStringLiteral("action_export_to_calendar");

void notify(const QString &titleKey, const QString &message, quint64 state) {
    FeedbackCenter::feedbackCenter().showEditorNotification(localizedString(titleKey), message, state);
}

QString countMessage(const char *key, int count) {
    return localizedString(QString::fromLatin1(key)).arg(count);
}

// The store may answer on any thread; the export goes on in the main loop.
void continueOnMainThread(std::function<void()> work) {
    // Always queued when there is an application object, even if the answer came on the main
    // thread, so the work runs from a later turn of the event loop. Without one there is no loop
    // to post to, and the work runs directly on the calling thread.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    else
        work();
}

CalendarSource exportSource(const CalendarStore *store, const StoreCalendar &defaultCalendar) {
    // A default calendar counts only if it has a source of its own.
    if (!defaultCalendar.isNull() && !defaultCalendar.source.isNull())
        return defaultCalendar.source;
    for (const CalendarSource &source : store->sources())
        if (source.sourceType == CalendarSourceType::Subscribed)
            return source;
    return CalendarSource();
}

} // namespace

CalendarExporter &CalendarExporter::instance() {
    // Made on first use and kept until the program ends, so a late permission answer still finds
    // the exporter that asked.
    static CalendarExporter exporter(std::make_shared<CalendarStore>());
    return exporter;
}

CalendarExporter::CalendarExporter(std::shared_ptr<CalendarStore> eventStore)
    : m_eventStore(std::move(eventStore)) {}

CalendarExporter::~CalendarExporter() = default;

void CalendarExporter::setEventStore(std::shared_ptr<CalendarStore> eventStore) {
    m_eventStore = std::move(eventStore);
}

void CalendarExporter::exportToReminders(MindMap *mindMap, const QString &title) {
    instance().doExportToReminders(mindMap, title);
}

void CalendarExporter::exportToCalendar(MindMap *mindMap, const QString &title) {
    instance().doExportToCalendar(mindMap, title);
}

void CalendarExporter::doExportToReminders(MindMap *mindMap, const QString &title) {
    withAccess(CalendarEntityType::Reminder, mindMap, title, &CalendarExporter::addReminders);
}

void CalendarExporter::doExportToCalendar(MindMap *mindMap, const QString &title) {
    withAccess(CalendarEntityType::Event, mindMap, title, &CalendarExporter::addCalendarEvents);
}

void CalendarExporter::withAccess(CalendarEntityType type, MindMap *mindMap, const QString &title,
                                  void (CalendarExporter::*next)(MindMap *, const QString &)) {
    // The steps behind next rely on this check: addCalendarEvents uses the map without testing it
    // again.
    if (!mindMap || !m_eventStore)
        return;
    // With permission already given, the export runs to its end before this call returns;
    // otherwise the call returns first and the export follows the answer.
    if (m_eventStore->authorizationStatusForEntityType(type) == CalendarAuthorizationStatus::Authorized) {
        (this->*next)(mindMap, title);
        return;
    }
    // The title is captured by value but the map as a plain pointer, so the map must stay alive
    // until the answer has been handled. A refusal ends the export without a message.
    m_eventStore->requestAccessToEntityType(
        type, [this, mindMap, title, next](bool granted, const QuorvixError &) {
            if (granted)
                continueOnMainThread([this, mindMap, title, next] { (this->*next)(mindMap, title); });
        });
}

void CalendarExporter::addReminders(MindMap *mindMap, const QString &title) {
    CalendarExportPrompts *prompts = CalendarExportPrompts::instance();
    if (prompts && prompts->confirmReminderExport(mindMap, title))
        doAddReminders(mindMap, title);
}

void CalendarExporter::addCalendarEvents(MindMap *mindMap, const QString &title) {
    CalendarExportPrompts *prompts = CalendarExportPrompts::instance();
    if (!prompts)
        return;
    CalendarExportOptions options(mindMap, title);
    // Limiting the export to the selection is offered only when a topic is selected.
    if (!prompts->askCalendarExportOptions(options, mindMap->selectedNode() != nullptr))
        return;
    // The prompt could change the options it was given, so the map and title are set again from
    // the arguments.
    options.setMindMap(mindMap);
    options.setTitle(title);
    doAddCalendarEvents(options);
}

int CalendarExporter::doAddReminders(MindMap *mindMap, const QString &title) {
    // Tested again because this step can run long after withAccess made its check.
    if (!mindMap || !m_eventStore)
        return 0;
    CalendarStore &store = *m_eventStore;
    QList<MindMapNode *> nodes;
    mindMap->collectHierarchicallyOrderedNodes(nodes);

    const NewCalendar target{
        store,
        CalendarStore::calendarForEntityType(CalendarEntityType::Reminder, getReminderExportSource(), title),
        showReminderError};
    if (!target.save())
        return 0;
    const int count = target.addItems<CalendarReminder>(
        nodes,
        [](MindMapNode *node) -> std::optional<CalendarReminder> {
            const CheckboxMode mode = node->checkboxMode();
            // Only these two checkbox modes make a reminder; topics in any other mode are skipped
            // and not counted.
            if (mode != CheckboxCheck && mode != CheckboxProgress)
                return std::nullopt;
            CalendarReminder reminder;
            reminder.title = node->textAsPlainText();
            reminder.notes = getReminderNote(node);
            reminder.completed = node->checkedState();
            return reminder;
        },
        localizedString(QStringLiteral("reminder_export_error_no_checkboxes_found")));
    if (count > 0)
        notify(kRemindersTitleKey, countMessage("export_to_reminders_number_of_reminders_added", count), 0);
    return count;
}

int CalendarExporter::doAddCalendarEvents(const CalendarExportOptions &options) {
    if (!options.mindMap() || !m_eventStore)
        return 0;
    CalendarStore &store = *m_eventStore;
    const QList<MindMapNode *> nodes = collectCalendarNodes(options.mindMap(), options.selectionOnly());

    const NewCalendar target{store,
                             CalendarStore::calendarForEntityType(CalendarEntityType::Event,
                                                                  getCalendarExportSource(), options.title()),
                             showCalendarError};
    if (!target.save())
        return 0;
    qint64 alarmOffset = 0;
    if (options.reminderDays() > 0) {
        qint64 days = 0;
        qint64 hours = 0;
        options.reminderOffset(&days, &hours);
        // Seconds relative to the start, negative for before it. The hours already cover the first
        // day, hence days - 1. Two reminder days on an all-day event give 2 days and 12 hours, so
        // -(43200 + 86400) = -129600: 36 hours before midnight, which is noon two days earlier.
        alarmOffset = -(hours * 3600 + (days - 1) * 86400);
    }
    const int hour = options.clampedEventHour();

    // A topic whose event an item file cannot hold (a year outside 0001 to 9999) is left out and
    // counted, as in the iCalendar file.
    int leftOut = 0;
    const int count = target.addItems<CalendarEvent>(
        nodes,
        [&](MindMapNode *node) -> std::optional<CalendarEvent> {
            if (!node->hasDate())
                return std::nullopt;
            // The day is taken in local time: a date at 23:30 UTC falls on the next day in a zone
            // two hours ahead.
            const QDate day = node->date().toLocalTime().date();
            CalendarEvent event;
            event.title = node->textAsPlainText();
            event.notes = getReminderNote(node);
            event.allDay = options.allDayEvent();
            if (event.allDay) {
                event.start = day.startOfDay();
                // An all-day event starts and ends at the same moment, the start of its day.
                event.end = event.start;
            } else {
                event.start = QDateTime(day, QTime(hour, 0));
                // Timed events last one hour; one at hour 23 ends at midnight of the next day.
                event.end = event.start.addSecs(3600);
            }
            // Checked once start and end are set, since the answer depends on the finished event.
            // leftOut is captured by reference and read after addItems returns.
            if (!CalendarStore::canHoldEvent(event)) {
                ++leftOut;
                return std::nullopt;
            }
            if (options.reminderDays() > 0)
                event.alarmOffsets.append(alarmOffset);
            return event;
        },
        localizedString(QStringLiteral("calendar_export_error_no_dates_found")));
    // Does not depend on count: when every dated topic was left out, this warning follows the
    // error that addItems has already shown.
    if (leftOut > 0) {
        const QString message = localizedString(QStringLiteral("ics_export_warning_dates_out_of_range"));
        notify(kCalendarTitleKey, message.arg(leftOut), FeedbackStateWarning);
    }
    if (count > 0)
        notify(kCalendarTitleKey, countMessage("export_to_calendar_number_of_events_added", count), 0);
    return count;
}

CalendarSource CalendarExporter::getReminderExportSource() const {
    return m_eventStore ? exportSource(m_eventStore.get(), m_eventStore->defaultCalendarForNewReminders())
                        : CalendarSource();
}

CalendarSource CalendarExporter::getCalendarExportSource() const {
    return m_eventStore ? exportSource(m_eventStore.get(), m_eventStore->defaultCalendarForNewEvents())
                        : CalendarSource();
}

QString CalendarExporter::getReminderNote(MindMapNode *node) {
    // A topic without a parent has no path, so its note is empty.
    if (!node || !node->parent())
        return QString();
    QStringList path;
    // Walking up and prepending puts the outermost ancestor first and leaves the topic itself out:
    // "Milk" under "Shopping" under "Home" gets "Home - Shopping". Line feeds become spaces so
    // that each ancestor stays on one line.
    for (MindMapNode *ancestor = node->parent(); ancestor; ancestor = ancestor->parent())
        path.prepend(ancestor->textAsPlainText().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return path.join(QLatin1String(" - "));
}

void CalendarExporter::showReminderError(const QString &message) {
    notify(kRemindersTitleKey, message, 2);
}

void CalendarExporter::showCalendarError(const QString &message) {
    notify(kCalendarTitleKey, message, 2);
}

} // namespace quorvix
