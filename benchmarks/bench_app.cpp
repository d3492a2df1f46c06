// The application shell's hot paths, each beside its reference in the same run:
// - opening a map in an editor up to its first 1920 x 1080 frame (read, layout,
//   one paint of the canvas) beside reading the same file alone, and one frame alone;
// - the autosave's commit of an edited 10,000-topic map beside the writer with the atomic file
//   write that any save includes (its goal), and beside the map writer alone;
// - a cold start of the application to the first painted frame of the
//   getting-started map beside a bare Qt window's start to its first frame
//   (each a new process, see start_probe/), and a later start that reopens it;
// - start-up as a user feels it: the application itself, from the process
//   start to the first painted frame of its main window with the Welcome map,
//   beside the bare Qt window; and with the generated 10,000-topic map file
//   on the command line beside that start plus the first read of the file in a fresh process
//   (and, without a goal, plus a warm read inside this process, which pays no first-touch faults).
// Read: open ÷ (read + frame) against 1.3, commit ÷ (writer + atomic file) against 1.2, start ÷ bare
// against 2, the application's start ÷ bare against 1.5, its start with the map ÷ (start + first
// read) against 1.3.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "app_bench_support.h"
#include "canvas/mind_map_viewer.h"
#include "core/initialize_core.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "platform/atomic_file.h"
#include "first_read_support.h"
#include "private_user_state.h"
#include "ratio_report.h"
#include "store/mind_map_providers.h"
#include "styles/style_manager.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

struct Shell {
    QTemporaryDir dir;
    std::shared_ptr<FolderProvider> provider = std::make_shared<FolderProvider>(dir.filePath("maps"));
    std::unique_ptr<QvrDocumentController> controller;
    QV1EditorDocument *editor = nullptr;
    std::unique_ptr<MindMapViewer> canvas;

    Shell() {
        MindMapProviders::instance().registerProvider(provider);
        controller = std::make_unique<QvrDocumentController>(std::make_shared<ShellServices>());
        controller->setWindowHostFactory([](QV1EditorDocument *) { return nullptr; });
        editor = new QV1EditorDocument(controller.get());
        controller->addDocument(editor);
        canvas = std::make_unique<MindMapViewer>();
        canvas->setMindMap(editor->mindMap());
        canvas->resize(1920, 1080);
    }
    ~Shell() {
        canvas.reset();
        controller.reset();
        MindMapProviders::instance().unregisterProvider(provider.get());
    }
    // A generated map laid out strictly to the right, written as "map-<count>".
    QString mapOf(int count) {
        const QString id = QStringLiteral("map-%1").arg(count);
        addStrictMap(*provider, id, count);
        return id;
    }
    QImage frame() {
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        canvas->render(&image);
        return image;
    }
};

Shell &shell() {
    static Shell *instance = new Shell;
    return *instance;
}

// Opens the generated map of the benchmark's size in the editor; false (the benchmark stopped with
// an error) unless the editor then holds a map of that many topics.
bool openGenerated(benchmark::State &state, Shell &s) {
    s.editor->openStorage(s.provider.get(), s.mapOf(int(state.range(0))), QVariant());
    return expectTopics(state, s.editor->mindMap(), state.range(0));
}

void BM_OpenToFirstFrame(benchmark::State &state) {
    Shell &s = shell();
    const QString id = s.mapOf(int(state.range(0)));
    for (auto _ : state) {
        s.editor->openStorage(s.provider.get(), id, QVariant());
        benchmark::DoNotOptimize(s.frame());
        state.PauseTiming();
        const bool whole = expectTopics(state, s.editor->mindMap(), state.range(0));
        s.editor->openStorage(nullptr, QString(), QVariant());
        state.ResumeTiming();
        if (!whole)
            break;
    }
}

void BM_ReadAlone(benchmark::State &state) {
    Shell &s = shell();
    const QString path = s.provider->getSourceFileURL(s.mapOf(int(state.range(0)))).toLocalFile();
    MindMap map;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !map.readFromData(file.readAll(), QString(), MindMapFormatXml)) {
            state.SkipWithError("the map was not read");
            break;
        }
    }
    expectTopics(state, &map, state.range(0));
}

void BM_OneFrameAlone(benchmark::State &state) {
    Shell &s = shell();
    if (openGenerated(state, s))
        for (auto _ : state)
            benchmark::DoNotOptimize(s.frame());
    s.editor->openStorage(nullptr, QString(), QVariant());
}

void BM_AutosaveCommit(benchmark::State &state) {
    Shell &s = shell();
    if (!openGenerated(state, s))
        return;
    for (auto _ : state) {
        s.editor->updateChangeCount(MindMapDocument::ChangeKind::Done);
        QuorvixError error;
        if (!s.editor->commitEditor(&error))
            state.SkipWithError("commit failed");
    }
    s.editor->openStorage(nullptr, QString(), QVariant());
}

void BM_MapWriterAlone(benchmark::State &state) {
    Shell &s = shell();
    if (!openGenerated(state, s))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(QvrxMindMapWriter::writeMindMap(s.editor->mindMap()));
    s.editor->openStorage(nullptr, QString(), QVariant());
}

void BM_MapWriterToFileAlone(benchmark::State &state) {
    Shell &s = shell();
    if (!openGenerated(state, s))
        return;
    const QString path = s.dir.filePath("written.xml");
    for (auto _ : state) {
        const QByteArray xml = QvrxMindMapWriter::writeMindMap(s.editor->mindMap());
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(xml);
        benchmark::DoNotOptimize(file.commit());
    }
    s.editor->openStorage(nullptr, QString(), QVariant());
}

