// The Icon tab and picture insertion, each figure beside its reference
// measured in the same run:
// - opening the stock page (183 icons), an emoji page of 500 and an own-icons
//   page of 2,000 for the first time in a shown Icon tab, beside decoding the
//   visible pictures alone (goal: at most
//   1.2; the counters show the decodes, which must equal the visible items,
//   and the decodes after scrolling down and back, which must be 0);
// - the history page's scan of a 10,000- and a 50,000-topic map beside
//   MindMap::collectReferencedIcons (goal: at most 1.2);
// - an icon picked on the stock page with 1,000 topics selected beside
//   MindMap::selectIcon alone (goal: at most 1.05);
// - a 6000 × 4000 picture added at the thumbnail size beside decoding and
//   scaling it alone (goal: at most 1.3).
#include <benchmark/benchmark.h>
#include <sys/time.h>

#include <QApplication>
#include <QDir>
#include <QPixmapCache>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <vector>

#include "canvas_bench_support.h"
#include "private_user_state.h"
#include "ratio_report.h"
#include "core/initialize_core.h"
#include "model/custom_image_settings.h"
#include "model/custom_image_store.h"
#include "model/emoji_icon_store.h"
#include "model/flat_stock_icons.h"
#include "model/image_utilities.h"
#include "model/node_icon.h"
#include "model/stock_icons.h"
#include "panels/icons/icon_browsers.h"
#include "panels/icons/icon_picker_panel.h"
#include "panels/pictures/custom_image_handler.h"
#include "platform/user_defaults.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

QTemporaryDir &benchFolder() {
    static QTemporaryDir dir;
    return dir;
}

void prepareIconSources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString folder = benchFolder().filePath(QStringLiteral("icons"));
    QDir().mkpath(folder);
    std::shared_ptr<CustomImageStore> store = CustomImageStore::initCustomIconStore(folder, false);
    for (int i = 0; i < 2000; ++i) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(QColor::fromRgb(quint32(0xff000000u | (i * 2654435761u))));
        store->importImage(image, 240);
    }
    // A store the user filled earlier, not one written a moment ago: its
    // folder's listing may be kept between openings.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const timeval times[2] = {{time_t(earlier.toSecsSinceEpoch()), 0},
                              {time_t(earlier.toSecsSinceEpoch()), 0}};
    utimes(QFile::encodeName(store->imagesDirectory()).constData(), times);
    QString emojis;
    for (int i = 0; i < 500; ++i)
        emojis += QString::fromUcs4(std::u32string(1, char32_t(0x1F300 + i)).c_str(), 1);
    EmojiIconStore::instance().addEmojis(emojis, 0);
}

class NoPicks : public IconSelectorTarget {
public:
    void stockIconSelected(const QString &) override {}
    void customIconSelected(const QImage &, double) override {}
};

class NoIconCommands : public IconPickerPanelDelegate {
public:
    void iconPickerIconPicked(const QString &, bool) override {}
    void addIconFromImage(const QImage &, double) override {}
};

// The Icon tab as the window shows it, its last page the history page.
std::unique_ptr<EmbeddedIconPickerController> shownIconTab(IconPickerPanelDelegate *delegate) {
    UserDefaults::standardUserDefaults().setString(
        IconPickerSelectedTabKey,
        EmbeddedIconPickerController::pageIdentifier(EmbeddedIconPickerController::HistoryPage));
    auto panel = std::make_unique<EmbeddedIconPickerController>(delegate);
    panel->view()->resize(260, 510);
    panel->view()->show();
    panel->view()->grab();
    return panel;
}

int visibleItemsOf(IconBrowserViewController *browser) {
    const QRect area = browser->browserView()->viewport()->rect();
    int count = 0;
    for (int row = 0; row < browser->model()->rowCount(); ++row)
        if (browser->browserView()->visualRect(browser->model()->index(row, 0)).intersects(area))
            ++count;
    return count;
}

