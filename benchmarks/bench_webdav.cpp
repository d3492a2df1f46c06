// The WebDAV services against a real WebDAV server (Apache httpd with mod_dav
// on loopback, started here through scripts/webdav-test-server). Each figure
// stands beside a reference measured in the same run:
// - the first upload of 1,000 new maps of 20 KB through Nextcloud's sync
//   queue (per map a name check, a conditional PUT and a PROPFIND for its
//   entity tag; four maps at once over kept-alive connections) beside uploading the same files with `curl -T`
//   in one process (goal: at most 3 times);
// - the choice of files for the periodic sync over 1,000 cached maps (the
//   MD5 of each) beside `md5sum` of the same files (goal: at most 1.5 times);
// - listing a folder of 5,000 entries (one PROPFIND, the rows built and
//   sorted) beside the same PROPFIND sent by `curl` (goal: at most 2 times);
// - a cache-manager pass over 10,000 cached files beside a plain recursive
//   walk of the same tree reading each file's size (goal: at most 2 times).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "base/data_helpers.h"
#include "clouds/webdav/next_cloud.h"
#include "clouds/webdav/webdav_cache_manager.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "clouds/webdav/webdav_lister.h"
#include "clouds/webdav/webdav_provider.h"
#include "core/initialize_core.h"
#include "platform/keychain.h"
#include "platform/memory_keychain_backend.h"
#include "platform/memory_tuning.h"
#include "platform/user_defaults.h"
#include "private_user_state.h"
#include "ratio_report.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_network_status.h"
#include "store/cloud/cloud_synchronizer.h"
#include "webdav_test_server.h"

using namespace quorvix;

namespace {

// 20 × 1024 = 20,480 bytes for a whole map. The listing and cache-manager fixtures cut this down
// with left(100) and left(2048).
constexpr int kMapBytes = 20 * 1024;

// The number, padded to 16 digits, overwrites the first 16 bytes, so the size stays at kMapBytes
// while the content and its MD5 differ from map to map: 42 gives 0000000000000042 followed by
// 20,464 times m. The prefix also survives the shorter cuts made by the other fixtures.
QByteArray mapBytes(int i) {
    QByteArray data(kMapBytes, 'm');
    data.replace(0, 16, QByteArray::number(i).rightJustified(16, '0'));
    return data;
}

// The file id as the service sees it, with a leading slash and a plain space. The checks on the
// server's side use the same name without the slash, and the curl reference writes the space as
// %20.
QString mapPath(int i) {
    return QStringLiteral("/Quorvix/Map %1.qvrx").arg(i);
}

// Sleeps in the event loop between events (a loop that only polls would take
// the processor from the server and the network thread it waits for); a
// timer wakes it now and then to look at the condition.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 600000) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    // WaitForMoreEvents blocks until something arrives, and the timeout is looked at only between
    // events. Without this 5 ms tick, a server that falls silent could hold the loop far beyond
    // timeoutMs.
    wake.start(5);
    // The condition is tested before the first wait, so one that already holds returns true
    // without processing any events.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

test::WebDavTestServer *sharedServer() {
    static std::unique_ptr<test::WebDavTestServer> server;
    // Remembers the attempt, not its success: after a failed start, later benchmarks get null at
    // once instead of trying to start the server again.
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (test::WebDavTestServer::available(test::WebDavTestServer::Kind::Apache)) {
            auto started = std::make_unique<test::WebDavTestServer>();
            // Ownership moves to the static pointer only after a successful start; otherwise the
            // object is destroyed here and callers receive null, which they must check.
            if (started->start())
                server = std::move(started);
        }
    }
    return server.get();
}

// Nextcloud signed in to the shared server with a data root of its own.
struct NextcloudBench {
    // The order of the members matters: paths is built from dir, and the service is given pointers
    // to network and paths. With service declared last, its reference is dropped before they are
    // destroyed and before the folder is removed.
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    CloudNetworkStatus network;
    test::WebDavTestServer *server = sharedServer();
    std::shared_ptr<NextCloud> service;

