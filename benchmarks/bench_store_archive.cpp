// Store archives of 1,000 maps (in 50 folders, with 100 pictures), each figure
// beside what a user would do without them, measured in the same run:
// - packing the store into an archive beside copying the same files into a folder;
// - merging the archive into an empty store (every entry checked, every file
//   created exclusively, every map registered, the folder tree merged) beside
//   copying those files into a new folder;
// - the whole round trip beside both copies (counter "ratio"; goal: at most 1.5).
#include "base/data_helpers.h"
#include "core/initialize_core.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "platform/user_defaults.h"
#include "store/mind_map_store.h"
#include "private_user_state.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

using namespace quorvix;

namespace {

// Builds one store on disk the first time a benchmark asks for it, then times exporting, importing
// and plain copying over that same data. The measuring functions prepare and clean up outside
// their timers and return bare seconds, which are handed to the benchmark library as manual time.
// They are linked through the disk: importing reads the archive written by the fixture or the
// latest export, and copying in reads the folder left by copying out. The picture folder is a
// process-wide setting, so importing, which moves it, has to put it back. The application and the
// core must be up before the fixture is first built.
constexpr int kMaps = 1000;
constexpr int kFolders = 50;
constexpr int kPictures = 100;
constexpr int kTopicsPerMap = 24;

// The lists files and entries run in parallel: index i in one belongs to index i in the other. The
// counter round gives each import and each copy-in a folder name not used before. Since dir is
// declared first it is destroyed last, after the store that works inside it.
struct Fixture {
    QTemporaryDir dir;
    QString storeFolder() const { return dir.filePath(QStringLiteral("source/Mind Maps")); }
    QString imagesFolder() const { return dir.filePath(QStringLiteral("source/Images")); }
    QString archive() const { return dir.filePath(QStringLiteral("store.qvrstore")); }
    QStringList files;   // absolute paths of what an archive holds
    QStringList entries; // their entry names
    std::unique_ptr<MindMapStore> store;
    int round = 0;
};

// Kept apart from fixture() so that main can release the fixture while the application object
// still exists, instead of leaving it to static destruction after main has returned.
std::unique_ptr<Fixture> &slot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

// Hangs 24 topics directly on the central one, at heights 0, 30, 60 up to 690, and returns the map
// as XML. fixture() calls it once and uses the result as a template.
QByteArray mapXml(const QString &guid, int index) {
    MindMap map;
    map.newMindMap(guid, true, QStringLiteral("Project %1").arg(index));
    MindMapNode *root = map.centralThemes().first().get();
    for (int i = 0; i < kTopicsPerMap; ++i)
        map.addNode(root, QPointF(300, 30 * i))
            ->setText(QStringLiteral("Step %1 of plan %2 with a few more words").arg(i).arg(index),
                      TextFormatPlain);
    return map.dataOfType(MindMapFormatXml);
}

Fixture &fixture() {
    // A reference to the shared slot, so the assignment below is what later calls find and return.
    std::unique_ptr<Fixture> &f = slot();
    if (f)
        return *f;
    f = std::make_unique<Fixture>();
    QDir().mkpath(f->storeFolder());
    QDir().mkpath(f->imagesFolder());
    CustomImageStore::initLocalImageStore(f->imagesFolder());
    for (int i = 0; i < kPictures; ++i) {
        QImage image(64, 64, QImage::Format_RGB32);
        // Red equals i, so no two pictures have the same pixels, and their hashes and file names
        // differ too. For i = 40 the colour is (40, 215, 24), as 280 % 256 = 24.
        image.fill(qRgb(i, 255 - i, (i * 7) % 256));
        QByteArray png;
        {
            // The inner scope ends the buffer, which writes straight into png, before those bytes
            // are hashed and saved.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        const QString key =
            QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha1).toHex());
        QFile file(QDir(f->imagesFolder()).filePath(key + QStringLiteral(".png")));
        if (file.open(QIODevice::WriteOnly))
            file.write(png);
    }
    // The map is built once with a placeholder GUID, and each file gets its own by text
    // replacement. This spares building 1,000 maps, but the placeholder must occur in the XML
    // exactly as written here.
    const QByteArray base = mapXml(QStringLiteral("GUIDGUIDGUIDGUIDGUIDGUID"), 0);
    for (int i = 0; i < kMaps; ++i) {
        const QByteArray guid = createGUIDString().toLatin1();
        QByteArray xml = base;
        xml.replace("GUIDGUIDGUIDGUIDGUIDGUID", guid);
        QFile file(QDir(f->storeFolder()).filePath(QString::fromLatin1(guid) + QStringLiteral(".qvrx")));
        if (file.open(QIODevice::WriteOnly))
            file.write(xml);
    }
    // Opened only now that the map files are in the folder; manual() later checks that the store
    // really lists 1,000 maps.
    f->store =
        std::make_unique<MindMapStore>(f->storeFolder(), f->dir.filePath(QStringLiteral("source/Caches")));
    f->store->beginUpdate();
    QList<MindMapStoreFolderPtr> folders;
    // Every fifth folder is at the top level and the next four go inside it: folder 7 gets parent
    // 7 - 2 = 5. That makes 10 top folders with 4 subfolders each.
    for (int i = 0; i < kFolders; ++i)
        folders << f->store->addNewFolder(i % 5 == 0 ? nullptr : folders.at(i - i % 5).get(),
                                          QStringLiteral("Folder %1").arg(i));
    int i = 0;
    // Deals the maps out in turn, so map 73 lands in folder 23 and each folder ends up with 1000 /
    // 50 = 20 maps.
    for (const MindMapInfoItemPtr &map : f->store->mindMaps())
        map->setParent(folders.at(i++ % kFolders).get());
    f->store->endUpdate();
    // The index has to be on disk before the copies run, because it is one of the files they copy.
    f->store->saveIndexToFile();

