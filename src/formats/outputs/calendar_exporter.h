#pragma once

#include "platform/calendar_store_types.h"

#include <QString>

#include <memory>

namespace quorvix {

class CalendarExportOptions;
class CalendarStore;
class MindMap;
class MindMapNode;

// Exports dated topics into a new calendar and checkbox topics into a new
// reminders list of the user's calendar store. Each export creates its
// calendar, saves its items uncommitted and commits them in one go; after any
// failure that follows the creation the new calendar is removed again, so a
// failed export leaves nothing behind. Outcomes are editor notifications:
// state 0 with the number of items, state 2 with the reason.
//
// Main thread only: the access answer of the store may come on another thread
// and the export goes on through the main thread's event loop.
class CalendarExporter {
public:
    // The shared exporter over the default calendar store, made on first use.
    static CalendarExporter &instance();
    explicit CalendarExporter(std::shared_ptr<CalendarStore> eventStore);
    ~CalendarExporter();

    // The commands of the calendar menu.
    static void exportToReminders(MindMap *mindMap, const QString &title);
    static void exportToCalendar(MindMap *mindMap, const QString &title);

    // Ask for access to reminders or events, then go on with the asking step;
    // access denied ends the export without a message.
    void doExportToReminders(MindMap *mindMap, const QString &title);
    void doExportToCalendar(MindMap *mindMap, const QString &title);

    // The asking steps (through the installed CalendarExportPrompts).
    void addReminders(MindMap *mindMap, const QString &title);
    void addCalendarEvents(MindMap *mindMap, const QString &title);

    // The writing steps: answer the number of items added, 0 after a failure.
    int doAddReminders(MindMap *mindMap, const QString &title);
    int doAddCalendarEvents(const CalendarExportOptions &options);

    // The account a new calendar goes into: the default calendar's, else the
    // first subscribed one, else none (the store's own folder).
    CalendarSource getReminderExportSource() const;
    CalendarSource getCalendarExportSource() const;
    // The plain texts of the topic's ancestors, central theme first, each on
    // one line, joined by " - "; null for a central theme.
    static QString getReminderNote(MindMapNode *node);

    static void showReminderError(const QString &message);
    static void showCalendarError(const QString &message);

    CalendarStore *eventStore() const { return m_eventStore.get(); }
    void setEventStore(std::shared_ptr<CalendarStore> eventStore);

private:
    // With access to the type's items, asked for first when need be, goes on with `next`.
    void withAccess(CalendarEntityType type, MindMap *mindMap, const QString &title,
                    void (CalendarExporter::*next)(MindMap *, const QString &));

    std::shared_ptr<CalendarStore> m_eventStore;
};

} // namespace quorvix
