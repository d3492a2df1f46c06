// OneDrive uploads against the fake Graph on a loopback port. Each figure
// stands beside a reference measured in the same run:
// - one 40 MB map uploaded through the synchroniser (a copy taken, its MD5,
//   the upload session opened, 1,310,720-byte chunks sent after the ranges the
//   session expects, the records written) beside opening a session and
//   sending the same chunks with a bare QNetworkAccessManager loop (goal: at
//   most 1.5 times);
// - the periodic sync of 1,000 maps changed locally, through the service's
//   queue (an item read and a PUT with If-Match per map, four maps at once
//   over kept-alive connections, the records written behind) beside 1,000
//   bare PUTs of the same bytes (goal: at most 2.5 times);
// - listing a folder of 5,000 children through the explorer's lister (25
//   pages of 200 followed to the end, both caches updated, the rows made and
//   sorted) beside the same 25 pages read with a bare client (goal: at most
//   2 times).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "base/data_helpers.h"
#include "clouds/auth/cloud_token_store.h"
#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_auth_manager.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_file_synchronizer.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_folder_lister.h"
#include "clouds/onedrive/onedrive_graph_client.h"
#include "clouds/onedrive/onedrive_metadata.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "core/initialize_core.h"
#include "fake_graph_server.h"
#include "platform/keychain.h"
#include "platform/memory_keychain_backend.h"
#include "platform/memory_tuning.h"
#include "platform/user_defaults.h"
#include "private_user_state.h"
#include "ratio_report.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_network_status.h"
#include "store/cloud/cloud_synchronizer.h"

using namespace quorvix;

namespace {

// The size is decimal, so it is no whole number of chunks: with chunks of 1,310,720 bytes it makes
// 30 full ones (39,321,600 bytes) and a last one of 678,400. Both upload benchmarks therefore send
// a short final chunk too.
constexpr qint64 kLargeMapBytes = 40 * 1000 * 1000;
constexpr int kSmallMapBytes = 24 * 1024;

// Fills the map with one letter chosen by the seed, then overwrites the first 16 bytes with the
// seed padded by zeros. The letter repeats every 26 seeds, so the prefix is what keeps maps apart:
// seeds 1 and 27 both give 'b', but start with ...01 and ...27. The size must be at least 16, or
// the prefix would make the data longer than asked.
QByteArray mapBytes(qint64 size, int seed) {
    QByteArray data(size, char('a' + seed % 26));
    data.replace(0, 16, QByteArray::number(seed).rightJustified(16, '0'));
    return data;
}

// Runs the calling thread's event loop until the condition holds, which is what lets replies and
// callbacks arrive while a benchmark waits. The condition is tested first, so one that already
// holds returns true without handling events. The default limit is ten minutes; it is looked at
// only between passes, so a long handler can overrun it.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 600000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    }
    return true;
}

// One synchroniser run to its report; the error text (null on success).
class Report : public CloudFileSynchronizerDelegate {
public:
    // The text is kept as it comes, null or not, because the upload benchmark tells success from
    // failure with isNull() rather than isEmpty().
    void syncCompleted(CloudTask *, const QString &, const QVariant &, const QString &text) override {
        done = true;
        error = text;
    }
    bool done = false;
    QString error;
};

// Turns the asynchronous synchroniser into a blocking call by running events until the report
// arrives. A run that never reports gives a non-null text, so the caller counts it as a failure.
QString runSync(OneDrive *service, const QString &fileId) {
    Report report;
    auto synchronizer = std::make_shared<OneDriveFileSynchronizer>(service, &report);
    synchronizer->synchronizeFileId(fileId, CloudSyncMode::Sync, QVariant());
    if (!waitFor([&] { return report.done; }))
        return QStringLiteral("no report");
    // The synchroniser was given the address of a local object. It is detached here so that,
    // should another owner keep it alive, it does not report to an object that is gone.
    synchronizer->setDelegate(nullptr);
    return report.error;
}

// A signed-in service over the fake, ready.
struct OneDriveBench {
    // The order of the members matters. The paths are made from the directory, and the service is
    // set up with the addresses of the network status and the paths and with the URL of the fake,
    // so it comes last and its pointer is dropped first.
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    CloudNetworkStatus network;
    test::FakeGraphServer fake;
    std::shared_ptr<OneDrive> service;

