#pragma once

#include <functional>

#include "formats/outputs/calendar_export_prompts.h"

class QDialog;
class QWidget;

namespace quorvix {

// The calendar exports' questions as windows: a question for the reminders,
// the options panel for the calendar and reminders, and the save panel of
// the iCalendar file with the options below the file list.
class CalendarExportDialogs : public CalendarExportPrompts {
public:
    // Runs a window modally and answers its result; tests replace it to drive the window.
    using Runner = std::function<int(QDialog *dialog)>;

    explicit CalendarExportDialogs(QWidget *parent = nullptr);

    // Installs one shared instance as the exports' prompts.
    static void install(QWidget *parent = nullptr);

    void setRunner(Runner runner) { m_runner = std::move(runner); }

    bool confirmReminderExport(MindMap *mindMap, const QString &title) override;
    bool askCalendarExportOptions(CalendarExportOptions &options, bool allowSelectionRange) override;
    QString askIcsExportFile(CalendarExportOptions &options, const QString &suggestedFileName,
                             bool allowSelectionRange) override;

private:
    int run(QDialog *dialog);

    QWidget *m_parent;
    Runner m_runner;
};

} // namespace quorvix
