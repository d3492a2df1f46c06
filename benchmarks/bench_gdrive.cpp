// Google Drive synchronisation. Each figure stands beside a reference
// measured in the same run:
// - the periodic sync of 1,000 maps changed locally, through the service's
//   queue against the fake Drive on a loopback port (a metadata request and a
//   media upload per map, each digest compared, four maps at once over
//   kept-alive connections, the index written behind), beside sending the same bytes as 1,000 plain media
//   uploads to the same fake with a bare QNetworkAccessManager loop (goal: at most 2.5 times);
// - the periodic choice over 1,000 cached maps (the MD5 of each copy against
//   its record), beside hashing the same files with QCryptographicHash in a
//   loop (goal: at most 1.5 times);
// - listing a folder of 5,000 entries (five pages of 1,000) through the
//   folder lister, caches and rows included, beside the same five page
//   requests with a bare QNetworkAccessManager that parses each page (goal:
//   at most 2 times);
// - resolving 1,000 paths the caches know, beside one bare page request of
//   1,000 entries (goal: at most a tenth).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>
#include <tuple>

#include "cloud_bench_support.h"
#include "clouds/auth/cloud_token_store.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_auth_helper.h"
#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_folder_lister.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/gdrive/gdrive_path_resolver_task.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "fake_gdrive_server.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_network_status.h"
#include "store/cloud/cloud_synchronizer.h"

using namespace quorvix;

namespace {

// `count` maps on the fake, cached and recorded as downloaded.
struct DriveBench {
    // The service's environment holds pointers to network and paths, and its settings point at the
    // fake, so these are declared before the service and are destroyed after it. The temporary
    // folder goes last, since the cached copies may lie in it.
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    CloudNetworkStatus network;
    test::FakeGDriveServer fake;
    std::shared_ptr<GDrive> service;
    QStringList ids;

