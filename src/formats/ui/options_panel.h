#pragma once

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QPushButton;

namespace quorvix {

// The modal panel that shows an options view with OK and Cancel below it.
class OptionsPanel : public QDialog {
    Q_OBJECT
public:
    explicit OptionsPanel(const QString &title, QWidget *parent = nullptr);

    // Places the view (taking it over) above the buttons.
    void setContentView(QWidget *view);
    QWidget *contentView() const { return m_content; }
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;

private:
    QPointer<QWidget> m_content;
    QDialogButtonBox *m_buttons;
};

} // namespace quorvix
