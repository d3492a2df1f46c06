// Dropbox synchronisation and its file index. Each figure stands beside a
// reference measured in the same run:
// - the periodic sync of 1,000 maps changed locally, through the service's
//   queue against the fake Dropbox on a loopback port (a metadata request and
//   an update upload per map), beside sending
//   the same bytes as 1,000 plain uploads to the same fake with a bare
//   QNetworkAccessManager loop, one after another over one connection (goal:
//   at most 2.5 times); the queue runs four maps at once over kept-alive
//   connections and writes the index behind, about once a second;
// - the index of 10,000 records loaded from its file, and one batch of 1,000
//   updates saved (once), beside the same with 1,000 records (goal: at most
//   12 times for ten times the records);
// - listing a folder of 5,000 entries (three pages of 2,000) through the
//   lister, beside the same three page requests sent with a bare
//   QNetworkAccessManager (goal: at most 2 times);
// - a cache-manager sweep over 10,000 cached files, beside a plain recursive
//   walk reading the size and date of each (goal: at most 2 times).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "cloud_bench_support.h"
#include "clouds/auth/cloud_token_store.h"
#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_browsing_cache.h"
#include "clouds/dropbox/dropbox_cache_manager.h"
#include "clouds/dropbox/dropbox_client.h"
#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_lister.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "fake_dropbox_server.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_network_status.h"
#include "store/cloud/cloud_synchronizer.h"

using namespace quorvix;

namespace {

// Spreads the maps over 20 folders: map 45 becomes /Maps/Folder 5/Map 45.qvrx. The path depends on
// i alone and differs for each i, so the fixture, changeAll(), the plain uploads and the index
// benchmarks can name the same map without sharing a list.
QString mapPath(int i) {
    return QStringLiteral("/Maps/Folder %1/Map %2.qvrx").arg(i % 20).arg(i);
}

// 1,000 maps cached and recorded at the fake's revision, then all changed here.
struct SyncBench {
    // The environment below takes the addresses of paths and network, so these members stand
    // before service. Members are destroyed in reverse order, so service goes before what it was
    // given.
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    CloudNetworkStatus network;
    test::FakeDropboxServer fake;
    std::shared_ptr<Dropbox> service;

    explicit SyncBench(int count) {
        bench::keepFakeTokens(fake, CloudTokenStore(Dropbox::KeychainService, Dropbox::KeychainAccount));
        DropboxEnvironment environment;
        environment.cloud.network = &network;
        environment.cloud.paths = &paths;
        environment.settings = DropboxSettings::atBase(fake.baseUrl(), test::FakeDropboxServer::AppKey);
        service = Dropbox::makeShared(environment);
        service->synchronizer()->setQueueFile(QString());
        service->initiateSession();
        bench::waitFor([&] { return service->isInitialized(); });
        DropboxFileInfoCache *index = service->fileInfo();
        // The updates are bracketed as one batch, as in BM_DropboxSyncIndexBatchSave, which checks
        // that such a batch raises saveCount() by exactly one.
        index->beginUpdate();
        for (int i = 0; i < count; ++i) {
            const QString path = mapPath(i);
            // The fake and the cache file get the same bytes, and the index records the fake's
            // revision. Both sides therefore start in agreement, and changeAll() later alters the
            // local side alone.
            const QString rev = fake.putFile(path, bench::cloudMapBytes(i));
            const QString file = service->dropboxProvider()->cacheFilePathForFileId(path);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(bench::cloudMapBytes(i));
            out.close();
            // The timestamp is read after close(), when the buffered bytes have reached the file.
            // Read earlier, it could differ from the file's final date, and the record would not
            // match an unchanged file.
            index->update(path, dropboxFileTimestamp(file), rev);
        }
        index->endUpdate();
    }
    // Overwrites the first 16 bytes of each cached map with the round number padded on the left:
    // round 3 writes fifteen 'r' characters and a 3. ReadWrite does not truncate, so the rest of
    // the map stays, and the content differs from one round to the next.
    void changeAll(int count, int round) {
        for (int i = 0; i < count; ++i) {
            QFile file(service->dropboxProvider()->cacheFilePathForFileId(mapPath(i)));
            file.open(QIODevice::ReadWrite);
            file.write(QByteArray::number(round).rightJustified(16, 'r'));
            file.close();
            file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(round + 1),
                             QFileDevice::FileModificationTime);
        }
    }
    // A destructor body runs before the members are destroyed, so the shared instance is released
    // while fake, network and paths still exist. The other fixtures here also call makeShared(),
    // so each gives its instance up at its end.
    ~SyncBench() { Dropbox::releaseShared(); }
};