// A page opened for the first time in a shown Icon tab: its grid built,
// shown, the strip handed to it, and both painted.
void openPage(benchmark::State &state, int page) {
    prepareIconSources();
    NoIconCommands delegate;
    int visible = 0;
    qint64 decodes = 0;
    qint64 redecodes = 0;
    // The program's one-time costs (fonts, style, the strip's pictures, the
    // picture files' first read) are paid once per process, not per page: one
    // page opened untimed leaves the process as warm as the reference finds it.
    {
        auto warmUp = shownIconTab(&delegate);
        warmUp->selectPage(page);
        warmUp->view()->grab();
    }
    for (auto _ : state) {
        state.PauseTiming();
        QPixmapCache::clear();
        auto panel = shownIconTab(&delegate);
        const qint64 before = IconBrowserModel::decodeCount();
        state.ResumeTiming();
        panel->selectPage(page);
        panel->strip()->view()->grab();
        panel->tabs()->currentWidget()->grab();
        state.PauseTiming();
        decodes = IconBrowserModel::decodeCount() - before;
        IconBrowserViewController *browser = panel->builtBrowser(page);
        visible = visibleItemsOf(browser);
        QScrollBar *bar = browser->browserView()->verticalScrollBar();
        bar->setValue(bar->maximum() / 3);
        panel->view()->grab();
        const qint64 afterDown = IconBrowserModel::decodeCount();
        bar->setValue(0);
        panel->view()->grab();
        bar->setValue(bar->maximum() / 3);
        panel->view()->grab();
        redecodes = IconBrowserModel::decodeCount() - afterDown;
        panel.reset();
        state.ResumeTiming();
    }
    state.counters["decodes"] = double(decodes);
    state.counters["visible"] = double(visible);
    state.counters["redecodes_after_scrolling"] = double(redecodes);
}

