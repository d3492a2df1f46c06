/*
 * Asks for a file or folder name in an application-modal dialog and returns it normalized, or a
 * null string when there is none. The constructor builds the widgets and picks the wording from
 * the mode; selectNewFileName runs the dialog and then gives the activation back to the window
 * that had it. Enabling OK, checking the click and returning the result all go through fileName(),
 * so they judge the same normalized text and not the raw field.
 */
#include "explorers/filelist/file_name_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "explorers/base/explorer_texts.h"
#include "explorers/filelist/file_name_validator.h"

namespace quorvix {

FileNameDialog::FileNameDialog(int mode, const QString &initialName, QWidget *parent)
    : QDialog(parent), m_mode(mode) {
    setObjectName(QStringLiteral("fileNameDialog"));
    setModal(true);
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(8);

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("fileNameMessage"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_fileNameEdit = new QLineEdit(this);
    m_fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    m_fileNameEdit->setMinimumWidth(300);
    m_validator = new FileNameValidator(m_fileNameEdit);
    m_fileNameEdit->setValidator(m_validator);
    m_hintLabel = new QLabel(this);
    m_hintLabel->setObjectName(QStringLiteral("fileNameHint"));
    m_hintLabel->setTextFormat(Qt::PlainText);
    m_hintLabel->setWordWrap(true);
    m_hintLabel->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_hintLabel->font();
    // The hint is a tenth smaller than the label's font but never under 6 points: 10 gives 9,
    // while 6 would give 5.4 and stays 6. A font sized in pixels reports -1 and also ends at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.9));
    m_hintLabel->setFont(small);
    m_hintLabel->setText(explorerText("db_upload_invalid_filename_error") + QLatin1Char('\n') +
                         explorerText("filename_should_not_start_with_space_or_dot"));

    auto *buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(explorerText("ok_button_title"), QDialogButtonBox::AcceptRole);
    m_okButton->setObjectName(QStringLiteral("fileNameOk"));
    m_okButton->setDefault(true);
    m_cancelButton = buttons->addButton(explorerText("cancel_button_title"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("fileNameCancel"));
    // OK is checked here, not by the button box, so an empty name only beeps.
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(m_okButton, &QPushButton::clicked, this, &FileNameDialog::okButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    layout->addWidget(m_messageLabel);
    layout->addWidget(m_fileNameEdit);
    layout->addWidget(m_hintLabel);
    layout->addWidget(buttons);

    const char *title = nullptr;
    const char *message = nullptr;
    switch (mode) {
    case FileNameDialogNewMap:
        title = "action_new_mindmap";
        message = "file_name_title";
        break;
    case FileNameDialogRenameFile:
        title = "file_dialog_rename_title";
        message = "file_name_title";
        break;
    case FileNameDialogNewFolder:
        title = "action_add_folder";
        message = "folder_name_title";
        break;
    case FileNameDialogRenameFolder:
        title = "folder_dialog_rename_title";
        message = "folder_name_title";
        break;
    default:
        break;
    }
    // A mode outside the four cases leaves both pointers null, so the dialog keeps no title,
    // message or placeholder.
    if (title) {
        setWindowTitle(explorerText(title));
        m_fileNameEdit->setPlaceholderText(explorerText(message));
        m_messageLabel->setText(explorerText(message));
    }
    // Only a null name skips this; an empty but non-null one still passes through the formatter.
    if (!initialName.isNull())
        m_fileNameEdit->setText(m_validator->formatter().stringForObjectValue(initialName));
    m_fileNameEdit->selectAll();
    connect(m_fileNameEdit, &QLineEdit::textChanged, this, &FileNameDialog::updateOkButton);
    // The initial text was set before textChanged was connected, so the button's first state has
    // to be worked out here.
    updateOkButton();
}

QString FileNameDialog::fileName() const {
    // Normalized afresh on each call; the field itself keeps what was typed.
    return FileNameFormatter::normalizeString(m_fileNameEdit->text());
}

void FileNameDialog::updateOkButton() {
    m_okButton->setEnabled(!fileName().isEmpty());
}

void FileNameDialog::okButtonClicked() {
    if (fileName().isEmpty()) {
        QApplication::beep();
        return;
    }
    accept();
}

QString FileNameDialog::selectNewFileName(int mode, const QString &initialName, QWidget *parent) {
    // exec() runs its own event loop, in which this window may be destroyed; the QPointer then
    // turns null and the activation below is skipped. It also serves as the parent when the caller
    // passes none.
    QPointer<QWidget> previous = QApplication::activeWindow();
    QString name;
    {
        // The inner block destroys the dialog before the previous window is activated, so the name
        // is copied out while the dialog still exists.
        FileNameDialog dialog(mode, initialName, parent ? parent : previous.data());
        if (dialog.exec() == QDialog::Accepted)
            name = dialog.fileName();
        dialog.close();
    }
    // Once the dialog's window is gone, so that its going does not take the activation.
    if (previous) {
        previous->activateWindow();
        previous->raise();
    }
    // Cancelling and an empty result both come back as a null string, so a caller needs just one
    // test.
    return name.isEmpty() ? QString() : name;
}

} // namespace quorvix
