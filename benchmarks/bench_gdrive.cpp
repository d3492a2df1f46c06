// Google Drive synchronisation. Each figure stands beside a reference
// measured in the same run:
// - the periodic sync of 1,000 maps changed locally, through the service's
//   queue against the fake Drive on a loopback port (a metadata request and a
//   media upload per map, each digest compared, the index written behind),
//   beside sending the same bytes as 1,000 plain media uploads to the same
//   fake with a bare QNetworkAccessManager loop (goal: at most 2.5 times);
// - the periodic choice over 1,000 cached maps (the MD5 of each copy against
//   its record), beside hashing the same files with QCryptographicHash in a
//   loop (goal: at most 1.5 times).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <memory>

#include "cloud_bench_support.h"
#include "clouds/auth/cloud_token_store.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_auth_helper.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "fake_gdrive_server.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_network_status.h"
#include "store/cloud/cloud_synchronizer.h"

using namespace quorvix;

namespace {

// `count` maps on the fake, cached and recorded as downloaded.
struct DriveBench {
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    CloudNetworkStatus network;
    test::FakeGDriveServer fake;
    std::shared_ptr<GDrive> service;
    QStringList ids;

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
        bench::waitFor([&] { return service->isInitialized(); });
        GDriveFileInfoCache *index = service->fileInfo();
        index->beginUpdate();
        for (int i = 0; i < count; ++i) {
            const QString id =
                fake.putFile(QStringLiteral("Map %1.qvrx").arg(i), fake.rootId, bench::cloudMapBytes(i));
            GDriveMetadata metadata(id, QStringLiteral("qvrx"));
            metadata.setName(fake.file(id).name);
            metadata.setParentIdentifier(fake.rootId);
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
    void changeAll(int round) {
        for (int i = 0; i < ids.size(); ++i) {
            QFile file(cachePath(i));
            file.open(QIODevice::ReadWrite);
            file.write(QByteArray::number(round).rightJustified(16, 'r'));
        }
    }
    ~DriveBench() { GDrive::releaseShared(); }
};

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
        bench.changeAll(++round);
        bench.fake.http().clearRequests();
        state.ResumeTiming();
        const int queued = bench.service->synchronize();
        CloudSynchronizer *queue = bench.service->synchronizer();
        const bool done = bench::waitFor([&] { return !queue->isBusy() && queue->queueCount() == 0; });
        state.PauseTiming();
        if (queued != count || !done || uploadsTo(bench.fake) != count)
            state.SkipWithError("not every map was uploaded");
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
    for (int i = 0; i < count; ++i) {
        bodies << bench::cloudMapBytes(i);
        ids << fake.putFile(QStringLiteral("Map %1.qvrx").arg(i), fake.rootId, bodies.last());
    }
    QNetworkAccessManager manager;
    for (auto _ : state) {
        int finished = 0;
        std::function<void(int)> next = [&](int i) {
            if (i == count)
                return;
            QUrl url = fake.baseUrl().resolved(QUrl(QStringLiteral("/upload/drive/v3/files/") + ids.at(i)));
            url.setQuery(QStringLiteral("uploadType=media"));
            QNetworkRequest request(url);
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
            request.setRawHeader("Content-Type", "application/octet-stream");
            QNetworkReply *reply = manager.sendCustomRequest(request, "PATCH", bodies.at(i));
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
        if (!chosen.isEmpty())
            state.SkipWithError("an unchanged map was chosen");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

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

} // namespace

BENCHMARK(BM_GDriveSyncChangedMaps)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GDriveSyncPlainUploads)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GDriveSyncDigestChoice)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GDriveSyncDigestReference)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    return bench::runCloudBenchmarks(
        argc, argv,
        {
            {"sync of 1,000 changed maps ÷ 1,000 plain media uploads",
             "BM_GDriveSyncChangedMaps/1000/iterations:3/real_time",
             "BM_GDriveSyncPlainUploads/1000/iterations:3/real_time", 2.5},
            {"periodic choice over 1,000 maps ÷ hashing them in a loop",
             "BM_GDriveSyncDigestChoice/1000/real_time", "BM_GDriveSyncDigestReference/1000/real_time", 1.5},
        });
}
