/*
 * Builds the sign-in dialog of the WebDAV services and the two modal questions these services ask.
 * WebDAVDialogPrompt makes a WebDAVConnectDialog from the given settings; the dialog fills its
 * embedded form, shows the last error and picks the field to start in. When the user accepts, the
 * form's fields are read back as credentials, and any other ending gives none. The widgets belong
 * to their Qt parents, so none is deleted by hand.
 */
#include "app/clouds/webdav_authorization_controller.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/menus/url_redirector.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/object_format.h"

namespace quorvix {

// ---- WebDAVAuthorizationController ----

WebDAVAuthorizationController::WebDAVAuthorizationController(QWidget *parent)
    : QWidget(parent),
      m_serverLabel(new QLabel(localizedString(QStringLiteral("label_account_server")), this)),
      m_usernameLabel(new QLabel(localizedString(QStringLiteral("label_account_user_name")), this)),
      m_passwordLabel(new QLabel(localizedString(QStringLiteral("label_account_password")), this)),
      m_serverTextField(new QLineEdit(this)), m_usernameTextField(new QLineEdit(this)),
      m_passwordTextField(new QLineEdit(this)),
      m_helpButton(new QPushButton(localizedString(QStringLiteral("editor_menu_help")), this)) {
    setObjectName(QStringLiteral("WebDAVAuthorizationController"));
    m_serverTextField->setObjectName(QStringLiteral("serverTextField"));
    m_usernameTextField->setObjectName(QStringLiteral("usernameTextField"));
    m_passwordTextField->setObjectName(QStringLiteral("passwordTextField"));
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    m_serverTextField->setPlaceholderText(QStringLiteral("https://"));
    m_serverTextField->setMinimumWidth(280);
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    // The hints keep on-screen keyboards and input methods from capitalising or completing what
    // must be typed exactly.
    m_serverTextField->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    m_usernameTextField->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_helpButton->setIcon(QIcon(
        QPixmap::fromImage(ResourceImages::imageNamed(QStringLiteral("ic8_48_question"), QSize(16, 16)))));
    for (QLabel *label : {m_serverLabel, m_usernameLabel, m_passwordLabel}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Plain text is also what lets the buddies below work: QLabel handles shortcuts only for
        // plain text.
        label->setTextFormat(Qt::PlainText);
    }
    // With a buddy, an "&" in the label's text becomes a shortcut that moves the focus to the
    // field beside it.
    m_serverLabel->setBuddy(m_serverTextField);
    m_usernameLabel->setBuddy(m_usernameTextField);
    m_passwordLabel->setBuddy(m_passwordTextField);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_serverLabel, 0, 0);
    grid->addWidget(m_serverTextField, 0, 1);
    grid->addWidget(m_usernameLabel, 1, 0);
    grid->addWidget(m_usernameTextField, 1, 1);
    grid->addWidget(m_passwordLabel, 2, 0);
    grid->addWidget(m_passwordTextField, 2, 1);
    grid->addWidget(m_helpButton, 3, 1, Qt::AlignLeft);
    // Extra width goes to the fields, while the labels keep their natural size.
    grid->setColumnStretch(1, 1);
    connect(m_helpButton, &QPushButton::clicked, this, &WebDAVAuthorizationController::showAuthHelp);
}

QString WebDAVAuthorizationController::server() const {
    // Spaces around a pasted address are dropped here, not in the field, so the user's text stays
    // as typed.
    return m_serverTextField->text().trimmed();
}

void WebDAVAuthorizationController::setServer(const QString &server) {
    m_serverTextField->setText(server);
}

QString WebDAVAuthorizationController::username() const {
    return m_usernameTextField->text().trimmed();
}

QString WebDAVAuthorizationController::password() const {
    // Not trimmed, unlike the server and the user name: a space may be part of a password.
    return m_passwordTextField->text();
}

void WebDAVAuthorizationController::disableServerInput() {
    // Read-only rather than disabled, so the address can still be selected and copied.
    m_serverTextField->setReadOnly(true);
    // Tab skips the field that cannot be edited; a click still reaches it.
    m_serverTextField->setFocusPolicy(Qt::ClickFocus);
    for (QWidget *widget :
         {static_cast<QWidget *>(m_serverTextField), static_cast<QWidget *>(m_serverLabel)}) {
        QPalette palette = widget->palette();
        // The palette is a copy that takes effect only through setPalette(). A line edit draws
        // with Text and a label with WindowText, so both roles are set, for active and inactive
        // windows alike.
        const QColor disabled = palette.color(QPalette::Disabled, QPalette::Text);
        palette.setColor(QPalette::Active, QPalette::Text, disabled);
        palette.setColor(QPalette::Inactive, QPalette::Text, disabled);
        palette.setColor(QPalette::Active, QPalette::WindowText, disabled);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, disabled);
        widget->setPalette(palette);
    }
}

