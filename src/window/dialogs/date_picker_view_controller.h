#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QPushButton;

namespace quorvix {

class DatePickerViewController;

// Receives the day a date picker reports: the start of the chosen day, or an
// invalid date when the user cleared the date.
class PopoverDatePickerDelegate {
public:
    virtual ~PopoverDatePickerDelegate() = default;
    virtual void popoverDatePicked(DatePickerViewController *controller, const QDateTime &date) = 0;
};

// The content of the date popover of a topic: a calendar, OK and Clear. It
// only reports the choice; the host sets or clears the topic's date and
// closes the popover. OK reports the start of the shown day in local time
// (a day that begins at a daylight-saving change is still that day), Clear
// reports none, a double click on a day picks it at once. OK has the keyboard
// focus when the popover opens.
class DatePickerViewController : public QWidget {
    Q_OBJECT
public:
    DatePickerViewController(PopoverDatePickerDelegate *delegate, const QDateTime &initialDate,
                             QWidget *parent = nullptr);
    // A picker that reports to a function (the canvas's date picker factory).
    static DatePickerViewController *pickerReportingTo(std::function<void(const QDateTime &)> picked,
                                                       const QDateTime &initialDate,
                                                       QWidget *parent = nullptr);

    // The first moment of the date's day in the local time zone.
    static QDateTime truncateDate(const QDateTime &date);
    void okButtonClicked();
    void clearButtonClicked();

    QDateTime initialDate() const { return m_initialDate; }
    void setInitialDate(const QDateTime &date);
    QCalendarWidget *datePicker() const { return m_datePicker; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *clearButton() const { return m_clearButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    PopoverDatePickerDelegate *m_delegate;
    QDateTime m_initialDate;
    QCalendarWidget *m_datePicker;
    QPushButton *m_okButton;
    QPushButton *m_clearButton;
};

} // namespace quorvix
