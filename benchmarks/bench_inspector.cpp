// The inspector's Outline and Slides tabs on generated maps, each figure
// beside its reference measured in the same run:
// - showing the hierarchy of a 10,000- and a 50,000-topic map (with stored
//   outline-collapsed flags) beside filling a QStandardItemModel of the same
//   tree into the same QTreeView (goal: at most 1.5 times; 50k / 10k at most 6);
// - scrolling one page of the 50,000-topic outline beside one canvas frame of
//   the same map (goal: at most 0.5), with the rows painted counted;
// - the refresh after one text edit of the 50,000-topic map beside a frame
//   (goal: at most 1);
// - one slide thumbnail beside MindMapPainter::createSlideThumbnail of the same
//   topics (goal: at most 1.2), and the export of 20 slides of a 10,000-topic
//   map beside 20 createSlideExport calls with PNG encoding (goal: at most 1.15).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "canvas_bench_support.h"
#include "core/initialize_core.h"
#include "layout/mind_map_painter.h"
#include "model/map_slides.h"
#include "window/outliner/outline_view_adapter.h"
#include "window/slides/slides_view_controller.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

// Canvases built so far, keyed by topic count. A function-local static would otherwise live past
// the end of main, so main empties it while the application object still exists.
std::map<int, std::unique_ptr<StrictCanvas>> &canvases() {
    static std::map<int, std::unique_ptr<StrictCanvas>> all;
    return all;
}

// Builds the canvas for a topic count on first request and hands the same one to each later
// caller. What one benchmark changes in the map, such as an edited text, therefore stays for the
// next benchmark of that count.
StrictCanvas &canvas(int count) {
    auto &slot = canvases()[count];
    if (!slot) {
        slot = std::make_unique<StrictCanvas>();
        buildStrictCanvas(*slot, count);
        // Every seventh topic with children is folded in the outline.
        int i = 0;
        // The counter moves only for topics that have children, because the left side of && is
        // tested first. The 7th, 14th and 21st parent are folded, however many leaves lie between
        // them.
        for (const MindMapNodePtr &node : slot->map->nodes())
            if (node->childCount() > 0 && ++i % 7 == 0)
                node->setOutlineCollapsed(true);
    }
    return *slot;
}

// Mean time of one 1920 by 1080 canvas frame in milliseconds. One frame is drawn before the clock
// starts, so first-time work stays out of the figure. Five timed frames taking 50,000,000 ns
// together give 50 ms, hence 10 ms a frame.
double frameMs(StrictCanvas &c) {
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    frame(*c.viewer, image);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 5; ++i)
        frame(*c.viewer, image);
    return double(clock.nsecsElapsed()) / 1e6 / 5;
}

// Copies a topic and its subtree into standard items, using the adapter's own text functions so
// both views show equal strings. The parent item owns each new row. Folded items are listed parent
// before descendant, and the pointers hold only as long as the model does.
void fillStandardItems(QStandardItem *parent, MindMapNode *node, QList<QStandardItem *> &folded) {
    auto *item =
        new QStandardItem(OutlineViewAdapter::singleLineText(OutlineViewAdapter::displayTextOf(node)));
    parent->appendRow(item);
    if (node->outlineCollapsed() && node->childCount() > 0)
        folded.append(item);
    for (const MindMapNodePtr &child : node->children())
        fillStandardItems(item, child.get(), folded);
}

// An outline view joined to its adapter, shown but not yet enabled. Callers enable and unhide the
// adapter, then grab the viewport. Members are destroyed in reverse order, so the adapter outlives
// the view it was given.
struct OutlineFixture {
    explicit OutlineFixture(StrictCanvas &c) : adapter(c.viewer.get()) {
        view.resize(300, 1080);
        adapter.setOutlineView(&view);
        view.show();
    }
    OutlineViewAdapter adapter;
    OutlineListView view;
};