// The visible pictures decoded and scaled to the item alone.
void decodeVisible(benchmark::State &state) {
    prepareIconSources();
    const int kind = int(state.range(0));
    const int visible = int(state.range(1));
    const QStringList stock = FlatStockIcons::flatStockIcons().orderedIconNames();
    const QStringList emojis = EmojiIconStore::instance().emojis();
    const QStringList keys = CustomImageStore::customIconStore()->imageHashes();
    for (auto _ : state) {
        for (int row = 0; row < visible; ++row) {
            QImage image = kind == 0 ? StockIcons::instance().iconNamed(stock.at(row))
                           : kind == 1
                               ? EmojiIconStore::instance().emojiImage(emojis.at(row), 32)
                               : CustomImageStore::customIconStore()->customImageWithHash(keys.at(row));
            benchmark::DoNotOptimize(
                QPixmap::fromImage(image.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    }
}

void BM_OpenStockPage(benchmark::State &state) {
    openPage(state, EmbeddedIconPickerController::StockPage);
}
void BM_OpenEmojiPage(benchmark::State &state) {
    openPage(state, EmbeddedIconPickerController::EmojiPage);
}
void BM_OpenOwnIconsPage(benchmark::State &state) {
    openPage(state, EmbeddedIconPickerController::CustomPage);
}

// The page without its pictures: what the ratio leaves to the grid itself.
void BM_DecodeVisibleOnly(benchmark::State &state) {
    decodeVisible(state);
}

// ---- the history's scan ----------------------------------------------------

// The canvases built so far; released before the program's own singletons go at exit.
std::map<int, std::unique_ptr<StrictCanvas>> &iconCanvases() {
    static std::map<int, std::unique_ptr<StrictCanvas>> all;
    return all;
}

StrictCanvas &iconCanvas(int count) {
    auto &slot = iconCanvases()[count];
    if (!slot) {
        slot = std::make_unique<StrictCanvas>();
        buildStrictCanvas(*slot, count);
        const QStringList names = FlatStockIcons::flatStockIcons().orderedIconNames().mid(0, 40);
        int i = 0;
        for (const MindMapNodePtr &node : slot->map->nodes()) {
            ++i;
            if (i % 3 == 0)
                node->setIconName(names.at(i % names.size()));
            else if (i % 7 == 0)
                node->setIconName(CustomIconNamePrefix +
                                  QStringLiteral("%1").arg(i % 30, 40, 10, QLatin1Char('a')));
        }
    }
    return *slot;
}

void BM_HistoryScan(benchmark::State &state) {
    StrictCanvas &canvas = iconCanvas(int(state.range(0)));
    NoPicks target;
    IconHistoryViewController history(&target);
    history.setEnabled(true);
    for (auto _ : state)
        history.mindMapChanged(canvas.map.get());
    state.counters["entries"] = double(history.mapIcons().size());
}

void BM_CollectReferencedIcons(benchmark::State &state) {
    StrictCanvas &canvas = iconCanvas(int(state.range(0)));
    for (auto _ : state) {
        QSet<QString> names;
        canvas.map->collectReferencedIcons(names);
        benchmark::DoNotOptimize(names);
    }
}

// ---- a pick with 1,000 topics selected -------------------------------------

class MapIconDelegate : public IconPickerPanelDelegate {
public:
    explicit MapIconDelegate(MindMap *map) : m_map(map) {}
    void iconPickerIconPicked(const QString &name, bool) override {
        m_map->selectIcon(name, NoIconCustomScale);
    }
    void addIconFromImage(const QImage &, double) override {}

private:
    MindMap *m_map;
};

void selectThousand(MindMap *map) {
    map->setSelectedElement(nullptr);
    int selected = 0;
    for (const MindMapNodePtr &node : map->nodes()) {
        if (!node->parent())
            continue;
        map->toggleSelection(node.get(), false);
        if (++selected == 1000)
            break;
    }
}

// Each on a fresh map of its own, the same number of picks (the undo stack grows alike).
void BM_PickIconThousandSelected(benchmark::State &state) {
    StrictCanvas &canvas = iconCanvas(10001);
    selectThousand(canvas.map.get());
    MapIconDelegate delegate(canvas.map.get());
    EmbeddedIconPickerController panel(&delegate);
    panel.view();
    panel.setEnabled(true);
    const QStringList names = FlatStockIcons::flatStockIcons().orderedIconNames();
    int i = 0;
    for (auto _ : state)
        panel.stockIconSelected(names.at(++i % 2));
}

void BM_SelectIconAlone(benchmark::State &state) {
    StrictCanvas &canvas = iconCanvas(10002);
    selectThousand(canvas.map.get());
    const QStringList names = FlatStockIcons::flatStockIcons().orderedIconNames();
    int i = 0;
    for (auto _ : state)
        canvas.map->selectIcon(names.at(++i % 2), NoIconCustomScale);
}

// ---- a large dropped picture ------------------------------------------------

class BenchStorage : public MindMapStorage {
public:
    BenchStorage(MindMapProvider *provider, const QString &id) : MindMapStorage(provider, id) {}
};

class BenchEditor : public EditorInterface {
public:
    QString editorId() const override { return QStringLiteral("bench"); }
    MindMapStorage *currentStorage() const override { return storage; }
    void openStorage(MindMapProvider *, const QString &, const QVariant &) override {}
    void asyncOpenMindMap(const QString &, const QString &, const QVariant &) override {}
    bool isEditorModified() const override { return false; }
    bool isAssistantEditor() const override { return false; }
    void commitModelessEditors() override {}
    bool commitEditor() override { return true; }
    void mindMapDeleted(MindMapProvider *, const QString &) override {}
    void mindMapRenamed(MindMapProvider *, const QString &, const QString &) override {}
    void removeProviderEntries(MindMapProvider *) override {}
    MindMapStorage *storage = nullptr;
};

QString largePicture() {
    const QString path = benchFolder().filePath(QStringLiteral("large.png"));
    if (!QFile::exists(path)) {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QLinearGradient(0, 0, 6000, 4000));
        for (int i = 0; i < 200; ++i)
            painter.fillRect(QRect((i * 97) % 6000, (i * 53) % 4000, 300, 200),
                             QColor::fromHsv(i % 360, 180, 200));
        painter.end();
        image.save(path, "PNG");
    }
    return path;
}

void BM_AddLargePictureAtThumbnailSize(benchmark::State &state) {
    const QString path = largePicture();
    StrictCanvas &canvas = iconCanvas(100);
    canvas.map->setImageStore(
        std::make_shared<CustomImageStore>(benchFolder().filePath(QStringLiteral("map"))));
    MindMapProvider provider(ProviderType::Dropbox);
    auto storage = MindMapStorage::make<BenchStorage>(&provider, QStringLiteral("Maps/bench.qvrx"));
    BenchEditor editor;
    editor.storage = storage.get();
    MindMapNode *topic = canvas.map->centralThemes().first().get();
    for (auto _ : state) {
        canvas.map->setSelectedElement(topic);
        CustomImageHandler handler(canvas.viewer.get(), &editor);
        handler.setForceUnlinked(true);
        benchmark::DoNotOptimize(handler.addImageFromFile(path));
    }
    storage->dispose();
}

void BM_DecodeAndScaleAlone(benchmark::State &state) {
    const QString path = largePicture();
    const int limit = int(CustomImageSettings::customImageSettings().thumbnailSize());
    for (auto _ : state) {
        const QImage image = decodeImageFile(path);
        benchmark::DoNotOptimize(scaledImageCopy(image, limit, limit * 4000 / 6000));
    }
}

} // namespace

// The figures and their references are measured alike in several
// repetitions run in an interleaved order (see main), their medians
// compared: one delay of the shared machine then decides neither side.
// The pages of a fraction of a millisecond are opened many times in each;
// the history's scans, far within their goal, run once each.
constexpr int QuickRepetitions = 15;
constexpr int SlowRepetitions = 5;
BENCHMARK(BM_OpenStockPage)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(QuickRepetitions);
BENCHMARK(BM_DecodeVisibleOnly)
    ->Args({0, 66})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(QuickRepetitions);
BENCHMARK(BM_OpenEmojiPage)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(SlowRepetitions);
BENCHMARK(BM_DecodeVisibleOnly)
    ->Args({1, 78})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(SlowRepetitions);
BENCHMARK(BM_OpenOwnIconsPage)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(QuickRepetitions);
BENCHMARK(BM_DecodeVisibleOnly)
    ->Args({2, 45})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(QuickRepetitions);
BENCHMARK(BM_HistoryScan)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectReferencedIcons)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickIconThousandSelected)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12)
    ->Repetitions(2 * QuickRepetitions);
