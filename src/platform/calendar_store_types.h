#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace quorvix {

// What a calendar holds: events, or reminders (tasks).
enum class CalendarEntityType : int { Event = 0, Reminder = 1 };

// The user's answer on access to the calendars or reminders.
enum class CalendarAuthorizationStatus : int {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3
};

// The kinds of account a calendar can belong to.
enum class CalendarSourceType : int {
    Local = 0,
    Exchange = 1,
    CalDAV = 2,
    MobileMe = 3,
    Subscribed = 4,
    Birthdays = 5,
};

// An account that holds calendars; the null source (no identifier) stands for
// "no account", which puts a new calendar in the store's own folder.
struct CalendarSource {
    QString identifier;
    QString title;
    CalendarSourceType sourceType = CalendarSourceType::Local;

    bool isNull() const { return identifier.isEmpty(); }
};

// A calendar or reminders list: one collection folder of the store, named by
// its identifier.
struct StoreCalendar {
    QString identifier;
    QString title;
    CalendarEntityType entityType = CalendarEntityType::Event;
    CalendarSource source;

    bool isNull() const { return identifier.isEmpty(); }
};

// What the store saves of an event or a reminder alike.
struct CalendarEntry {
    QString identifier; // made by the store when empty
    QString calendarIdentifier;
    QString title;
    QString notes;
};

// An event of a calendar. All-day events cover the days from the start's date
// to the end's date, both included; timed events run from start to end.
struct CalendarEvent : CalendarEntry {
    bool allDay = false;
    QDateTime start;
    QDateTime end;
    // Alarms as offsets in seconds from the start (negative: before it).
    QList<qint64> alarmOffsets;
};

// A reminder (task) of a reminders list.
struct CalendarReminder : CalendarEntry {
    bool completed = false;
};

// What the store reads back from an item of a collection.
struct CalendarItem {
    QString identifier; // the item's UID
    bool isReminder = false;
    QString title;
    QString notes;
    bool allDay = false;
    bool completed = false;
    QDateTime start; // null for a reminder
    QList<qint64> alarmOffsets;
};

} // namespace quorvix
