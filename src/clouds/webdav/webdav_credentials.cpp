/*
 * Stores, restores and removes a WebDAV sign-in through chains of keychain calls, each started in
 * the callback of the one before. Restoring and removing read the description first, since it
 * names the account that holds the password. Storing runs a removal, then writes the password and
 * last the description. The callbacks hold copies of what they need and never the helper itself.
 */
#include "clouds/webdav/webdav_credentials.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include "platform/keychain.h"

namespace quorvix {

namespace {

// The account of the item's description; a user name is never empty.
const QString DescriptionAccount;

// The password is left out: user "ann" on server "s" gives {"account":"ann","server":"s"}.
// Restoring and removing look up these same keys, so they must change together.
QString describe(const WebDAVCredentialData &data) {
    const QJsonObject object{{QStringLiteral("server"), data.server()},
                             {QStringLiteral("account"), data.username()}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

WebDAVAuthHelper::WebDAVAuthHelper(const QString &serverName)
    : m_securityServerAttribute(QStringLiteral("com.fenwrightlabs.quorvixpro.%1.auth").arg(serverName)) {}

void WebDAVAuthHelper::storeCredential(const WebDAVCredentialData &data, StoreCompletion done) const {
    const QString service = m_securityServerAttribute;
    // The former sign-in may have another user name: if "bob" replaced "ann" without this removal,
    // the new description would name "bob" and nothing would lead to the password of "ann".
    removeCredential([service, data, done = std::move(done)](const QString &) {
        // Checked only after the removal, so invalid data still clears the former sign-in before
        // the answer false.
        if (!data.isValid()) {
            if (done)
                done(false);
            return;
        }
        KeychainBackend &keychain = Keychain::shared();
        keychain.writeSecret(
            service, data.username(), data.password(), [service, data, done](const QString &error) {
                if (!error.isNull()) {
                    qWarning("ERROR: WebDAV sign-in not kept in the keychain: %s", qPrintable(error));
                    if (done)
                        done(false);
                    return;
                }
                // Written last, so that a new description names an account whose password has
                // already been written.
                Keychain::shared().writeSecret(
                    service, DescriptionAccount, describe(data), [service, data, done](const QString &error) {
                        if (error.isNull()) {
                            if (done)
                                done(true);
                            return;
                        }
                        qWarning("ERROR: WebDAV sign-in not kept in the keychain: %s", qPrintable(error));
                        // No password without its description.
                        Keychain::shared().deleteSecret(service, data.username(), [done](const QString &) {
                            if (done)
                                done(false);
                        });
                    });
            });
    });
}

void WebDAVAuthHelper::restoreCredential(RestoreCompletion done) const {
    const QString service = m_securityServerAttribute;
    Keychain::shared().readSecret(
        service, DescriptionAccount,
        [service, done = std::move(done)](const QString &secret, const QString &error) {
            const QJsonObject object = QJsonDocument::fromJson(secret.toUtf8()).object();
            const QString server = object.value(QStringLiteral("server")).toString();
            const QString account = object.value(QStringLiteral("account")).toString();
            // Text that is not JSON gives an empty object and so empty strings: a damaged
            // description counts as no sign-in, and the error stays null if the read itself
            // succeeded.
            if (!error.isNull() || server.isEmpty() || account.isEmpty()) {
                if (done)
                    done(std::nullopt, error);
                return;
            }
            Keychain::shared().readSecret(
                service, account, [server, account, done](const QString &password, const QString &error) {
                    const auto data =
                        WebDAVCredentialData::credentialDataWithServer(server, account, password);
                    if (done)
                        done(error.isNull() && data.isValid() ? std::optional<WebDAVCredentialData>(data)
                                                              : std::nullopt,
                             error);
                });
        });
}

void WebDAVAuthHelper::removeCredential(RemoveCompletion done) const {
    const QString service = m_securityServerAttribute;
    Keychain::shared().readSecret(
        service, DescriptionAccount,
        [service, done = std::move(done)](const QString &secret, const QString &readError) {
            const QString account =
                QJsonDocument::fromJson(secret.toUtf8()).object().value(QStringLiteral("account")).toString();
            // The first reason the item is not gone is the one told.
            const auto removeDescription = [service, done](const QString &earlier) {
                Keychain::shared().deleteSecret(service, DescriptionAccount,
                                                [done, earlier](const QString &error) {
                                                    if (done)
                                                        done(earlier.isNull() ? error : earlier);
                                                });
            };
            // Without an account name no password can be found; a failed read is handed on as the
            // earlier error and told even if the deletion succeeds.
            if (account.isEmpty()) {
                removeDescription(readError);
                return;
            }
            // The description is deleted only once this call has answered, with its error as the
            // earlier one.
            Keychain::shared().deleteSecret(service, account, removeDescription);
        });
}

} // namespace quorvix
