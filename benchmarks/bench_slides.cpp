// The default slides of a map whose topics form one deep chain (a slide per topic with children,
// each showing the topic and its folded child), made by the Slides tab of an editor window, for
// chains of 1,500 and 3,000 topics.
// Read: the 3,000-topic chain ÷ the 1,500-topic chain against 2.5 (twice the slides should take
// about twice the time; the pictures are made later, one per turn, and are not measured).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "app_bench_main.h"
#include "app_bench_support.h"
#include "core/initialize_core.h"
#include "model/custom_image_store.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "ratio_report.h"
#include "store/mind_map_providers.h"
#include "styles/style_manager.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/inspector_panel.h"
#include "window/slides/slides_view_controller.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

struct Shell : EditorWindowShell {
    SlidesViewController *slides = nullptr;

    Shell() {
        window->showWindow();
        window->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Slides);
        slides = dynamic_cast<SlidesViewController *>(window->inspectorPanel(InspectorTabIdentifier::Slides));
        if (!slides)
            qFatal("the window has no Slides tab");
    }
    // Opens the map of a central theme and a chain of `depth` topics below it.
    void openChain(int depth) {
        const QString id = QStringLiteral("chain-%1").arg(depth);
        if (!provider->isValidMapId(id)) {
            MindMap map;
            map.newMindMap(QString(), true, QStringLiteral("Chain"));
            MindMapNode *at = map.centralThemes().first().get();
            for (int i = 0; i < depth; ++i)
                (at = map.addNode(at, QPointF()))->setText(QStringLiteral("Step %1").arg(i), TextFormatPlain);
            map.validateElementStates();
            provider->addMap(id, &map);
        }
        editor->openStorage(provider.get(), id, QVariant());
        QApplication::processEvents();
    }
};

Shell &shell() {
    static Shell *instance = new Shell();
    return *instance;
}

void BM_DefaultSlidesOfADeepChain(benchmark::State &state) {
    const int depth = int(state.range(0));
    Shell &s = shell();
    s.openChain(depth);
    if (!expectInput(state, "topics", double(s.editor->mindMap()->nodes().size()), depth + 1))
        return;
    MapSlides *list = s.slides->getSlides();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        s.slides->addDefaultSlides();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!list || !expectInput(state, "slides", double(list->count()), depth))
            return;
        s.slides->deleteAllSlides();
    }
}

} // namespace

BENCHMARK(BM_DefaultSlidesOfADeepChain)
    ->Arg(1500)
    ->Arg(3000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return runApplicationBenchmarks(
        argc, argv, [] {},
        [] {
            return quorvix::bench::runBenchmarks(
                {{"default slides: 3,000-topic chain ÷ 1,500-topic chain",
                  "BM_DefaultSlidesOfADeepChain/3000/iterations:3/manual_time",
                  "BM_DefaultSlidesOfADeepChain/1500/iterations:3/manual_time", 2.5}});
        },
        [] { delete &shell(); });
}
