// Sizing every topic after a change of the style sheet's fonts: the topics'
// update path (font, display text, size) at the map's validation, beside the
// plain cost of measuring the same texts once in the new font (the reference).
#include <benchmark/benchmark.h>

#include <QFontDatabase>
#include <QGuiApplication>

#include "core/initialize_core.h"
#include "base/text_size_calculator.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "styles/style_sheet.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

QFont dejaVu(double points) {
    static const bool loaded = [] {
        const QString dir = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
        return QFontDatabase::addApplicationFont(dir + QStringLiteral("DejaVuSans.ttf")) >= 0 &&
               QFontDatabase::addApplicationFont(dir + QStringLiteral("DejaVuSans-Bold.ttf")) >= 0;
    }();
    (void)loaded;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    return font;
}

// Alternates the style sheet's topic fonts between two sizes.
void changeFonts(int round) {
    const double size = round % 2 ? 15 : 14;
    StyleSheet::changeStyleSheetFonts(dejaVu(size + 6), dejaVu(size + 2), dejaVu(size), std::nullopt,
                                      std::nullopt);
}

void perTopic(benchmark::State &state, int count) {
    state.counters["topics"] = count;
    state.counters["per_topic_us"] = benchmark::Counter(
        double(count) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

static void BM_SizeTopicsAfterFontChange(benchmark::State &state) {
    const int count = int(state.range(0));
    MindMap map;
    changeFonts(0);
    generateMap(map, MapShape::Balanced, count);
    map.validateElementStates();
    int round = 1;
    for (auto _ : state) {
        changeFonts(round++); // every topic gets a new font: font, display text and size are due
        map.validateElementStates();
        benchmark::DoNotOptimize(map.nodes().first()->size());
    }
    perTopic(state, count);
}

// Reference: measuring every topic's text once in its new font, nothing else.
static void BM_ReferenceMeasureTexts(benchmark::State &state) {
    const int count = int(state.range(0));
    MindMap map;
    changeFonts(0);
    generateMap(map, MapShape::Balanced, count);
    map.validateElementStates();
    const TextSizeCalculator &measurer = TextSizeCalculator::instance();
    int round = 1;
    for (auto _ : state) {
        const QFont font = dejaVu(round++ % 2 ? 15 : 14);
        double total = 0;
        for (const MindMapNodePtr &node : map.nodes())
            total += measurer.sizeForText(node->text(), font).width();
        benchmark::DoNotOptimize(total);
    }
    perTopic(state, count);
}

BENCHMARK(BM_SizeTopicsAfterFontChange)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMeasureTexts)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the model tests: topics stay where the generator puts them unless a benchmark lays out.
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    StyleSheet::restoreDefaultFonts();
    return status;
}
