/*
 * Shows a calendar with OK and Clear buttons and hands the chosen day to a delegate. Picking a
 * day, by OK or by activating it in the calendar, ends in okButtonClicked, while Clear ends in
 * clearButtonClicked; both call the delegate and leave the picker open. A caller with only a
 * function uses pickerReportingTo, which wraps the function in a small delegate owned by the
 * picker.
 */
#include "window/dialogs/date_picker_view_controller.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/string_table.h"

namespace quorvix {

namespace {

// The delegate of a picker made for a function; a child of the picker.
class FunctionDatePickerDelegate : public QObject, public PopoverDatePickerDelegate {
public:
    // Created without a parent, because the picker that will own it needs a delegate before it can
    // be constructed.
    explicit FunctionDatePickerDelegate(std::function<void(const QDateTime &)> picked)
        : m_picked(std::move(picked)) {}
    void popoverDatePicked(DatePickerViewController *, const QDateTime &date) override {
        if (m_picked)
            m_picked(date);
    }

private:
    std::function<void(const QDateTime &)> m_picked;
};

} // namespace

// The delegate is kept as a plain pointer and not owned, so it has to live as long as the picker
// can be clicked; null is allowed and makes the buttons do nothing.
DatePickerViewController::DatePickerViewController(PopoverDatePickerDelegate *delegate,
                                                   const QDateTime &initialDate, QWidget *parent)
    : QWidget(parent), m_delegate(delegate), m_datePicker(new QCalendarWidget(this)),
      m_okButton(new QPushButton(localizedString(QStringLiteral("ok_button_title")), this)),
      m_clearButton(new QPushButton(localizedString(QStringLiteral("clear_date_caption")), this)) {
    setObjectName(QStringLiteral("datePickerViewController"));
    m_datePicker->setObjectName(QStringLiteral("datePicker"));
    m_okButton->setObjectName(QStringLiteral("datePickerOK"));
    m_clearButton->setObjectName(QStringLiteral("datePickerClear"));
    m_datePicker->setGridVisible(false);
    m_datePicker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_okButton->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_datePicker);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_clearButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);
    connect(m_okButton, &QPushButton::clicked, this, &DatePickerViewController::okButtonClicked);
    connect(m_clearButton, &QPushButton::clicked, this, &DatePickerViewController::clearButtonClicked);
    // A double click on a day (or Return in the calendar) picks it at once.
    connect(m_datePicker, &QCalendarWidget::activated, this, [this] { okButtonClicked(); });
    // Needs the calendar to exist already, since it selects the day there.
    setInitialDate(initialDate);
}

DatePickerViewController *
DatePickerViewController::pickerReportingTo(std::function<void(const QDateTime &)> picked,
                                            const QDateTime &initialDate, QWidget *parent) {
    auto *delegate = new FunctionDatePickerDelegate(std::move(picked));
    auto *controller = new DatePickerViewController(delegate, initialDate, parent);
    // From here the delegate is destroyed together with the picker, so the caller has only the
    // picker to look after.
    delegate->setParent(controller);
    return controller;
}

QDateTime DatePickerViewController::truncateDate(const QDateTime &date) {
    if (!date.isValid())
        return QDateTime();
    // The change to local time comes before the day is taken, as the two can differ: 23:30 UTC on
    // 5 May is 01:30 on 6 May in a zone two hours ahead, which gives the start of 6 May.
    return date.toLocalTime().date().startOfDay(Qt::LocalTime);
}

void DatePickerViewController::setInitialDate(const QDateTime &date) {
    m_initialDate = date;
    // An invalid date leaves the calendar's selection as it was, though initialDate() then returns
    // the invalid date.
    if (date.isValid())
        m_datePicker->setSelectedDate(date.toLocalTime().date());
}

void DatePickerViewController::okButtonClicked() {
    if (m_delegate)
        m_delegate->popoverDatePicked(this, m_datePicker->selectedDate().startOfDay(Qt::LocalTime));
}

void DatePickerViewController::clearButtonClicked() {
    if (m_delegate)
        m_delegate->popoverDatePicked(this, QDateTime());
}

void DatePickerViewController::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The keyboard starts on OK, not in the calendar.
    m_okButton->setFocus(Qt::OtherFocusReason);
    // Asks again once control is back in the event loop, in case opening the popover moves the
    // focus after this event. With the button as context, the call is dropped if the button is
    // destroyed first.
    QTimer::singleShot(0, m_okButton, [button = m_okButton] { button->setFocus(Qt::OtherFocusReason); });
}

} // namespace quorvix
