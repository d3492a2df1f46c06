// Selection changes on the application's own path: the main editor window with its menu bar, the
// editing canvas at 1920 x 1080 and the editor document, on generated maps of 10,000 and 50,000
// topics laid out strictly to the right. Each step is a real event handed to the canvas, followed
// by the events it leaves behind (the window's update, the repaint of the canvas as on screen),
// each measured beside one 1920 x 1080 frame of the same canvas in the same iteration:
// - an arrow key (Down, then Up back: another topic each time, the viewport stays), once the map
//   is quiet (its undo snapshot taken ahead);
// - a click that selects another topic;
// - Tab, a new topic with its editor open, beside the whole-map snapshot's write plus a frame. The
//   key comes once the map is quiet, as a user's does: the snapshot its undo step needs has been
//   taken ahead, a few topics per turn of the event loop (the turns waited for; their time is
//   "ahead_ms", not part of the step).
// - Delete of a leaf in view, then Undo (the menu's shortcut) and Redo (the same), each key once
//   the map is quiet: the snapshot its step needs and the copy of the elements read from it taken
//   ahead (the turns waited for are not timed). Each is read beside one frame plus one whole load
//   of the map's document into a map of its own, measured in the same iteration.
// Times are this thread's CPU time, and for Tab, Delete, Undo and Redo also the time on the clock
// until the frame is painted ("wall_ms"). Read: "ratio" at most 1 for the arrow key and the click
// on both maps, the 50k step at most 1.5 times the 10k one, "ratio" at most 1 for Tab, and Tab on
// the 50k map within 100 ms on the clock and at most 1.5 times Tab on the 10k map; the same for
// Delete, Undo and Redo.
// The window is the one a new user sees (the program's settings are its own, empty at start): the
// inspector beside the canvas shows its first tab, the outline, which follows every step;
// "outline_shown" says so with each figure.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "app_bench_support.h"
#include "canvas/inplace_editing_view.h"
#include "canvas/mind_map_editor.h"
#include "core/initialize_core.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "model/mind_map_serializer.h"
#include "platform/memory_tuning.h"
#include "store/mind_map_providers.h"
#include "styles/style_manager.h"
#include "window/outliner/outline_view_adapter.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

class CpuClock {
public:
    void start() { m_start = now(); }
    double msecsElapsed() const { return double(now() - m_start) / 1e6; }

private:
    static qint64 now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    qint64 m_start = 0;
};

// The canvas's paints and the share of its area they covered.
struct PaintTally {
    int paints = 0;
    double area = 0;
    // Adds what was counted between two readings.
    void add(const PaintTally &after, const PaintTally &before) {
        paints += after.paints - before.paints;
        area += after.area - before.area;
    }
};

class PaintCounter : public QObject {
public:
    PaintTally tally;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++tally.paints;
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                tally.area += double(rect.width()) * rect.height() / (1920.0 * 1080.0);
        }
        return false;
    }
};

struct Shell {
    QTemporaryDir dir;
    std::shared_ptr<FolderProvider> provider = std::make_shared<FolderProvider>(dir.filePath("maps"));
    std::unique_ptr<QvrDocumentController> controller;
    QV1EditorDocument *editor = nullptr;
    QWidget *window = nullptr;
    MindMapEditor *canvas = nullptr;
    PaintCounter paints;
    int shown = 0;

