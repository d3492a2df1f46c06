/*
 * Builds the form for range, event time and alert, and turns its selections into export options.
 * Each popup item carries a number as its data, and that number, not the item's position or text,
 * is what the getters read and the user defaults hold. The constructor looks the stored numbers up
 * again, so commitSelectedSettings() must write them in the same coding.
 */
#include "formats/ui/calendar_export_options_view_controller.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTime>

#include "formats/outputs/calendar_export_options.h"
#include "formats/ui/image_export_options.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

CalendarExportOptionsViewController::CalendarExportOptionsViewController(bool allowSelectionRange,
                                                                         QWidget *parent)
    : QWidget(parent), m_range(this, allowSelectionRange, "export_range_selected_topics"),
      m_rangeLabel(new QLabel(localizedString(QStringLiteral("share_dialog_export_range")))),
      m_timeLabel(new QLabel(localizedString(QStringLiteral("calendar_event_time")))),
      m_timePopup(new QComboBox),
      m_remindersLabel(new QLabel(localizedString(QStringLiteral("option_add_alert_title")))),
      m_remindersPopup(new QComboBox) {
    // All day, then the hours in the user's short time format; an hour's tag is the hour + 10.
    m_timePopup->addItem(localizedString(QStringLiteral("calendar_all_day_event")), 0);
    // Whole hours: the short format without its seconds, which some locales carry.
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Takes the seconds out together with the separator before them: "HH:mm:ss" becomes "HH:mm".
    format.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
    for (int hour : {0, 3, 6, 7, 8, 9, 12, 15, 18, 21})
        m_timePopup->addItem(locale.toString(QTime(hour, 0), format), hour + 10);

    static const struct {
        int days;
        const char *key;
    } alerts[] = {{0, "option_add_alert_no_alert"},
                  {1, "option_add_alert_one_day_before"},
                  {2, "option_add_alert_two_days_before"},
                  {7, "option_add_alert_one_week_before"}};
    for (const auto &alert : alerts)
        m_remindersPopup->addItem(localizedString(QString::fromLatin1(alert.key)), alert.days);

    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The first items, all day and no alert, are the fallback: findData() answers -1 for a stored
    // number no item carries, such as 15 (5 o'clock, which isn't offered), and the selection then
    // stays here.
    m_timePopup->setCurrentIndex(0);
    m_remindersPopup->setCurrentIndex(0);
    const int time = m_timePopup->findData(int(defaults.integerForKey(QLatin1String(EventTimeKey))));
    if (time >= 0)
        m_timePopup->setCurrentIndex(time);
    const int days = m_remindersPopup->findData(int(defaults.integerForKey(QLatin1String(ReminderDaysKey))));
    if (days >= 0)
        m_remindersPopup->setCurrentIndex(days);

    QWidget *range = m_range.row();

    // The labels and popups were made without a parent; adding them to this layout makes them
    // children of the view, which then deletes them.
    auto *form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(m_rangeLabel, range);
    form->addRow(m_timeLabel, m_timePopup);
    form->addRow(m_remindersLabel, m_remindersPopup);
}

int CalendarExportOptionsViewController::selectedTag(const QComboBox *popup) {
    return popup->currentIndex() < 0 ? -1 : popup->currentData().toInt();
}

// Covers both tag 0, the all-day item, and -1, no selection.
bool CalendarExportOptionsViewController::allDayEvent() const {
    return selectedTag(m_timePopup) < 1;
}

// Tag 18 gives 8. Midnight (tag 10) and all day (tag 0) both give 0, so a caller needs
// allDayEvent() to tell them apart.
int CalendarExportOptionsViewController::eventTime() const {
    const int tag = selectedTag(m_timePopup);
    return tag < 11 ? 0 : tag - 10;
}

// No selection, -1, is raised to 0, which means no alert.
int CalendarExportOptionsViewController::reminderDays() const {
    return qMax(0, selectedTag(m_remindersPopup));
}

void CalendarExportOptionsViewController::commitSelectedSettings() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The raw tag is stored, not the hour from eventTime(), because the constructor searches the
    // item data for it and midnight must stay distinct from all day.
    defaults.setInteger(QLatin1String(EventTimeKey), selectedTag(m_timePopup));
    defaults.setInteger(QLatin1String(ReminderDaysKey), reminderDays());
}

void CalendarExportOptionsViewController::applyTo(CalendarExportOptions &options) const {
    options.setSelectionOnly(selectionOnly());
    options.setAllDayEvent(allDayEvent());
    options.setEventTime(eventTime());
    options.setReminderDays(reminderDays());
}

} // namespace quorvix