    // Without a server the constructor leaves service null, so a benchmark has to ask ready()
    // before it touches service or server.
    NextcloudBench() {
        if (!server)
            return;
        server->reset();
        WebDAVEnvironment environment;
        // The environment holds the addresses of members of this struct, so the struct must stay
        // in place as long as the service is in use.
        environment.cloud.network = &network;
        environment.cloud.paths = &paths;
        // The sync queue keeps its file as in the application.
        service = NextCloud::makeShared(environment);
        service->authorizeWithData(WebDAVCredentialData::credentialDataWithServer(
            server->address().toString(), server->user(), server->password()));
        // Signing in finishes through the event loop. The result of the wait is not kept, because
        // ready() asks the same question again after a timeout.
        waitFor([&] { return service->isInitialized(); }, 60000);
    }
    // Runs before the members are destroyed, so the shared instance is given up while network and
    // paths still exist, and the next fixture can make one with its own folder.
    ~NextcloudBench() { NextCloud::releaseShared(); }
    bool ready() const { return service && service->isInitialized(); }
    QString cachePath(const QString &path) const {
        return service->webDAVProvider()->cacheFilePathForFileId(path);
    }
    // Writes the maps into the cache; recorded as new, or as transferred with an entity tag.
    void cacheMaps(int count, const QString &eTag) {
        WebDAVFileInfoCache *index = service->fileInfo();
        // The records of all maps are written as one batch between beginUpdate and endUpdate.
        index->beginUpdate();
        for (int i = 0; i < count; ++i) {
            const QString file = cachePath(mapPath(i));
            // QFile does not create missing folders, so the path has to exist before the file is
            // opened.
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(mapBytes(i));
            out.close();
            // The hash is taken from the same bytes that were just written, so record and file
            // agree. An empty eTag leaves the map looking new, as the upload needs; a filled one
            // makes it look transferred and unchanged, as the periodic choice needs.
            index->update(mapPath(i), stringByHexEncoding(MD5(mapBytes(i))), eTag);
        }
        index->endUpdate();
    }
};

void BM_WebDavUploadNewMaps(benchmark::State &state) {
    const int count = int(state.range(0));
    NextcloudBench bench;
    if (!bench.ready()) {
        state.SkipWithError("no WebDAV server (Debian package apache2)");
        return;
    }
    for (auto _ : state) {
        // Every iteration has to be a first upload, so the leftovers of the previous one are
        // cleared outside the timing: the server is reset and given its folder again, and the
        // local records and files are dropped before the maps are cached anew without a tag.
        state.PauseTiming();
        bench.server->reset();
        bench.server->mkcol(QStringLiteral("/remote.php/webdav/Quorvix"));
        bench.service->fileInfo()->clear();
        QDir(bench.cachePath(QStringLiteral("/Quorvix"))).removeRecursively();
        bench.cacheMaps(count, QString());
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids << mapPath(i);
        state.ResumeTiming();
        CloudSynchronizer *queue = bench.service->synchronizer();
        queue->synchronizeFiles(ids, CloudSyncMode::Upload);
        // An idle queue may still hold waiting files and an empty one may still be transferring,
        // so both conditions must hold before the upload counts as finished.
        const bool done = waitFor([&] { return !queue->isBusy() && queue->queueCount() == 0; });
        // Still inside the timed part, so the cost of saving the records belongs to the figure.
        bench.service->fileInfo()->flush();
        state.PauseTiming();
        // Counts what has arrived in the server's own data rather than relying on the queue's
        // report.
        int uploaded = 0;
        for (int i = 0; i < count; ++i)
            uploaded += bench.server->dataExists(QStringLiteral("Quorvix/Map %1.qvrx").arg(i)) ? 1 : 0;
        // The maps were cached without an entity tag, so one that still shows up as new here was
        // uploaded without its tag being recorded.
        const bool recorded =
            bench.service->fileInfo()->getNewFilesInDirectory(QStringLiteral("/Quorvix")).isEmpty();
        // Any of the three failures voids the figure. With 998 maps on the server and one still
        // new, the message reads "998 of 1000 maps uploaded, some not recorded"; a timeout alone
        // can show the full count.
        if (!done || uploaded != count || !recorded) {
            state.SkipWithError(QStringLiteral("%1 of %2 maps uploaded%3")
                                    .arg(uploaded)
                                    .arg(count)
                                    .arg(recorded ? QString() : QStringLiteral(", some not recorded"))
                                    .toUtf8()
                                    .constData());
            break;
        }
        state.ResumeTiming();
    }
    // Counts maps, not iterations, so the report gives maps per second.
    state.SetItemsProcessed(state.iterations() * count);
}