    OneDriveBench() {
        // The fake issues the tokens itself, so it will accept them later. They are saved in the
        // authentication manager's keychain entry before the service is made, and the save answers
        // through a callback, hence the wait before going on.
        const auto [access, refresh] = fake.issueTokens();
        CloudOAuthTokens tokens;
        tokens.accessToken = access;
        tokens.refreshToken = refresh;
        bool stored = false;
        CloudTokenStore(OneDriveAuthManager::KeychainService, OneDriveAuthManager::KeychainAccount)
            .save(tokens, [&](const QString &) { stored = true; });
        waitFor([&] { return stored; });
        OneDriveEnvironment environment;
        environment.cloud.network = &network;
        environment.cloud.paths = &paths;
        environment.settings = OneDriveSettings::atBase(fake.baseUrl(), test::FakeGraphServer::ClientId);
        service = OneDrive::makeShared(environment);
        service->synchronizer()->setQueueFile(QString());
        service->initiateSession();
        waitFor([&] { return service->isInitialized(); });
    }
    // The destructor's body runs before the members are destroyed, so the shared service is
    // released while the fake server, the network status and the paths it was set up with still
    // exist.
    ~OneDriveBench() { OneDrive::releaseShared(); }

    QString cachePath(const QString &id) const {
        return service->oneDriveProvider()->cacheFilePathForFileId(id);
    }
    // Writes straight into the service's cache file for this id, replacing what was there, without
    // telling the service or touching its record. The folder is made first because opening a file
    // for writing does not create missing directories.
    void write(const QString &id, const QByteArray &data) {
        const QString path = cachePath(id);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(data);
    }
};

// Each call issues a new pair of tokens and uses the access token, the first of the pair. The bare
// benchmarks call it once, before their timed loop, and send the same header throughout.
QString bearer(test::FakeGraphServer &fake) {
    return QStringLiteral("Bearer ") + fake.issueTokens().first;
}

// Shared by the bare benchmarks for PUT, POST and GET alike; it adds no headers beyond those
// given. The caller must call deleteLater() on the reply when it has finished, or replies pile up
// until the manager is destroyed.
QNetworkReply *sendBare(QNetworkAccessManager &manager, const QByteArray &method, const QUrl &url,
                        const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers) {
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return manager.sendCustomRequest(request, method, body);
}

// ---- one large map ----

void BM_OneDriveUploadSession40MB(benchmark::State &state) {
    OneDriveBench bench;
    const QByteArray data = mapBytes(kLargeMapBytes, 1);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new name and a new record in every round make each upload that of a new file, not the
        // update of an earlier one. The record supplies the id under which the bytes are put in
        // the cache; making both stays outside the timed part.
        const OneDriveFileInfoItemPtr item = bench.service->fileInfo()->updateNewFile(
            QStringLiteral("Large %1.qvrx").arg(++round), bench.service->folderCache()->rootFolderId());
        bench.write(item->oneDriveId(), data);
        state.ResumeTiming();
        const QString error = runSync(bench.service.get(), item->oneDriveId());
        state.PauseTiming();
        if (!error.isNull())
            state.SkipWithError(error.toUtf8().constData());
        // The uploaded file is looked up by its name on the server, not by the id the local record
        // began with. Removing it and the recorded requests keeps 40 MB a round from piling up in
        // the fake.
        bench.fake.deleteItem(
            bench.fake.findChild(bench.fake.rootId(), QStringLiteral("Large %1.qvrx").arg(round)));
        bench.fake.http().clearRequests();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kLargeMapBytes);
}

