// The outline exports (FreeMind, OPML, HTML, text) of a chain of 2,000 and of 20,000 topics, the
// depth the map's own documents hold. The time of the deeper chain beside the shallower one's is
// the growth: 10 when an export costs what its topics do, 100 when each topic costs its depth (the
// goal, 30, leaves room for the noise of single runs of a few milliseconds).
// The text outline indents every line by its depth, so its output itself grows with the square
// of the depth: its figure is the time per output byte (the "bytes_per_second" counter).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <map>
#include <memory>

#include "core/initialize_core.h"
#include "formats/document/export_formats.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

// The chains made so far, by depth; freed before main() returns, while the services their maps
// observe still live.
std::map<int, std::unique_ptr<MindMap>> &chains() {
    static std::map<int, std::unique_ptr<MindMap>> maps;
    return maps;
}

// A chain of `depth` topics, each the only child of the one before, the deepest with a note.
MindMap &chainOf(int depth) {
    std::unique_ptr<MindMap> &map = chains()[depth];
    if (!map) {
        map = std::make_unique<MindMap>();
        map->newMindMap(QString(), true, QStringLiteral("Level 1"));
        MindMapNode *node = map->centralThemes().first().get();
        for (int level = 2; level <= depth; ++level) {
            node = map->addNode(node, QPointF());
            node->setText(QStringLiteral("Level %1").arg(level), TextFormatPlain);
        }
        node->setNote(QStringLiteral("The deepest note"), TextFormatPlain);
    }
    return *map;
}

void BM_DeepChainExport(benchmark::State &state) {
    const int format = int(state.range(0));
    const int depth = int(state.range(1));
    MindMap &map = chainOf(depth);
    const MindMapNode *deepest = map.nodes().last().get();
    if (!expectInput(state, "topics", double(map.nodes().size()), depth) ||
        !expectInput(state, "deepest_level", deepest->nodeLevel() + 1, depth))
        return;
    const QByteArray deepestText = QStringLiteral("Level %1").arg(depth).toUtf8();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = map.exportDataOfFormat(format);
        if (!data.contains(deepestText) || !data.contains("The deepest note")) {
            state.SkipWithError("the export lacks the deepest topic");
            return;
        }
        bytes += data.size();
    }
    state.SetBytesProcessed(bytes);
}

void deepChainArguments(benchmark::internal::Benchmark *benchmark) {
    for (int format :
         {int(ExportFormatMm), int(ExportFormatOpml), int(ExportFormatHtml), int(ExportFormatTxt)})
        for (int depth : {2000, 20000})
            benchmark->Args({format, depth});
}

} // namespace

BENCHMARK(BM_DeepChainExport)
    ->Apply(deepChainArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    initializeCore(CoreService::All);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::vector<Ratio> ratios;
    for (const auto &[name, format] :
         {std::pair{"FreeMind", int(ExportFormatMm)}, std::pair{"OPML", int(ExportFormatOpml)},
          std::pair{"HTML", int(ExportFormatHtml)}}) {
        const std::string prefix = "BM_DeepChainExport/" + std::to_string(format) + "/";
        ratios.push_back({std::string(name) + " export, 20,000 ÷ 2,000 levels",
                          prefix + "20000/iterations:1/real_time", prefix + "2000/iterations:1/real_time",
                          30});
    }
    const int status = runBenchmarks(std::move(ratios));
    chains().clear();
    benchmark::Shutdown();
    return status;
}
