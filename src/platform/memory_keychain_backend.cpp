/*
 * Keeps secrets in a hash keyed by service and account together. Each request does its work and
 * fixes its answer at once; only the completion waits for the event loop, so a failure set
 * afterwards does not change an answer already queued.
 */
#include "platform/memory_keychain_backend.h"

#include <QCoreApplication>
#include <QTimer>

namespace quorvix {

namespace {

// Needs an application object: without one the call is dropped and the completion never runs.
void later(std::function<void()> call) {
    if (QCoreApplication *app = QCoreApplication::instance())
        QTimer::singleShot(0, app, std::move(call));
}

} // namespace

void MemoryKeychainBackend::readSecret(const QString &service, const QString &account, ReadCompletion done) {
    const QString error = m_failure;
    const QString secret = error.isNull() ? m_secrets.value({service, account}) : QString();
    later([done = std::move(done), secret, error] {
        if (done)
            done(secret, error);
    });
}

void MemoryKeychainBackend::writeSecret(const QString &service, const QString &account, const QString &secret,
                                        Completion done) {
    // The general failure wins over the write failure when both are set, and either leaves the
    // stored secrets untouched.
    const QString error = m_failure.isNull() ? m_writeFailure : m_failure;
    if (error.isNull())
        m_secrets.insert({service, account}, secret.isNull() ? QStringLiteral("") : secret);
    later([done = std::move(done), error] {
        if (done)
            done(error);
    });
}

void MemoryKeychainBackend::deleteSecret(const QString &service, const QString &account, Completion done) {
    const QString error = m_failure;
    if (error.isNull())
        m_secrets.remove({service, account});
    later([done = std::move(done), error] {
        if (done)
            done(error);
    });
}

} // namespace quorvix
