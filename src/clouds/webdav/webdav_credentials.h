#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quorvix {

// A WebDAV sign-in: the server address as typed (or preset), the user name
// and the password.
class WebDAVCredentialData {
public:
    WebDAVCredentialData() = default;
    static WebDAVCredentialData credentialDataWithServer(const QString &server, const QString &username,
                                                         const QString &password) {
        WebDAVCredentialData data;
        data.m_server = server;
        data.m_username = username;
        data.m_password = password;
        return data;
    }

    // All three are given and not empty.
    bool isValid() const { return !m_server.isEmpty() && !m_username.isEmpty() && !m_password.isEmpty(); }
    QString server() const { return m_server; }
    void setServer(const QString &server) { m_server = server; }
    QString username() const { return m_username; }
    void setUsername(const QString &username) { m_username = username; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }

private:
    QString m_server;
    QString m_username;
    QString m_password;
};

// A WebDAV service's sign-in in the keychain (Keychain::shared()), one item
// per service: under the service name "com.fenwrightlabs.quorvixpro.<name>.auth"
// the password is the secret of the account named by the user name, and
// beside it, under the same service name and an empty account (no user name
// is empty), the item's description: the server address and the user name.
// The password is kept nowhere else. Every answer comes from the event loop.
class WebDAVAuthHelper {
public:
    using StoreCompletion = std::function<void(bool stored)>;
    // `error` is the keychain's reason when it could not be read (null otherwise).
    using RestoreCompletion =
        std::function<void(const std::optional<WebDAVCredentialData> &data, const QString &error)>;
    // `error` is null when the item is gone, else the keychain's reason.
    using RemoveCompletion = std::function<void(const QString &error)>;

    // `serverName` is the service's class name in lower case ("nextcloud").
    explicit WebDAVAuthHelper(const QString &serverName); // initWithServerName

    QString securityServerAttribute() const { return m_securityServerAttribute; }
    void setSecurityServerAttribute(const QString &attribute) { m_securityServerAttribute = attribute; }

    // Removes the service's item first, then stores the new one; false for
    // invalid data or when the keychain refuses.
    void storeCredential(const WebDAVCredentialData &data, StoreCompletion done) const;
    // The stored sign-in, or none when there is none, a part of it is empty
    // or the keychain could not be read (then with its reason).
    void restoreCredential(RestoreCompletion done) const;
    // Null when the item was deleted or there was none, else why it was not.
    void removeCredential(RemoveCompletion done = {}) const;

private:
    QString m_securityServerAttribute;
};

} // namespace quorvix
