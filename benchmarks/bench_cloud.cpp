// The cloud sync queue and the periodic tick. Each figure stands beside a
// reference measured in the same run:
// - a queue of 1,000 and of 10,000 files: every file queued for upload, asked
//   for again in another mode (merged), moved to the front by a poll, then
//   served; the time per file must stay flat as the queue grows (the figure
//   at 10,000 within 12 times the one at 1,000 for ten times the files);
// - one tick of a service whose sync is due, comparing 10,000 cached files
//   with their records and queueing the changed ones, beside reading the index
//   of those 10,000 records from its file (at most a tenth of it).
#include "core/initialize_core.h"
#include "platform/user_defaults.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_clock.h"
#include "store/cloud/cloud_file_synchronizer.h"
#include "store/cloud/cloud_network_status.h"
#include "store/cloud/cloud_service.h"
#include "store/cloud/cloud_services.h"
#include "store/mind_map_provider.h"
#include "private_user_state.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace quorvix;

namespace {

class BenchClock : public CloudClock {
public:
    QDateTime now() const override { return m_start.addSecs(m_offset); }
    int timerInterval(double) const override { return 1000000; } // the ticks are called by hand
    void advance(qint64 seconds) { m_offset += seconds; }

private:
    QDateTime m_start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    qint64 m_offset = 0;
};

class BenchProvider : public MindMapProvider {
public:
    BenchProvider() : MindMapProvider(ProviderType::Dropbox) {}
    QString title() const override { return QStringLiteral("Bench"); }
    bool hasCaseSensitiveIds() const override { return true; }
};

// A synchronizer that answers at once, or holds its answer until told.
class BenchSynchronizer : public CloudFileSynchronizer {
public:
    using CloudFileSynchronizer::CloudFileSynchronizer;
    using CloudFileSynchronizer::synchronizeFileId;
    static inline BenchSynchronizer *held = nullptr;
    static inline bool hold = false;
    bool busy() const override { return m_busy; }
    void cancel() override {
        m_busy = false;
        if (held == this)
            held = nullptr;
        CloudFileSynchronizer::cancel();
    }
    void synchronizeFileId(const QString &fileId, CloudSyncMode, const QVariant &) override {
        m_fileId = fileId;
        if (hold) {
            m_busy = true;
            held = this;
            return;
        }
        reportCompletion(fileId, QVariant(), QString());
    }
    void answer() {
        m_busy = false;
        held = nullptr;
        reportCompletion(m_fileId, QVariant(), QString());
    }

private:
    QString m_fileId;
    bool m_busy = false;
};

// The record a cloud keeps of one cached file.
struct FileRecord {
    QString name;
    QByteArray recordedMd5; // at the last synchronisation
    QByteArray localMd5;    // of the cached copy now
    qint64 version = 0;
};

class BenchService : public CloudService {
public:
    explicit BenchService(const CloudServiceEnvironment &environment)
        : CloudService(QStringLiteral("BenchCloud"), environment) {}
    void instantiateProvider() override { m_provider = std::make_shared<BenchProvider>(); }
    std::shared_ptr<MindMapProvider> provider() const override { return m_provider; }
    bool isAuthorized() const override { return true; }
    CloudFileSynchronizerPtr instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) override {
        return std::make_shared<BenchSynchronizer>(delegate);
    }
    // The files whose cached copy changed since their last synchronisation.
    QStringList collectFileIdsForSynchronization() override {
        QStringList ids;
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            if (it->localMd5 != it->recordedMd5)
                ids << it.key();
        }
        return ids;
    }
    QHash<QString, FileRecord> records;

private:
    std::shared_ptr<BenchProvider> m_provider;
};

struct Bench {
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    BenchClock clock;
    CloudNetworkStatus network;
    std::shared_ptr<BenchService> service;
    Bench() {
        CloudServiceEnvironment environment;
        environment.clock = &clock;
        environment.network = &network;
        environment.paths = &paths;
        service = CloudService::make<BenchService>(environment);
        service->synchronizer()->setQueueFile(QString()); // the queue file is not what is measured
        service->performAuthorizedChanged();              // ready: no initialisation task
    }
    ~Bench() {
        service->synchronizer()->cancel();
        service->terminateSession();
        CloudServices::instance().unregisterCloud(service.get());
        QCoreApplication::sendPostedEvents();
    }
};