BENCHMARK(BM_SelectIconAlone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12)
    ->Repetitions(2 * QuickRepetitions);
BENCHMARK(BM_AddLargePictureAtThumbnailSize)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(SlowRepetitions);
BENCHMARK(BM_DecodeAndScaleAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(SlowRepetitions);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The icon lists and the history go to a private data folder.
    const quorvix::bench::PrivateUserState home;
    QApplication app(argc, argv);
    initializeCore(CoreService::AllButLayout);
    // Repetitions run in an interleaved order unless the command line says
    // otherwise (a later flag wins).
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleaved);
    int argumentCount = int(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
    RatioReporter reporter({
        {"stock page (183) ÷ its visible decodes", "BM_OpenStockPage/iterations:20/repeats:15",
         "BM_DecodeVisibleOnly/0/66/iterations:20/repeats:15", 1.2},
        {"emoji page (500) ÷ its visible decodes", "BM_OpenEmojiPage/iterations:5/repeats:5",
         "BM_DecodeVisibleOnly/1/78/iterations:5/repeats:5", 1.2},
        {"own-icons page (2,000) ÷ its visible decodes", "BM_OpenOwnIconsPage/iterations:20/repeats:15",
         "BM_DecodeVisibleOnly/2/45/iterations:20/repeats:15", 1.2},
        {"history scan ÷ collectReferencedIcons, 10,000", "BM_HistoryScan/10000",
         "BM_CollectReferencedIcons/10000", 1.2},
        {"history scan ÷ collectReferencedIcons, 50,000", "BM_HistoryScan/50000",
         "BM_CollectReferencedIcons/50000", 1.2},
        {"pick with 1,000 selected ÷ selectIcon alone",
         "BM_PickIconThousandSelected/iterations:12/repeats:30",
         "BM_SelectIconAlone/iterations:12/repeats:30", 1.05},
        {"6000 × 4000 picture added ÷ decode and scale alone",
         "BM_AddLargePictureAtThumbnailSize/iterations:3/repeats:5",
         "BM_DecodeAndScaleAlone/iterations:3/repeats:5", 1.3},
    });
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    iconCanvases().clear();
    return status;
}
