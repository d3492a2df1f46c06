#pragma once

#include <QString>

#include "base/installable.h"

namespace quorvix {

class CalendarExportOptions;
class MindMap;

// The questions the calendar exports ask the user: the user interface installs
// its implementation (the alert, the options panel and the save panel with the
// calendar export options as accessory). Without one, the export commands ask
// nothing and do nothing; the export operations themselves stay usable.
class CalendarExportPrompts : public Installable<CalendarExportPrompts> {
public:
    virtual ~CalendarExportPrompts() = default;

    // Whether the reminders of the map are to be exported (OK).
    virtual bool confirmReminderExport(MindMap *mindMap, const QString &title) = 0;
    // The calendar export options panel: fills the selection flag, all-day
    // flag, event hour and reminder days of `options` and answers OK.
    virtual bool askCalendarExportOptions(CalendarExportOptions &options, bool allowSelectionRange) = 0;
    // The save panel for an iCalendar file with the options as accessory:
    // fills the options and answers the chosen path, empty when cancelled.
    virtual QString askIcsExportFile(CalendarExportOptions &options, const QString &suggestedFileName,
                                     bool allowSelectionRange) = 0;
};

} // namespace quorvix