    Shell() {
        MindMapProviders::instance().registerProvider(provider);
        controller = std::make_unique<QvrDocumentController>(std::make_shared<ShellServices>());
        editor = controller->verifySingletonDocumentVisible();
        window = editor->windowHost()->window();
        canvas = window->findChild<MindMapEditor *>();
        canvas->installEventFilter(&paints);
    }
    ~Shell() {
        controller.reset();
        MindMapProviders::instance().unregisterProvider(provider.get());
    }
    // The map of that many topics in the window, the canvas 1920 x 1080 and focused.
    void show(int count) {
        if (shown == count)
            return;
        const QString id = QStringLiteral("map-%1").arg(count);
        if (!provider->isValidMapId(id)) {
            MindMap map;
            generateMap(map, MapShape::Balanced, count, true);
            map.rethinkCentralThemes();
            map.centralThemes().first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
            map.validateElementStates();
            provider->addMap(id, &map);
        }
        editor->openStorage(provider.get(), id, QVariant());
        if (editor->mindMap()->nodes().size() != count)
            qFatal("the map of %d topics opened with %d", count, int(editor->mindMap()->nodes().size()));
        window->show();
        window->resize(window->size() + QSize(1920, 1080) - canvas->size());
        QApplication::setActiveWindow(window);
        canvas->setFocus();
        settle();
        canvas->scrollMindMapToCenter();
        settle();
        // A map just opened writes its undo snapshot ahead, a part in each turn of the event loop;
        // the steps are a user's on the quiet map, not those turns.
        if (waitUntilTakenAhead() < 0)
            qFatal("the undo snapshot of the map of %d topics was never taken ahead", count);
        shown = count;
    }
    // Whatever the last event left to do: posted events, zero timers, the repaint.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    MindMap *map() const { return editor->mindMap(); }
    // Whether the outline beside the canvas is on screen, following the steps.
    bool outlineShown() const {
        const OutlineListView *outline = window->findChild<OutlineListView *>();
        return outline && outline->isVisible();
    }
    // Turns the event loop until the snapshot the next undo step needs is taken ahead, and with
    // `copy` the elements read from it too; answers the CPU milliseconds those turns took, or a
    // negative number when it never was.
    double waitUntilTakenAhead(bool copy = false) const {
        CpuClock clock;
        clock.start();
        // Some of it waits for the selection to rest: turned for a minute at most.
        QElapsedTimer waited;
        waited.start();
        while (!(copy ? map()->elementsCopiedAhead() : map()->undoStateAheadReady())) {
            if (waited.elapsed() > 60000)
                return -1;
            QApplication::processEvents();
        }
        return clock.msecsElapsed();
    }
    // A topic of the map's middle generation in view, with a next sibling.
    MindMapNode *topicInView() const {
        const QRectF view = canvas->getMapClipRect();
        for (const MindMapNodePtr &node : map()->nodes())
            if (node->parent() && node->indexInParent() == 0 && node->parent()->childCount() > 1 &&
                view.adjusted(200, 200, -200, -200).contains(node->location()) &&
                view.contains(node->parent()->children().at(1)->location()))
                return node.get();
        return nullptr;
    }
    // A leaf in view, away from the view's edges.
    MindMapNode *leafInView() const {
        const QRectF view = canvas->getMapClipRect().adjusted(200, 200, -200, -200);
        for (const MindMapNodePtr &node : map()->nodes())
            if (node->parent() && node->childCount() == 0 && view.contains(node->location()))
                return node.get();
        return nullptr;
    }
    QPoint widgetPoint(const MindMapNode *node) const {
        return canvas->mapToViewSpace(node->location()).toPoint();
    }
    double frame(QImage &image) {
        CpuClock clock;
        clock.start();
        QPainter painter(&image);
        canvas->paintCanvas(painter, QRectF(0, 0, 1920, 1080));
        return clock.msecsElapsed();
    }
};

Shell &shell() {
    static Shell *instance = new Shell;
    return *instance;
}

std::map<std::string, double> &steps() {
    static std::map<std::string, double> all;
    return all;
}

// Milliseconds on the clock per step, by benchmark name.
std::map<std::string, double> &wallSteps() {
    static std::map<std::string, double> all;
    return all;
}

void report(benchmark::State &state, const char *name, double step, double reference,
            const char *referenceName, const PaintTally &paints) {
    const double n = double(state.iterations());
    state.counters["paints"] = paints.paints / n;
    state.counters["repainted"] = paints.area / n;
    steps()[std::string(name) + "/" + std::to_string(state.range(0))] = step / n;
    state.counters["step_ms"] = step / n;
    state.counters[referenceName] = reference / n;
    state.counters["ratio"] = step / reference;
    state.counters["topics"] = double(state.range(0));
    state.counters["outline_shown"] = shell().outlineShown() ? 1 : 0;
}

void BM_ArrowKeyStep(benchmark::State &state) {
    Shell &s = shell();
    s.show(int(state.range(0)));
    MindMapNode *start = s.topicInView();
    if (!start) {
        state.SkipWithError("no topic in view");
        return;
    }
    s.map()->setSelectedElement(start);
    Shell::settle();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    CpuClock clock;
    PaintTally counted;
    double step = 0, frame = 0;
    int i = 0;
    for (auto _ : state) {
        const PaintTally before = s.paints.tally;
        clock.start();
        QTest::keyClick(s.canvas, i++ % 2 == 0 ? Qt::Key_Down : Qt::Key_Up);
        Shell::settle();
        step += clock.msecsElapsed();
        counted.add(s.paints.tally, before);
        frame += s.frame(image);
    }
    if (s.map()->selectedNode() != start &&
        s.map()->selectedNode() != start->parent()->children().at(1).get())
        state.SkipWithError("the arrow keys went elsewhere");
    report(state, "BM_ArrowKeyStep", step, frame, "frame_ms", counted);
}

