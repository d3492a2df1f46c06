#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <optional>

#include "clouds/webdav/webdav_cloud.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvix {

// The form of a WebDAV sign-in: server, user name, password and a help
// button, shown inside the connect dialog.
class WebDAVAuthorizationController : public QWidget {
    Q_OBJECT
public:
    explicit WebDAVAuthorizationController(QWidget *parent = nullptr); // initDefault

    QString server() const;
    void setServer(const QString &server);
    QString username() const;
    QString password() const;
    // The server field becomes read-only and shows, with its label, in the disabled text colour.
    void disableServerInput();
    // Opens the help page of helpURLKey, when there is one.
    void showAuthHelp();

    QString helpURLKey() const { return m_helpURLKey; }
    void setHelpURLKey(const QString &key) { m_helpURLKey = key; }
    QLabel *serverLabel() const { return m_serverLabel; }
    QLabel *usernameLabel() const { return m_usernameLabel; }
    QLabel *passwordLabel() const { return m_passwordLabel; }
    QLineEdit *serverTextField() const { return m_serverTextField; }
    QLineEdit *usernameTextField() const { return m_usernameTextField; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }
    QPushButton *helpButton() const { return m_helpButton; }

private:
    QString m_helpURLKey;
    QLabel *m_serverLabel;
    QLabel *m_usernameLabel;
    QLabel *m_passwordLabel;
    QLineEdit *m_serverTextField;
    QLineEdit *m_usernameTextField;
    QLineEdit *m_passwordTextField;
    QPushButton *m_helpButton;
};

// The connect dialog of a WebDAV service: the provider's icon and "Connect
// to …" title above the form, a Connect button (the default) and Cancel.
class WebDAVConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit WebDAVConnectDialog(const WebDAVConnectDialogSettings &settings, QWidget *parent = nullptr);

    WebDAVAuthorizationController *form() const { return m_form; }
    QPushButton *connectButton() const { return m_connectButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // What failed at the last attempt (hidden when nothing did).
    QLabel *errorLabel() const { return m_errorLabel; }
    // The values as the user left them.
    WebDAVCredentialData credentials() const;

private:
    WebDAVAuthorizationController *m_form;
    QLabel *m_errorLabel;
    QPushButton *m_connectButton;
    QPushButton *m_cancelButton;
};

// The questions of the WebDAV services as this application's dialogs.
class WebDAVDialogPrompt : public WebDAVConnectPrompt {
public:
    std::optional<WebDAVCredentialData>
    askForCredentials(const WebDAVConnectDialogSettings &settings) override;
    bool confirmUnencryptedServer(const QString &title, const QString &server) override;
};

} // namespace quorvix
