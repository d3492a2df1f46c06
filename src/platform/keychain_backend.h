#pragma once

#include <QString>

#include <functional>

namespace quorvix {

// Where secrets (tokens, passwords, client secrets) are kept: the desktop's
// keychain, or memory for tests. Every answer comes on the main thread from the
// event loop, never from inside the call. A secret is stored under a service
// name and an account.
class KeychainBackend {
public:
    // The secret, or null when there is none; the error text, or null on success
    // (an entry that does not exist is no error).
    using ReadCompletion = std::function<void(const QString &secret, const QString &error)>;
    using Completion = std::function<void(const QString &error)>;

    virtual ~KeychainBackend() = default;
    virtual void readSecret(const QString &service, const QString &account, ReadCompletion done) = 0;
    virtual void writeSecret(const QString &service, const QString &account, const QString &secret,
                             Completion done) = 0;
    // Removing a secret that does not exist succeeds.
    virtual void deleteSecret(const QString &service, const QString &account, Completion done) = 0;
};

} // namespace quorvix