// Opening a session and sending the same chunks, one after another, with a bare client.
void BM_OneDriveUploadSessionBareChunks(benchmark::State &state) {
    test::FakeGraphServer fake;
    const QByteArray authorization = bearer(fake).toUtf8();
    const QByteArray data = mapBytes(kLargeMapBytes, 1);
    QNetworkAccessManager manager;
    const qint64 chunk = OneDriveLargeFileUploadTask::ChunkSize;
    int round = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("Large%1.qvrx").arg(++round);
        bool done = false;
        QUrl uploadUrl;
        // Sends the chunk at the offset and, from its finished handler, the next one, so only one
        // is under way at a time. The end of a range is inclusive, hence the minus one: the first
        // header reads "bytes 0-1310719/40000000" and the last "bytes 39321600-39999999/40000000".
        // The function refers to itself by reference, so it must stay in scope until the last
        // reply.
        std::function<void(qint64)> sendChunk = [&](qint64 offset) {
            const qint64 length = std::min(chunk, kLargeMapBytes - offset);
            QNetworkReply *reply = sendBare(manager, "PUT", uploadUrl, data.mid(offset, length),
                                            {{"Content-Range", QStringLiteral("bytes %1-%2/%3")
                                                                   .arg(offset)
                                                                   .arg(offset + length - 1)
                                                                   .arg(kLargeMapBytes)
                                                                   .toLatin1()}});
            // The reply, offset and length are captured by value because they are locals of a call
            // that has returned by the time the reply finishes. What is captured by reference
            // belongs to the iteration, which waits for the end of the chain.
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, offset, length] {
                reply->readAll();
                reply->deleteLater();
                if (offset + length >= kLargeMapBytes)
                    done = true;
                else
                    sendChunk(offset + length);
            });
        };
        // The chunks need the address found in this answer, so the first is sent from its handler.
        // Opening the session is thus part of the timed work, as it is for the synchroniser.
        QNetworkReply *open = sendBare(
            manager, "POST",
            fake.baseUrl().resolved(QUrl(
                QStringLiteral("/v1.0/me/drive/items/%1:/%2:/createUploadSession").arg(fake.rootId(), name))),
            QJsonDocument(QJsonObject{{QStringLiteral("item"),
                                       QJsonObject{{QStringLiteral("@microsoft.graph.conflictBehavior"),
                                                    QStringLiteral("rename")}}}})
                .toJson(QJsonDocument::Compact),
            {{"Authorization", authorization}, {"Content-Type", "application/json"}});
        QObject::connect(open, &QNetworkReply::finished, open, [&, open] {
            uploadUrl = QUrl(QJsonDocument::fromJson(open->readAll())
                                 .object()
                                 .value(QStringLiteral("uploadUrl"))
                                 .toString());
            open->deleteLater();
            sendChunk(0);
        });
        if (!waitFor([&] { return done; }))
            state.SkipWithError("the chunks did not go up");
        state.PauseTiming();
        // The handlers do not look at the status of a reply, so the flag alone says only that the
        // last one finished. The size of the file held by the fake shows whether every chunk
        // arrived.
        if (fake.item(fake.findChild(fake.rootId(), name)).data.size() != kLargeMapBytes)
            state.SkipWithError("the file is incomplete");
        fake.deleteItem(fake.findChild(fake.rootId(), name));
        fake.http().clearRequests();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kLargeMapBytes);
}

// ---- many small maps ----

struct ManyMaps : OneDriveBench {
    QStringList ids;
    // Puts each map in three places with the same bytes: on the fake server, in the cache file,
    // and in a record holding the server's cTag and the MD5 of the content. Before the first
    // change the two sides therefore agree, and a sync has work only where changeAll() has
    // written. The records are flushed here so that writing them does not fall into the timed
    // part.
    explicit ManyMaps(int count) {
        OneDriveFileInfoCache *records = service->fileInfo();
        records->beginUpdate();
        for (int i = 0; i < count; ++i) {
            const QByteArray data = mapBytes(kSmallMapBytes, i);
            const QString name = QStringLiteral("Map %1.qvrx").arg(i);
            const QString id = fake.putFile(fake.rootId(), name, data);
            OneDriveMetadata metadata(id, QStringLiteral("qvrx"));
            metadata.setName(name);
            metadata.setParentIdentifier(fake.rootId());
            metadata.setCTag(fake.item(id).cTag());
            records->update(metadata, stringByHexEncoding(MD5(data)));
            write(id, data);
            ids << id;
        }
        records->endUpdate();
        records->flush();
    }
    // Writes the round into bytes 16 to 31, after the seed, padded with 'r': round 2 gives fifteen
    // 'r' and a '2'. Every map so differs from the round before and from its recorded MD5 while
    // its size stays the same. The records are left alone, so the service has to find the changes
    // itself.
    void changeAll(int round) {
        for (int i = 0; i < ids.size(); ++i) {
            QByteArray data = mapBytes(kSmallMapBytes, i);
            data.replace(16, 16, QByteArray::number(round).rightJustified(16, 'r'));
            write(ids.at(i), data);
        }
    }
};

