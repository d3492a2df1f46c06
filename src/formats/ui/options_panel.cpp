/*
 * Provides a modal dialog with OK and Cancel below one exchangeable content view. The constructor
 * sets up the layout with the buttons alone, and setContentView() later inserts the view above
 * them.
 */
#include "formats/ui/options_panel.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/string_table.h"

namespace quorvix {

OptionsPanel::OptionsPanel(const QString &title, QWidget *parent)
    : QDialog(parent), m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)) {
    setWindowTitle(title);
    setModal(true);
    okButton()->setText(localizedString(QStringLiteral("ok_button_title")));
    cancelButton()->setText(localizedString(QStringLiteral("cancel_button_title")));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_buttons);
    // Keeps the dialog at its size hint, so it adapts when the content is exchanged.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void OptionsPanel::setContentView(QWidget *view) {
    // The former view is destroyed here, so `view` must not be the one already shown.
    delete m_content;
    m_content = view;
    // The cast relies on the QVBoxLayout made in the constructor. Null leaves just the buttons.
    if (view)
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, view);
}

QPushButton *OptionsPanel::okButton() const {
    return m_buttons->button(QDialogButtonBox::Ok);
}

QPushButton *OptionsPanel::cancelButton() const {
    return m_buttons->button(QDialogButtonBox::Cancel);
}

} // namespace quorvix
