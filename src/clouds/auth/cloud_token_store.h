#pragma once

#include <QString>

#include <functional>

class QObject;

#include "clouds/auth/cloud_oauth_types.h"

namespace quorvix {

// A cloud account's tokens in the keychain (Keychain::shared()), under one
// service name and account. They are kept nowhere else: not in settings,
// index files or logs. Every answer comes from the event loop.
class CloudTokenStore {
public:
    using LoadCompletion = std::function<void(const CloudOAuthTokens &tokens, const QString &error)>;
    using Completion = std::function<void(const QString &error)>;

    CloudTokenStore(const QString &service, const QString &account)
        : m_service(service), m_account(account) {}

    // Empty tokens when none are kept.
    void load(LoadCompletion done) const;
    void save(const CloudOAuthTokens &tokens, Completion done = {}) const;
    void remove(Completion done = {}) const;
    // The same, a keychain that refuses logged as "ERROR: <who> sign-in not
    // kept in the keychain: …" ("… not removed from the keychain: …") and
    // shown to the user as an editor notification.
    void saveLogged(const CloudOAuthTokens &tokens, const char *who) const;
    void removeLogged(const char *who) const;
    // load() told only while `guard` lives, a keychain that fails logged as
    // "ERROR: <who> sign-in not read from the keychain: …" (empty tokens then).
    void loadLogged(const QObject *guard, const char *who,
                    std::function<void(const CloudOAuthTokens &tokens)> done) const;

    QString service() const { return m_service; }
    QString account() const { return m_account; }

private:
    QString m_service;
    QString m_account;
};

} // namespace quorvix
