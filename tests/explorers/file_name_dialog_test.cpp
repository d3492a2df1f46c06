/*
 * Drives the file name dialog the way a user does, with key presses, the clipboard and button
 * clicks, and checks what comes back. Input passes the validator on its way into the field, the OK
 * button follows the field's content, and fileName() gives the trimmed result. The mode picks the
 * title and the message. The static selectNewFileName() blocks until the dialog closes, so its
 * test has to queue the answer before making the call.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "explorers/base/explorer_texts.h"
#include "explorers/filelist/file_name_dialog.h"
#include "explorers/filelist/file_name_validator.h"
#include "support/test_shots.h"

using namespace quorvix;

TEST(FileNameDialog, TypingAndPastingKeepOnlyValidCharacters) {
    FileNameDialog dialog(FileNameDialogNewMap, QString());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit *field = dialog.fileNameEdit();
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    QString error;
    // Holds the latest message the validator sent, so the check below can tell a refused key from
    // one that never arrived.
    QObject::connect(dialog.validator(), &FileNameValidator::invalidCharacters,
                     [&error](const QString &text) { error = text; });
    QTest::keyClicks(field, QStringLiteral("/"));
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(error, QStringLiteral("Invalid file name characters"));
    EXPECT_FALSE(dialog.okButton()->isEnabled());

    // A paste with bad characters is not refused as a whole: the slash and the colon drop out and
    // the rest stays, "a/b:c" becoming "abc".
    QApplication::clipboard()->setText(QStringLiteral("a/b:c"));
    field->paste();
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    // Spaces and dots only: OK stays disabled, and a click on it keeps the dialog open.
    field->setText(QStringLiteral(". . ."));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // The slot is called directly because a disabled button would swallow a real click; the slot
    // has to refuse such a name by itself.
    dialog.okButtonClicked();
    EXPECT_TRUE(dialog.isVisible());
    // Spaces and dots are taken off both ends, in whatever order they are mixed there.
    field->setText(QStringLiteral(" .word. "));
    EXPECT_EQ(dialog.fileName(), QStringLiteral("word"));
}

TEST(FileNameDialog, ModesSetTheirTexts) {
    // The title and message are text keys, resolved through explorerText() in the checks, so the
    // test does not depend on their wording.
    const struct {
        int mode;
        const char *title;
        const char *message;
    } cases[] = {{FileNameDialogNewMap, "action_new_mindmap", "file_name_title"},
                 {FileNameDialogRenameFile, "file_dialog_rename_title", "file_name_title"},
                 {FileNameDialogNewFolder, "action_add_folder", "folder_name_title"},
                 {FileNameDialogRenameFolder, "folder_dialog_rename_title", "folder_name_title"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Odd mode values start from an old name and even ones from none. The check on the field
        // further down relies on the same parity.
        FileNameDialog dialog(c.mode, c.mode % 2 ? QStringLiteral("Old: name") : QString());
        EXPECT_EQ(dialog.windowTitle(), explorerText(c.title));
        EXPECT_EQ(dialog.messageLabel()->text(), explorerText(c.message));
        EXPECT_EQ(dialog.fileNameEdit()->placeholderText(), explorerText(c.message));
        EXPECT_EQ(dialog.hintLabel()->text().count(QLatin1Char('\n')), 1);
        // The name handed to the constructor is filtered like typed text, so the colon of "Old:
        // name" is gone.
        if (c.mode % 2)
            EXPECT_EQ(dialog.fileNameEdit()->text(), QStringLiteral("Old name"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        test::saveShot(dialog.grab(), QStringLiteral("file-name-dialog-mode-%1.png").arg(c.mode));
    }
}

TEST(FileNameDialog, AnswersTheNameOrNothingAndGivesBackTheActiveWindow) {
    QWidget owner;
    owner.setObjectName(QStringLiteral("ownerWindow"));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    owner.activateWindow();
    // The owner has to be active beforehand, or the later checks that it becomes active again
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

    // Must be called before selectNewFileName(). The zero timer fires once the dialog's own event
    // loop runs, and the step is captured by value because answerNext() has returned by then.
    auto answerNext = [](std::function<void(FileNameDialog *)> step) {
        QTimer::singleShot(0, [step] {
            auto *dialog = qobject_cast<FileNameDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            step(dialog);
        });
    };
    answerNext([](FileNameDialog *dialog) {
        QTest::keyClicks(dialog->fileNameEdit(), QStringLiteral("Plan: 2"));
        dialog->okButton()->click();
    });
    EXPECT_EQ(FileNameDialog::selectNewFileName(FileNameDialogNewMap, QString()), QStringLiteral("Plan 2"));
    // Activation arrives through the event loop after the dialog has closed, hence a wait of up to
    // 500 ms instead of an immediate check.
    EXPECT_TRUE(QTest::qWaitFor([&owner] { return QApplication::activeWindow() == &owner; }, 500))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");

    answerNext([](FileNameDialog *dialog) { dialog->close(); });
    // Closing gives a null string, not the "plan" the dialog started with, so a caller can tell a
    // dismissed dialog from an answer.
    EXPECT_TRUE(FileNameDialog::selectNewFileName(FileNameDialogRenameFile, QStringLiteral("plan")).isNull());
    EXPECT_TRUE(QTest::qWaitFor([&owner] { return QApplication::activeWindow() == &owner; }, 500))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");

    answerNext([](FileNameDialog *dialog) { dialog->cancelButton()->click(); });
    EXPECT_TRUE(FileNameDialog::selectNewFileName(FileNameDialogNewFolder, QString()).isNull());
}