void BM_OneDriveUploadChangedMaps(benchmark::State &state) {
    const int count = int(state.range(0));
    ManyMaps bench(count);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.changeAll(++round);
        // The checks after the sync count the PUTs and the accepted connections of this round
        // only, so both tallies must start from nothing here.
        bench.fake.http().clearRequests();
        bench.fake.http().resetAcceptedConnections();
        state.ResumeTiming();
        const int queued = bench.service->synchronize();
        CloudSynchronizer *queue = bench.service->synchronizer();
        // Both conditions are needed: the queue may already be empty while the last maps taken
        // from it are still being uploaded.
        const bool done = waitFor([&] { return !queue->isBusy() && queue->queueCount() == 0; });
        state.PauseTiming();
        int puts = 0;
        for (const test::FakeHttpRequest &request : bench.fake.http().requests())
            puts += request.method == "PUT" ? 1 : 0;
        if (queued != count || !done || puts != count)
            state.SkipWithError("not every map was uploaded");
        const int connections = bench.fake.http().acceptedConnections();
        state.counters["connections"] = connections;
        // The limit depends on how many files go up at once, not on how many maps there are. A
        // client opening a connection for each request would pass it at once with 1,000 maps.
        if (connections > CloudSynchronizer::KeptAliveConcurrentFiles + 2)
            state.SkipWithError("the requests did not keep their connections alive");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The same bytes as 1,000 PUTs one after another with a bare client.
void BM_OneDriveUploadBarePuts(benchmark::State &state) {
    const int count = int(state.range(0));
    test::FakeGraphServer fake;
    const QByteArray authorization = bearer(fake).toUtf8();
    QStringList ids;
    QList<QByteArray> bodies;
    // The files are put on the server beforehand, so the timed PUTs replace the content of
    // existing items by id, as the sync of changed maps does. The bodies are kept ready, so making
    // them is not timed.
    for (int i = 0; i < count; ++i) {
        bodies << mapBytes(kSmallMapBytes, i);
        ids << fake.putFile(fake.rootId(), QStringLiteral("Map %1.qvrx").arg(i), bodies.last());
    }
    QNetworkAccessManager manager;
    for (auto _ : state) {
        int finished = 0;
        // Sends the PUT for one map and starts the next from its finished handler, so the requests
        // run strictly one after another. Each call comes from the event loop, so the stack does
        // not deepen with the count; reaching the count ends the chain.
        std::function<void(int)> next = [&](int i) {
            if (i == count)
                return;
            QNetworkReply *reply =
                sendBare(manager, "PUT",
                         fake.baseUrl().resolved(
                             QUrl(QStringLiteral("/v1.0/me/drive/items/%1/content").arg(ids.at(i)))),
                         bodies.at(i),
                         {{"Authorization", authorization}, {"Content-Type", "application/octet-stream"}});
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, i] {
                reply->readAll();
                reply->deleteLater();
                ++finished;
                next(i + 1);
            });
        };
        next(0);
        if (!waitFor([&] { return finished == count; }))
            state.SkipWithError("the uploads did not finish");
        fake.http().clearRequests();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// ---- a large folder ----

constexpr int kListedChildren = 5000;

QString fillLargeFolder(test::FakeGraphServer &fake) {
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Large"));
    for (int i = 0; i < kListedChildren; ++i) {
        // Every hundredth child is a folder, beginning with the first: 50 folders and 4,950 files
        // of one byte. Folders count as rows too, so a full listing has all 5,000.
        if (i % 100 == 0)
            fake.addFolder(folder, QStringLiteral("Folder %1").arg(i, 4, 10, QLatin1Char('0')));
        else
            fake.putFile(folder, QStringLiteral("Map %1.qvrx").arg(i, 4, 10, QLatin1Char('0')), "m");
    }
    return folder;
}

class ListingRecorder : public CloudListerDelegate {
public:
    void listerCompleted(const std::optional<FileListItems> &items, const QString &,
                         ListerResult result) override {
        // An interim result may hold only part of the rows. Taking it for the end would stop the
        // clock early and fail the check of the row count.
        if (result == ListerResult::Interim)
            return;
        done = true;
        // A listing without items is recorded as -1, which can never equal the expected number of
        // rows, so it is told apart from an empty folder.
        rows = items ? int(items->size()) : -1;
    }
    bool done = false;
    int rows = 0;
};

void BM_OneDriveListLargeFolder(benchmark::State &state) {
    OneDriveBench bench;
    const QString folder = fillLargeFolder(bench.fake);
    ListingRecorder recorder;
    // One lister serves all rounds, so from the second on it runs with whatever the service's
    // caches kept from the round before. The recorder is declared first and so outlives the lister
    // that reports to it.
    OneDriveFolderLister lister(bench.service.get(), &recorder);
    for (auto _ : state) {
        recorder.done = false;
        lister.loadContentsOfFolderId(folder, FileListAllTypesMask, false);
        if (!waitFor([&] { return recorder.done; }) || recorder.rows != kListedChildren)
            state.SkipWithError("the listing is incomplete");
        state.PauseTiming();
        bench.fake.http().clearRequests();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kListedChildren);
}

// The same pages read one after another with a bare client.
void BM_OneDriveListBarePages(benchmark::State &state) {
    test::FakeGraphServer fake;
    const QByteArray authorization = bearer(fake).toUtf8();
    const QString folder = fillLargeFolder(fake);
    QNetworkAccessManager manager;
    for (auto _ : state) {
        bool done = false;
        int pages = 0;
        // Reads a page and follows its next link from the finished handler until a page has none.
        // The link is used as it stands, since it is already a full address.
        std::function<void(const QUrl &)> next = [&](const QUrl &url) {
            QNetworkReply *reply =
                sendBare(manager, "GET", url, QByteArray(), {{"Authorization", authorization}});
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                const QJsonObject page = QJsonDocument::fromJson(reply->readAll()).object();
                reply->deleteLater();
                ++pages;
                const QString link = page.value(QStringLiteral("@odata.nextLink")).toString();
                if (link.isEmpty())
                    done = true;
                else
                    next(QUrl(link));
            });
        };
        next(fake.baseUrl().resolved(QUrl(QStringLiteral("/v1.0/me/drive/items/%1/children").arg(folder))));
        // An answer that is not valid JSON parses to an empty object without a next link and would
        // end the chain as if it were the last page. The page count, 5,000 / 200 = 25, catches
        // that.
        if (!waitFor([&] { return done; }) || pages != kListedChildren / 200)
            state.SkipWithError("the pages were not read");
        state.PauseTiming();
        fake.http().clearRequests();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kListedChildren);
}

} // namespace

