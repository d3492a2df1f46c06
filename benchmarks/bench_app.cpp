// The application shell's hot paths, each beside its reference in the same run:
// - opening a map in an editor up to its first 1920 x 1080 frame (read, layout,
//   one paint of the canvas) beside reading the same file alone, and one frame alone;
// - the autosave's commit of an edited 10,000-topic map beside the map writer alone,
//   and beside the writer with the atomic file write that any save includes;
// - a cold start of the application to the first painted frame of the
//   getting-started map beside a bare Qt window's start to its first frame
//   (each a new process, see start_probe/), and a later start that reopens it.
// Read: open ÷ (read + frame) against 1.3, commit ÷ writer against 1.2, start ÷ bare against 2.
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

#include "canvas/mind_map_viewer.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "app_bench_support.h"
#include "core/initialize_core.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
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
        if (!provider->isValidMapId(id)) {
            MindMap map;
            generateMap(map, MapShape::Balanced, count, true);
            map.rethinkCentralThemes();
            map.centralThemes().first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
            map.validateElementStates();
            provider->addMap(id, &map);
        }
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

void BM_OpenToFirstFrame(benchmark::State &state) {
    Shell &s = shell();
    const QString id = s.mapOf(int(state.range(0)));
    for (auto _ : state) {
        s.editor->openStorage(s.provider.get(), id, QVariant());
        benchmark::DoNotOptimize(s.frame());
        state.PauseTiming();
        s.editor->openStorage(nullptr, QString(), QVariant());
        state.ResumeTiming();
    }
}

void BM_ReadAlone(benchmark::State &state) {
    Shell &s = shell();
    const QString path = s.provider->getSourceFileURL(s.mapOf(int(state.range(0)))).toLocalFile();
    MindMap map;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(map.readFromData(file.readAll(), QString(), MindMapFormatXml));
    }
}

void BM_OneFrameAlone(benchmark::State &state) {
    Shell &s = shell();
    s.editor->openStorage(s.provider.get(), s.mapOf(int(state.range(0))), QVariant());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.frame());
    s.editor->openStorage(nullptr, QString(), QVariant());
}

void BM_AutosaveCommit(benchmark::State &state) {
    Shell &s = shell();
    s.editor->openStorage(s.provider.get(), s.mapOf(int(state.range(0))), QVariant());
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
    s.editor->openStorage(s.provider.get(), s.mapOf(int(state.range(0))), QVariant());
    for (auto _ : state)
        benchmark::DoNotOptimize(QvrxMindMapWriter::writeMindMap(s.editor->mindMap()));
    s.editor->openStorage(nullptr, QString(), QVariant());
}

void BM_MapWriterToFileAlone(benchmark::State &state) {
    Shell &s = shell();
    s.editor->openStorage(s.provider.get(), s.mapOf(int(state.range(0))), QVariant());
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

// Starts the probe in a fresh home folder and waits for its "frame" line;
// with `again` the home folder has seen one run of the probe already.
void startToFirstFrame(benchmark::State &state, const QString &mode, bool again = false) {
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
            first.start(QStringLiteral(QUORVIX_START_PROBE_PATH), {mode});
            first.waitForFinished(20000);
        }
        QProcess probe;
        probe.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        probe.start(QStringLiteral(QUORVIX_START_PROBE_PATH), {mode});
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

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    initializeCore();
    QvrDocumentController::registerDefaults();
    CustomImageStore::initDefaultImageStores();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete &shell();
    StyleManager::releaseStyleManagerInstance();
    return 0;
}
