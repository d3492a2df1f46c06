#pragma once

#include "platform/keychain_backend.h"

namespace quorvix {

// The desktop's keychain (the Secret Service) through qtkeychain. Without a
// keychain service the requests answer an error; nothing falls back to a
// plain file.
class QtKeychainBackend : public KeychainBackend {
public:
    void readSecret(const QString &service, const QString &account, ReadCompletion done) override;
    void writeSecret(const QString &service, const QString &account, const QString &secret,
                     Completion done) override;
    void deleteSecret(const QString &service, const QString &account, Completion done) override;
};

} // namespace quorvix
