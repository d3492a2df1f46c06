#pragma once

#include <QList>
#include <QString>

namespace quorvix {

class MindMap;
class MindMapNode;

// The choices of one export of dated topics (iCalendar file, calendar or
// reminders), filled from the calendar export options after the user confirmed.
class CalendarExportOptions {
public:
    CalendarExportOptions() = default;
    CalendarExportOptions(MindMap *mindMap, const QString &title) : m_mindMap(mindMap), m_title(title) {}

    // The map exported; the caller keeps it alive for the export.
    MindMap *mindMap() const { return m_mindMap; }
    void setMindMap(MindMap *mindMap) { m_mindMap = mindMap; }
    // The calendar's name and the suggested file name.
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    // Only the selected topics, else every topic.
    bool selectionOnly() const { return m_selectionOnly; }
    void setSelectionOnly(bool selectionOnly) { m_selectionOnly = selectionOnly; }
    // Events last the whole day, else they start at the event hour.
    bool allDayEvent() const { return m_allDayEvent; }
    void setAllDayEvent(bool allDayEvent) { m_allDayEvent = allDayEvent; }
    // The hour of timed events.
    qint64 eventTime() const { return m_eventTime; }
    void setEventTime(qint64 eventTime) { m_eventTime = eventTime; }
    // Days before the event date at which a reminder shows; 0 or less: none.
    qint64 reminderDays() const { return m_reminderDays; }
    void setReminderDays(qint64 reminderDays) { m_reminderDays = reminderDays; }

    // The event hour the exports use: eventTime() within 0 to 23.
    int clampedEventHour() const;
    // The alarm's offset before the event, as days and hours: it goes off at
    // 12:00 on the day that lies the reminder days before the event's date.
    void reminderOffset(qint64 *days, qint64 *hours) const;

private:
    MindMap *m_mindMap = nullptr;
    QString m_title;
    bool m_selectionOnly = false;
    bool m_allDayEvent = true;
    qint64 m_eventTime = 0;
    qint64 m_reminderDays = 0;
};

// The topics an export of dated topics looks at: for the whole map every
// central theme with its descendants, depth first, each topic before its
// children; for the selection the selected elements when all of them are
// topics, else none. The exports keep only the topics that have a date.
QList<MindMapNode *> collectCalendarNodes(MindMap *mindMap, bool selectionOnly);

} // namespace quorvix
