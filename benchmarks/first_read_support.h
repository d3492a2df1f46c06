#pragma once

// The first read of a map file in a fresh process: the floor a start with that file on the command
// line can reach. A benchmark process has by then built maps already and touched the memory a map
// is built in, so a read timed inside it (warm) pays none of the first-touch page faults a real
// start pays; the child here does.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/initialize_core.h"
#include "formats/container/qvrx_archive_reader.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "ratio_report.h"
#include "styles/style_manager.h"

namespace quorvix::bench {

// The map a file holds, read as the application reads it; null when it is not read.
inline std::unique_ptr<MindMap> readMapFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto map = std::make_unique<MindMap>();
    const bool read = path.endsWith(QLatin1String(".mm"))
                          ? map->readFromData(file.readAll(), QString(), MindMapFormatFreeMind)
                          : map->readFromData(QvrxArchiveReader(file.readAll()).extractMindMapDocument(),
                                              QString(), MindMapFormatXml);
    return read ? std::move(map) : nullptr;
}

// The child is the benchmark program itself, started with this argument and the file's path.
inline constexpr char FirstReadArgument[] = "--first-read-of";

// The child's side: reads the file once and prints "read_ns <nanoseconds> topics <count>". What the
// application's start has done before it reads a map (the fonts loaded, a small map built and
// measured: the Welcome map) is done first, untimed, so that only the big map's own first touch
// is counted. Answers the child's exit status, or -1 when this process is not the child.
inline int runFirstReadChild(int argc, char **argv) {
    if (argc != 3 || std::strcmp(argv[1], FirstReadArgument) != 0)
        return -1;
    initializeCore();
    CustomImageStore::initDefaultImageStores();
    bool read = false;
    {
        {
            MindMap small;
            generateMap(small, MapShape::Balanced, 50, true);
            small.validateElementStates();
        }
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<MindMap> map = readMapFile(QString::fromLocal8Bit(argv[2]));
        const qint64 nanoseconds = clock.nsecsElapsed();
        if (map) {
            std::printf("read_ns %lld topics %lld\n", static_cast<long long>(nanoseconds),
                        static_cast<long long>(map->nodes().size()));
            std::fflush(stdout);
            read = true;
        }
    }
    StyleManager::releaseStyleManagerInstance();
    return read ? 0 : 1;
}

// The parent's side: one fresh child per iteration, only its read timed (manual time); stops with
// an error when the child fails, prints no figure, or reads other than `count` topics.
inline void measureFirstRead(benchmark::State &state, const QString &path, int count) {
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(FirstReadArgument), path});
        if (!child.waitForFinished(90000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished(5000);
            }
            state.SkipWithError("the first read in a fresh process failed");
            return;
        }
        long long nanoseconds = 0;
        long long topics = 0;
        const QByteArray output = child.readAllStandardOutput();
        const int at = output.indexOf("read_ns ");
        if (at < 0 || std::sscanf(output.constData() + at, "read_ns %lld topics %lld", &nanoseconds, &topics) != 2) {
            state.SkipWithError("the first read in a fresh process printed no figure");
            return;
        }
        if (!expectInput(state, "topics", double(topics), double(count)))
            return;
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
}

} // namespace quorvix::bench