// Real time is used because much of the work is waiting on sockets, which processor time would
// leave out. The fixed iterations and the real time both become part of the benchmark's name, so a
// change here must be repeated in the names given to the reporter in main().
BENCHMARK(BM_OneDriveListLargeFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_OneDriveListBarePages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_OneDriveUploadSession40MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OneDriveUploadSessionBareChunks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OneDriveUploadChangedMaps)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_OneDriveUploadBarePuts)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const quorvix::bench::PrivateUserState home;
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QUORVIX_DEFAULT_MALLOC"))
        keepFreedMemoryForReuse();
    // Settings go to a file in the private home and tokens to a keychain held in memory, so a run
    // neither reads nor changes those of the user. Both must be in place before the benchmarks
    // make their services.
    UserDefaults::standardUserDefaults().setStorageFile(home.filePath(QStringLiteral("settings.ini")));
    Keychain::setSharedBackend(std::make_unique<MemoryKeychainBackend>());
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    // Each entry divides the first named figure by the second and sets the goal beside the result.
    // The names must match the registered ones to the letter, with the argument before the
    // iterations, as in "/1000/iterations:3/real_time".
    bench::RatioReporter reporter({
        {"one 40 MB map through the upload session ÷ the same chunks with a bare client",
         "BM_OneDriveUploadSession40MB/iterations:5/real_time",
         "BM_OneDriveUploadSessionBareChunks/iterations:5/real_time", 1.5},
        {"listing 5,000 children through the lister ÷ the same 25 pages with a bare client",
         "BM_OneDriveListLargeFolder/iterations:10/real_time",
         "BM_OneDriveListBarePages/iterations:10/real_time", 2.0},
        {"sync of 1,000 changed maps ÷ 1,000 bare PUTs",
         "BM_OneDriveUploadChangedMaps/1000/iterations:3/real_time",
         "BM_OneDriveUploadBarePuts/1000/iterations:3/real_time", 2.5},
    });
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    return status;
}