void WebDAVAuthorizationController::showAuthHelp() {
    if (!m_helpURLKey.isEmpty())
        UrlRedirector::instance().openUrlByKey(m_helpURLKey);
}

// ---- WebDAVConnectDialog ----

WebDAVConnectDialog::WebDAVConnectDialog(const WebDAVConnectDialogSettings &settings, QWidget *parent)
    : QDialog(parent), m_form(new WebDAVAuthorizationController(this)), m_errorLabel(new QLabel(this)) {
    setObjectName(QStringLiteral("WebDAVConnectDialog"));
    setWindowTitle(settings.title);
    auto *iconLabel = new QLabel(this);
    // The icon is fitted into a 64 by 64 square with its proportions kept: 128 by 64 becomes 64 by
    // 32.
    if (!settings.icon.isNull())
        iconLabel->setPixmap(
            QPixmap::fromImage(settings.icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    iconLabel->setAlignment(Qt::AlignTop);
    auto *titleLabel = new QLabel(settings.title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);

    // What failed at the last attempt, in the palette's error colour, above the form.
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    // The error may hold text from elsewhere, so it is shown literally and not read as markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setText(settings.error);
    m_errorLabel->setVisible(!settings.error.isEmpty());
    m_errorLabel->setMaximumWidth(420);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette errorPalette = m_errorLabel->palette();
    // Lightness runs from 0 to 255. A window of lightness 40 is taken as dark and gets the light
    // red, one of 240 gets the deep red, so the text stands out on both.
    const bool dark = errorPalette.color(QPalette::Window).lightness() < 128;
    errorPalette.setColor(QPalette::WindowText, dark ? QColor(0xff, 0x7b, 0x72) : QColor(0xc0, 0x1c, 0x28));
    m_errorLabel->setPalette(errorPalette);

    m_form->setHelpURLKey(settings.helpKey);
    if (!settings.server.isEmpty())
        m_form->setServer(settings.server);
    if (!settings.username.isEmpty())
        m_form->usernameTextField()->setText(settings.username);
    if (!settings.serverEditable)
        m_form->disableServerInput();

    auto *buttons = new QDialogButtonBox(this);
    m_connectButton =
        buttons->addButton(localizedString(QStringLiteral("action_connect")), QDialogButtonBox::AcceptRole);
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    // As the default button, Connect is also triggered by Enter in one of the fields.
    m_connectButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // This layout and the next are made without a parent; adding them to the outer ones hands over
    // their ownership.
    auto *content = new QVBoxLayout;
    content->addWidget(titleLabel);
    content->addSpacing(8);
    content->addWidget(m_errorLabel);
    content->addWidget(m_form);
    auto *top = new QHBoxLayout;
    top->addWidget(iconLabel, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(content, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addWidget(buttons);

    // Asked again with the user name kept: the password is what is left to type.
    if (!settings.username.isEmpty())
        m_form->passwordTextField()->setFocus();
    else
        (settings.focusServer ? m_form->serverTextField() : m_form->usernameTextField())->setFocus();
}

WebDAVCredentialData WebDAVConnectDialog::credentials() const {
    return WebDAVCredentialData::credentialDataWithServer(m_form->server(), m_form->username(),
                                                          m_form->password());
}

// ---- WebDAVDialogPrompt ----

std::optional<WebDAVCredentialData>
WebDAVDialogPrompt::askForCredentials(const WebDAVConnectDialogSettings &settings) {
    // The dialog lives on the stack and exec() blocks until it is closed, so the settings are
    // needed only during this call.
    WebDAVConnectDialog dialog(settings, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Accepting only hides the dialog, so its fields can still be read here, before it is
    // destroyed on return.
    return dialog.credentials();
}

bool WebDAVDialogPrompt::confirmUnencryptedServer(const QString &title, const QString &server) {
    QMessageBox box(QMessageBox::Warning, title,
                    localizedString(QStringLiteral("webdav_unencrypted_server_title")), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // The server is put into the translated text, so the user sees which address the warning is
    // about.
    box.setInformativeText(
        stringWithObjectFormat(localizedString(QStringLiteral("webdav_unencrypted_server_fmt")), {server}));
    QPushButton *connectAnyway =
        box.addButton(localizedString(QStringLiteral("webdav_connect_anyway")), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    // Cancel is the default, so Enter alone does not agree to an unencrypted connection.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Escape or closing the box also ends as false.
    return box.clickedButton() == connectAnyway;
}

} // namespace quorvix