// The same files uploaded by one curl process, one after another over one connection.
void BM_WebDavUploadCurlReference(benchmark::State &state) {
    const int count = int(state.range(0));
    test::WebDavTestServer *server = sharedServer();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (!server || curl.isEmpty()) {
        state.SkipWithError("no WebDAV server or no curl");
        return;
    }
    QTemporaryDir dir;
    // Credentials and transfers go into one config file, which lets a single curl process handle
    // all files without a command line of thousands of arguments.
    QByteArray config = "user = \"" + server->user().toUtf8() + ':' + server->password().toUtf8() + "\"\n";
    for (int i = 0; i < count; ++i) {
        const QString file = dir.filePath(QStringLiteral("map-%1.qvrx").arg(i));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(mapBytes(i));
        out.close();
        // curl pairs upload-file, url and output entries in order, so each map needs its own three
        // lines. Map 7 is sent to a URL ending in Map%207.qvrx.
        config += "upload-file = \"" + file.toUtf8() + "\"\nurl = \"" +
                  server->address().toString().toUtf8() + "/remote.php/webdav/Quorvix/Map%20" +
                  QByteArray::number(i) + ".qvrx\"\n" + "output = /dev/null\n";
    }
    const QString configFile = dir.filePath(QStringLiteral("curl.cfg"));
    QFile out(configFile);
    out.open(QIODevice::WriteOnly);
    out.write(config);
    // Closing flushes the buffered text, so curl reads a complete config.
    out.close();
    for (auto _ : state) {
        state.PauseTiming();
        server->reset();
        server->mkcol(QStringLiteral("/remote.php/webdav/Quorvix"));
        state.ResumeTiming();
        QProcess process;
        // --fail turns an HTTP error status into a non-zero exit code, which the check below
        // relies on; -s keeps the progress display out. Starting the process is part of the
        // measured time.
        process.start(curl,
                      {QStringLiteral("-s"), QStringLiteral("--fail"), QStringLiteral("-K"), configFile});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            state.SkipWithError("curl failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_WebDavPeriodicChoice(benchmark::State &state) {
    const int count = int(state.range(0));
    NextcloudBench bench;
    if (!bench.ready()) {
        state.SkipWithError("no WebDAV server (Debian package apache2)");
        return;
    }
    // With a tag and a matching hash, every map counts as already transferred. Choosing changes
    // nothing, so the iterations need no preparation of their own.
    bench.cacheMaps(count, QStringLiteral("\"tag\""));
    for (auto _ : state) {
        const QStringList chosen = bench.service->collectFileIdsForSynchronization();
        // Finding that nothing changed takes the full comparison of all files; a chosen map would
        // mean that record and file disagree.
        if (!chosen.isEmpty())
            state.SkipWithError("unchanged maps were chosen");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// md5sum of the same cached files, one process.
void BM_WebDavPeriodicChoiceMd5sumReference(benchmark::State &state) {
    const int count = int(state.range(0));
    // The same fixture is used so that md5sum reads files of the same size from the same cache
    // layout.
    NextcloudBench bench;
    const QString md5sum = QStandardPaths::findExecutable(QStringLiteral("md5sum"));
    if (!bench.ready() || md5sum.isEmpty()) {
        state.SkipWithError("no WebDAV server or no md5sum");
        return;
    }
    bench.cacheMaps(count, QStringLiteral("\"tag\""));
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << bench.cachePath(mapPath(i));
    for (auto _ : state) {
        QProcess process;
        // All paths are passed to one process, so the start-up cost is paid once per iteration and
        // not once per file.
        process.start(md5sum, files);
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            state.SkipWithError("md5sum failed");
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// ---- listing a large folder ----

constexpr int kListEntries = 5000;

// The server's folder /Quorvix with that many maps, written straight into its data folder.
void fillListedFolder(test::WebDavTestServer *server, int count) {
    server->reset();
    const QDir data(server->dataDirectory());
    data.mkpath(QStringLiteral("Quorvix"));
    for (int i = 0; i < count; ++i) {
        QFile out(data.filePath(QStringLiteral("Quorvix/Map %1.qvrx").arg(i)));
        out.open(QIODevice::WriteOnly);
        // A listing returns properties and not contents, so 100 bytes per map are enough and keep
        // the set-up short.
        out.write(mapBytes(i).left(100));
    }
}

// Turns the lister's callback into two values that waitFor can poll. Interim results are passed
// over, so done means the final answer has come.
class BenchListerDelegate : public CloudListerDelegate {
public:
    void listerCompleted(const std::optional<FileListItems> &items, const QString &,
                         ListerResult result) override {
        if (result == ListerResult::Interim)
            return;
        done = true;
        // A failed listing gives -1, which differs from the 0 of an empty folder and can never
        // equal the expected count.
        rows = items ? int(items->size()) : -1;
    }
    bool done = false;
    int rows = 0;
};

void BM_WebDavListLargeFolder(benchmark::State &state) {
    const int count = int(state.range(0));
    NextcloudBench bench;
    if (!bench.ready()) {
        state.SkipWithError("no WebDAV server (Debian package apache2)");
        return;
    }
    fillListedFolder(bench.server, count);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, a later iteration could be answered from the browsing cache instead of the
        // server.
        bench.service->browsingCache()->clear();
        // A new delegate starts with done false; declared before the lister, it also outlives the
        // lister that points to it.
        BenchListerDelegate delegate;
        WebDAVLister lister(&delegate, bench.service.get());
        state.ResumeTiming();
        lister.loadContentsOfFolderId(QStringLiteral("/Quorvix"), FileListAllTypesMask, false);
        // Exactly count rows are expected: the folder's own entry, which a depth-1 PROPFIND
        // returns as well, must not show up as a row.
        if (!waitFor([&] { return delegate.done; }) || delegate.rows != count) {
            state.SkipWithError(QStringLiteral("%1 rows").arg(delegate.rows).toUtf8().constData());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The same PROPFIND (all properties, depth 1) by curl, its answer thrown away.
void BM_WebDavListCurlReference(benchmark::State &state) {
    const int count = int(state.range(0));
    test::WebDavTestServer *server = sharedServer();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (!server || curl.isEmpty()) {
        state.SkipWithError("no WebDAV server or no curl");
        return;
    }
    fillListedFolder(server, count);
    const QString url = server->address().toString() + QStringLiteral("/remote.php/webdav/Quorvix/");
    const QString user = server->user() + QLatin1Char(':') + server->password();
    for (auto _ : state) {
        QProcess process;
        // No body is sent, which WebDAV defines as a request for all properties.
        process.start(curl,
                      {QStringLiteral("-s"), QStringLiteral("--fail"), QStringLiteral("-X"),
                       QStringLiteral("PROPFIND"), QStringLiteral("-H"), QStringLiteral("Depth: 1"),
                       QStringLiteral("-u"), user, QStringLiteral("-o"), QStringLiteral("/dev/null"), url});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            state.SkipWithError("curl failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// ---- the cache manager ----

constexpr int kCacheFiles = 10000;

// Cached maps of 2 KB in 100 folders, recorded as transferred; nothing over budget.
struct CacheManagerBench {
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    CloudNetworkStatus network;
    std::shared_ptr<NextCloud> service;

    // Needs no server and never signs in: the files and their records are written directly, and
    // only the local side of the service is used.
    explicit CacheManagerBench(int count) {
        WebDAVEnvironment environment;
        environment.cloud.network = &network;
        environment.cloud.paths = &paths;
        service = NextCloud::makeShared(environment);
        WebDAVFileInfoCache *index = service->fileInfo();
        index->beginUpdate();
        for (int i = 0; i < count; ++i) {
            // The remainder spreads the maps over folders F0 to F99: map 1234 lands in F34, and
            // 10,000 maps make 100 per folder.
            const QString path = QStringLiteral("/Quorvix/F%1/Map %2.qvrx").arg(i % 100).arg(i);
            const QByteArray data = mapBytes(i).left(2048);
            const QString file = service->webDAVProvider()->cacheFilePathForFileId(path);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(data);
            out.close();
            index->update(path, stringByHexEncoding(MD5(data)), QStringLiteral("\"tag\""));
        }
        index->endUpdate();
        // Pretends a volume of 2^40 bytes (1 TiB), so the outcome does not depend on the disk of
        // the machine; the maps take about 20 MB. The cast is needed because shifting a plain int
        // by 40 is undefined.
        service->cacheManager()->setVolumeSizeOverride(qint64(1) << 40);
    }
    ~CacheManagerBench() { NextCloud::releaseShared(); }
    QString root() const { return service->webDAVProvider()->rootDirectory(); }
};

void BM_WebDavCacheManagerPass(benchmark::State &state) {
    CacheManagerBench bench(int(state.range(0)));
    for (auto _ : state) {
        bench.service->cacheManager()->cleanupCache();
        // A pass must leave all records in place, or the following iterations would work on a
        // smaller cache and look faster.
        if (bench.service->fileInfo()->count() != state.range(0)) {
            state.SkipWithError("records were dropped");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A plain recursive walk of the same tree that reads every file's size.
void BM_WebDavCacheWalkReference(benchmark::State &state) {
    CacheManagerBench bench(int(state.range(0)));
    for (auto _ : state) {
        quint64 total = 0;
        int files = 0;
        // Only files are returned while subfolders are still entered, so the count below can be
        // compared directly with the number of maps.
        QDirIterator it(bench.root(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            total += quint64(it.fileInfo().size());
            ++files;
        }
        // Keeps the compiler from dropping the sum and the size queries as unused.
        benchmark::DoNotOptimize(total);
        if (files != state.range(0))
            state.SkipWithError("files missing");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// Real time is used because much of the work happens in the server or in a child process, which
// this thread's CPU time would miss. Argument, iterations and real time all become part of the
// benchmark's name, so a change here must be repeated in the table in main.
BENCHMARK(BM_WebDavListLargeFolder)
    ->Arg(kListEntries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_WebDavListCurlReference)
    ->Arg(kListEntries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
// No fixed iteration count here, so the library picks one and the name has no iterations part.
BENCHMARK(BM_WebDavCacheManagerPass)->Arg(kCacheFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebDavCacheWalkReference)->Arg(kCacheFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebDavUploadNewMaps)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WebDavUploadCurlReference)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_WebDavPeriodicChoice)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebDavPeriodicChoiceMd5sumReference)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    // Qt reads the platform when the application object is made, so this has to come first; no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const quorvix::bench::PrivateUserState home;
    QGuiApplication app(argc, argv);
    // Setting the variable to any non-empty value leaves the allocator untuned, for comparing the
    // two.
    if (qEnvironmentVariableIsEmpty("QUORVIX_DEFAULT_MALLOC"))
        keepFreedMemoryForReuse();
    UserDefaults::standardUserDefaults().setStorageFile(home.filePath(QStringLiteral("settings.ini")));
    // The sign-in data of the test server goes to a keychain in memory instead of the user's own,
    // so this must be set before a fixture signs in.
    Keychain::setSharedBackend(std::make_unique<MemoryKeychainBackend>());
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    // Each row names a benchmark, its reference and the highest ratio aimed at. The names must
    // match the registered ones to the letter, such as
    // BM_WebDavUploadNewMaps/1000/iterations:3/real_time from Arg(1000), Iterations(3) and
    // UseRealTime().
    bench::RatioReporter reporter({
        {"first upload of 1,000 new maps ÷ curl -T of the same files",
         "BM_WebDavUploadNewMaps/1000/iterations:3/real_time",
         "BM_WebDavUploadCurlReference/1000/iterations:3/real_time", 3},
        {"periodic choice over 1,000 cached maps ÷ md5sum of them", "BM_WebDavPeriodicChoice/1000/real_time",
         "BM_WebDavPeriodicChoiceMd5sumReference/1000/real_time", 1.5},
        {"listing a folder of 5,000 entries ÷ the same PROPFIND by curl",
         "BM_WebDavListLargeFolder/5000/iterations:5/real_time",
         "BM_WebDavListCurlReference/5000/iterations:5/real_time", 2},
        {"cache-manager pass over 10,000 cached files ÷ a recursive walk with sizes",
         "BM_WebDavCacheManagerPass/10000/real_time", "BM_WebDavCacheWalkReference/10000/real_time", 2},
    });
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    return status;
}
