// The local store at 1,000, 5,000 and 10,000 maps. Each figure stands beside a
// reference measured in the same run:
// - start-up (index cache and folder index read, every file hashed, the tree
//   built and sorted) beside merely reading and hashing the same files; the
//   time per map must stay flat as the store grows;
// - look-up of a map and of a folder by id beside a scan of the map list;
// - a full-text search over 10,000 maps through the provider's search cache
//   (refreshed first, as the explorer does) beside reading those maps;
// - the folder index write (a second after a change of the tree), both index
//   files' write (at quit) and the check of the folder for outside changes,
//   beside the start-up of the same store.
#include "base/data_helpers.h"
#include "core/initialize_core.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "platform/user_defaults.h"
#include "store/local_provider.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_store.h"
#include "private_user_state.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

#include <memory>

using namespace quorvix;

namespace {

constexpr int kLargest = 10000;
constexpr int kFolders = 100;
constexpr int kTopicsPerMap = 24;
// Maps whose texts (not titles) hold the searched word.
constexpr int kNeedleEvery = 500;

struct Pool {
    QTemporaryDir dir;
    QStringList fileNames; // kLargest map files in the pool folder
    QString poolFolder() const { return dir.filePath(QStringLiteral("pool")); }
    QString storeFolder(int n) const { return dir.filePath(QStringLiteral("store-%1/Mind Maps").arg(n)); }
    QString cachesFolder(int n) const { return dir.filePath(QStringLiteral("store-%1/Caches").arg(n)); }
};

std::unique_ptr<Pool> &poolSlot() {
    static std::unique_ptr<Pool> pool;
    return pool;
}

// One map document with placeholders of fixed length for id, title and a word.
QByteArray templateXml() {
    MindMap map;
    map.newMindMap(QStringLiteral("GUIDGUIDGUIDGUIDGUIDGUID"), true, QStringLiteral("Project TTTTT"));
    MindMapNode *root = map.centralThemes().first().get();
    for (int i = 0; i < kTopicsPerMap; ++i) {
        MindMapNode *node = map.addNode(root, QPointF(300, 30 * i));
        node->setText(QStringLiteral("Step %1 of the plan: WWWWWW and more words").arg(i), TextFormatPlain);
        if (i % 6 == 0)
            node->setNote(QStringLiteral("A note about step %1").arg(i), TextFormatPlain);
    }
    return map.dataOfType(MindMapFormatXml);
}

Pool &pool() {
    std::unique_ptr<Pool> &slot = poolSlot();
    if (slot)
        return *slot;
    slot = std::make_unique<Pool>();
    QDir().mkpath(slot->poolFolder());
    const QByteArray base = templateXml();
    for (int i = 0; i < kLargest; ++i) {
        const QByteArray guid = createGUIDString().toLatin1();
        QByteArray xml = base;
        xml.replace("GUIDGUIDGUIDGUIDGUIDGUID", guid);
        xml.replace("TTTTT", QByteArray::number(i).rightJustified(5, '0'));
        xml.replace("WWWWWW",
                    i % kNeedleEvery == 0
                        ? QByteArray("needle")
                        : QByteArray("hay").append(QByteArray::number(i % 1000).rightJustified(3, '0')));
        const QString name = QString::fromLatin1(guid) + QStringLiteral(".qvrx");
        QFile file(QDir(slot->poolFolder()).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(xml);
        slot->fileNames << name;
    }
    // Each store holds the first n maps of the pool (hard links), filed into
    // folders, with both index files written as at a quit.
    for (int n : {1000, 5000, 10000}) {
        QDir().mkpath(slot->storeFolder(n));
        QDir().mkpath(slot->cachesFolder(n));
        for (int i = 0; i < n; ++i) {
            const QString name = slot->fileNames.at(i);
            ::link(QFile::encodeName(QDir(slot->poolFolder()).filePath(name)).constData(),
                   QFile::encodeName(QDir(slot->storeFolder(n)).filePath(name)).constData());
        }
        MindMapStore store(slot->storeFolder(n), slot->cachesFolder(n));
        store.beginUpdate();
        QList<MindMapStoreFolderPtr> folders;
        for (int f = 0; f < kFolders; ++f)
            folders << store.addNewFolder(f % 10 == 0 ? nullptr : folders.at(f - f % 10).get(),
                                          QStringLiteral("Folder %1").arg(f));
        int i = 0;
        for (const MindMapInfoItemPtr &map : store.mindMaps())
            map->setParent(folders.at(i++ % kFolders).get());
        store.endUpdate();
        store.saveIndexToFile();
    }
    return *slot;
}

void BM_StoreStartUp(benchmark::State &state) {
    const int n = int(state.range(0));
    Pool &p = pool();
    for (auto _ : state) {
        auto store = std::make_unique<MindMapStore>(p.storeFolder(n), p.cachesFolder(n));
        benchmark::DoNotOptimize(store->count());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["maps"] = n;
    state.counters["us_per_map"] = benchmark::Counter(
        double(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Reference: reading and hashing every map file, the least a start-up does.
void BM_ReadAndHashFiles(benchmark::State &state) {
    const int n = int(state.range(0));
    Pool &p = pool();
    const QDir store(p.storeFolder(n));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            QFile file(store.filePath(p.fileNames.at(i)));
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(stringByHexEncoding(SHA1(file.readAll())));
        }
    }
    state.counters["maps"] = n;
    state.counters["us_per_map"] = benchmark::Counter(
        double(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The write a second after a change of the tree: the folder index.
void BM_WriteFolderIndex(benchmark::State &state) {
    const int n = int(state.range(0));
    MindMapStore store(pool().storeFolder(n), pool().cachesFolder(n));
    for (auto _ : state)
        store.saveFolderIndexFile();
    state.counters["maps"] = n;
}

// The write at quit: the folder index and the index cache.
void BM_WriteIndexFilesAtQuit(benchmark::State &state) {
    const int n = int(state.range(0));
    MindMapStore store(pool().storeFolder(n), pool().cachesFolder(n));
    for (auto _ : state)
        store.saveIndexToFile();
    state.counters["maps"] = n;
}

// What follows any change in the store folder (also the store's own writes):
// every map file's size and time compared, nothing read when none changed.
void BM_OutsideChangeCheck(benchmark::State &state) {
    const int n = int(state.range(0));
    MindMapStore store(pool().storeFolder(n), pool().cachesFolder(n));
    for (auto _ : state)
        store.detectOutsideChanges();
    state.counters["maps"] = n;
}

double startUpSeconds(int n) {
    QElapsedTimer timer;
    timer.start();
    auto store = std::make_unique<MindMapStore>(pool().storeFolder(n), pool().cachesFolder(n));
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    benchmark::DoNotOptimize(store->count());
    return seconds;
}

double readAndHashSeconds(int n) {
    QElapsedTimer timer;
    timer.start();
    const QDir store(pool().storeFolder(n));
    for (int i = 0; i < n; ++i) {
        QFile file(store.filePath(pool().fileNames.at(i)));
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(stringByHexEncoding(SHA1(file.readAll())));
    }
    return double(timer.nsecsElapsed()) * 1e-9;
}

// The growth from 1,000 to 10,000 maps, with the two sizes measured in turns
// so that the load of the machine weighs on both alike: ten start-ups of the
// small store, one of the large one, and the same for reading and hashing.
void BM_StartUpGrowth(benchmark::State &state) {
    pool();
    double small = 0, large = 0, smallReference = 0, largeReference = 0;
    for (auto _ : state) {
        double iteration = 0;
        for (int i = 0; i < 10; ++i) {
            const double s1 = startUpSeconds(1000);
            const double r1 = readAndHashSeconds(1000);
            small += s1;
            smallReference += r1;
            iteration += s1 + r1;
        }
        const double s10 = startUpSeconds(10000);
        const double r10 = readAndHashSeconds(10000);
        large += s10;
        largeReference += r10;
        iteration += s10 + r10;
        state.SetIterationTime(iteration);
    }
    state.counters["growth"] = large / (small / 10);
    state.counters["reference_growth"] = largeReference / (smallReference / 10);
    state.counters["ms_1k"] = 1000 * small / 10 / double(state.iterations());
    state.counters["ms_10k"] = 1000 * large / double(state.iterations());
}

struct OpenStore {
    explicit OpenStore(int n) : store(pool().storeFolder(n), pool().cachesFolder(n)) {
        for (const MindMapInfoItemPtr &map : store.mindMaps())
            ids << map->guid();
        QList<MindMapStoreFolderPtr> folders;
        store.rootFolder()->getContainedFolders(folders);
        for (const MindMapStoreFolderPtr &folder : std::as_const(folders))
            folderIds << folder->guid();
    }
    MindMapStore store;
    QStringList ids;
    QStringList folderIds;
};

void BM_MapById(benchmark::State &state) {
    OpenStore open(int(state.range(0)));
    QRandomGenerator random(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(open.store.mindMapByGuid(open.ids.at(random.bounded(open.ids.size()))));
}

void BM_FolderById(benchmark::State &state) {
    OpenStore open(int(state.range(0)));
    QRandomGenerator random(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            open.store.folderByGuid(open.folderIds.at(random.bounded(open.folderIds.size()))));
}

// Reference: finding a map by walking the list of maps.
void BM_MapByScan(benchmark::State &state) {
    OpenStore open(int(state.range(0)));
    QRandomGenerator random(7);
    for (auto _ : state) {
        const QString id = open.ids.at(random.bounded(open.ids.size()));
        for (const MindMapInfoItemPtr &map : open.store.mindMaps()) {
            if (map->guid() == id) {
                benchmark::DoNotOptimize(map.get());
                break;
            }
        }
    }
}

// Reference for the search: reading every map of the store into a map object.
void BM_ReadAllMaps(benchmark::State &state) {
    OpenStore open(kLargest);
    int read = 0;
    for (auto _ : state) {
        read = 0;
        for (const MindMapInfoItemPtr &item : open.store.mindMaps()) {
            MindMap map(nullptr, MindMapInfoItem::storeImageStore());
            read += map.readFromData(item->getMindMapData(), item->guid(), MindMapFormatXml) ? 1 : 0;
        }
    }
    quorvix::bench::expectInput(state, "maps", read, kLargest);
}

// The explorer's full-text search: the cache refreshed, then every record
// tested; texts were loaded by an earlier search and are still valid.
void BM_SearchThroughCache(benchmark::State &state) {
    OpenStore open(kLargest);
    LocalProvider *provider = open.store.localProvider().get();
    const int expected = kLargest / kNeedleEvery;
    int found = 0;
    provider->buildSearchCache()->getSearchMatches(QStringLiteral("needle"), true); // texts loaded
    for (auto _ : state) {
        const auto cache = provider->buildSearchCache();
        found = int(cache->getSearchMatches(QStringLiteral("NEEDLE"), true).size());
    }
    state.counters["maps"] = kLargest;
    state.counters["found"] = found;
    if (found != expected)
        state.SkipWithError("wrong number of matches");
}

// The first full-text search after start: every map's texts are scanned once.
void BM_FirstSearchScansTexts(benchmark::State &state) {
    OpenStore open(kLargest);
    LocalProvider *provider = open.store.localProvider().get();
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto cache = provider->buildSearchCache();
        for (const MindMapInfoItemPtr &item : open.store.mindMaps())
            cache->get(item->guid())->clearFullText();
        state.ResumeTiming();
        found = int(cache->getSearchMatches(QStringLiteral("needle"), true).size());
    }
    state.counters["maps"] = kLargest;
    state.counters["found"] = found;
}

} // namespace

BENCHMARK(BM_StoreStartUp)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndHashFiles)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpGrowth)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFolderIndex)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteIndexFilesAtQuit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutsideChangeCheck)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapById)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FolderById)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MapByScan)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ReadAllMaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchThroughCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchScansTexts)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const quorvix::bench::PrivateUserState home;
    QGuiApplication app(argc, argv);
    UserDefaults::standardUserDefaults().setStorageFile(home.filePath(QStringLiteral("settings.ini")));
    initializeCore(CoreService::AllButLayout);
    CustomImageStore::initLocalImageStore(home.filePath(QStringLiteral("images")));
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    poolSlot().reset();
    return status;
}
