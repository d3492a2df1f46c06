#pragma once

// What the benchmarks of the cloud services share: the bytes of a generated
// map file, waiting on the event loop, and the program around the runs (an
// offscreen application over a home of its own, the keychain in memory, the
// ratios printed after the table).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include "clouds/auth/cloud_token_store.h"
#include "core/initialize_core.h"
#include "fake_oauth_endpoints.h"
#include "platform/keychain.h"
#include "platform/memory_keychain_backend.h"
#include "platform/memory_tuning.h"
#include "platform/user_defaults.h"
#include "private_user_state.h"
#include "ratio_report.h"

namespace quorvix::bench {

constexpr int CloudMapBytes = 24 * 1024;

// 24 KB that differ from map to map in their first bytes.
inline QByteArray cloudMapBytes(int i) {
    QByteArray data(CloudMapBytes, 'm');
    data.replace(0, 16, QByteArray::number(i).rightJustified(16, '0'));
    return data;
}

inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 600000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    }
    return true;
}

// Tokens the fake issued, kept where the service looks for its sign-in.
inline void keepFakeTokens(test::FakeOAuthEndpoints &fake, const CloudTokenStore &store) {
    const auto [access, refresh] = fake.issueTokens();
    CloudOAuthTokens tokens;
    tokens.accessToken = access;
    tokens.refreshToken = refresh;
    bool stored = false;
    store.save(tokens, [&](const QString &) { stored = true; });
    waitFor([&] { return stored; });
}

// The whole program of a cloud benchmark: runs the registered benchmarks and prints the ratios.
inline int runCloudBenchmarks(int argc, char **argv, std::vector<Ratio> ratios) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const quorvix::bench::PrivateUserState home;
    QGuiApplication app(argc, argv);
    // As the application sets its allocator up; QUORVIX_DEFAULT_MALLOC=1 measures without.
    if (qEnvironmentVariableIsEmpty("QUORVIX_DEFAULT_MALLOC"))
        keepFreedMemoryForReuse();
    UserDefaults::standardUserDefaults().setStorageFile(home.filePath(QStringLiteral("settings.ini")));
    Keychain::setSharedBackend(std::make_unique<MemoryKeychainBackend>());
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    return status;
}

} // namespace quorvix::bench
