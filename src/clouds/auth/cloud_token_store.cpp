#include "clouds/auth/cloud_token_store.h"

#include <QPointer>

#include "platform/keychain.h"

namespace quorvix {

void CloudTokenStore::load(LoadCompletion done) const {
    Keychain::shared().readSecret(
        m_service, m_account, [done = std::move(done)](const QString &secret, const QString &error) {
            if (done)
                done(secret.isEmpty() ? CloudOAuthTokens() : CloudOAuthTokens::fromSecret(secret), error);
        });
}

void CloudTokenStore::save(const CloudOAuthTokens &tokens, Completion done) const {
    Keychain::shared().writeSecret(m_service, m_account, tokens.toSecret(),
                                   [done = std::move(done)](const QString &error) {
                                       if (done)
                                           done(error);
                                   });
}

void CloudTokenStore::remove(Completion done) const {
    Keychain::shared().deleteSecret(m_service, m_account, [done = std::move(done)](const QString &error) {
        if (done)
            done(error);
    });
}

void CloudTokenStore::saveLogged(const CloudOAuthTokens &tokens, const char *who) const {
    save(tokens, [who](const QString &error) {
        if (!error.isEmpty())
            qWarning("ERROR: %s sign-in not kept in the keychain: %s", who, qPrintable(error));
    });
}

void CloudTokenStore::loadLogged(const QObject *guard, const char *who,
                                 std::function<void(const CloudOAuthTokens &tokens)> done) const {
    load([guard = QPointer<const QObject>(guard), who, done = std::move(done)](const CloudOAuthTokens &tokens,
                                                                               const QString &error) {
        if (!guard)
            return;
        if (!error.isEmpty())
            qWarning("ERROR: %s sign-in not read from the keychain: %s", who, qPrintable(error));
        done(tokens);
    });
}

void CloudTokenStore::removeLogged(const char *who) const {
    remove([who](const QString &error) {
        if (!error.isEmpty())
            qWarning("ERROR: %s sign-in not removed from the keychain: %s", who, qPrintable(error));
    });
}

} // namespace quorvix
