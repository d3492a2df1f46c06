// The keychain wrapper: secrets kept and answered from the event loop, in
// memory for tests and through the desktop's keychain otherwise.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdio>

#include "platform/keychain.h"
#include "platform/memory_keychain_backend.h"
#include "platform/qt_keychain_backend.h"

using namespace quorvix;

namespace {

// An answer as the callback delivered it. Both strings stay null for a missing entry, so `done` is
// what tells "answered with nothing" from "not answered yet".
struct ReadResult {
    bool done = false;
    QString secret;
    QString error;
};

// Turns the callback interface into a plain call: starts the read, then spins the event loop until
// the callback has filled `result`, for up to 30 seconds.
ReadResult readNow(KeychainBackend &backend, const QString &service, const QString &account) {
    ReadResult result;
    backend.readSecret(service, account, [&](const QString &secret, const QString &error) {
        result = {true, secret, error};
    });
    // Checked before the event loop runs again: a backend that called back from inside
    // `readSecret` would already have set `done` here.
    EXPECT_FALSE(result.done) << "answers come from the event loop";
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.done; }, 30000));
    return result;
}

// The writing counterpart of `readNow`: answers the error the callback was given, null when the
// secret was stored.
QString writeNow(KeychainBackend &backend, const QString &service, const QString &account,
                 const QString &secret) {
    bool done = false;
    // Starts as a non-null text because callers take a null error for success; a callback that
    // never came must not look like a stored secret.
    QString error = QStringLiteral("unset");
    backend.writeSecret(service, account, secret, [&](const QString &e) {
        done = true;
        error = e;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    return error;
}

} // namespace

TEST(KeychainTest, MemoryBackendKeepsSecretsPerServiceAndAccount) {
    MemoryKeychainBackend backend;
    EXPECT_TRUE(
        writeNow(backend, QStringLiteral("Quorvix WebDAV"), QStringLiteral("anna"), QStringLiteral("pw1"))
            .isNull());
    EXPECT_TRUE(
        writeNow(backend, QStringLiteral("Quorvix WebDAV"), QStringLiteral("ben"), QStringLiteral("pw2"))
            .isNull());
    EXPECT_EQ(readNow(backend, QStringLiteral("Quorvix WebDAV"), QStringLiteral("anna")).secret, "pw1");
    // The account exists under the other service, so this read also shows that the account name
    // alone does not find a secret.
    const ReadResult missing = readNow(backend, QStringLiteral("Quorvix Dropbox"), QStringLiteral("anna"));
    EXPECT_TRUE(missing.secret.isNull());
    EXPECT_TRUE(missing.error.isNull()) << "a missing entry is no error";

    bool deleted = false;
    // `deleted` turns true on a null error alone, so a deletion that fails shows up as the wait
    // below running out.
    backend.deleteSecret(QStringLiteral("Quorvix WebDAV"), QStringLiteral("anna"),
                         [&](const QString &error) { deleted = error.isNull(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return deleted; }, 30000));
    // Two entries were stored and one deleted; the one left is ben's.
    EXPECT_EQ(backend.count(), 1);

    backend.setFailure(QStringLiteral("locked"));
    EXPECT_EQ(
        writeNow(backend, QStringLiteral("Quorvix WebDAV"), QStringLiteral("ben"), QStringLiteral("new")),
        "locked");
    // A null text ends the failing. The read below still finds "pw2", which shows that the refused
    // write of "new" changed nothing.
    backend.setFailure(QString());
    EXPECT_EQ(readNow(backend, QStringLiteral("Quorvix WebDAV"), QStringLiteral("ben")).secret, "pw2");
}

TEST(KeychainTest, TheSharedBackendCanBeReplaced) {
    // The plain pointer is taken before the move empties `memory`; it is needed to compare
    // addresses with the shared backend.
    auto memory = std::make_unique<MemoryKeychainBackend>();
    MemoryKeychainBackend *installed = memory.get();
    Keychain::setSharedBackend(std::move(memory));
    EXPECT_EQ(&Keychain::shared(), installed);
    // Passing null brings back the desktop backend, so the replacement does not outlast this test.
    Keychain::setSharedBackend(nullptr);
    EXPECT_NE(dynamic_cast<QtKeychainBackend *>(&Keychain::shared()), nullptr);
}

// Without a keychain service on the desktop the request fails with a reason;
// it never falls back to a plain file.
TEST(KeychainTest, TheDesktopKeychainAnswersEvenWithoutAService) {
    QtKeychainBackend backend;
    const ReadResult result = readNow(backend, QStringLiteral("Quorvix Test"), QStringLiteral("nobody"));
    EXPECT_TRUE(result.secret.isNull());
    // With a session bus the outcome depends on the desktop the test runs on, so an error is
    // demanded only when there is no bus address. The null secret above holds in both cases.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        EXPECT_FALSE(result.error.isEmpty()) << "no session bus, no keychain";
        std::printf("keychain without a session bus: %s\n", qPrintable(result.error));
    }
}