void BM_ClickSelect(benchmark::State &state) {
    Shell &s = shell();
    s.show(int(state.range(0)));
    MindMapNode *a = s.topicInView();
    if (!a) {
        state.SkipWithError("no topic in view");
        return;
    }
    MindMapNode *b = a->parent()->children().at(1).get();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    CpuClock clock;
    PaintTally counted;
    double step = 0, frame = 0;
    int i = 0;
    for (auto _ : state) {
        MindMapNode *target = i++ % 2 == 0 ? a : b;
        // Apart by more than the double-click interval, as two clicks of a user are.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const PaintTally before = s.paints.tally;
        clock.start();
        QTest::mouseClick(s.canvas, Qt::LeftButton, Qt::NoModifier, s.widgetPoint(target));
        Shell::settle();
        step += clock.msecsElapsed();
        counted.add(s.paints.tally, before);
        frame += s.frame(image);
        if (s.map()->selectedNode() != target) {
            state.SkipWithError("the click selected something else");
            return;
        }
    }
    report(state, "BM_ClickSelect", step, frame, "frame_ms", counted);
}

void BM_TabNewTopic(benchmark::State &state) {
    Shell &s = shell();
    s.show(int(state.range(0)));
    MindMapNode *parent = s.topicInView();
    if (!parent) {
        state.SkipWithError("no topic in view");
        return;
    }
    MindMapSerializer *serializer = MindMapSerializer::instance();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // The first edit of a run loads the spelling dictionary: once, before the figures.
    s.map()->setSelectedElement(parent);
    QTest::keyClick(s.canvas, Qt::Key_Tab);
    s.canvas->stopEditing(InplaceStopCancel);
    Shell::settle();
    CpuClock clock;
    QElapsedTimer wall;
    PaintTally counted;
    double step = 0, reference = 0, onClock = 0, ahead = 0;
    const qsizetype topics = s.map()->nodes().size();
    for (auto _ : state) {
        s.map()->setSelectedElement(parent);
        Shell::settle();
        const double aheadMs = s.waitUntilTakenAhead();
        if (aheadMs < 0) {
            state.SkipWithError("the snapshot was never taken ahead");
            return;
        }
        ahead += aheadMs;
        const PaintTally before = s.paints.tally;
        clock.start();
        wall.start();
        QTest::keyClick(s.canvas, Qt::Key_Tab);
        Shell::settle();
        step += clock.msecsElapsed();
        onClock += double(wall.nsecsElapsed()) / 1e6;
        counted.add(s.paints.tally, before);
        if (!s.canvas->isInplaceEditing() || s.map()->nodes().size() != topics + 1) {
            state.SkipWithError("Tab opened no edit on a new topic");
            return;
        }
        s.canvas->stopEditing(InplaceStopCancel);
        Shell::settle();
        clock.start();
        benchmark::DoNotOptimize(serializer->captureUndoState(s.map()));
        reference += clock.msecsElapsed();
        reference += s.frame(image);
    }
    report(state, "BM_TabNewTopic", step, reference, "snapshot_and_frame_ms", counted);
    const double n = double(state.iterations());
    state.counters["wall_ms"] = onClock / n;
    state.counters["ahead_ms"] = ahead / n;
    wallSteps()["BM_TabNewTopic/" + std::to_string(state.range(0))] = onClock / n;
    // Every Tab was cancelled: the map is back to the topics it names.
    expectInput(state, "topics", double(s.map()->nodes().size()), double(state.range(0)));
}

