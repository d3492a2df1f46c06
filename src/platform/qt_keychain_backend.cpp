/*
 * Stores, reads and deletes secrets in the system keychain through QtKeychain jobs. Each call sets
 * up a job, connects its finished signal and starts it, then returns; the outcome arrives later
 * through the completion, where a null error string means success.
 */
#include "platform/qt_keychain_backend.h"

#include <qt6keychain/keychain.h>

namespace quorvix {

namespace {

// The job deletes itself once it has reported.
template <class Job> Job *makeJob(const QString &service, const QString &account) {
    auto *job = new Job(service);
    job->setAutoDelete(true);
    // Without a keychain the job fails rather than keeping the secret unencrypted.
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

} // namespace

void QtKeychainBackend::readSecret(const QString &service, const QString &account, ReadCompletion done) {
    auto *job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    // The job deletes itself after reporting, so its result is read inside the handler.
    QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
        if (!done)
            return;
        // A missing entry is no error: the completion gets a null secret and a null error.
        if (job->error() == QKeychain::NoError)
            done(job->textData(), QString());
        else if (job->error() == QKeychain::EntryNotFound)
            done(QString(), QString());
        else
            done(QString(), job->errorString());
    });
    // Started last, once the handler is connected, so the result cannot be missed.
    job->start();
}

void QtKeychainBackend::writeSecret(const QString &service, const QString &account, const QString &secret,
                                    Completion done) {
    auto *job = makeJob<QKeychain::WritePasswordJob>(service, account);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
        if (done)
            done(job->error() == QKeychain::NoError ? QString() : job->errorString());
    });
    job->start();
}

void QtKeychainBackend::deleteSecret(const QString &service, const QString &account, Completion done) {
    auto *job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
        if (!done)
            return;
        // Deleting an entry that does not exist counts as success, so a repeated delete is
        // harmless.
        const bool gone = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        done(gone ? QString() : job->errorString());
    });
    job->start();
}

} // namespace quorvix
