// The cloud explorer over a folder of 5,000 files in a 1920 × 1080 window, and
// the breadcrumb bar over a 30-folder path.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <memory>

#include "core/initialize_core.h"
#include "explorers/cloud/breadcrumb_bar.h"
#include "explorers/cloud/cloud_explorer.h"
#include "model/custom_image_store.h"
#include "platform/user_defaults.h"
#include "private_user_state.h"
#include "ratio_report.h"
#include "store/cloud/cloud_service.h"
#include "store/mind_map_provider.h"

namespace {

using namespace quorvix;

// Three in every four of these are maps with a picture on disk, so 3,750 PNG files are written
// when the folder is built.
constexpr int BenchFileCount = 5000;

class BenchCloudProvider : public MindMapProvider {
public:
    BenchCloudProvider() : MindMapProvider(ProviderType::Dropbox) {}
    QString title() const override { return QStringLiteral("BenchCloud"); }
};

// The folder on disk: maps with a thumbnail picture each, and other files.
struct BenchFolder {
    BenchFolder() {
        QImage picture(120, 80, QImage::Format_RGB32);
        for (int i = 0; i < BenchFileCount; ++i) {
            // Indexes 0, 1 and 2 of each four are maps and index 3 is a PDF, which gets no picture
            // and no entry in thumbnailFiles.
            const bool map = i % 4 != 3;
            const QString name = QStringLiteral("Project %1").arg(i) + (map ? QStringLiteral(".qvrx") : QStringLiteral(".pdf"));
            auto item = std::make_shared<FileListItem>(map ? FileListItemType::MindMap : FileListItemType::Pdf);
            item->setFileName(name);
            item->setPath(QStringLiteral("/Work/") + name);
            // Evaluated left to right as ((i * 37) % 86400) * 30 seconds: item 1 is 1,110 s after
            // the start, item 2335 is 2,591,850 s after it, and item 2336 wraps round to 960 s. No
            // two files share a time, and the wrap makes the date order differ from the order of
            // creation, so sorting by date has real work to do.
            item->setModified(QDateTime(QDate(2026, 1, 1), QTime(9, 0)).addSecs(i * 37 % 86400 * 30));
            item->setSize(quint64(1000 + i));
            items << item;
            if (map) {
                // The one image is refilled for each map; the hue stays within 0 to 359 and
                // neighbouring maps differ in colour.
                picture.fill(QColor::fromHsv(i % 360, 160, 220));
                picture.save(directory.filePath(QStringLiteral("%1.png").arg(i)));
                // Keyed by the item's path, since getThumbnailForFileId() looks the picture up
                // with the file id it is given.
                thumbnailFiles.insert(item->path(), directory.filePath(QStringLiteral("%1.png").arg(i)));
            }
        }
    }
    // What a lister makes from its listing: new items.
    FileListItems freshItems() const {
        // Every call allocates new item objects, so a listing shares none with the one before it
        // and sorting or replacing one leaves the master list as it was.
        FileListItems copies;
        copies.reserve(items.size());
        for (const FileListItemPtr &item : items) {
            auto copy = std::make_shared<FileListItem>(item->type());
            copy->setFileName(item->fileName());
            copy->setPath(item->path());
            copy->setModified(item->modified());
            copy->setSize(item->size());
            copies << copy;
        }
        return copies;
    }
    QTemporaryDir directory;
    FileListItems items;
    QHash<QString, QString> thumbnailFiles;
};

// Built on the first call and shared by all the benchmarks until the program exits; that first
// call pays for writing the pictures.
BenchFolder &benchFolder() {
    static BenchFolder folder;
    return folder;
}

// A cloud that is always authorized and takes its thumbnails from the pictures in benchFolder(),
// counting each request.
class BenchCloud : public CloudService {
public:
    BenchCloud() : CloudService(QStringLiteral("BenchCloud")) {}
    void instantiateProvider() override { m_provider = std::make_shared<BenchCloudProvider>(); }
    std::shared_ptr<MindMapProvider> provider() const override { return m_provider; }
    bool isAuthorized() const override { return true; }
    QImage getThumbnailForFileId(const QString &fileId) override {
        // Counted before the lookup, so a request for a file without a picture, answered with a
        // null image, counts as well.
        ++thumbnailsRead;
        const QString file = benchFolder().thumbnailFiles.value(fileId);
        return file.isEmpty() ? QImage() : QImage(file);
    }
    int thumbnailsRead = 0;

private:
    std::shared_ptr<MindMapProvider> m_provider;
};

// Lists the bench folder from the event loop rather than inside the call, so a caller sees busy()
// true until a later turn delivers the result.
class BenchLister : public CloudListerTask {
public:
    bool busy() const override { return m_busy; }
    void cancel() override {
        m_busy = false;
        // Makes an answer already on its way stale: a load started at generation 0 finds 1 here
        // when its timer fires, and returns without reporting.
        ++m_generation;
        CloudListerTask::cancel();
    }
    void loadContentsOfFolderId(const QString &folderId, quint32 typeMask, bool sortOnDate) override {
        m_busy = true;
        const int generation = m_generation;
        // The zero timer fires on the next turns of the event loop, so whoever waits for the
        // listing has to keep processing events, as settle() does.
        QTimer::singleShot(0, [this, folderId, typeMask, sortOnDate, generation] {
            if (generation != m_generation)
                return;
            FileListItems items = filterFileListItems(benchFolder().freshItems(), typeMask);
            sortFileListItems(items, sortOnDate);
            // Cleared before the delegate is told, so the delegate finds the lister idle and a
            // load it starts from the callback keeps its own busy flag.
            m_busy = false;
            if (listerDelegate())
                listerDelegate()->listerCompleted(items, folderId, ListerResult::Online);
        });
    }
    void loadSearchResults(const QString &, bool) override {}

private:
    bool m_busy = false;
    int m_generation = 0;
};

class BenchExplorer : public CloudExplorer {
public:
    explicit BenchExplorer(std::shared_ptr<CloudService> service) : CloudExplorer(0, std::move(service)) {}
    QString explorerClassName() const override { return QStringLiteral("BenchCloudExplorer"); }
    // The explorer is the lister's delegate: without this the listing would be made and reported
    // to nobody, and the rows would never change.
    std::shared_ptr<CloudListerTask> instantiateLister() override {
        auto lister = std::make_shared<BenchLister>();
        lister->setListerDelegate(this);
        return lister;
    }
    // A single level, the folder that every item's path begins with.
    void rebuildStackForCurrentMindMap() override { setPathStack({QStringLiteral("/Work/")}); }
};

// The explorer in a 1920 × 1080 window, listed once.
struct ShownExplorer {
    ShownExplorer() {
        cloud = CloudService::make<BenchCloud>();
        cloud->setInitialized(true);
        explorer = std::make_unique<BenchExplorer>(cloud);
        QWidget *view = explorer->view();
        view->resize(1920, 1080);
        view->show();
        // Painting starts once the window is exposed.
        QElapsedTimer waited;
        waited.start();
        // The window handle is null until the native window exists, hence both tests. After three
        // seconds the wait is given up and the set-up goes on regardless.
        while ((!view->windowHandle() || !view->windowHandle()->isExposed()) && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        explorer->setActive(true);
        settle();
    }
    ~ShownExplorer() {
        // The explorer goes first, so that the session ends with no explorer left on it; the
        // members' own destruction would come only after terminateSession().
        explorer.reset();
        cloud->terminateSession();
    }
    void settle() {
        // Events must be processed here because the lister's answer arrives through a timer on
        // this same thread.
        while (explorer->listerBusy())
            QCoreApplication::processEvents();
        paint();
    }
    // The rows laid out and painted with their thumbnails, as the screen settles on them.
    void paint() {
        // The list lays its rows out in batches on the event loop: the first screenful counts.
        CloudTableView *table = explorer->tableView();
        // Looks for a row 4 pixels above the bottom of the viewport: once there is one, the screen
        // is full. An empty list skips the loop, and a list too short to reach that point ends it
        // after 100 turns.
        for (int turn = 0; turn < 100 && explorer->adapter()->rowCount() > 0 &&
                           !table->indexAt(QPoint(4, table->viewport()->height() - 4)).isValid();
             ++turn)
            QCoreApplication::processEvents();
        // repaint() paints before it returns, where update() would only queue the painting and
        // leave it out of the measured time.
        table->viewport()->repaint();
        // The painted rows' thumbnails, read one an event-loop turn, then painted.
        for (int turn = 0; turn < 1000 && explorer->adapter()->requestedThumbnailCount() > 0; ++turn)
            QCoreApplication::processEvents();
        table->viewport()->repaint();
    }
    std::shared_ptr<BenchCloud> cloud;
    std::unique_ptr<BenchExplorer> explorer;
};

// Reference: what the lister itself does with the listing: filter and sort.
void BM_ListerFilterAndSort(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Copied anew outside the timing, since sorting a list that an earlier iteration had
        // already sorted would be a different amount of work.
        FileListItems items = benchFolder().freshItems();
        state.ResumeTiming();
        items = filterFileListItems(items, FileListAllTypesMask);
        sortFileListItems(items, false);
        benchmark::DoNotOptimize(items);
    }
}

// Reference: the lister's whole listing of the folder: its items made from what it read, filtered, sorted.
void BM_ListerListing(benchmark::State &state) {
    bool onDate = false;
    for (auto _ : state) {
        // Alternating as the switch does: by date, then by name.
        onDate = !onDate;
        // Unlike in BM_ListerFilterAndSort, making the items is timed here, because a switch of
        // the sort order has the lister make them again too.
        FileListItems items = filterFileListItems(benchFolder().freshItems(), FileListAllTypesMask);
        sortFileListItems(items, onDate);
        benchmark::DoNotOptimize(items);
    }
}

// The online answer shown (rows replaced and painted) after the interim one.
void BM_OnlineAnswerAfterInterim(benchmark::State &state) {
    ShownExplorer shown;
    for (auto _ : state) {
        // The interim answer, its painting and the making of both listings stay untimed; only the
        // replacement of the rows and their repainting are measured.
        state.PauseTiming();
        // Counted over both answers: the online one takes over the thumbnails of the interim one.
        shown.cloud->thumbnailsRead = 0;
        shown.explorer->adapter()->removeAllObjects(); // as a listing starts
        FileListItems items = filterFileListItems(benchFolder().freshItems(), FileListAllTypesMask);
        sortFileListItems(items, false);
        shown.explorer->listerCompleted(items, QStringLiteral("/Work/"), ListerResult::Interim);
        shown.paint();
        // A second set of item objects with the same paths, so the rows can be matched by what the
        // items hold but not by their pointers.
        FileListItems online = filterFileListItems(benchFolder().freshItems(), FileListAllTypesMask);
        sortFileListItems(online, false);
        state.ResumeTiming();
        shown.explorer->listerCompleted(online, QStringLiteral("/Work/"), ListerResult::Online);
        shown.paint();
    }
    // Visible rows plus one screenful: 1080 / 73 rows, twice.
    const int limit = 2 * (1080 / 73 + 1);
    // The count starts again in every iteration, so this is the figure of the last one.
    state.counters["thumbnails_read"] = shown.cloud->thumbnailsRead;
    // 1080 / 73 is 14 in whole numbers, plus one for a row cut off, doubled: more than 30 reads is
    // an error.
    if (shown.cloud->thumbnailsRead > limit)
        state.SkipWithError("thumbnails of rows out of view were read");
    if (shown.cloud->thumbnailsRead == 0)
        state.SkipWithError("no thumbnail was read: the rows were not painted");
}

// Sort order switched: the listing in the other order, shown.
void BM_SwitchSortOrder(benchmark::State &state) {
    ShownExplorer shown;
    bool onDate = false;
    for (auto _ : state) {
        // Flipped each time, so from the second iteration on every call really changes the order;
        // the first asks for the date, as in BM_ListerListing.
        onDate = !onDate;
        shown.explorer->setSortOnDate(onDate);
        shown.settle();
    }
    // Ends on the order by name whether the number of iterations was odd or even.
    shown.explorer->setSortOnDate(false);
}

// One resize step of a breadcrumb bar over a 30-folder path: which buttons show, then a paint.
void BM_BreadcrumbResizeStep(benchmark::State &state) {
    QString path = QStringLiteral("/");
    for (int i = 0; i < 30; ++i)
        path += QStringLiteral("Folder %1/").arg(i);
    BreadcrumbBar bar;
    bar.resize(1200, 22);
    bar.setPathItems(BreadcrumbBar::relativePathToPathItems(path));
    QImage canvas(1200, 22, QImage::Format_ARGB32_Premultiplied);
    int width = 1200;
    for (auto _ : state) {
        // Runs 1200, 1193, 1186 and so on down to 199, then starts again at 1200, so the
        // iterations pass through 144 widths with different buttons fitting.
        width = width > 200 ? width - 7 : 1200;
        bar.resize(width, 22);
        // Called directly because the bar is never shown, and Qt holds back the resize event of a
        // hidden widget.
        bar.updateVisibleButtons();
        // The canvas keeps its full width, so without this the pixels of a wider step would remain
        // beside a narrower bar.
        canvas.fill(Qt::transparent);
        bar.render(&canvas);
    }
}

// Measures nothing: it reports a fixed 1/60 s, about 16,667 µs, so that a frame can stand as a
// reference in the ratios. A tenth of it is about 1,667 µs.
void BM_Frame60Hz(benchmark::State &state) {
    for (auto _ : state)
        state.SetIterationTime(1.0 / 60.0);
}

// Registration order is the running order by default, so in a full run the shared folder is built
// in the paused part of this first benchmark.
BENCHMARK(BM_ListerFilterAndSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListerListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnlineAnswerAfterInterim)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchSortOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BreadcrumbResizeStep)->Unit(benchmark::kMicrosecond);
// The fixed iterations and manual time become part of the benchmark's name, which the ratio table
// in main() spells out; a change here has to be repeated there.
BENCHMARK(BM_Frame60Hz)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    // Has to come before the QApplication, whose constructor picks the platform plugin; no display
    // is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const quorvix::bench::PrivateUserState home;
    QApplication app(argc, argv);
    // Settings are pointed at the private directory before initializeCore() runs, so what it reads
    // or writes there is not the user's own file.
    UserDefaults::standardUserDefaults().setStorageFile(home.filePath(QStringLiteral("settings.ini")));
    initializeCore(CoreService::All);
    benchmark::Initialize(&argc, argv);
    // Each row names a measured benchmark and its reference exactly as registered, followed by the
    // figure for their ratio.
    quorvix::bench::RatioReporter reporter({
        {"online answer shown after the interim ÷ lister's filter and sort", "BM_OnlineAnswerAfterInterim",
         "BM_ListerFilterAndSort", 2.0},
        {"sort order switched ÷ the lister's listing", "BM_SwitchSortOrder", "BM_ListerListing", 2.0},
        {"breadcrumb resize step ÷ 60 Hz frame", "BM_BreadcrumbResizeStep",
         "BM_Frame60Hz/iterations:10/manual_time", 0.1},
    });
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    return status;
}
