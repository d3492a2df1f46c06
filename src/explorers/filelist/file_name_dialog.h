#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvix {

class FileNameValidator;

// What the file-name dialog asks for.
enum FileNameDialogMode : int {
    FileNameDialogNewMap = 0,      // the name of a new map
    FileNameDialogRenameFile = 1,  // a new name for a file
    FileNameDialogNewFolder = 2,   // the name of a new folder
    FileNameDialogRenameFolder = 3 // a new name for a folder
};

// A small modal window asking for a file or folder name: a message line, the
// name field (kept valid by the file-name validator), the rules for names and
// OK and Cancel. OK is enabled only while the cleaned name is not empty.
class FileNameDialog : public QDialog {
    Q_OBJECT
public:
    FileNameDialog(int mode, const QString &initialName, QWidget *parent = nullptr);

    // Runs the dialog and answers the cleaned name, or a null text when the
    // user cancelled or closed the window; the window active before is active again.
    static QString selectNewFileName(int mode, const QString &initialName, QWidget *parent = nullptr);

    int mode() const { return m_mode; }
    // The name as the formatter cleans it.
    QString fileName() const;

    QLineEdit *fileNameEdit() const { return m_fileNameEdit; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QLabel *hintLabel() const { return m_hintLabel; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    FileNameValidator *validator() const { return m_validator; }

    // OK with an empty name beeps and keeps the dialog open.
    void okButtonClicked();

private:
    void updateOkButton();

    int m_mode;
    QLabel *m_messageLabel;
    QLineEdit *m_fileNameEdit;
    QLabel *m_hintLabel;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    FileNameValidator *m_validator;
};

} // namespace quorvix
