// The iCalendar export of generated maps whose every topic has a date, beside
// writing the same map as map XML in the same run. The ratio ics ÷ map XML
// and the growth from 10,000 to 50,000 topics are what to read.
#include "core/initialize_core.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "formats/outputs/calendar_export_options.h"
#include "formats/outputs/ics_calendar_exporter.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "private_user_state.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <map>
#include <memory>

using namespace quorvix;

namespace {

// Released before the application object goes away.
std::map<int, std::unique_ptr<MindMap>> &maps() {
    static std::map<int, std::unique_ptr<MindMap>> all;
    return all;
}

MindMap *datedMap(int count) {
    std::unique_ptr<MindMap> &map = maps()[count];
    if (!map) {
        map = std::make_unique<MindMap>();
        bench::generateMap(*map, bench::MapShape::Balanced, count, true);
        map->rethinkCentralThemes();
        const QDateTime first(QDate(2024, 1, 1), QTime(0, 0));
        int i = 0;
        for (const MindMapNodePtr &node : map->nodes())
            node->setDate(first.addDays(i++ % 730));
        map->validateElementStates();
        for (const MindMapNodePtr &node : map->nodes())
            node->guid(); // identities are made once, not inside the timing
    }
    return map.get();
}

CalendarExportOptions exportOptions(MindMap *map) {
    CalendarExportOptions options(map, QStringLiteral("Benchmark, dated; map"));
    options.setAllDayEvent(false);
    options.setEventTime(9);
    options.setReminderDays(2);
    return options;
}

void BM_ExportIcs(benchmark::State &state) {
    MindMap *map = datedMap(int(state.range(0)));
    const CalendarExportOptions options = exportOptions(map);
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    int events = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray data = IcsCalendarExporter::instance().icsData(options, stamp, &events);
        bytes = data.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["events"] = events;
    state.counters["bytes"] = double(bytes);
}

// Reference: the same map written as map XML.
void BM_WriteMapXml(benchmark::State &state) {
    MindMap *map = datedMap(int(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray data = QvrxMindMapWriter::writeMindMap(map);
        bytes = data.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_WriteMapXml)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportIcs)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    maps().clear();
    return status;
}
