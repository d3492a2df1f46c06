// The connect dialog of the WebDAV services, driven with keys and clicks:
// Nextcloud's form to fill in, Nutstore's preset read-only server, Connect
// and Cancel, and the question before a password goes out unencrypted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/test_shots.h"
#include "app/clouds/webdav_authorization_controller.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "support/test_support.h"

namespace quorvix::test {

namespace {

// Fills in only the title, help key and icon, and leaves every other setting at its default. The
// tests rely on those defaults: the server field can be edited, and no error line shows until a
// test sets one on its own copy.
WebDAVConnectDialogSettings nextcloudSettings() {
    WebDAVConnectDialogSettings settings;
    settings.title = QStringLiteral("Connect to Nextcloud…");
    settings.helpKey = QStringLiteral("nextcloud-mac");
    settings.icon = ResourceImages::imageNamed(QStringLiteral("nextcloud_white_128"), QSize(128, 128));
    return settings;
}

void keepShot(QWidget *widget, const QString &name) {
    quorvix::test::saveShot(widget->grab(), name);
}

} // namespace

TEST(WebDavConnectDialog, NextcloudFormIsFilledAndConnects) {
    WebDAVConnectDialog dialog(nextcloudSettings());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    WebDAVAuthorizationController *form = dialog.form();
    EXPECT_EQ(form->serverLabel()->text(), localizedString(QStringLiteral("label_account_server")));
    EXPECT_EQ(form->passwordTextField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->helpURLKey(), QStringLiteral("nextcloud-mac"));
    EXPECT_FALSE(form->serverTextField()->isReadOnly());
    EXPECT_TRUE(dialog.connectButton()->isDefault());

    QTest::keyClicks(form->serverTextField(), QStringLiteral(" https://cloud.example/nc "));
    QTest::keyClicks(form->usernameTextField(), QStringLiteral("ann"));
    QTest::keyClicks(form->passwordTextField(), QStringLiteral(" pass word "));
    keepShot(&dialog, QStringLiteral("webdav-connect-nextcloud.png"));
    // The provider's icon stands left of the form.
    const QImage shot = dialog.grab().toImage();
    // The strip from the dialog's left edge to the form, upper half only, so that blue pixels
    // elsewhere in the dialog cannot satisfy the count.
    const QRect iconArea(0, 0, form->geometry().left(), dialog.height() / 2);
    EXPECT_GT(countPixelsNear(shot, iconArea, QColor(0x00, 0x82, 0xc9), 40), 200);
    // The dialog was opened with show(), not exec(), so the click is handled within this call and
    // the result can be read on the next line.
    QTest::mouseClick(dialog.connectButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const WebDAVCredentialData data = dialog.credentials();
    EXPECT_EQ(data.server(), QStringLiteral("https://cloud.example/nc"));
    EXPECT_EQ(data.username(), QStringLiteral("ann"));
    EXPECT_EQ(data.password(), QStringLiteral(" pass word ")); // a password is taken as typed
    EXPECT_TRUE(data.isValid());
}

TEST(WebDavConnectDialog, NutstoreServerIsPresetAndReadOnly) {
    WebDAVConnectDialogSettings settings;
    settings.title = QStringLiteral("Connect to Nutstore…");
    settings.server = QStringLiteral("https://dav.example");
    settings.serverEditable = false;
    settings.focusServer = false;
    WebDAVConnectDialog dialog(settings);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    WebDAVAuthorizationController *form = dialog.form();
    EXPECT_TRUE(form->serverTextField()->isReadOnly());
    // A read-only field is still enabled and would normally draw its text in the active colour;
    // matching the disabled colour is what shows the user that it is fixed.
    EXPECT_EQ(form->serverTextField()->palette().color(QPalette::Active, QPalette::Text),
              form->serverTextField()->palette().color(QPalette::Disabled, QPalette::Text));
    // The keys go straight to the field whatever has the focus, so the unchanged address shows
    // that the field itself refuses input.
    QTest::keyClicks(form->serverTextField(), QStringLiteral("elsewhere"));
    EXPECT_EQ(form->server(), QStringLiteral("https://dav.example"));
    // Typing goes to the user name first.
    ASSERT_EQ(dialog.focusWidget(), form->usernameTextField());
    // Typed into whichever widget holds the focus rather than into the named field, so the text
    // arrives as a user's first keystrokes would.
    QTest::keyClicks(dialog.focusWidget(), QStringLiteral("bo"));
    EXPECT_EQ(form->username(), QStringLiteral("bo"));
    keepShot(&dialog, QStringLiteral("webdav-connect-nutstore.png"));
}

// Asked again after a failed sign-in: what failed stands above the form, the
// server and user name are kept, the password is typed again.
TEST(WebDavConnectDialog, AskedAgainShowsWhatFailed) {
    WebDAVConnectDialogSettings settings = nextcloudSettings();
    settings.server = QStringLiteral("https://127.0.0.1:8443");
    settings.username = QStringLiteral("ann");
    settings.error = QStringLiteral("The certificate of “127.0.0.1”, issued by “Test CA”, is not trusted by this "
                                    "computer.");
    WebDAVConnectDialog dialog(settings);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    ASSERT_TRUE(dialog.errorLabel()->isVisible());
    EXPECT_EQ(dialog.errorLabel()->text(), settings.error);
    // Both rectangles are compared by their vertical edges: the label has to end before the form
    // begins, without overlapping it.
    EXPECT_LT(dialog.errorLabel()->geometry().bottom(), dialog.form()->geometry().top());
    EXPECT_EQ(dialog.form()->server(), settings.server);
    EXPECT_EQ(dialog.form()->username(), QStringLiteral("ann"));
    EXPECT_TRUE(dialog.form()->password().isEmpty());
    ASSERT_EQ(dialog.focusWidget(), dialog.form()->passwordTextField());
    keepShot(&dialog, QStringLiteral("webdav-connect-failed.png"));
    // The message is drawn in its error colour.
    const QImage shot = dialog.grab().toImage();
    // Read from the label's own palette, so the check follows the colour in use instead of fixing
    // one here.
    const QColor errorColor = dialog.errorLabel()->palette().color(QPalette::WindowText);
    EXPECT_GT(countPixelsNear(shot, dialog.errorLabel()->geometry(), errorColor, 60), 30);

    // A first showing has no such line.
    WebDAVConnectDialog first(nextcloudSettings());
    // Has to be shown before the check: isVisible() is false for any child of a window that is not
    // shown, and the expectation would then hold without proving anything.
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    EXPECT_FALSE(first.errorLabel()->isVisible());
}

// Both prompts block until they are answered, so each answer is queued with a zero timer before
// the call and runs inside the prompt's own event loop, where the open dialog is the active modal
// widget.
TEST(WebDavConnectDialog, CancelAnswersNothingAndPlainHttpIsQuestioned) {
    WebDAVDialogPrompt prompt;
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<WebDAVConnectDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // A name is entered before Cancel so that the empty answer shows that typed input is
        // dropped, not merely that nothing was filled in.
        QTest::keyClicks(dialog->form()->usernameTextField(), QStringLiteral("ann"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(prompt.askForCredentials(nextcloudSettings()));

    // Declared outside the callback because the text is checked after the box has closed. It stays
    // empty if no message box was found, and the last expectation then fails.
    QString question;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        question = box->informativeText();
        keepShot(box, QStringLiteral("webdav-unencrypted-question.png"));
        // Ends the box's event loop, which lets confirmUnencryptedServer return; Cancel has to
        // count as a refusal.
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(prompt.confirmUnencryptedServer(QStringLiteral("Connect to Nextcloud…"),
                                                 QStringLiteral("http://cloud.example")));
    EXPECT_TRUE(question.contains(QStringLiteral("http://cloud.example")));
}

} // namespace quorvix::test
