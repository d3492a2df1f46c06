#pragma once

#include "platform/quorvix_error_codes.h"

#include "platform/calendar_store_types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace quorvix {

struct QuorvixError;

// The calendars and reminders lists of the user, kept as a vdir: one folder per
// calendar under the store's root, named by the calendar's identifier, with
// its title in a "displayname" file and one ".ics" file per event or task, as
// common calendar tools read and synchronise them.
//
// Calendars are created and removed at once; events and reminders are saved
// into a pending list and written by commit(), each file atomically. A failed
// commit writes nothing: the files it already wrote are taken back and the
// pending list is dropped. The store removes only the calendars it created
// itself, by their identifiers.
//
// Main thread only. The access answer may be delivered on any thread.
class CalendarStore {
public:
    // Root of the collections: the given folder, else the one set under
    // "CalendarStore.Directory" in the user defaults, else
    // "$XDG_DATA_HOME/quorvix/calendars".
    explicit CalendarStore(const QString &rootDirectory = QString());
    virtual ~CalendarStore();
    CalendarStore(const CalendarStore &) = delete;
    CalendarStore &operator=(const CalendarStore &) = delete;

    static QString defaultRootDirectory();
    QString rootDirectory() const { return m_root; }

    // A folder of our own needs no permission: authorised.
    virtual CalendarAuthorizationStatus authorizationStatusForEntityType(CalendarEntityType type) const;
    using AccessCompletion = std::function<void(bool granted, const QuorvixError &error)>;
    virtual void requestAccessToEntityType(CalendarEntityType type, const AccessCompletion &completion);

    // The one local source: the root folder.
    QList<CalendarSource> sources() const;
    // The collections under the root, by folder name; titles from "displayname".
    QList<StoreCalendar> calendars() const;
    // The first collection, or a null calendar when there is none.
    StoreCalendar defaultCalendarForNewEvents() const;
    StoreCalendar defaultCalendarForNewReminders() const;

    // A new calendar with a fresh identifier, not yet saved.
    static StoreCalendar calendarForEntityType(CalendarEntityType type, const CalendarSource &source,
                                               const QString &title);
    virtual bool saveCalendar(const StoreCalendar &calendar, QuorvixError *error = nullptr);
    // Removes the calendar's folder and its pending items; only calendars this
    // store created are removed, and in their folders only the files a
    // collection holds (".ics", "displayname", "color").
    virtual bool removeCalendar(const StoreCalendar &calendar, QuorvixError *error = nullptr);

    // Checks the item and queues it (fills in its identifier); commits at once
    // when asked.
    virtual bool saveEvent(CalendarEvent &event, bool commit, QuorvixError *error = nullptr);
    virtual bool saveReminder(CalendarReminder &reminder, bool commit, QuorvixError *error = nullptr);
    virtual bool commit(QuorvixError *error = nullptr);
    virtual void reset();
    int pendingItemCount() const { return int(m_pending.size()); }

    // Reads back the items of a collection, each file within the size limits.
    QList<CalendarItem> itemsInCalendar(const QString &calendarIdentifier,
                                        QuorvixError *error = nullptr) const;

    // Whether the event's item file can hold its start and end: for an all-day event its first day
    // and the day after its last, for a timed one both moments in UTC, within the years 0001 to 9999.
    static bool canHoldEvent(const CalendarEvent &event);
    // The iCalendar text of one item file.
    static QByteArray eventData(const CalendarEvent &event, const QDateTime &stamp);
    static QByteArray reminderData(const CalendarReminder &reminder, const QDateTime &stamp);

    static constexpr qint64 MaximumItemFileBytes = 1024 * 1024;
    static constexpr int MaximumItemsPerCalendar = 100000;

protected:
    QString calendarFolder(const QString &identifier) const;
    bool isKnownCalendar(const QString &identifier) const;

private:
    bool checkCalendar(const QString &calendarIdentifier, QuorvixError *error) const;
    // Queues an entry under its identifier (a new one when it has none), its content made once the
    // identifier is known; written at once when `commitNow`.
    bool queueItem(CalendarEntry &entry, const std::function<QByteArray()> &data, bool commitNow,
                   QuorvixError *error);

    struct PendingItem {
        QString calendarIdentifier;
        QString identifier;
        QByteArray data;
    };

    QString m_root;
    QSet<QString> m_createdCalendars;
    QList<PendingItem> m_pending;
};

} // namespace quorvix