    const QDir store(f->storeFolder());
    for (const QString &name : store.entryList({QStringLiteral("*.qvrx")}, QDir::Files, QDir::Name)) {
        f->files << store.filePath(name);
        f->entries << name;
    }
    const QDir images(f->imagesFolder());
    for (const QString &name : images.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        f->files << images.filePath(name);
        f->entries << QStringLiteral("images/") + name;
    }
    // The index stays last in both lists: copyInSeconds takes the presence of the last entry as
    // the sign of a finished copy.
    f->files << f->store->folderIndexFileName();
    f->entries << QStringLiteral("folder-index.xml");
    // Writes a first archive, so the import benchmark also works when it is run alone.
    f->store->exportToArchive(f->archive());
    return *f;
}

double exportSeconds(Fixture &f) {
    CustomImageStore::initLocalImageStore(f.imagesFolder());
    QElapsedTimer timer;
    timer.start();
    const bool ok = f.store->exportToArchive(f.archive());
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    benchmark::DoNotOptimize(ok);
    return seconds;
}

// The reference of packing: the same files copied as they are into a folder.
double copyOutSeconds(Fixture &f) {
    const QString root = f.dir.filePath(QStringLiteral("copies"));
    // QFile::copy does not overwrite, so copies left by an earlier round would end the run with
    // qFatal.
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/images"));
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < f.files.size(); ++i)
        if (!QFile::copy(f.files.at(i), QDir(root).filePath(f.entries.at(i))))
            qFatal("a file was not copied");
    return double(timer.nsecsElapsed()) * 1e-9;
}

// The reference of merging: those copies copied into a new folder, as a user would bring a
// store's files over by hand.
double copyInSeconds(Fixture &f) {
    const QString source = f.dir.filePath(QStringLiteral("copies"));
    // Lets this benchmark run without the copy-out one before it; the time of that extra copy is
    // thrown away.
    if (!QFile::exists(QDir(source).filePath(f.entries.constLast())))
        copyOutSeconds(f);
    const QString root = f.dir.filePath(QStringLiteral("copied-in-%1").arg(++f.round));
    QDir().mkpath(root + QStringLiteral("/images"));
    QElapsedTimer timer;
    timer.start();
    for (const QString &entry : std::as_const(f.entries))
        if (!QFile::copy(QDir(source).filePath(entry), QDir(root).filePath(entry)))
            qFatal("a file was not copied");
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    QDir(root).removeRecursively();
    return seconds;
}

