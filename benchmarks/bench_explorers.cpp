// The local store's sidebar over a store of 10,000 maps in 500 folders, the
// open map three levels down: the first paint beside the store's start-up, a
// refresh after one rename beside the first paint, a keystroke in the
// sidebar's search field beside a 60 Hz frame, a title search with its
// results shown beside the search cache's own query, and the thumbnails the
// first paint reads with thumbnails on.
// The first paint renders the whole sidebar; after a rename or a search the
// frame is the one the window system asks for (what was marked for
// repainting), and painted_px counts its pixels.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include <algorithm>
#include <memory>

#include "base/data_helpers.h"
#include "core/initialize_core.h"
#include "explorers/local/local_mind_map_explorer.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/user_defaults.h"
#include "private_user_state.h"
#include "ratio_report.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/local_provider.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_storage.h"
#include "store/mind_map_store.h"
#include "window/toolbar/map_search_field.h"

using namespace quorvix;

namespace {

// At 20 maps to a folder, 10,000 maps spread evenly over 500 folders; pool() deals them out in
// turn.
constexpr int kMaps = 10000;
constexpr int kFolders = 500;

// Owns the temporary directory that holds the store and its caches. QTemporaryDir deletes the
// directory in its destructor, so the maps on disk live exactly as long as this object.
struct Pool {
    QTemporaryDir dir;
    QString storeFolder() const { return dir.filePath(QStringLiteral("Mind Maps")); }
    QString cachesFolder() const { return dir.filePath(QStringLiteral("Caches")); }
    // Filled in at the end of pool() with the guid of the map that the sidebar is expected to
    // select.
    QString openGuid;
};

// The slot is a function of its own so that main can empty it. The benchmarks share one pool
// through it, and each opens its own MindMapStore on the same two folders.
std::unique_ptr<Pool> &poolSlot() {
    static std::unique_ptr<Pool> pool;
    return pool;
}

// 500 folders: 20 at the top, each with 4 subfolders holding 5 each (a deep third level).
Pool &pool() {
    std::unique_ptr<Pool> &slot = poolSlot();
    // The pool is built once, on the first call. Benchmarks call pool() before their loops, so
    // writing the files is not timed.
    if (slot)
        return *slot;
    slot = std::make_unique<Pool>();
    QDir().mkpath(slot->storeFolder());
    QDir().mkpath(slot->cachesFolder());
    MindMap map;
    // One map is built and serialized with placeholder texts; each file is then a copy of those
    // bytes with the placeholders replaced, which spares building 10,000 maps.
    map.newMindMap(QStringLiteral("GUIDGUIDGUIDGUIDGUIDGUID"), true, QStringLiteral("Project TTTTT"));
    const QByteArray base = map.dataOfType(MindMapFormatXml);
    for (int i = 0; i < kMaps; ++i) {
        const QByteArray guid = createGUIDString().toLatin1();
        QByteArray xml = base;
        xml.replace("GUIDGUIDGUIDGUIDGUIDGUID", guid);
        // Five digits with leading zeros: map 42 becomes "Project 00042". The prefix "Project 01"
        // therefore fits the titles 01000 to 01999, exactly 1,000 maps, and "Project 02" fits
        // another 1,000.
        xml.replace("TTTTT", QByteArray::number(i).rightJustified(5, '0'));
        // The file is named after the same guid that was just written into its content.
        QFile file(QDir(slot->storeFolder()).filePath(QString::fromLatin1(guid) + QStringLiteral(".qvrx")));
        if (file.open(QIODevice::WriteOnly))
            file.write(xml);
    }
    MindMapStore store(slot->storeFolder(), slot->cachesFolder());
    store.beginUpdate();
    QList<MindMapStoreFolderPtr> folders;
    // Each top folder adds 1 + 4 + 4 x 5 = 25 folders, so 20 of them make 500. Changing kFolders
    // alone does not give another tree: the size is tested only between top folders, and there are
    // at most 20 of them.
    for (int top = 0; top < 20 && folders.size() < kFolders; ++top) {
        MindMapStoreFolderPtr t = store.addNewFolder(nullptr, QStringLiteral("Area %1").arg(top));
        folders << t;
        for (int mid = 0; mid < 4; ++mid) {
            MindMapStoreFolderPtr m = store.addNewFolder(t.get(), QStringLiteral("Topic %1").arg(mid));
            folders << m;
            for (int low = 0; low < 5; ++low)
                folders << store.addNewFolder(m.get(), QStringLiteral("Part %1").arg(low));
        }
    }
    int i = 0;
    // Round robin over the folders in the order they were created: the first map goes to folder 0,
    // the 501st to folder 0 again. No map is left directly under the root, which
    // BM_StoreRenameAlone relies on.
    for (const MindMapInfoItemPtr &item : store.mindMaps())
        item->setParent(folders.at(i++ % folders.size()).get());
    store.endUpdate();
    // The open map: in a folder three levels down, half-way through the tree.
    for (const MindMapInfoItemPtr &item : store.mindMaps())
        if (item->folderLevel() == 4 &&
            item->parent()->parent()->parent()->title() == QLatin1String("Area 10")) {
            // At level 4 the map's parent is a "Part" folder, the next one up a "Topic" and the
            // third an "Area", which is the title compared here. The first match is taken.
            slot->openGuid = item->guid();
            break;
        }
    // Written before this store goes out of scope, since the folder tree was made only through
    // this object and later stores are opened from the folders on disk.
    store.saveIndexToFile();
    return *slot;
}

// The main editor, showing the open map.
class ShowingEditor : public EditorInterface {
public:
    QString editorId() const override { return QStringLiteral("bench"); }
    MindMapStorage *currentStorage() const override { return storage.get(); }
    void openStorage(MindMapProvider *provider, const QString &id, const QVariant &) override {
        // A null provider clears the storage, so currentStorage() returns null both then and
        // before the first call.
        storage = provider ? MindMapStorage::make<Storage>(provider, id) : nullptr;
    }
    void asyncOpenMindMap(const QString &, const QString &, const QVariant &) override {}
    bool isEditorModified() const override { return false; }
    bool isAssistantEditor() const override { return false; }
    void commitModelessEditors() override {}
    bool commitEditor() override { return true; }
    void mindMapDeleted(MindMapProvider *, const QString &) override {}
    void mindMapRenamed(MindMapProvider *, const QString &, const QString &) override {}
    void removeProviderEntries(MindMapProvider *) override {}
    struct Storage : MindMapStorage {
        Storage(MindMapProvider *provider, const QString &id) : MindMapStorage(provider, id) {}
    };
    std::shared_ptr<MindMapStorage> storage;
};

// The sidebar in a 1920 x 1080 window.
struct Sidebar {
    explicit Sidebar(MindMapStore &store, bool thumbnails = false) {
        // Written for both values, because the setting outlives the Sidebar: a run with thumbnails
        // would otherwise leave them on for the next one. It has to be set before the explorer is
        // built below.
        UserDefaults::standardUserDefaults().setBool(QStringLiteral("LocalExplorer.ShowThumbnails"),
                                                     thumbnails);
        // The editor has its map open and is registered before the explorer exists, so the open
        // map is already known when the explorer is created and activated.
        editor.openStorage(store.localProvider().get(), pool().openGuid, QVariant());
        EditorInterfaces::registerEditor(&editor);
        window.resize(1920, 1080);
        explorer = std::make_unique<LocalMindMapExplorer>(ExplorerModeBrowsing);
        QWidget *view = explorer->view();
        // Parented before the window is shown: Qt shows existing children along with their window,
        // but not a child that is added to a visible one.
        view->setParent(&window);
        view->setGeometry(0, 0, 260, 1080);
        window.show();
        // Lays the view out at once instead of on a later layout event, so that activation and the
        // first paint already work with the final widget sizes.
        view->layout()->activate();
        explorer->setActive(true);
    }
    ~Sidebar() {
        // The explorer goes first, while the editor is still registered and the window still
        // exists. A benchmark may have reset it already; a second reset does nothing.
        explorer.reset();
        EditorInterfaces::unregisterEditor(&editor);
    }
    // One whole frame of the sidebar.
    void paint() {
        QImage frame(260, 1080, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        // render() draws the view and its child widgets whether or not anything is marked for
        // repainting, so this measures the full cost even when nothing has changed.
        explorer->view()->render(&painter);
    }
    // The next frame as the window system asks for it after a change: the
    // pending layout and what was marked for repainting, nothing else.
    void frame() {
        // Posted events run first, so that repaints marked by a pending layout are included in the
        // update request sent below.
        QCoreApplication::processEvents();
        // The window's update request, without waiting for its timer.
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &request);
    }