    // Setup follows a fixed order: tokens first, then the shared service, then a finished session,
    // and last the maps. Each map gets three matching parts: a file on the fake, a record in the
    // index and a cached copy on disk. With a count of 0 this gives a signed-in service without
    // maps.
    explicit DriveBench(int count) {
        bench::keepFakeTokens(
            fake, CloudTokenStore(GDriveAuthHelper::KeychainService, GDriveAuthHelper::KeychainAccount));
        GDriveEnvironment environment;
        environment.cloud.network = &network;
        environment.cloud.paths = &paths;
        environment.settings = GDriveSettings::atBase(fake.baseUrl(), test::FakeGDriveServer::ClientId);
        service = GDrive::makeShared(environment);
        service->synchronizer()->setQueueFile(QString());
        service->initiateSession();
        // Starting the session does not finish it, so the index is filled after the wait, when the
        // service reports itself initialised.
        bench::waitFor([&] { return service->isInitialized(); });
        GDriveFileInfoCache *index = service->fileInfo();
        // One update bracket spans the whole loop, so that the records are added as a single batch
        // rather than as separate changes.
        index->beginUpdate();
        for (int i = 0; i < count; ++i) {
            const QString id =
                fake.putFile(QStringLiteral("Map %1.qvrx").arg(i), fake.rootId, bench::cloudMapBytes(i));
            GDriveMetadata metadata(id, QStringLiteral("qvrx"));
            metadata.setName(fake.file(id).name);
            metadata.setParentIdentifier(fake.rootId);
            // The digest comes from the fake's copy, and the cached file below gets the same
            // bytes. The record and the copy therefore agree, and a map counts as unchanged until
            // changeAll touches it.
            metadata.setMd5Checksum(fake.file(id).md5());
            index->update(metadata);
            QFile out(service->gdriveProvider()->cacheFilePathForFileId(id));
            out.open(QIODevice::WriteOnly);
            out.write(bench::cloudMapBytes(i));
            ids << id;
        }
        index->endUpdate();
    }
    QString cachePath(int i) const { return service->gdriveProvider()->cacheFilePathForFileId(ids.at(i)); }
    // ReadWrite keeps the rest of the file, where WriteOnly alone would truncate it. The first 16
    // bytes become the round number padded on the left with 'r': round 12 writes fourteen 'r' and
    // then "12". A new number gives new bytes and so a new digest.
    void changeAll(int round) {
        for (int i = 0; i < ids.size(); ++i) {
            QFile file(cachePath(i));
            file.open(QIODevice::ReadWrite);
            file.write(QByteArray::number(round).rightJustified(16, 'r'));
        }
    }
    // Drops the shared instance while the members it points to still exist, and lets the next
    // DriveBench make its own. Several are built in one process, as each benchmark function makes
    // one whenever it is entered.
    ~DriveBench() { GDrive::releaseShared(); }
};

// Counts uploads by their method in the fake's request log. The metadata requests are not PATCH,
// so they stay out, and the log must be cleared beforehand to get the figure of one round.
int uploadsTo(test::FakeGDriveServer &fake) {
    int count = 0;
    for (const test::FakeHttpRequest &request : fake.http().requests())
        count += request.method == "PATCH" ? 1 : 0;
    return count;
}

void BM_GDriveSyncChangedMaps(benchmark::State &state) {
    const int count = int(state.range(0));
    DriveBench bench(count);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The round must grow with each iteration. Repeating a number would write the bytes
        // already uploaded, the digests would match and no map would be queued.
        bench.changeAll(++round);
        // The log and the connection counter start at zero for each round, as the checks below
        // compare them with the figures of a single round.
        bench.fake.http().clearRequests();
        bench.fake.http().resetAcceptedConnections();
        state.ResumeTiming();
        const int queued = bench.service->synchronize();
        CloudSynchronizer *queue = bench.service->synchronizer();
        // Both conditions are needed: an empty queue may still have transfers running, and an idle
        // moment may still have maps waiting.
        const bool done = bench::waitFor([&] { return !queue->isBusy() && queue->queueCount() == 0; });
        state.PauseTiming();
        // The checks run with the timer paused. They compare what was queued, whether the queue
        // drained and what reached the fake, so a round that skipped maps cannot pass as a fast
        // one.
        if (queued != count || !done || uploadsTo(bench.fake) != count)
            state.SkipWithError("not every map was uploaded");
        const int connections = bench.fake.http().acceptedConnections();
        state.counters["connections"] = connections;
        // A round makes about 2,000 requests for 1,000 maps. With kept-alive connections the
        // number accepted stays near the number of files in flight, and the 2 leaves a little room
        // above that. Connections still open from an earlier round are not counted again.
        if (connections > CloudSynchronizer::KeptAliveConcurrentFiles + 2)
            state.SkipWithError("the requests did not keep their connections alive");
        // The index is written behind, so it is flushed here, untimed, to keep this round's write
        // from falling into the next round's timing.
        bench.service->fileInfo()->flush();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The same bytes as plain media uploads, one after another, with a bare QNetworkAccessManager.
void BM_GDriveSyncPlainUploads(benchmark::State &state) {
    const int count = int(state.range(0));
    test::FakeGDriveServer fake;
    const QString token = fake.issueTokens().first;
    QStringList ids;
    QList<QByteArray> bodies;
    // The bodies are made before the loop, so generating them is not timed. The fake must know
    // each file already, because the uploads address it by id.
    for (int i = 0; i < count; ++i) {
        bodies << bench::cloudMapBytes(i);
        ids << fake.putFile(QStringLiteral("Map %1.qvrx").arg(i), fake.rootId, bodies.last());
    }
    // One manager serves all iterations, so its connections can be reused, as the service's are.
    QNetworkAccessManager manager;
    for (auto _ : state) {
        int finished = 0;
        // Uploads run as a chain: the finished handler of upload i starts i + 1, so one request is
        // in flight at a time. The handlers refer to next and finished by reference, so both must
        // live until the last reply has been handled, which the wait below is for.
        std::function<void(int)> next = [&](int i) {
            if (i == count)
                return;
            QUrl url = fake.baseUrl().resolved(QUrl(QStringLiteral("/upload/drive/v3/files/") + ids.at(i)));
            url.setQuery(QStringLiteral("uploadType=media"));
            QNetworkRequest request(url);
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
            request.setRawHeader("Content-Type", "application/octet-stream");
            QNetworkReply *reply = manager.sendCustomRequest(request, "PATCH", bodies.at(i));
            // The index and the reply are captured by value, because the call that started the
            // request has returned by the time its reply arrives. Calling next from the handler
            // does not nest deeper with each file, since sending returns at once.
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, i] {
                reply->readAll();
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

// The periodic choice: none of the maps is open, offline, new or changed, so each copy is hashed.
void BM_GDriveSyncDigestChoice(benchmark::State &state) {
    const int count = int(state.range(0));
    DriveBench bench(count);
    for (auto _ : state) {
        const QStringList chosen = bench.service->collectFileIdsForSynchronization();
        // DriveBench recorded the digests of the very bytes it cached, so an empty choice is the
        // right answer, and reaching it means comparing all the copies.
        if (!chosen.isEmpty())
            state.SkipWithError("an unchanged map was chosen");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Uses the same fixture as the choice, so both hash files of the same number, size and content.
// The paths are collected before the loop, which leaves reading and hashing as the measured work.
void BM_GDriveSyncDigestReference(benchmark::State &state) {
    const int count = int(state.range(0));
    DriveBench bench(count);
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << bench.cachePath(i);
    for (auto _ : state) {
        for (const QString &name : std::as_const(files)) {
            QFile file(name);
            file.open(QIODevice::ReadOnly);
            QCryptographicHash hash(QCryptographicHash::Md5);
            hash.addData(file.readAll());
            benchmark::DoNotOptimize(hash.result());
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// ---- listing and path links ----

struct GDriveListBenchDelegate : CloudListerDelegate {
    void listerCompleted(const std::optional<FileListItems> &items, const QString &,
                         ListerResult result) override {
        // An interim answer must not set done, or the wait would end before the pages have been
        // fetched.
        if (result == ListerResult::Interim)
            return;
        last = result;
        // A missing list becomes -1, which cannot equal an expected count, while an empty folder
        // gives 0.
        rows = items ? int(items->size()) : -1;
        done = true;
    }
    bool done = false;
    // Starts as something other than Online, so a listing that never reports fails the check.
    ListerResult last = ListerResult::Busy;
    int rows = 0;
};

// A folder of `count` maps on the fake, listed in pages of 1,000.
QString fillListFolder(test::FakeGDriveServer &fake, int count) {
    // The page size decides how many requests a listing takes: 5,000 files make five pages.
    fake.listPageSize = 1000;
    const QString folder = fake.addFolder(QStringLiteral("Big"), fake.rootId);
    for (int i = 0; i < count; ++i)
        fake.putFile(QStringLiteral("Map %1.qvrx").arg(i), folder, "m");
    return folder;
}

void BM_GDriveListFolder(benchmark::State &state) {
    const int count = int(state.range(0));
    // No cached maps are needed here. The folder is filled afterwards, directly on the fake.
    DriveBench bench(0);
    const QString folder = fillListFolder(bench.fake, count);
    GDriveListBenchDelegate delegate;
    GDriveFolderLister lister(&delegate, bench.service.get());
    // One listing first, untimed, while the service's own start-up requests end:
    // every timed listing then shows the last one at once and lists anew.
    lister.loadContentsOfFolderId(folder, FileListAllTypesMask, false);
    bench::waitFor([&] { return delegate.done; });
    // Removes the requests of the start-up and of the untimed listing, so the first timed check
    // sees its own pages.
    bench.fake.http().clearRequests();
    for (auto _ : state) {
        // Must be cleared before the load: left over from the last listing, it would end the wait
        // at once.
        delegate.done = false;
        lister.loadContentsOfFolderId(folder, FileListAllTypesMask, false);
        // The number of requests must equal the count divided by 1,000, rounded up: 5,000 gives
        // 5,999 / 1,000 = 5, and 5,001 would give 6. Fewer would mean that rows came from a cache
        // alone, more that the lister asked for something extra.
        if (!bench::waitFor([&] { return delegate.done; }) || delegate.last != ListerResult::Online ||
            delegate.rows != count || bench.fake.http().requests().size() != (count + 999) / 1000) {
            state.SkipWithError("the listing did not complete in its pages");
            break;
        }
        state.PauseTiming();
        bench.fake.http().clearRequests();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// `pages` files.list pages of the folder one after another, each parsed, with a bare QNetworkAccessManager.
int plainListPages(QNetworkAccessManager &manager, test::FakeGDriveServer &fake, const QString &token,
                   const QString &folder, int pages) {
    // These locals are shared by reference with the reply handlers, which works because the
    // function stays in waitFor until the chain has finished. If the wait gives up, the sum so far
    // is returned and the caller's comparison fails.
    int files = 0;
    int requested = 0;
    bool finished = false;
    // The pages cannot be fetched in parallel, as the token of a page is found in the answer
    // before it.
    std::function<void(const QString &)> next = [&](const QString &pageToken) {
        QUrl url = fake.baseUrl().resolved(QUrl(QStringLiteral("/drive/v3/files")));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("q"), QStringLiteral("'%1' in parents").arg(folder));
        query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("1000"));
        // Asks for the client's own field list, so the answers carry the same fields that the
        // lister has to handle.
        query.addQueryItem(QStringLiteral("fields"),
                           QStringLiteral("nextPageToken,files(%1)").arg(GDriveClient::FileFields));
        if (!pageToken.isEmpty())
            query.addQueryItem(QStringLiteral("pageToken"), pageToken);
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        ++requested;
        QNetworkReply *reply = manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            const QJsonObject page = QJsonDocument::fromJson(reply->readAll()).object();
            reply->deleteLater();
            files += int(page.value(QStringLiteral("files")).toArray().size());
            const QString nextToken = page.value(QStringLiteral("nextPageToken")).toString();
            // Ends at the last page or at the requested number, whichever comes first. With pages
            // = 1 it stops after 1,000 entries although a next token was given.
            if (nextToken.isEmpty() || requested == pages)
                finished = true;
            else
                next(nextToken);
        });
    };
    next(QString());
    bench::waitFor([&] { return finished; });
    return files;
}

void BM_GDriveListPlainPages(benchmark::State &state) {
    const int count = int(state.range(0));
    // The second argument limits the pages. {5000, 5} reads the whole folder, while {5000, 1}
    // expects min(5000, 1000) = 1,000 entries, the single request that path resolving is measured
    // against.
    const int pages = int(state.range(1));
    test::FakeGDriveServer fake;
    const QString token = fake.issueTokens().first;
    const QString folder = fillListFolder(fake, count);
    QNetworkAccessManager manager;
    for (auto _ : state) {
        if (plainListPages(manager, fake, token, folder, pages) != std::min(count, pages * 1000))
            state.SkipWithError("the pages did not come");
        fake.http().clearRequests();
    }
    state.SetItemsProcessed(state.iterations() * std::min(count, pages * 1000));
}

struct GDriveResolveBenchDelegate : GDrivePathResolverDelegate {
    void pathResolver(GDrivePathResolverTask *, const QString &, const QString &gdriveId, int,
                      const QVariant &, const QString &) override {
        // A path that could not be resolved arrives with an empty id and is not counted, so the
        // total shows successes rather than calls.
        resolved += gdriveId.isEmpty() ? 0 : 1;
    }
    int resolved = 0;
};

// 1,000 paths of maps in ten folders of ten folders, all known to the caches.
void BM_GDriveListResolveCachedPaths(benchmark::State &state) {
    const int count = int(state.range(0));
    DriveBench bench(0);
    GDriveFolderCache *folders = bench.service->folderCache();
    GDriveFileInfoCache *index = bench.service->fileInfo();
    QStringList paths;
    index->beginUpdate();
    folders->beginUpdate();
    for (int i = 0; i < count; ++i) {
        // For i = 123 the folders are 1Top3 and 1Sub23, and the path is "/Top 3/Sub 23/Map
        // 123.qvrx". The last digit of i % 100 equals i % 10, so a given subfolder has the same
        // parent each time. With 1,000 maps there are 100 subfolders of ten maps.
        const QString top = QStringLiteral("1Top%1").arg(i % 10);
        const QString sub = QStringLiteral("1Sub%1").arg(i % 100);
        // The top folder is recorded before the subfolder that names it as parent. Later maps
        // record the same folders again with unchanged values.
        for (const auto &[id, name, parent] :
             {std::tuple{top, QStringLiteral("Top %1").arg(i % 10), folders->rootFolderId()},
              std::tuple{sub, QStringLiteral("Sub %1").arg(i % 100), top}}) {
            GDriveMetadata folder = GDriveMetadata::folder(id);
            folder.setName(name);
            folder.setParentIdentifier(parent);
            folders->folderUpdated(folder);
        }
        GDriveMetadata map(QStringLiteral("1Map%1").arg(i), QStringLiteral("qvrx"));
        map.setName(QStringLiteral("Map %1.qvrx").arg(i));
        map.setParentIdentifier(sub);
        map.setMd5Checksum(QStringLiteral("0123456789abcdef0123456789abcdef"));
        index->update(map);
        paths << QStringLiteral("/Top %1/Sub %2/Map %3.qvrx").arg(i % 10).arg(i % 100).arg(i);
    }
    folders->endUpdate();
    index->endUpdate();
    // Clears what the session's start-up left in the log, so any request found below was caused by
    // resolving.
    bench.fake.http().clearRequests();
    GDriveResolveBenchDelegate delegate;
    for (auto _ : state) {
        delegate.resolved = 0;
        for (const QString &path : std::as_const(paths)) {
            // The task lives for one pass of the inner loop, and no event loop runs before the
            // total is checked. A path passes only if execute reports it to the delegate directly,
            // without waiting for a reply.
            GDrivePathResolverTask task(bench.service.get(), &delegate, path, 0, QVariant(), QString());
            task.execute();
        }
        if (delegate.resolved != count || !bench.fake.http().requests().isEmpty())
            state.SkipWithError("a cached path needed Drive");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

// Real time is measured because the work mostly waits for replies, which the main thread's CPU
// time would miss. The fixed iteration count also becomes part of the benchmark's name, as
// "/iterations:5/real_time".
BENCHMARK(BM_GDriveListFolder)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Registered twice, as two different ratios need it: five pages against the lister and one page
// against path resolving.
BENCHMARK(BM_GDriveListPlainPages)
    ->Args({5000, 5})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_GDriveListResolveCachedPaths)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GDriveSyncChangedMaps)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GDriveSyncPlainUploads)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GDriveSyncDigestChoice)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GDriveSyncDigestReference)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each entry pairs a label with the full names of a figure and its reference, and with the highest
// ratio allowed. Google Benchmark builds these names from the arguments, the fixed iterations and
// the real-time suffix, so changing a registration above means changing its name here too. For
// example, the digest pair has no fixed iterations and so no such part in its names.
int main(int argc, char **argv) {
    return bench::runCloudBenchmarks(
        argc, argv,
        {
            {"sync of 1,000 changed maps ÷ 1,000 plain media uploads",
             "BM_GDriveSyncChangedMaps/1000/iterations:3/real_time",
             "BM_GDriveSyncPlainUploads/1000/iterations:3/real_time", 2.5},
            {"periodic choice over 1,000 maps ÷ hashing them in a loop",
             "BM_GDriveSyncDigestChoice/1000/real_time", "BM_GDriveSyncDigestReference/1000/real_time", 1.5},
            {"listing 5,000 entries ÷ five bare page requests",
             "BM_GDriveListFolder/5000/iterations:5/real_time",
             "BM_GDriveListPlainPages/5000/5/iterations:5/real_time", 2.0},
            {"resolving 1,000 cached paths ÷ one bare page request",
             "BM_GDriveListResolveCachedPaths/1000/real_time",
             "BM_GDriveListPlainPages/5000/1/iterations:5/real_time", 0.1},
        });
}