// Into a store that does not exist yet; making it is not measured.
double importSeconds(Fixture &f) {
    const QString root = f.dir.filePath(QStringLiteral("import-%1").arg(++f.round));
    QDir().mkpath(root + QStringLiteral("/Mind Maps"));
    QDir().mkpath(root + QStringLiteral("/Images"));
    // Pictures are to be merged into the new store's own folder, so the process-wide setting is
    // moved there before the import.
    CustomImageStore::initLocalImageStore(root + QStringLiteral("/Images"));
    // Declared outside the block so that target is destroyed before its folder is removed, while
    // the time survives.
    double seconds = 0;
    {
        MindMapStore target(root + QStringLiteral("/Mind Maps"), root + QStringLiteral("/Caches"));
        QElapsedTimer timer;
        timer.start();
        const auto result = target.importFromArchive(f.archive());
        seconds = double(timer.nsecsElapsed()) * 1e-9;
        // A partial import would give a flattering time, so it ends the process. The message shows
        // -1 if there was no result at all.
        if (!result || result->mindMapsImported() != kMaps)
            qFatal("import brought %d maps", result ? result->mindMapsImported() : -1);
    }
    // The shared store is the source store again.
    f.store =
        std::make_unique<MindMapStore>(f.storeFolder(), f.dir.filePath(QStringLiteral("source/Caches")));
    QDir(root).removeRecursively();
    // The exports that follow need the source pictures again.
    CustomImageStore::initLocalImageStore(f.imagesFolder());
    return seconds;
}

// Calling fixture() before the loop keeps its building out of the figures. The checks expect 1,000
// maps and 1000 + 100 + 1 = 1,101 files, and the loop is not entered if either fails.
void manual(benchmark::State &state, double (*measure)(Fixture &)) {
    Fixture &f = fixture();
    if (!quorvix::bench::expectInput(state, "maps", double(f.store->mindMaps().size()), kMaps) ||
        !quorvix::bench::expectInput(state, "files", double(f.files.size()), kMaps + kPictures + 1))
        return;
    for (auto _ : state)
        state.SetIterationTime(measure(f));
}

void BM_ExportStoreArchive(benchmark::State &state) {
    manual(state, exportSeconds);
}
void BM_CopyFilesOut(benchmark::State &state) {
    manual(state, copyOutSeconds);
}
void BM_ImportStoreArchive(benchmark::State &state) {
    manual(state, importSeconds);
}
void BM_CopyFilesIn(benchmark::State &state) {
    manual(state, copyInSeconds);
}

// Export and import beside copying the files out and in, measured alternately.
void BM_RoundTripBesideFileCopies(benchmark::State &state) {
    Fixture &f = fixture();
    double ours = 0;
    double reference = 0;
    for (auto _ : state) {
        const double exported = exportSeconds(f);
        const double imported = importSeconds(f);
        // C++ leaves open which of the two calls runs first; copyInSeconds fills the folder itself
        // if nothing is there yet.
        reference += copyOutSeconds(f) + copyInSeconds(f);
        ours += exported + imported;
        state.SetIterationTime(exported + imported);
    }
    // An average per round, while the ratio uses the sums: 3 s of ours against 2 s of copying
    // gives 1.5, and those 2 s over 5 rounds show as 400 ms.
    state.counters["copies_ms"] = reference * 1e3 / double(state.iterations());
    state.counters["ratio"] = ours / reference;
}

} // namespace

// Fixed iterations and manual time become part of the reported name, as in
// "/iterations:5/manual_time". The table in main looks results up by that full name, so both must
// change together.
BENCHMARK(BM_ExportStoreArchive)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFilesOut)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportStoreArchive)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFilesIn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripBesideFileCopies)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // Qt reads the platform when the application object is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const quorvix::bench::PrivateUserState home;
    QGuiApplication app(argc, argv);
    // Settings go to the private folder before the core starts.
    UserDefaults::standardUserDefaults().setStorageFile(home.filePath(QStringLiteral("settings.ini")));
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    // Each row names a measured benchmark, its reference and the highest accepted quotient. The
    // round trip has no row, as it reports its own ratio.
    const int status = quorvix::bench::runBenchmarks({
        {"store archive packed ÷ the same files copied", "BM_ExportStoreArchive/iterations:5/manual_time",
         "BM_CopyFilesOut/iterations:5/manual_time", 1.5},
        {"store archive merged ÷ the same files copied", "BM_ImportStoreArchive/iterations:5/manual_time",
         "BM_CopyFilesIn/iterations:5/manual_time", 1.5},
    });
    benchmark::Shutdown();
    // Closes the store and deletes its temporary folder while the application is still alive.
    slot().reset();
    return status;
}
