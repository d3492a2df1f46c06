/*
 * Hosts a view in a modal dialog and reduces every way of closing it to two results, ResponseOK or
 * ResponseAbort. The flag m_modalStopped carries the decision: exec() clears it, okButtonClicked()
 * sets it, and done() and reject() consult it before ending the run. When the run is over, exec()
 * hands activation back to the window that had it before.
 */
#include "formats/ui/modal_panel_controller.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/string_table.h"

namespace quorvix {

ModalPanelController::ModalPanelController(QWidget *viewController, const QString &infoText, QWidget *parent)
    : QDialog(parent), m_viewController(viewController), m_infoText(infoText), m_infoLabel(new QLabel(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setModal(true);
    okButton()->setText(localizedString(QStringLiteral("ok_button_title")));
    cancelButton()->setText(localizedString(QStringLiteral("cancel_button_title")));
    // OK is wired to its own slot and not to accept(), because done() reports OK only after that
    // slot has set the flag.
    connect(okButton(), &QPushButton::clicked, this, &ModalPanelController::okButtonClicked);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &ModalPanelController::reject);
    // The information line carries outside text (map and file names): shown as it is.
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    m_infoLabel->setTextFormat(Qt::PlainText);
    m_infoLabel->setWordWrap(true);
    m_infoLabel->setText(infoText.isEmpty() ? QString() : infoText);
    m_infoLabel->setVisible(!infoText.isEmpty());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);
    layout->addWidget(m_infoLabel);
    // Adding the view to the layout makes it a child of the dialog, which then destroys it.
    if (viewController)
        layout->addWidget(viewController);
    layout->addWidget(m_buttons);
    // The dialog follows its size hint, so it shrinks or grows when the hosted view hides or shows
    // rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton *ModalPanelController::okButton() const {
    return m_buttons->button(QDialogButtonBox::Ok);
}

QPushButton *ModalPanelController::cancelButton() const {
    return m_buttons->button(QDialogButtonBox::Cancel);
}

bool ModalPanelController::showPanelModal() {
    return exec() == ResponseOK;
}

int ModalPanelController::exec() {
    // A guarded pointer, since the earlier window may be destroyed during the run.
    QPointer<QWidget> before = QApplication::activeWindow();
    // Cleared so that an OK from an earlier run does not count in this one.
    m_modalStopped = false;
    const int result = QDialog::exec();
    close();
    if (before && before != this) {
        before->raise();
        before->activateWindow();
    }
    return result;
}

void ModalPanelController::okButtonClicked() {
    // Set before the run ends, so that a later done() or reject() cannot turn the OK into a
    // cancel. The base class is called directly to pass by the override below.
    m_modalStopped = true;
    QDialog::done(ResponseOK);
}

void ModalPanelController::done(int result) {
    // Any way of ending the run but OK counts as Cancel.
    if (m_modalStopped && result != ResponseOK)
        return;
    // An accept() from elsewhere arrives here as 1 with the flag unset and ends as -1001.
    QDialog::done(result == ResponseOK && m_modalStopped ? ResponseOK : ResponseAbort);
}

// Escape and the title bar's close button come through here as well as Cancel.
void ModalPanelController::reject() {
    if (!m_modalStopped)
        QDialog::done(ResponseAbort);
}

// The returned row has no parent until the caller adds it to a layout. Both button pointers are
// written to, so neither may be null.
QDialogButtonBox *okCancelButtonBox(QDialog *dialog, QPushButton **okButton, QPushButton **cancelButton) {
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    *okButton = buttons->button(QDialogButtonBox::Ok);
    *cancelButton = buttons->button(QDialogButtonBox::Cancel);
    (*okButton)->setText(localizedString(QStringLiteral("ok_button_title")));
    (*cancelButton)->setText(localizedString(QStringLiteral("cancel_button_title")));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace quorvix
