/*
 * Puts the questions of the calendar and reminder exports to the user as modal windows. Each
 * method builds its dialog on the stack and shows it through run(), so a replaced runner can
 * answer any of them. The two that ask for options write to the caller's object and to the user
 * defaults only after acceptance, so a cancelled export changes neither.
 */
#include "formats/ui/calendar_export_dialogs.h"

#include <QMessageBox>
#include <QPushButton>

#include "formats/outputs/calendar_export_options.h"
#include "formats/ui/calendar_export_options_view_controller.h"
#include "formats/ui/export_save_panel.h"
#include "formats/ui/modal_panel_controller.h"
#include "platform/string_table.h"

namespace quorvix {

CalendarExportDialogs::CalendarExportDialogs(QWidget *parent) : m_parent(parent) {}

// The instance is made once and kept from then on: a later call registers it again, but its
// `parent` is ignored.
void CalendarExportDialogs::install(QWidget *parent) {
    static CalendarExportDialogs *shared = nullptr;
    if (!shared)
        shared = new CalendarExportDialogs(parent);
    CalendarExportPrompts::setInstance(shared);
}

int CalendarExportDialogs::run(QDialog *dialog) {
    return m_runner ? m_runner(dialog) : dialog->exec();
}

bool CalendarExportDialogs::confirmReminderExport(MindMap *, const QString &) {
    QMessageBox box(QMessageBox::Information, localizedString(QStringLiteral("action_export_to_reminders")),
                    localizedString(QStringLiteral("action_export_to_reminders_message")),
                    QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    box.button(QMessageBox::Ok)->setText(localizedString(QStringLiteral("ok_button_title")));
    box.button(QMessageBox::Cancel)->setText(localizedString(QStringLiteral("cancel_button_title")));
    // Escape and the window's close button count as Cancel, so only a press of OK confirms.
    return run(&box) == QMessageBox::Ok;
}

bool CalendarExportDialogs::askCalendarExportOptions(CalendarExportOptions &options,
                                                     bool allowSelectionRange) {
    auto *view = new CalendarExportOptionsViewController(allowSelectionRange);
    ModalPanelController panel(view, QString(), m_parent);
    panel.setWindowTitle(localizedString(QStringLiteral("action_export_to_calendar")));
    if (run(&panel) != QDialog::Accepted)
        return false;
    // The first call keeps the choices for the next dialog, the second hands them to this export.
    // Both read the view after the window has closed, so they must run while `panel` is in scope.
    view->commitSelectedSettings();
    view->applyTo(options);
    return true;
}

QString CalendarExportDialogs::askIcsExportFile(CalendarExportOptions &options,
                                                const QString &suggestedFileName, bool allowSelectionRange) {
    ExportSavePanel panel(m_parent, localizedString(QStringLiteral("action_export_to_ics")));
    auto *view = new CalendarExportOptionsViewController(allowSelectionRange);
    panel.setAccessoryView(view);
    panel.setNameFilters(
        {localizedString(QStringLiteral("export_file_type_filter"))
             .arg(localizedString(QStringLiteral("ics_file_type_description")), QStringLiteral("ics"))});
    panel.setDefaultSuffix(QStringLiteral("ics"));
    // With its extension: the panel adds one only to a name without a dot ("Release 2.0" has one).
    const bool complete =
        suggestedFileName.isEmpty() || suggestedFileName.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive);
    // "Release 2.0" becomes "Release 2.0.ics" and "plan.ICS" stays as it is. An empty suggestion
    // stays empty, so the field doesn't show a bare ".ics".
    panel.selectFile(complete ? suggestedFileName : suggestedFileName + QStringLiteral(".ics"));
    // An empty answer means that no file was chosen, and `options` is then left alone.
    if (run(&panel) != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return QString();
    view->commitSelectedSettings();
    view->applyTo(options);
    return panel.selectedFiles().first();
}

} // namespace quorvix