QStringList fileIds(int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("/Maps/Folder %1/Map %2.qvrx").arg(i % 100).arg(i);
    return ids;
}

void BM_SyncQueuePerFile(benchmark::State &state) {
    const int count = int(state.range(0));
    Bench bench;
    CloudSynchronizer *queue = bench.service->synchronizer();
    const QStringList ids = fileIds(count);
    for (auto _ : state) {
        // The first file runs and holds the queue while the others gather.
        BenchSynchronizer::hold = true;
        queue->synchronizeFiles(ids, CloudSyncMode::Upload);
        queue->synchronizeFiles(ids, CloudSyncMode::Poll);
        for (const QString &id : ids)
            queue->schedulePoll(id);
        BenchSynchronizer::hold = false;
        if (BenchSynchronizer::held)
            BenchSynchronizer::held->answer();
        if (queue->queueCount() != 0 || queue->isBusy())
            state.SkipWithError("the queue did not run dry");
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(); // the finished tasks go
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

constexpr int kCachedFiles = 10000;
constexpr int kChangedEvery = 100;

QHash<QString, FileRecord> makeRecords() {
    QHash<QString, FileRecord> records;
    const QStringList ids = fileIds(kCachedFiles);
    for (int i = 0; i < kCachedFiles; ++i) {
        FileRecord record;
        record.name = ids.at(i).section(QLatin1Char('/'), -1);
        record.recordedMd5 = QCryptographicHash::hash(ids.at(i).toUtf8(), QCryptographicHash::Md5).toHex();
        record.localMd5 = i % kChangedEvery == 0 ? QByteArray("changed") : record.recordedMd5;
        record.version = i;
        records.insert(ids.at(i), record);
    }
    return records;
}

// One tick with the sync due: 10,000 records compared, the changed files queued.
void BM_TickWithSyncDue(benchmark::State &state) {
    Bench bench;
    bench.service->records = makeRecords();
    BenchSynchronizer::hold = true;
    int queued = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.clock.advance(3600); // poll and sync due
        state.ResumeTiming();
        bench.service->checkPendingEvents();
        state.PauseTiming();
        queued = bench.service->synchronizer()->queueCount() + 1;
        bench.service->synchronizer()->cancel();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    BenchSynchronizer::hold = false;
    state.counters["files"] = kCachedFiles;
    state.counters["queued"] = queued;
    if (queued != kCachedFiles / kChangedEvery)
        state.SkipWithError("wrong number of files queued");
}

// Reference: reading the index of the same 10,000 records from its file.
void BM_ReadFileIndex(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.json"));
    {
        QJsonArray array;
        const auto records = makeRecords();
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            array.append(QJsonObject{{QStringLiteral("id"), it.key()},
                                     {QStringLiteral("name"), it->name},
                                     {QStringLiteral("md5"), QString::fromLatin1(it->recordedMd5)},
                                     {QStringLiteral("version"), it->version}});
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("index not written");
        file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("index not read");
        QHash<QString, FileRecord> records;
        for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
            const QJsonObject object = value.toObject();
            records.insert(object.value(QStringLiteral("id")).toString(),
                           {object.value(QStringLiteral("name")).toString(),
                            object.value(QStringLiteral("md5")).toString().toLatin1(), QByteArray(),
                            qint64(object.value(QStringLiteral("version")).toDouble())});
        }
        benchmark::DoNotOptimize(records.size());
    }
    state.counters["files"] = kCachedFiles;
}

} // namespace

BENCHMARK(BM_SyncQueuePerFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickWithSyncDue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFileIndex)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const quorvix::bench::PrivateUserState home;
    QGuiApplication app(argc, argv);
    UserDefaults::standardUserDefaults().setStorageFile(home.filePath(QStringLiteral("settings.ini")));
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