    ShowingEditor editor;
    QWidget window;
    std::unique_ptr<LocalMindMapExplorer> explorer;
};

// Counts the pixels the sidebar's widgets repaint.
struct PaintMeter : QObject {
    explicit PaintMeter(QWidget *view) {
        // Build the meter after the sidebar has its widgets: findChildren covers the descendants
        // present now, not the view itself, and widgets created later get no filter.
        for (QWidget *widget : view->findChildren<QWidget *>())
            widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        // The rectangles of a QRegion do not overlap, so their areas add up: 100 x 20 and 50 x 10
        // give 2,500 pixels. Pixels covered by two widgets count once for each.
        if (event->type() == QEvent::Paint)
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(rect.width()) * rect.height();
        // The event must go on to the widget; returning true would stop it from painting.
        return false;
    }
    qint64 pixels = 0;
};

void BM_StoreStartUp(benchmark::State &state) {
    Pool &p = pool();
    for (auto _ : state) {
        auto store = std::make_unique<MindMapStore>(p.storeFolder(), p.cachesFolder());
        benchmark::DoNotOptimize(store->count());
        // Only opening the store counts; tearing it down happens with the clock stopped.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_SidebarFirstPaint(benchmark::State &state) {
    Pool &p = pool();
    MindMapStore store(p.storeFolder(), p.cachesFolder());
    for (auto _ : state) {
        // The store is already open, so the timed part is building the explorer, showing the
        // window, activating and one full paint.
        Sidebar sidebar(store);
        sidebar.paint();
        state.PauseTiming();
        // value(0) gives a null item for an empty selection, so a sidebar that selected nothing
        // fails the check instead of reading out of range.
        if (sidebar.explorer->adapter()->selectedItems().value(0) != store.mindMapByGuid(p.openGuid))
            state.SkipWithError("the open map is not selected");
        // Destroyed while the clock is stopped. The rest of the Sidebar, its window and editor
        // registration, is taken down at the end of the iteration with the clock running again.
        sidebar.explorer.reset();
        state.ResumeTiming();
    }
}

void BM_SidebarRefreshAfterRename(benchmark::State &state) {
    Pool &p = pool();
    MindMapStore store(p.storeFolder(), p.cachesFolder());
    Sidebar sidebar(store);
    sidebar.paint();
    // Uses up the layout and repaints left over from showing the window, so that the meter created
    // later counts only what the renames cause.
    sidebar.frame();
    // A folder whose row is in view (the tree is scrolled to the open map); the
    // rename keeps it in its place.
    MindMapStoreFolder *renamed = nullptr;
    QTreeView *outline = sidebar.explorer->adapter()->outlineView();
    // Walks down from the row at the top edge and stops at the first row that does not fit
    // entirely. There is no early exit on a match, so the lowest visible folder is the one used.
    for (QModelIndex index = outline->indexAt(QPoint(outline->viewport()->width() / 2, 0));
         index.isValid() && outline->visualRect(index).bottom() < outline->viewport()->height();
         index = outline->indexBelow(index))
        if (const MindMapStoreItemPtr item = sidebar.explorer->adapter()->itemForIndex(index); item && item->isFolder())
            renamed = static_cast<MindMapStoreFolder *>(item.get());
    if (!renamed) {
        state.SkipWithError("no folder row in view");
        return;
    }
    const QString title = renamed->title();
    PaintMeter meter(sidebar.explorer->view());
    int i = 0;
    for (auto _ : state) {
        // Alternates so that each pass really changes the title: the first adds the suffix, the
        // second removes it.
        renamed->setTitle(i++ % 2 ? title : title + QStringLiteral(" (renamed)"));
        sidebar.frame();
    }
    // Average per rename, with the divisor kept at 1 or more. For comparison, the whole sidebar is
    // 260 x 1080 = 280,800 pixels.
    state.counters["painted_px"] = double(meter.pixels) / double(std::max<qint64>(1, state.iterations()));
    if (sidebar.explorer->adapter()->selectedItems().value(0) != store.mindMapByGuid(p.openGuid))
        state.SkipWithError("the selection was lost");
}

// What the store itself does for one rename (re-sorting the tree and notifying), without a sidebar.
void BM_StoreRenameAlone(benchmark::State &state) {
    Pool &p = pool();
    MindMapStore store(p.storeFolder(), p.cachesFolder());
    // The cast is valid because the root's children are all folders: pool() moved every map into
    // one of the 500.
    auto *renamed = static_cast<MindMapStoreFolder *>(store.rootFolder()->orderedChildren().first().get());
    int i = 0;
    for (auto _ : state)
        renamed->setTitle(
            QStringLiteral("Area %1").arg(i++ % 2 ? QStringLiteral("00") : QStringLiteral("0")));
}

void BM_SearchFieldKeystroke(benchmark::State &state) {
    Pool &p = pool();
    MindMapStore store(p.storeFolder(), p.cachesFolder());
    Sidebar sidebar(store);
    MapSearchField field;
    field.setSendsWholeSearchString(true);
    sidebar.explorer->setSearchBar(&field);
    // The text grows by one letter a pass. The 21st makes it longer than 20, and it is emptied off
    // the clock with signals blocked, so the explorer does not take the clearing for a search.
    for (auto _ : state) {
        QTest::keyClick(&field, Qt::Key_A);
        if (field.text().size() > 20) {
            state.PauseTiming();
            field.blockSignals(true);
            field.clear();
            field.blockSignals(false);
            state.ResumeTiming();
        }
    }
    // With whole-string sending on, typing alone must not search; a count above zero would mean
    // the loop timed searches as well as keystrokes.
    if (sidebar.explorer->searchCount() != 0)
        state.SkipWithError("a search ran before Return");
}

// Reference: one frame at 60 Hz.
void BM_Frame60Hz(benchmark::State &state) {
    for (auto _ : state)
        state.SetIterationTime(1.0 / 60.0);
}

void BM_TitleSearchShown(benchmark::State &state) {
    Pool &p = pool();
    MindMapStore store(p.storeFolder(), p.cachesFolder());
    Sidebar sidebar(store);
    // Starts on "Project 01" because the loop's first pass sets "Project 02"; from there on each
    // pass replaces the results shown by a different set of the same size.
    sidebar.explorer->setSearchFilter(QStringLiteral("Project 01"));
    sidebar.frame();
    PaintMeter meter(sidebar.explorer->view());
    int i = 0;
    for (auto _ : state) {
        sidebar.explorer->setSearchFilter(i++ % 2 ? QStringLiteral("Project 01")
                                                  : QStringLiteral("Project 02"));
        sidebar.frame();
    }
    state.counters["rows"] = sidebar.explorer->adapter()->rowCount();
    state.counters["painted_px"] = double(meter.pixels) / double(std::max<qint64>(1, state.iterations()));
}

// Reference: the search cache's own query.
void BM_SearchCacheQuery(benchmark::State &state) {
    Pool &p = pool();
    MindMapStore store(p.storeFolder(), p.cachesFolder());
    // Built before the loop, so the figure is the query alone, with the same two search texts as
    // BM_TitleSearchShown.
    std::shared_ptr<MindMapSearchCache> cache = store.localProvider()->buildSearchCache();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache->getSearchMatches(
            i++ % 2 ? QStringLiteral("Project 01") : QStringLiteral("Project 02"), false));
}

void BM_ThumbnailsFirstPaint(benchmark::State &state) {
    Pool &p = pool();
    MindMapStore store(p.storeFolder(), p.cachesFolder());
    int read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts with an empty caches folder, so nothing an earlier pass or benchmark
        // stored there can save a read.
        QDir(p.cachesFolder()).removeRecursively();
        QDir().mkpath(p.cachesFolder());
        state.ResumeTiming();
        Sidebar sidebar(store, true);
        sidebar.paint();
        // The thumbnails the painted rows asked for, read as the event loop would right after.
        sidebar.explorer->adapter()->readRequestedThumbnails();
        // Each pass has a new adapter, so this is the count of one first paint; the last pass is
        // the one reported and checked.
        read = sidebar.explorer->adapter()->thumbnailsRead();
    }
    // Visible rows plus one screenful: 1080 / 73 rows, twice.
    const int limit = 2 * (1080 / 73 + 1);
    // Integer division gives 14 full rows, plus 1 for a partly visible one; twice 15 makes a limit
    // of 30.
    state.counters["thumbnails_read"] = read;
    state.counters["limit"] = limit;
    if (read > limit)
        state.SkipWithError("thumbnails of rows out of view were read");
}

