// Maps anywhere on disk through the Files provider beside the direct way: opening a 10,000-topic
// ".qvrx" through the provider (recent list, working folder, unpacking) beside reading the file
// with the container reader and the map reader alone, and saving it back through the provider's
// storage (working folder, repacking, atomic replacement) beside the container writer alone
// writing the same map over the same file.
#include "core/initialize_core.h"
#include "formats/container/qvrx_archive_reader.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "store/app_paths.h"
#include "store/document_services.h"
#include "store/documents_provider.h"
#include "store/external_provider.h"
#include "store/mind_map_storage.h"
#include "private_user_state.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>

using namespace quorvix;

namespace {

// Members are destroyed in reverse order, so the map and the services go before the paths and the
// temporary folder they were built on. Keep the folder first when adding a member that uses files
// in it.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppPaths> paths;
    std::unique_ptr<DocumentServices> services;
    std::shared_ptr<CustomImageStore> store;
    std::unique_ptr<MindMap> map;
    QString path;
};

// The fixture sits in a resettable slot rather than a plain static, so that main can destroy it
// while the QGuiApplication still exists. A plain static would live until after main returns.
std::unique_ptr<Fixture> &fixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

// A file that cannot be opened gives an empty array, the same as an empty file. The opening
// benchmarks notice this through their topic count, not here.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Built on the first call and then shared by the four benchmarks, which call it before their timed
// loops, so generating the 10,000 topics is not measured. Google Benchmark may enter a function
// several times to settle its iteration count, and later entries find the slot filled.
Fixture &fixture() {
    std::unique_ptr<Fixture> &slot = fixtureSlot();
    if (!slot) {
        slot = std::make_unique<Fixture>();
        const QString root = slot->dir.filePath(QStringLiteral("data"));
        QDir().mkpath(root);
        slot->paths = std::make_unique<AppPaths>(root);
        // A static setting, so it holds for the whole process. It is made before DocumentServices
        // is constructed, to keep provider folders inside the temporary directory.
        ExternalProvider::setProviderCacheRootDirectory(root + QStringLiteral("/providers/storages"));
        slot->services = std::make_unique<DocumentServices>(*slot->paths);
        slot->store = std::make_shared<CustomImageStore>(slot->dir.filePath(QStringLiteral("images")));
        slot->map = std::make_unique<MindMap>(nullptr, slot->store);
        bench::generateMap(*slot->map, bench::MapShape::Balanced, 10000, true);
        slot->map->rethinkCentralThemes();
        slot->map->validateElementStates();
        slot->path = slot->dir.filePath(QStringLiteral("Big Map.qvrx"));
        // The first file comes from the same dataOfType call that the writer benchmark times, so
        // the saving benchmarks replace a file of the same content. QSaveFile puts it at the path
        // on commit, not while writing.
        QSaveFile file(slot->path);
        file.open(QIODevice::WriteOnly);
        file.write(slot->map->dataOfType(MindMapFormatQvrx));
        file.commit();
    }
    return *slot;
}

// Each iteration reads the file anew and ends by destroying its map, so both costs are in the
// figure, as they are in the provider's.
void BM_OpenWithMapReaderAlone(benchmark::State &state) {
    Fixture &f = fixture();
    qsizetype topics = 0;
    for (auto _ : state) {
        MindMap map(nullptr, f.store);
        QvrxArchiveReader reader(readFile(f.path));
        reader.importCustomImages(f.store.get());
        map.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml);
        topics = map.nodes().size();
    }
    bench::expectInput(state, "topics", double(topics), 10000);
}

void BM_OpenThroughFilesProvider(benchmark::State &state) {
    Fixture &f = fixture();
    DocumentsProvider *provider = f.services->provider().get();
    qsizetype topics = 0;
    for (auto _ : state) {
        const QString id = f.services->openURL(QUrl::fromLocalFile(f.path));
        const MindMapStoragePtr storage = provider->createStorage(id);
        storage->open();
        {
            // The inner scope destroys the map before the timer is paused and before the storage
            // is disposed. Its destruction is therefore timed, as in the reference, and it does
            // not outlive the open storage.
            MindMap map(nullptr, storage->imageStore());
            map.readFromData(readFile(storage->mindMapFileUrl().toLocalFile()), QString(), MindMapFormatXml);
            topics = map.nodes().size();
        }
        state.PauseTiming();
        storage->dispose(); // closing deletes the working folder: not part of opening
        state.ResumeTiming();
    }
    bench::expectInput(state, "topics", double(topics), 10000);
}

void BM_SaveWithContainerWriterAlone(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        QSaveFile file(f.path);
        file.open(QIODevice::WriteOnly);
        file.write(f.map->dataOfType(MindMapFormatQvrx));
        // The commit, which moves the temporary file over the old one, is part of the measured
        // save.
        benchmark::DoNotOptimize(file.commit());
    }
}

void BM_SaveThroughFilesProvider(benchmark::State &state) {
    Fixture &f = fixture();
    const MindMapStoragePtr storage = f.services->provider()->createStorage(f.path);
    // Opening and disposing stay outside the loop, so repeated iterations measure commits into one
    // storage that is already open.
    storage->open();
    for (auto _ : state)
        benchmark::DoNotOptimize(storage->commitMindMap(f.map.get(), nullptr));
    storage->dispose();
}

} // namespace

BENCHMARK(BM_OpenWithMapReaderAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenThroughFilesProvider)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithContainerWriterAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveThroughFilesProvider)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // Declared before the application and the core start, and so destroyed after the application
    // object.
    const quorvix::bench::PrivateUserState privateUserState;
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first. It lets the run do without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    // Frees the map and the services while the application object is alive, instead of at static
    // destruction.
    fixtureSlot().reset();
    return status;
}
