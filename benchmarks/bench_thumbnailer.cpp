// The thumbnailer command as the file manager runs it: from the start of the
// process to the written PNG, for zipped maps of 1,000 and 10,000 topics,
// beside the same command on an empty map (the cost of starting the process,
// the child and Qt, which every thumbnail pays).
//
// The command is looked for beside the build's benchmarks folder; set
// QUORVIX_THUMBNAILER to use another one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

#include "core/initialize_core.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "formats/container/qvrx_archive_reader.h"
#include "model/mind_map_format.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;

namespace {

QTemporaryDir &workFolder() {
    static QTemporaryDir dir;
    return dir;
}

QString commandPath() {
    const QString fromEnv = qEnvironmentVariable("QUORVIX_THUMBNAILER");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../src/quorvix-thumbnailer"));
}

// A zipped map of `topics` topics (0: a map without any topic), written once.
QString mapFile(int topics) {
    static std::map<int, QString> files;
    QString &path = files[topics];
    if (path.isEmpty()) {
        MindMap map;
        if (topics == 0)
            map.newMindMap(QString(), false);
        else
            bench::generateMap(map, bench::MapShape::Balanced, topics, true);
        map.rethinkCentralThemes();
        const QByteArray bytes = map.dataOfType(MindMapFormatQvrx);
        path = workFolder().filePath(QStringLiteral("map-%1.qvrx").arg(topics));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            path.clear();
    }
    return path;
}

void BM_Thumbnailer(benchmark::State &state) {
    const int topics = int(state.range(0));
    const QString input = mapFile(topics);
    const QString output = workFolder().filePath(QStringLiteral("thumb-%1.png").arg(topics));
    if (topics > 0) {
        // The file holds the map it names.
        MindMap map;
        QvrxArchiveReader reader(input);
        const bool read = map.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml);
        if (!read)
            state.SkipWithError("the map file was not read");
        else if (!bench::expectInput(state, "topics", double(map.nodes().size()), topics))
            return;
    }
    for (auto _ : state) {
        QProcess process;
        process.start(commandPath(), {QStringLiteral("-s"), QStringLiteral("256"), input, output});
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            state.SkipWithError("the thumbnailer failed");
            break;
        }
    }
    state.counters["input_bytes"] = double(QFile(input).size());
    if (!state.error_occurred() && QImage(output).isNull())
        state.SkipWithError("the thumbnailer wrote no picture");
}

} // namespace

BENCHMARK(BM_Thumbnailer)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the model tests: topics stay where the generator puts them unless a benchmark lays out.
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    return quorvix::bench::runBenchmarks();
}