BENCHMARK(BM_StoreStartUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarRefreshAfterRename)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreRenameAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFieldKeystroke)->Unit(benchmark::kMicrosecond);
// The fixed iteration count and manual timing both become part of the reported name, so the
// reporter's entry in main has to spell it "BM_Frame60Hz/iterations:10/manual_time". Change the
// two together.
BENCHMARK(BM_Frame60Hz)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TitleSearchShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCacheQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailsFirstPaint)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Has to precede the QApplication, which chooses its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application so that it is destroyed after it; settings and images below
    // are kept under its folder.
    const quorvix::bench::PrivateUserState home;
    QApplication app(argc, argv);
    // Redirected before initializeCore, so that settings read or written from there on use the
    // private file.
    UserDefaults::standardUserDefaults().setStorageFile(home.filePath(QStringLiteral("settings.ini")));
    initializeCore(CoreService::All);
    CustomImageStore::initLocalImageStore(home.filePath(QStringLiteral("images")));
    benchmark::Initialize(&argc, argv);
    // Benchmarks are matched by name, so renaming one means changing its entries here too.
    quorvix::bench::RatioReporter reporter({
        {"sidebar first paint ÷ store start-up", "BM_SidebarFirstPaint", "BM_StoreStartUp", 2.0},
        {"refresh after a rename ÷ first paint", "BM_SidebarRefreshAfterRename", "BM_SidebarFirstPaint",
         0.25},
        {"store's own rename ÷ first paint", "BM_StoreRenameAlone", "BM_SidebarFirstPaint", 0},
        {"search field keystroke ÷ 60 Hz frame", "BM_SearchFieldKeystroke",
         "BM_Frame60Hz/iterations:10/manual_time", 0.1},
        {"title search shown ÷ search cache query", "BM_TitleSearchShown", "BM_SearchCacheQuery", 1.5},
    });
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    // Deletes the temporary store while the application still exists; left to the static's own
    // destructor, that would happen only after main has returned.
    poolSlot().reset();
    return status;
}