// Each round times the outline and then the reference, so the benchmark's own time column covers
// both along with their setup. The counters carry the separate figures, taken from the last round.
void BM_OutlineShowHierarchy(benchmark::State &state) {
    StrictCanvas &c = canvas(int(state.range(0)));
    double showMs = 0;
    double referenceMs = 0;
    for (auto _ : state) {
        OutlineFixture f(c);
        QElapsedTimer clock;
        clock.start();
        f.adapter.setEnabled(true);
        f.adapter.setHidden(false);
        // Grabbing paints at once. Without it the painting would wait for the event loop and fall
        // outside the measured time.
        f.view.viewport()->grab();
        showMs = double(clock.nsecsElapsed()) / 1e6;

        // Creating and showing the reference view stays outside the clock, just as the fixture's
        // construction does above. Filling the model is timed.
        QTreeView reference;
        reference.resize(300, 1080);
        reference.show();
        clock.restart();
        QStandardItemModel model;
        QList<QStandardItem *> folded;
        for (const MindMapNodePtr &theme : c.map->centralThemes())
            fillStandardItems(model.invisibleRootItem(), theme.get(), folded);
        reference.setModel(&model);
        reference.expandAll();
        // Walking the list backwards collapses nested folded topics before the ones above them, so
        // each is still reachable under expanded ancestors when its turn comes.
        for (auto it = folded.crbegin(); it != folded.crend(); ++it)
            reference.collapse(model.indexFromItem(*it));
        reference.viewport()->grab();
        referenceMs = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["show_ms"] = showMs;
    state.counters["standard_model_ms"] = referenceMs;
    state.counters["show_per_standard_model"] = showMs / referenceMs;
}

void BM_OutlineScrollPage(benchmark::State &state) {
    StrictCanvas &c = canvas(int(state.range(0)));
    OutlineFixture f(c);
    f.adapter.setEnabled(true);
    f.adapter.setHidden(false);
    // Builds and paints the outline once beforehand, so the rounds below measure scrolling alone.
    f.view.viewport()->grab();
    const double canvasFrame = frameMs(c);
    QScrollBar *bar = f.view.verticalScrollBar();
    double scrollMs = 0;
    qint64 painted = 0;
    for (auto _ : state) {
        // The paint counter keeps running across rounds, so the difference gives the rows painted
        // for this page only.
        const qint64 before = f.adapter.cellView()->paintCount();
        QElapsedTimer clock;
        clock.start();
        // Each round moves on by one page from where the last one stopped. The scroll bar clamps
        // the value at its maximum.
        bar->setValue(bar->value() + bar->pageStep());
        f.view.viewport()->grab();
        scrollMs = double(clock.nsecsElapsed()) / 1e6;
        painted = f.adapter.cellView()->paintCount() - before;
    }
    state.counters["scroll_ms"] = scrollMs;
    state.counters["frame_ms"] = canvasFrame;
    state.counters["scroll_per_frame"] = scrollMs / canvasFrame;
    state.counters["rows_painted"] = double(painted);
}

void BM_OutlineRefreshAfterEdit(benchmark::State &state) {
    StrictCanvas &c = canvas(int(state.range(0)));
    OutlineFixture f(c);
    f.adapter.setEnabled(true);
    f.adapter.setHidden(false);
    f.view.viewport()->grab();
    const double canvasFrame = frameMs(c);
    MindMapNode *node = c.map->nodes()[c.map->nodes().size() / 2].get();
    double refreshMs = 0;
    int round = 0;
    for (auto _ : state) {
        // The edit is applied before the clock starts, leaving only the refresh and repaint in the
        // figure. The round number makes the text differ every time: "Edited 1", then "Edited 2".
        f.adapter.applyEditedText(QStringLiteral("Edited %1").arg(++round), node);
        QElapsedTimer clock;
        clock.start();
        f.adapter.refreshOutline();
        f.view.viewport()->grab();
        refreshMs = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["refresh_ms"] = refreshMs;
    state.counters["frame_ms"] = canvasFrame;
    state.counters["refresh_per_frame"] = refreshMs / canvasFrame;
}

void BM_SlideThumbnail(benchmark::State &state) {
    StrictCanvas &c = canvas(int(state.range(0)));
    MapSlides slides(c.map.get());
    MapSlide *slide = slides.add();
    MindMapNode *top = c.map->centralThemes().first().get();
    // The slide holds the first central theme and its direct children. The same list goes to the
    // painter below, so both sides draw equal topics.
    QList<MindMapNode *> nodes{top};
    for (const MindMapNodePtr &child : top->children())
        nodes << child.get();
    slide->captureState(nodes);
    double panelMs = 0;
    double painterMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(SlidesViewController::createSlidePreview(c.map.get(), slide, true));
        panelMs = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        benchmark::DoNotOptimize(MindMapPainter::createSlideThumbnail(
            c.map.get(), nodes,
            QSize(SlidesViewController::PreviewWidth, SlidesViewController::PreviewHeight), true));
        painterMs = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["thumbnail_ms"] = panelMs;
    state.counters["painter_ms"] = painterMs;
    state.counters["thumbnail_per_painter"] = panelMs / painterMs;
}

void BM_SlidesExport(benchmark::State &state) {
    StrictCanvas &c = canvas(int(state.range(0)));
    MapSlides slides(c.map.get());
    QList<QList<MindMapNode *>> slideNodes;
    MindMapNode *top = c.map->centralThemes().first().get();
    for (int i = 0; i < 20; ++i) {
        // Branches repeat when there are fewer than 20: with 6 children, slides 0, 6, 12 and 18
        // show the same one. The theme needs at least one child for the remainder to be defined.
        MindMapNode *branch = top->children()[i % top->childCount()].get();
        QList<MindMapNode *> nodes{branch};
        for (const MindMapNodePtr &child : branch->children())
            nodes << child.get();
        slides.add()->captureState(nodes);
        slideNodes << nodes;
    }
    QTemporaryDir dir;
    double exportMs = 0;
    double referenceMs = 0;
    for (auto _ : state) {
        QString failure;
        QElapsedTimer clock;
        clock.start();
        SlidesViewController::writeSlidesArchive(c.map.get(), &slides, dir.filePath(QStringLiteral("s.zip")),
                                                 1.0, true, &failure);
        exportMs = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        for (const QList<MindMapNode *> &nodes : std::as_const(slideNodes)) {
            const QImage image = MindMapPainter::createSlideExport(c.map.get(), nodes, 1.0, true);
            // Encoding into memory gives the reference the rendering and PNG cost, but neither an
            // archive nor a file.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            benchmark::DoNotOptimize(png);
        }
        referenceMs = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["export_ms"] = exportMs;
    state.counters["reference_ms"] = referenceMs;
    state.counters["export_per_reference"] = exportMs / referenceMs;
}

} // namespace

// Fixed iteration counts replace the library's search for a long enough run, which would repeat
// these slow rounds many times.
BENCHMARK(BM_OutlineShowHierarchy)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OutlineScrollPage)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OutlineRefreshAfterEdit)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SlideThumbnail)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SlidesExport)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    // Must be set before the application object is constructed, since Qt picks its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    // Has to precede the return, because the application object is destroyed on leaving main and
    // the canvases must be gone by then.
    canvases().clear();
    return status;
}
