#include "formats/ui/export_save_panel.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace quorvix {

ExportSavePanel::ExportSavePanel(QWidget *parent, const QString &caption) : QFileDialog(parent, caption) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    if (QAbstractButton *button = saveButton())
        button->installEventFilter(this);
}

void ExportSavePanel::setAccessoryView(QWidget *view) {
    if (m_accessory == view)
        return;
    delete m_accessory;
    m_accessory = view;
    if (!view)
        return;
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout())
        layout()->addWidget(view);
}

QAbstractButton *ExportSavePanel::saveButton() const {
    const auto *box = findChild<QDialogButtonBox *>();
    if (!box)
        return nullptr;
    QAbstractButton *button = box->button(QDialogButtonBox::Save);
    return button ? button : box->button(QDialogButtonBox::Open);
}

QString ExportSavePanel::fileNameText() const {
    const auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return edit ? edit->text() : QString();
}

void ExportSavePanel::setFileNameText(const QString &name) {
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(name);
    else
        selectFile(name);
}

void ExportSavePanel::setAcceptAllowed(bool allowed) {
    if (m_acceptAllowed == allowed)
        return;
    m_acceptAllowed = allowed;
    QAbstractButton *button = saveButton();
    if (!button)
        return;
    // Allowed again: the button follows the name as the panel's own rule has it.
    button->setEnabled(allowed && !fileNameText().isEmpty());
}

void ExportSavePanel::accept() {
    if (!m_acceptAllowed)
        return;
    QFileDialog::accept();
}

bool ExportSavePanel::eventFilter(QObject *watched, QEvent *event) {
    // The panel enables its button whenever the name changes; hold it while saving is refused.
    if (event->type() == QEvent::EnabledChange && !m_acceptAllowed && !m_holdingButton) {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && button == saveButton() && button->isEnabled()) {
            m_holdingButton = true;
            button->setEnabled(false);
            m_holdingButton = false;
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

} // namespace quorvix
