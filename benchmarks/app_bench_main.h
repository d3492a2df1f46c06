// The program around the benchmarks of the application's windows and panels.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/qvr_document_controller.h"
#include "core/initialize_core.h"
#include "model/custom_image_store.h"
#include "styles/style_manager.h"
#include "private_user_state.h"

namespace quorvix::bench {

// The whole program: the offscreen platform unless another is named, the application object, the
// core with the application's defaults and picture stores, `prepare` (what the benchmark sets up
// before the command line is read), the benchmarks `run` (answering the exit status as
// runBenchmarks() does), and last `release` (the benchmark's own window and shell) with the style
// registry, while the application object still stands.
template <typename Prepare, typename Run, typename Release>
int runApplicationBenchmarks(int argc, char **argv, Prepare prepare, Run run, Release release) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    initializeCore();
    QvrDocumentController::registerDefaults();
    CustomImageStore::initDefaultImageStores();
    prepare();
    benchmark::Initialize(&argc, argv);
    const int status = run();
    benchmark::Shutdown();
    release();
    StyleManager::releaseStyleManagerInstance();
    return status;
}

} // namespace quorvix::bench
