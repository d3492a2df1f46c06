// Style-sheet previews: the first request of a sheet renders the sample map, every later one is
// served from the cache. The reference is drawing the sample map itself into a picture of the same
// size, once per iteration.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "core/initialize_core.h"
#include "layout/mind_map_painter.h"
#include "layout/style_preview_cache.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "styles/style_manager.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;

namespace {

// Each iteration asks for a sheet whose preview was just dropped: a first request.
void BM_PreviewFirstRequest(benchmark::State &state) {
    StylePreviewCache cache;
    StyleManager *manager = StyleManager::styleManager();
    int index = 0;
    for (auto _ : state) {
        const auto &sheet = manager->styleSheets().at(index++ % manager->styleSheets().size());
        state.PauseTiming();
        manager->styleChanged(sheet.get()); // drops its preview
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.stylePreviewImage(sheet).cacheKey());
    }
    state.counters["renders"] = cache.renderCount();
}

// All 17 sheets asked again, as a browser redraw does: served from the cache.
void BM_PreviewRepeatedRequests(benchmark::State &state) {
    StylePreviewCache cache;
    StyleManager *manager = StyleManager::styleManager();
    for (const auto &sheet : manager->styleSheets())
        cache.stylePreviewImage(sheet);
    for (auto _ : state)
        for (const auto &sheet : manager->styleSheets())
            benchmark::DoNotOptimize(cache.stylePreviewImage(sheet).cacheKey());
    state.counters["renders"] = cache.renderCount();
    state.counters["sheets"] = double(manager->styleSheets().size());
}

void BM_ReferenceDrawSample(benchmark::State &state) {
    MindMap map(nullptr, CustomImageStore::nullImageStore());
    map.readFromData(StylePreviewCache::sampleMapData(), QString(), MindMapFormatXml);
    map.validateElementStates();
    for (auto _ : state)
        benchmark::DoNotOptimize(MindMapPainter::createThumbnailImage(
                                     &map, StylePreviewCache::cPreviewSize * 2, ThumbnailHighResolution)
                                     .cacheKey());
}

} // namespace

BENCHMARK(BM_PreviewFirstRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewRepeatedRequests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceDrawSample)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    initializeCore();
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