// Timing covers synchronize() and the wait for its queue to drain; changing the files and checking
// the result happen while the timer is paused. A pass counts only if as many maps were queued and
// uploaded as were changed, so a sync that skips work cannot pass for a fast one.
void BM_DropboxSyncChangedMaps(benchmark::State &state) {
    const int count = int(state.range(0));
    SyncBench bench(count);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.changeAll(count, ++round);
        // The upload check compares with this starting value rather than with zero, so it holds
        // whatever requests were recorded before this pass.
        const int uploadsBefore = bench.fake.http().requestCount(QStringLiteral("/2/files/upload"));
        bench.fake.http().resetAcceptedConnections();
        state.ResumeTiming();
        const int queued = bench.service->synchronize();
        CloudSynchronizer *queue = bench.service->synchronizer();
        // Both conditions are needed: an empty queue may still have a transfer running, and an
        // idle moment may still have maps waiting.
        const bool done = bench::waitFor([&] { return !queue->isBusy() && queue->queueCount() == 0; });
        state.PauseTiming();
        if (queued != count || !done ||
            bench.fake.http().requestCount(QStringLiteral("/2/files/upload")) - uploadsBefore != count)
            state.SkipWithError("not every map was uploaded");
        // Bounds the connections opened during this pass. With KeptAliveConcurrentFiles at 4 the
        // limit would be 6, whereas one connection per upload would come to 1,000 and make the
        // comparison one of connection set-up.
        const int connections = bench.fake.http().acceptedConnections();
        state.counters["connections"] = connections;
        if (connections > CloudSynchronizer::KeptAliveConcurrentFiles + 2)
            state.SkipWithError("the requests did not keep their connections alive");
        bench.fake.http().clearRequests();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The same bytes as plain uploads, one after another, with a bare QNetworkAccessManager.
void BM_DropboxSyncPlainUploads(benchmark::State &state) {
    const int count = int(state.range(0));
    test::FakeDropboxServer fake;
    const QString token = fake.issueTokens().first;
    QNetworkAccessManager manager;
    QList<QByteArray> bodies;
    // The bodies are generated before the loop, so the timed part holds the sending and not the
    // making of the maps.
    for (int i = 0; i < count; ++i)
        bodies << bench::cloudMapBytes(i);
    for (auto _ : state) {
        int finished = 0;
        // Posts upload i; its finished handler then calls next(i + 1), so one request is in flight
        // at a time. Each call comes from the event loop after the previous one has returned, so
        // 1,000 uploads do not nest on the stack. The std::function gives the lambda a name to
        // call itself by, and it must outlive the last reply.
        std::function<void(int)> next = [&](int i) {
            if (i == count)
                return;
            QNetworkRequest request(fake.baseUrl().resolved(QUrl(QStringLiteral("/2/files/upload"))));
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
            request.setRawHeader("Content-Type", "application/octet-stream");
            request.setRawHeader(
                "Dropbox-API-Arg",
                QJsonDocument(QJsonObject{{QStringLiteral("path"), mapPath(i)},
                                          {QStringLiteral("mode"), QStringLiteral("overwrite")}})
                    .toJson(QJsonDocument::Compact));
            QNetworkReply *reply = manager.post(request, bodies.at(i));
            // reply and i are captured by value because this call of next() has returned by the
            // time the handler runs. The counters may be captured by reference, as they belong to
            // the enclosing iteration.
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, i] {
                reply->readAll();
                // The reply is still emitting finished here, so it is deleted later from the event
                // loop and not at once.
                reply->deleteLater();
                ++finished;
                next(i + 1);
            });
        };
        next(0);
        if (!bench::waitFor([&] { return finished == count; }))
            state.SkipWithError("uploads did not finish");
        fake.http().clearRequests();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Fills the index in one batch with a distinct record per map. Record 255 gets a date 255 seconds
// after the base and the revision 0000000ffa0fake: the number as nine hexadecimal digits, then a
// fixed ending.
void fillIndex(DropboxFileInfoCache &index, int count) {
    index.beginUpdate();
    for (int i = 0; i < count; ++i)
        index.update(mapPath(i), Timestamp::fromSecondsSinceReferenceDate(760000000.0 + i),
                     QStringLiteral("%1a0fake").arg(i, 9, 16, QLatin1Char('0')));
    index.endUpdate();
}

void BM_DropboxSyncIndexLoad(benchmark::State &state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dropbox-file-info-cache-apfs.xml"));
    {
        // The inner scope ends this index before the timed loop opens the same file, so two index
        // objects never work on it at once.
        DropboxFileInfoCache index(file);
        fillIndex(index, count);
    }
    for (auto _ : state) {
        // A new object on each pass makes each pass read the file again. Its destruction falls
        // inside the timed part too.
        DropboxFileInfoCache index(file);
        if (index.count() != count)
            state.SkipWithError("records lost");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// A batch of 1,000 record updates in an index of `count` records: one write.
void BM_DropboxSyncIndexBatchSave(benchmark::State &state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    DropboxFileInfoCache index(dir.filePath(QStringLiteral("dropbox-file-info-cache-apfs.xml")));
    fillIndex(index, count);
    int round = 0;
    for (auto _ : state) {
        const int saves = index.saveCount();
        // The round goes into both date and revision, so each pass brings new values. The dates
        // start at 770000001, above the range fillIndex() uses, so the first pass changes its
        // records as well.
        ++round;
        index.beginUpdate();
        // The stride spreads the 1,000 updates over the index: with 10,000 records it is 10 and
        // touches records 0, 10, up to 9,990; with 1,000 it is 1. The count must be at least
        // 1,000, since a smaller one gives a stride of 0 and updates record 0 over and over.
        for (int i = 0; i < 1000; ++i)
            index.update(mapPath(i * (count / 1000)),
                         Timestamp::fromSecondsSinceReferenceDate(770000000.0 + round),
                         QStringLiteral("rev%1").arg(round));
        index.endUpdate();
        if (index.saveCount() != saves + 1)
            state.SkipWithError("the batch was not written exactly once");
    }
    state.counters["records"] = count;
}

// ---- listing a large folder ----

constexpr int ListEntries = 5000;
// Both listing benchmarks give the fake this page size, so they need the same number of requests:
// 5,000 entries come as pages of 2,000, 2,000 and 1,000.
constexpr int ListPageSize = 2000;

// Holds a folder that exists at the fake alone, with no cached files or index records. The numbers
// in the names are padded to five digits, as in Map 00042.qvrx, so name order equals number order.
struct ListBench {
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    CloudNetworkStatus network;
    test::FakeDropboxServer fake;
    std::shared_ptr<Dropbox> service;

    ListBench() {
        bench::keepFakeTokens(fake, CloudTokenStore(Dropbox::KeychainService, Dropbox::KeychainAccount));
        fake.listPageSize = ListPageSize;
        for (int i = 0; i < ListEntries; ++i)
            fake.putFile(QStringLiteral("/Big/Map %1.qvrx").arg(i, 5, 10, QLatin1Char('0')), "x");
        DropboxEnvironment environment;
        environment.cloud.network = &network;
        environment.cloud.paths = &paths;
        environment.settings = DropboxSettings::atBase(fake.baseUrl(), test::FakeDropboxServer::AppKey);
        service = Dropbox::makeShared(environment);
        service->setPreloadPending(false);
        service->synchronizer()->setQueueFile(QString());
        service->initiateSession();
        bench::waitFor([&] { return service->isInitialized(); });
    }
    ~ListBench() { Dropbox::releaseShared(); }
};

// Keeps the latest answer of the lister for the waiting loop. A missing list is stored as -1 rows,
// which tells a failed listing from an empty folder with 0.
class ListBenchAnswers : public CloudListerDelegate {
public:
    void listerCompleted(const std::optional<FileListItems> &items, const QString &,
                         ListerResult result) override {
        done = true;
        rows = items ? int(items->size()) : -1;
        online = result == ListerResult::Online;
    }
    bool done = false;
    bool online = false;
    int rows = 0;
};

void BM_DropboxListLargeFolder(benchmark::State &state) {
    ListBench bench;
    ListBenchAnswers answers;
    DropboxLister lister(bench.service.get(), &answers);
    for (auto _ : state) {
        state.PauseTiming();
        // Cleared on each pass so that the listing is fetched again and not answered from an
        // earlier pass. The check on answers.online below rejects a result that did not come from
        // the network.
        bench.service->browsingCache()->clear();
        // The lister holds the address of answers, so the object is reset by assignment and stays
        // where it is.
        answers = ListBenchAnswers();
        state.ResumeTiming();
        lister.loadContentsOfFolderId(QStringLiteral("/Big/"), FileListAllTypesMask, false);
        if (!bench::waitFor([&] { return answers.done; }) || !answers.online || answers.rows != ListEntries)
            state.SkipWithError("the listing was not complete");
    }
    state.SetItemsProcessed(state.iterations() * ListEntries);
}

// The same three requests (list_folder, then list_folder/continue with each cursor), bare.
void BM_DropboxListBarePages(benchmark::State &state) {
    test::FakeDropboxServer fake;
    fake.listPageSize = ListPageSize;
    for (int i = 0; i < ListEntries; ++i)
        fake.putFile(QStringLiteral("/Big/Map %1.qvrx").arg(i, 5, 10, QLatin1Char('0')), "x");
    const QString token = fake.issueTokens().first;
    QNetworkAccessManager manager;
    for (auto _ : state) {
        int entries = 0;
        bool finished = false;
        // Requests one page and, while the reply says has_more, calls itself with the cursor from
        // that reply. The requests must run one after another, because each cursor is known only
        // from the page before; the running total goes 2,000, 4,000, 5,000.
        std::function<void(const QString &, const QJsonObject &)> page = [&](const QString &route,
                                                                             const QJsonObject &argument) {
            QNetworkRequest request(fake.baseUrl().resolved(QUrl(QStringLiteral("/2/") + route)));
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply *reply =
                manager.post(request, QJsonDocument(argument).toJson(QJsonDocument::Compact));
            // The handler runs after this call of page() has returned, so it must not touch route
            // or argument, which are references to values that may be gone by then. reply is
            // captured by value for the same reason.
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                const QJsonObject result = QJsonDocument::fromJson(reply->readAll()).object();
                reply->deleteLater();
                entries += int(result.value(QStringLiteral("entries")).toArray().size());
                if (result.value(QStringLiteral("has_more")).toBool())
                    page(QStringLiteral("files/list_folder/continue"),
                         {{QStringLiteral("cursor"), result.value(QStringLiteral("cursor")).toString()}});
                else
                    finished = true;
            });
        };
        page(QStringLiteral("files/list_folder"), {{QStringLiteral("path"), QStringLiteral("/Big")}});
        if (!bench::waitFor([&] { return finished; }) || entries != ListEntries)
            state.SkipWithError("the pages were not complete");
    }
    state.SetItemsProcessed(state.iterations() * ListEntries);
}

// ---- the cache manager's sweep ----

constexpr int SweepFiles = 10000;

// Works without a server, tokens or a session, since the sweep and the walk are run on local
// files. It makes 100 folders of 100 files with 64 bytes each, 640,000 bytes in total, and an
// index record for each file.
struct SweepBench {
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    CloudNetworkStatus network;
    std::shared_ptr<Dropbox> service;

    SweepBench() {
        DropboxEnvironment environment;
        environment.cloud.network = &network;
        environment.cloud.paths = &paths;
        service = Dropbox::makeShared(environment);
        DropboxFileInfoCache *index = service->fileInfo();
        index->beginUpdate();
        for (int i = 0; i < SweepFiles; ++i) {
            const QString path = QStringLiteral("/Maps/Folder %1/Map %2.qvrx").arg(i % 100).arg(i);
            const QString file = service->dropboxProvider()->cacheFilePathForFileId(path);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(QByteArray(64, 'm'));
            out.close();
            index->update(path, dropboxFileTimestamp(file), QStringLiteral("0123456789abc"));
        }
        index->endUpdate();
        // Asks for the index to be written during set-up, so that a write still pending does not
        // fall into the timed loop.
        index->flush();
    }
    QString root() const { return service->dropboxProvider()->rootDirectory(); }
    ~SweepBench() { Dropbox::releaseShared(); }
};

void BM_DropboxCacheManagerSweep(benchmark::State &state) {
    SweepBench bench;
    DropboxCacheManager *manager = bench.service->cacheManager();
    for (auto _ : state) {
        manager->cleanupCache();
        // The files are dated just now and recorded in the index, and the sweep is expected to
        // keep them: 640,000 bytes and 10,000 records. A pass that removed some would leave less
        // work for the next one.
        if (manager->recentFileSize() != qint64(SweepFiles) * 64 ||
            bench.service->fileInfo()->count() != SweepFiles)
            state.SkipWithError("the sweep changed the cache");
    }
    state.SetItemsProcessed(state.iterations() * SweepFiles);
}

// Walks the same tree as the sweep, built by the same fixture, and takes size and date from each
// file. The byte total must match exactly, so a stray file under the root fails the run just as a
// lost one does.
void BM_DropboxCacheManagerPlainWalk(benchmark::State &state) {
    SweepBench bench;
    for (auto _ : state) {
        qint64 bytes = 0;
        qint64 latest = 0;
        QDirIterator it(bench.root(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            bytes += info.size();
            latest = std::max(latest, info.lastModified().toMSecsSinceEpoch());
        }
        // Nothing else uses latest, so without this the compiler could drop the reading of the
        // dates. The sizes are kept by the check that follows.
        benchmark::DoNotOptimize(latest);
        if (bytes != qint64(SweepFiles) * 64)
            state.SkipWithError("files missing");
    }
    state.SetItemsProcessed(state.iterations() * SweepFiles);
}

} // namespace

// Real time is used where the work waits on the event loop, because CPU time would leave the
// waiting out. MinTime, Iterations and UseRealTime each add a part to the benchmark's reported
// name, which main() has to repeat.
BENCHMARK(BM_DropboxListLargeFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DropboxListBarePages)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DropboxCacheManagerSweep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DropboxCacheManagerPlainWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DropboxSyncChangedMaps)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DropboxSyncPlainUploads)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DropboxSyncIndexLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropboxSyncIndexBatchSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Each entry gives a label, the measured benchmark, its reference and the highest ratio wanted.
// The names must equal the reported ones, so changing an Arg, Iterations or MinTime above means
// changing the string here: Arg(1000) with Iterations(3) and UseRealTime reads
// /1000/iterations:3/real_time. A limit of 12 for ten times the records allows 1.2 times the cost
// per record.
int main(int argc, char **argv) {
    return bench::runCloudBenchmarks(
        argc, argv,
        {
            {"sync of 1,000 changed maps ÷ 1,000 plain uploads",
             "BM_DropboxSyncChangedMaps/1000/iterations:3/real_time",
             "BM_DropboxSyncPlainUploads/1000/iterations:3/real_time", 2.5},
            {"growth 10k/1k: index load", "BM_DropboxSyncIndexLoad/10000", "BM_DropboxSyncIndexLoad/1000",
             12},
            {"growth 10k/1k: batched save of 1,000 updates", "BM_DropboxSyncIndexBatchSave/10000",
             "BM_DropboxSyncIndexBatchSave/1000", 12},
            {"listing 5,000 entries (3 pages) ÷ the bare page requests",
             "BM_DropboxListLargeFolder/min_time:1.000/real_time",
             "BM_DropboxListBarePages/min_time:1.000/real_time", 2},
            {"cache sweep of 10,000 files ÷ a plain walk with size and date",
             "BM_DropboxCacheManagerSweep/real_time", "BM_DropboxCacheManagerPlainWalk/real_time", 2},
        });
}
