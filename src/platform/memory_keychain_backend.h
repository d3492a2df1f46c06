#pragma once

#include <QHash>
#include <QPair>

#include "platform/keychain_backend.h"

namespace quorvix {

// Secrets kept in memory for the life of the backend; answers, like the
// desktop's keychain, from the event loop. Failures can be asked for.
class MemoryKeychainBackend : public KeychainBackend {
public:
    void readSecret(const QString &service, const QString &account, ReadCompletion done) override;
    void writeSecret(const QString &service, const QString &account, const QString &secret,
                     Completion done) override;
    void deleteSecret(const QString &service, const QString &account, Completion done) override;

    int count() const { return int(m_secrets.size()); }
    // Every request answers this error until it is set back to null.
    void setFailure(const QString &error) { m_failure = error; }
    // Every write answers this error until it is set back to null; reads and removals work.
    void setWriteFailure(const QString &error) { m_writeFailure = error; }

private:
    QHash<QPair<QString, QString>, QString> m_secrets;
    QString m_failure;
    QString m_writeFailure;
};

} // namespace quorvix