// The start-up probe: the one built beside this benchmark, or the one that
// QUORVIX_START_PROBE names (to set two builds side by side in one run).
QString startProbePath() {
    const QString named = qEnvironmentVariable("QUORVIX_START_PROBE");
    return named.isEmpty() ? QStringLiteral(QUORVIX_START_PROBE_PATH) : named;
}

// Starts the probe in a fresh home folder and waits for its "frame" line;
// with `again` the home folder has seen one run of the probe already.
void startToFirstFrame(benchmark::State &state, const QString &mode, bool again = false,
                       const QStringList &extra = {}) {
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
        QDir().mkpath(home.filePath("XDG_RUNTIME_DIR"));
        QFile::setPermissions(home.filePath("XDG_RUNTIME_DIR"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert("HOME", home.path());
        if (again) {
            QProcess first;
            first.setProcessEnvironment(environment);
            first.start(startProbePath(), QStringList{mode} + extra);
            first.waitForFinished(20000);
        }
        QProcess probe;
        probe.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        probe.start(startProbePath(), QStringList{mode} + extra);
        bool seen = false;
        while (!seen && probe.waitForReadyRead(20000))
            seen = probe.readAll().contains("frame");
        const double seconds = clock.nsecsElapsed() / 1e9;
        probe.waitForFinished(20000);
        if (!seen) {
            state.SkipWithError("the probe painted no frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_ColdStartToFirstFrame(benchmark::State &state) {
    startToFirstFrame(state, QStringLiteral("shell"));
}

void BM_LaterStartToFirstFrame(benchmark::State &state) {
    startToFirstFrame(state, QStringLiteral("shell"), true);
}

void BM_BareQtWindowToFirstFrame(benchmark::State &state) {
    startToFirstFrame(state, QStringLiteral("bare"));
}

// The generated map of `count` topics as a ".qvrx" file beside the benchmark's other files.
QString mapFileOf(int count) {
    Shell &s = shell();
    const QString path = s.dir.filePath(QStringLiteral("Generated %1.qvrx").arg(count));
    if (!QFile::exists(path)) {
        MindMap map;
        generateStrictMap(map, count);
        writeFileAtomically(path, map.dataOfType(MindMapFormatQvrx));
    }
    return path;
}

void BM_AppStartToWelcomeFrame(benchmark::State &state) {
    startToFirstFrame(state, QStringLiteral("app"));
}

void BM_AppStartWithMapFile(benchmark::State &state) {
    const int count = int(state.range(0));
    startToFirstFrame(state, QStringLiteral("app"), false, {mapFileOf(count), QString::number(count)});
}

// The first read of the same file in a fresh process: the floor of the start with it.
void BM_FirstReadMapFile(benchmark::State &state) {
    const int count = int(state.range(0));
    measureFirstRead(state, mapFileOf(count), count);
}

// Reading the same file alone, warm: the container, then the map document.
void BM_ReadMapFileAlone(benchmark::State &state) {
    const QString path = mapFileOf(int(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        MindMap map;
        QvrxArchiveReader reader(file.readAll());
        const bool read = map.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml);
        state.PauseTiming();
        const bool whole = read && expectTopics(state, &map, state.range(0));
        state.ResumeTiming();
        if (!whole) {
            if (!read)
                state.SkipWithError("the map file was not read");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_OpenToFirstFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAlone)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFrameAlone)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutosaveCommit)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWriterAlone)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWriterToFileAlone)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaterStartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQtWindowToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppStartToWelcomeFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppStartWithMapFile)->Arg(10000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMapFileAlone)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstReadMapFile)->Arg(10000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (const int child = runFirstReadChild(argc, argv); child >= 0)
        return child;
    initializeCore();
    QvrDocumentController::registerDefaults();
    CustomImageStore::initDefaultImageStores();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({
        {"open 10,000 ÷ (read + frame)", "BM_OpenToFirstFrame/10000", "BM_ReadAlone/10000", 1.3,
         "BM_OneFrameAlone/10000"},
        {"autosave commit ÷ (map writer + atomic file), 10,000", "BM_AutosaveCommit/10000",
         "BM_MapWriterToFileAlone/10000", 1.2},
        {"autosave commit ÷ map writer alone, 10,000", "BM_AutosaveCommit/10000", "BM_MapWriterAlone/10000", 0},
        {"shell's cold start ÷ bare Qt window", "BM_ColdStartToFirstFrame/iterations:10/manual_time",
         "BM_BareQtWindowToFirstFrame/iterations:10/manual_time", 2.0},
        {"start to the Welcome map ÷ bare Qt window", "BM_AppStartToWelcomeFrame/iterations:10/manual_time",
         "BM_BareQtWindowToFirstFrame/iterations:10/manual_time", 1.5},
        {"start with the 10,000 map ÷ (start + first read)",
         "BM_AppStartWithMapFile/10000/iterations:10/manual_time",
         "BM_AppStartToWelcomeFrame/iterations:10/manual_time", 1.3,
         "BM_FirstReadMapFile/10000/iterations:5/manual_time"},
        {"start with the 10,000 map ÷ (start + warm read)",
         "BM_AppStartWithMapFile/10000/iterations:10/manual_time",
         "BM_AppStartToWelcomeFrame/iterations:10/manual_time", 0, "BM_ReadMapFileAlone/10000"},
    });
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    delete &shell();
    StyleManager::releaseStyleManagerInstance();
    return status;
}