// Delete of a leaf, its undo and its redo, each key as a user's once the map is quiet; each beside one
// frame plus one whole load of the map's document. One leaf fewer for every iteration.
void BM_DeleteUndoRedo(benchmark::State &state) {
    Shell &s = shell();
    s.show(int(state.range(0)));
    QFile file(s.provider->getSourceFileURL(QStringLiteral("map-%1").arg(state.range(0))).toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the map's document was not read");
        return;
    }
    const QByteArray document = file.readAll();
    MindMap loaded;
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    struct Key {
        const char *name;
        QKeySequence key;
        qsizetype topicsAfter; // topics after the key, beside those before the iteration
    };
    const Key keys[] = {{"BM_Delete", QKeySequence(Qt::Key_Delete), -1},
                        {"BM_Undo", QKeySequence(QKeySequence::Undo), 0},
                        {"BM_Redo", QKeySequence(QKeySequence::Redo), -1}};
    double step[3] = {}, onClock[3] = {}, frame = 0, load = 0;
    PaintTally counted;
    CpuClock clock;
    QElapsedTimer wall;
    qsizetype topics = s.map()->nodes().size();
    for (auto _ : state) {
        MindMapNode *leaf = s.leafInView();
        if (!leaf) {
            state.SkipWithError("no leaf in view");
            return;
        }
        s.map()->setSelectedElement(leaf);
        Shell::settle();
        for (int k = 0; k < 3; ++k) {
            if (s.waitUntilTakenAhead(true) < 0) {
                state.SkipWithError("the snapshot and its copy were never taken ahead");
                return;
            }
            const PaintTally before = s.paints.tally;
            clock.start();
            wall.start();
            QTest::keySequence(s.canvas, keys[k].key);
            Shell::settle();
            step[k] += clock.msecsElapsed();
            onClock[k] += double(wall.nsecsElapsed()) / 1e6;
            counted.add(s.paints.tally, before);
            if (s.map()->nodes().size() != topics + keys[k].topicsAfter) {
                const std::string message = std::string(keys[k].name) + " left " +
                                            std::to_string(s.map()->nodes().size()) + " topics, expected " +
                                            std::to_string(topics + keys[k].topicsAfter);
                state.SkipWithError(message.c_str());
                return;
            }
        }
        --topics;
        frame += s.frame(image);
        clock.start();
        if (!loaded.readFromData(document, QString(), MindMapFormatXml)) {
            state.SkipWithError("the map's document was not loaded");
            return;
        }
        load += clock.msecsElapsed();
    }
    expectInput(state, "loaded_topics", double(loaded.nodes().size()), double(state.range(0)));
    const double n = double(state.iterations());
    state.counters["paints"] = counted.paints / n;
    state.counters["frame_ms"] = frame / n;
    state.counters["load_ms"] = load / n;
    state.counters["topics"] = double(state.range(0));
    state.counters["outline_shown"] = s.outlineShown() ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
        const std::string name = keys[k].name + std::string("/") + std::to_string(state.range(0));
        const std::string label = keys[k].name + 3; // "Delete", "Undo", "Redo"
        steps()[name] = step[k] / n;
        wallSteps()[name] = onClock[k] / n;
        state.counters[label + "_ms"] = step[k] / n;
        state.counters[label + "_wall_ms"] = onClock[k] / n;
        state.counters[label + "_ratio"] = step[k] / (frame + load);
    }
    // One leaf fewer for every iteration: each redo deleted it again.
    expectInput(state, "topics_after", double(s.map()->nodes().size()),
                double(state.range(0) - state.iterations()));
}

} // namespace

BENCHMARK(BM_ArrowKeyStep)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ClickSelect)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TabNewTopic)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DeleteUndoRedo)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // As the application sets its allocator up; QUORVIX_DEFAULT_MALLOC=1 measures without.
    if (qEnvironmentVariableIsEmpty("QUORVIX_DEFAULT_MALLOC"))
        keepFreedMemoryForReuse();
    initializeCore();
    QvrDocumentController::registerDefaults();
    CustomImageStore::initDefaultImageStores();
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    for (const char *name :
         {"BM_ArrowKeyStep", "BM_ClickSelect", "BM_TabNewTopic", "BM_Delete", "BM_Undo", "BM_Redo"}) {
        const std::string prefix = std::string(name) + "/";
        const auto small = steps().find(prefix + "10000"), large = steps().find(prefix + "50000");
        if (small != steps().end() && large != steps().end() && small->second > 0)
            std::printf("%-20s step on 50k / step on 10k: %.2f (goal <= 1.5)\n", name,
                        large->second / small->second);
    }
    for (const char *name : {"BM_TabNewTopic", "BM_Delete", "BM_Undo", "BM_Redo"}) {
        const std::string prefix = std::string(name) + "/";
        const auto small = wallSteps().find(prefix + "10000"), large = wallSteps().find(prefix + "50000");
        if (large != wallSteps().end())
            std::printf("%-20s on the clock on 50k: %.1f ms (goal <= 100)\n", name, large->second);
        if (small != wallSteps().end() && large != wallSteps().end() && small->second > 0)
            std::printf("%-20s on the clock, 50k / 10k: %.2f (goal <= 1.5)\n", name, large->second / small->second);
    }
    benchmark::Shutdown();
    delete &shell();
    StyleManager::releaseStyleManagerInstance();
    return status;
}
