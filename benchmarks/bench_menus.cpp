// Validating the whole menu bar of an editor window on a 50,000-topic map with
// every topic selected, beside one 1920 x 1080 frame of the canvas on the same
// map. Menus are validated on every window update and before each menu opens,
// so validation must stay far below a frame.
// Read: validate ÷ frame against 0.1 (the "ratio" counter of BM_MenuBarAgainstFrame).
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "app_bench_support.h"
#include "canvas/mind_map_viewer.h"
#include "core/initialize_core.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "store/mind_map_providers.h"
#include "styles/style_manager.h"
#include "window/shell/editor_window_controller.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

struct Shell {
    QTemporaryDir dir;
    std::shared_ptr<FolderProvider> provider = std::make_shared<FolderProvider>(dir.filePath("maps"));
    std::unique_ptr<QvrDocumentController> controller;
    QV1EditorDocument *editor = nullptr;
    EditorWindowController *window = nullptr;
    std::unique_ptr<MindMapViewer> viewport;

    explicit Shell(int count) {
        MindMapProviders::instance().registerProvider(provider);
        controller = std::make_unique<QvrDocumentController>(std::make_shared<ShellServices>());
        editor = controller->verifySingletonDocumentVisible();
        window = dynamic_cast<EditorWindowController *>(editor->windowHost());
        addStrictMap(*provider, QStringLiteral("big"), count);
        editor->openStorage(provider.get(), QStringLiteral("big"), QVariant());
        if (editor->mindMap()->nodes().size() != count)
            qFatal("the map of %d topics opened with %d", count, int(editor->mindMap()->nodes().size()));
        window->showWindow();
        QApplication::setActiveWindow(window->window());
        window->mindMapView()->setFocus();
        QApplication::processEvents();
        editor->mindMap()->selectAll(ElementTypeNode);
        viewport = std::make_unique<MindMapViewer>();
        viewport->resize(1920, 1080);
        viewport->setMindMap(editor->mindMap());
        viewport->scrollMindMapToCenter();
    }
    ~Shell() {
        viewport.reset();
        controller.reset();
        MindMapProviders::instance().unregisterProvider(provider.get());
    }
    QImage frame() {
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        viewport->render(&image);
        return image;
    }
};

Shell &shell() {
    static Shell *instance = new Shell(50000);
    return *instance;
}

void BM_ValidateMenuBar(benchmark::State &state) {
    Shell &s = shell();
    for (auto _ : state)
        s.window->router().validateAll();
    state.counters["selected"] = double(s.editor->mindMap()->selection().size());
    // The map answers as for a focused canvas: the editing commands are validated in full.
    state.counters["canvas_focused"] = s.window->mindMapView()->hasFocus() ? 1 : 0;
    int enabled = 0;
    for (QAction *item : s.window->window()->findChildren<QAction *>())
        enabled += item->isEnabled() && !item->property("quorvixAction").toString().isEmpty();
    state.counters["enabled_items"] = enabled;
}

void BM_ViewportFrame(benchmark::State &state) {
    Shell &s = shell();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.frame());
}

// Both in one run, alternating, so that the ratio does not depend on the load of the machine.
void BM_MenuBarAgainstFrame(benchmark::State &state) {
    Shell &s = shell();
    double validate = 0, frame = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        s.window->router().validateAll();
        validate += clock.nsecsElapsed();
        clock.start();
        benchmark::DoNotOptimize(s.frame());
        frame += clock.nsecsElapsed();
    }
    const double n = double(state.iterations());
    state.counters["validate_ms"] = validate / n / 1e6;
    state.counters["frame_ms"] = frame / n / 1e6;
    state.counters["ratio"] = validate / frame;
    state.counters["goal"] = 0.1;
}

} // namespace

BENCHMARK(BM_ValidateMenuBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewportFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuBarAgainstFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    initializeCore();
    QvrDocumentController::registerDefaults();
    CustomImageStore::initDefaultImageStores();
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    delete &shell();
    StyleManager::releaseStyleManagerInstance();
    return status;
}
