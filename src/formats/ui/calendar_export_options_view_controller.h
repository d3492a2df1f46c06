#pragma once

#include <QWidget>

#include "formats/ui/image_export_options.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace quorvix {

class CalendarExportOptions;

// The options of the exports of dated topics: the range, all-day events or an
// hour at which they start, and how many days before an event its alert
// fires. The time and alert choices are read from the user defaults when the
// view is made and written by commitSelectedSettings().
class CalendarExportOptionsViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *EventTimeKey = "Calendar.IcsExport.EventTime";
    static constexpr const char *ReminderDaysKey = "Calendar.IcsExport.ReminderDays";

    explicit CalendarExportOptionsViewController(bool allowSelectionRange, QWidget *parent = nullptr);

    bool selectionOnly() const { return m_range.selectionOnly(); }
    bool allDayEvent() const;
    int eventTime() const;
    int reminderDays() const;
    void commitSelectedSettings();
    // Copies the choices into the options of an export.
    void applyTo(CalendarExportOptions &options) const;

    // The tag of the selected item of a popup; -1 without a selection.
    static int selectedTag(const QComboBox *popup);

    QRadioButton *rangeMindMapRadio() const { return m_range.wholeMapRadio(); }
    QRadioButton *rangeSelectionRadio() const { return m_range.selectionRadio(); }
    QComboBox *timePopup() const { return m_timePopup; }
    QComboBox *remindersPopup() const { return m_remindersPopup; }

private:
    RangeChoice m_range;
    QLabel *m_rangeLabel;
    QLabel *m_timeLabel;
    QComboBox *m_timePopup;
    QLabel *m_remindersLabel;
    QComboBox *m_remindersPopup;
};

} // namespace quorvix
