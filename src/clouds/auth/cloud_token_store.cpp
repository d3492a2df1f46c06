/*
 * Stores one account's sign-in tokens in the keychain as a single secret, which toSecret() writes
 * and fromSecret() reads back. load(), save() and remove() pass the keychain's error text to their
 * completion, where an empty text means success. The Logged variants wrap these three and handle
 * the error themselves, so their callers get no failure result. No callback captures the store, so
 * none of them touches its members when the answer comes.
 */
#include "clouds/auth/cloud_token_store.h"

#include <QPointer>

#include "model/feedback_center.h"
#include "platform/keychain.h"
#include "platform/string_table.h"
#include "store/object_format.h"

namespace quorvix {

namespace {

// A keychain that refused is logged and shown: the user learns why the
// service is not signed in, or will not be after the next start.
void keychainFailed(const char *logFormat, const char *messageKey, const char *who, const QString &error) {
    // Both log formats must hold two %s, filled with `who` and then the error, because the format
    // is not a literal here.
    qWarning(logFormat, who, qPrintable(error));
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("cloud_keychain_failed_title")),
        stringWithObjectFormat(localizedString(QString::fromLatin1(messageKey)),
                               {QString::fromUtf8(who), error}),
        FeedbackStateError);
}

} // namespace

void CloudTokenStore::load(LoadCompletion done) const {
    Keychain::shared().readSecret(
        m_service, m_account, [done = std::move(done)](const QString &secret, const QString &error) {
            // An empty secret skips fromSecret() and gives default tokens; the error is passed on
            // beside them, so a caller can tell "none kept" from "could not read".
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
    // `who` is captured as a bare pointer and read only when the keychain answers, so it must
    // outlive the request, as a string literal does.
    save(tokens, [who](const QString &error) {
        if (!error.isEmpty())
            keychainFailed("ERROR: %s sign-in not kept in the keychain: %s", "cloud_keychain_save_failed_fmt",
                           who, error);
    });
}

void CloudTokenStore::loadLogged(const QObject *guard, const char *who,
                                 std::function<void(const CloudOAuthTokens &tokens)> done) const {
    // QPointer turns null once the guard object is destroyed, and `done` is then dropped without a
    // call. A null guard has the same effect from the start.
    load([guard = QPointer<const QObject>(guard), who, done = std::move(done)](const CloudOAuthTokens &tokens,
                                                                               const QString &error) {
        if (!guard)
            return;
        // Only logged: a desktop without any keychain fails every start's
        // read, and would be told so at every start for every service.
        if (!error.isEmpty())
            qWarning("ERROR: %s sign-in not read from the keychain: %s", who, qPrintable(error));
        done(tokens);
    });
}

void CloudTokenStore::removeLogged(const char *who) const {
    remove([who](const QString &error) {
        if (!error.isEmpty())
            keychainFailed("ERROR: %s sign-in not removed from the keychain: %s",
                           "cloud_keychain_remove_failed_fmt", who, error);
    });
}

} // namespace quorvix
