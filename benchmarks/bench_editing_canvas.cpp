// The editing canvas, each figure beside its reference measured in the same run:
// - one typed character in an open edit on a 1,000- and a 50,000-topic map (goal: the 50k figure at
//   most 1.5 times the 1k one: the map is not touched while typing), and at the end of a topic text of
//   10,000 characters (goal: at most 3 times a short text's: the editor lays out only what the key
//   changed);
// - opening an edit (its undo snapshot) and committing it (text, validation, layout, undo step) on a
//   10,000-topic map beside the map writer alone making one snapshot (goal: at most 1.5 times);
// - one arrow-key step in a 50,000-topic free map beside the repaint that follows it, where the
//   selected look was and is (goal: at most 1);
// - the whole-map spell check of a 10,000-topic map beside libhunspell checking the same words
//   (goal: at most 1.3 times).
// The ratios, of this thread's CPU time, are printed after the run.
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <hunspell.hxx>

#include "canvas/inplace_editing_view.h"
#include "canvas/inplace_editor_text_view.h"
#include "canvas/keyboard_handler.h"
#include "canvas/mind_map_editor.h"
#include "canvas_bench_support.h"
#include "layout/mind_map_painter.h"
#include "canvas/mind_map_spell_checker.h"
#include "canvas/spelling_service.h"
#include "core/initialize_core.h"
#include "layout/default_map_layout_services.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_node.h"
#include "model/mind_map_serializer.h"
#include "platform/undo_manager.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

class EditingDocument : public MindMapDocument {
public:
    UndoManager undo;
    EditingDocument() { undo.setLevelsOfUndo(4); }
    void updateChangeCount(ChangeKind) override {}
    bool isDocumentEdited() const override { return false; }
    UndoManager *undoManager() override { return &undo; }
};

struct Fixture {
    EditingDocument document;
    std::unique_ptr<MindMap> map;
    std::unique_ptr<MindMapEditor> editor;
};

std::map<int, std::unique_ptr<Fixture>> &fixtures() {
    static std::map<int, std::unique_ptr<Fixture>> all;
    return all;
}

const QStringList &phrases() {
    static const QStringList list{QStringLiteral("Plan the quarterly budget review"),
                                  QStringLiteral("Call the garden supplier about seeds"),
                                  QStringLiteral("Write a summary of the meeting notes"),
                                  QStringLiteral("Compare the offers from three vendors"),
                                  QStringLiteral("Book a room for the team workshop")};
    return list;
}

// A free map spread out as a tree from left to right: depth across, one row per leaf.
void spreadOut(MindMapNode *node, int depth, int &row) {
    if (node->childCount() == 0) {
        node->setLocation(QPointF(depth * 220.0, row++ * 40.0));
        return;
    }
    const int first = row;
    for (const MindMapNodePtr &child : node->children())
        spreadOut(child.get(), depth + 1, row);
    node->setLocation(QPointF(depth * 220.0, (first + row - 1) * 20.0));
}

Fixture &fixture(int count) {
    auto &slot = fixtures()[count];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->map = std::make_unique<MindMap>(&slot->document);
        generateMap(*slot->map, MapShape::Balanced, count);
        int i = 0;
        for (const MindMapNodePtr &node : slot->map->nodes())
            node->setText(phrases().at(i++ % phrases().size()), TextFormatPlain);
        int row = 0;
        spreadOut(slot->map->centralThemes().first().get(), 0, row);
        slot->map->requestLayout();
        slot->map->validateElementStates();
        slot->map->setEnabled(true);
        slot->editor = std::make_unique<MindMapEditor>();
        slot->editor->resize(1920, 1080);
        slot->editor->setMindMap(slot->map.get());
        slot->editor->show();
        slot->editor->scrollMindMapToCenter();
        slot->document.undo.removeAllActions();
        // The dictionary is loaded once per process, on the first text view.
        SpellingService::instance();
    }
    return *slot;
}

// CPU time of this thread, so that other builds on the machine do not count.
class CpuClock {
public:
    void start() { m_start = now(); }
    qint64 nsecsElapsed() const { return now() - m_start; }

private:
    static qint64 now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    qint64 m_start = 0;
};

// Nanoseconds per operation of each measured figure, for the ratios printed at the end.
std::map<std::string, double> &figures() {
    static std::map<std::string, double> all;
    return all;
}

void record(benchmark::State &state, const std::string &name, qint64 nanoseconds) {
    const double per = state.iterations() ? double(nanoseconds) / double(state.iterations()) : 0;
    figures()[name] = per;
    state.counters["us_per_op"] = per / 1000.0;
}

MindMapNode *topicNearCentre(Fixture &f) {
    return topicNearViewCentre(*f.map, *f.editor, true);
}

} // namespace

static void BM_TypeCharacter(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    MindMapNode *node = topicNearCentre(f);
    f.map->setSelectedElement(node);
    f.editor->startEditingExistingNode(node);
    InplaceEditorTextView *text = f.editor->editingView()->textView();
    CpuClock clock;
    qint64 total = 0;
    int typed = 0;
    for (auto _ : state) {
        if (++typed % 32 == 0) {
            state.PauseTiming();
            text->selectAll();
            text->textCursor().insertText(QStringLiteral("Plan"));
            state.ResumeTiming();
        }
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(text, &press);
        total += clock.nsecsElapsed();
    }
    f.editor->stopEditing(InplaceStopCancel);
    record(state, "type_" + std::to_string(state.range(0)), total);
    expectTopics(state, f.map.get(), state.range(0));
}

// A topic's text of `length` characters as the word wrap leaves it: lines of 40 to
// 60 characters, each ended by a line break.
QString longTopicText(int length) {
    QString text;
    QString line;
    int lines = 0;
    for (int i = 0; text.size() + line.size() < length; ++i) {
        const QString word = phrases().at(i % phrases().size()).section(QLatin1Char(' '), i % 5, i % 5);
        if (!line.isEmpty() && line.size() + 1 + word.size() > 40 + 10 * (lines % 3)) {
            ++lines;
            text += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    text += line;
    return text.left(length);
}

// One typed character in the middle of a long topic text (at the start of a short line, so that
// the editor's frame keeps its size), in an open edit on the 1,000-topic map.
static void BM_TypeCharacterLongText(benchmark::State &state) {
    Fixture &f = fixture(1000);
    MindMapNode *node = topicNearCentre(f);
    const QString before = node->text();
    const TextFormat format = node->textFormat();
    node->setText(longTopicText(int(state.range(0))), TextFormatPlain);
    f.map->validateElementStates();
    f.map->setSelectedElement(node);
    f.editor->startEditingExistingNode(node);
    InplaceEditorTextView *text = f.editor->editingView()->textView();
    QTextDocument *document = text->document();
    if (!expectInput(state, "characters", double(document->characterCount() - 1), double(state.range(0))))
        return;
    // The shortest line of the text's second half.
    QTextBlock line = document->findBlockByNumber(document->blockCount() / 2);
    for (QTextBlock b = line; b.isValid() && b.next().isValid(); b = b.next())
        if (b.length() < line.length())
            line = b;
    const int middle = line.position();
    text->setTextCursor(QTextCursor(line));
    QCoreApplication::processEvents();
    const QRect frame = f.editor->editingView()->geometry();
    CpuClock clock;
    qint64 total = 0;
    int typed = 0;
    for (auto _ : state) {
        if (typed == 8) {
            state.PauseTiming();
            QTextCursor cursor(document);
            cursor.setPosition(middle);
            cursor.setPosition(middle + std::exchange(typed, 0), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            text->setTextCursor(cursor);
            state.ResumeTiming();
        }
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(text, &press);
        total += clock.nsecsElapsed();
        ++typed;
    }
    const bool typedThere = document->toPlainText().mid(middle, 1) == QLatin1String("a");
    const bool frameKept = f.editor->editingView()->geometry() == frame;
    f.editor->stopEditing(InplaceStopCancel);
    node->setText(before, format);
    f.map->validateElementStates();
    record(state, "type_long_" + std::to_string(state.range(0)), total);
    if (expectInput(state, "typed_in_the_middle", typedThere, 1) &&
        expectInput(state, "frame_kept", frameKept, 1))
        expectTopics(state, f.map.get(), 1000);
}

static void BM_EditOpenAndCommit(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    MindMapNode *node = topicNearCentre(f);
    CpuClock clock;
    qint64 total = 0;
    int round = 0;
    for (auto _ : state) {
        clock.start();
        f.map->setSelectedElement(node);
        f.editor->startEditingExistingNode(node);
        f.editor->editingView()->textView()->setPlainText(QStringLiteral("Edited %1").arg(++round));
        f.editor->stopEditing(InplaceStopReturn);
        total += clock.nsecsElapsed();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    record(state, "edit_" + std::to_string(state.range(0)), total);
    expectTopics(state, f.map.get(), state.range(0));
}

// The map's own part of a commit: a topic's text set and the map validated again.
static void BM_TextChangeValidation(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    MindMapNode *node = topicNearCentre(f);
    CpuClock clock;
    qint64 total = 0;
    int round = 0;
    for (auto _ : state) {
        clock.start();
        node->setText(QStringLiteral("Changed %1").arg(++round), TextFormatPlain);
        f.map->validateElementStates();
        total += clock.nsecsElapsed();
    }
    record(state, "validate_" + std::to_string(state.range(0)), total);
    expectTopics(state, f.map.get(), state.range(0));
}

static void BM_MapWriterSnapshot(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    MindMapSerializer *serializer = MindMapSerializer::instance();
    CpuClock clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.start();
        benchmark::DoNotOptimize(serializer->captureUndoState(f.map.get()));
        total += clock.nsecsElapsed();
    }
    record(state, "writer_" + std::to_string(state.range(0)), total);
    expectTopics(state, f.map.get(), state.range(0));
}

static void BM_ArrowKeyStep(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    MindMapNode *node = topicNearCentre(f);
    KeyboardHandler *keys = f.editor->keyboardHandler();
    CpuClock clock;
    qint64 total = 0;
    int i = 0;
    f.map->setSelectedElement(node);
    for (auto _ : state) {
        // Right to the nearest child, Left back to the parent: the viewport stays.
        clock.start();
        keys->arrowKeyPressed(i++ % 2 == 0 ? KeyboardHandler::KeyRight : KeyboardHandler::KeyLeft);
        f.map->validateElementStates();
        total += clock.nsecsElapsed();
    }
    record(state, "arrow_" + std::to_string(state.range(0)), total);
    expectTopics(state, f.map.get(), state.range(0));
}

// The repaint that follows the same arrow keys: the canvas paints where the selected look was and
// where it is now, as it does for a change of the selection alone (the key itself not measured).
static void BM_ArrowKeyRepaint(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    MindMapNode *node = topicNearCentre(f);
    KeyboardHandler *keys = f.editor->keyboardHandler();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    CpuClock clock;
    qint64 total = 0;
    int i = 0;
    f.map->setSelectedElement(node);
    for (auto _ : state) {
        MindMapElement *from = f.map->selectedElement();
        keys->arrowKeyPressed(i++ % 2 == 0 ? KeyboardHandler::KeyRight : KeyboardHandler::KeyLeft);
        f.map->validateElementStates();
        clock.start();
        paintSelectionChange(*f.editor, from, f.map->selectedElement(), image);
        total += clock.nsecsElapsed();
    }
    record(state, "arrow_repaint_" + std::to_string(state.range(0)), total);
    expectTopics(state, f.map.get(), state.range(0));
}

static void BM_CanvasFrame(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    CpuClock clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.start();
        QPainter painter(&image);
        f.editor->paintCanvas(painter, QRectF(0, 0, 1920, 1080));
        painter.end();
        total += clock.nsecsElapsed();
    }
    record(state, "frame_" + std::to_string(state.range(0)), total);
    expectTopics(state, f.map.get(), state.range(0));
}

static void BM_SpellCheckMap(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    MindMapSpellChecker checker(f.editor.get());
    CpuClock clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.start();
        checker.checkSpelling(); // no misspelling: one walk to the end
        total += clock.nsecsElapsed();
    }
    record(state, "spell_" + std::to_string(state.range(0)), total);
    expectTopics(state, f.map.get(), state.range(0));
}

static void BM_HunspellWords(benchmark::State &state) {
    Fixture &f = fixture(int(state.range(0)));
    const QString language = SpellingService::instance().language();
    const QString base = QStringLiteral("/usr/share/hunspell/") + language;
    Hunspell hunspell(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                      QFile::encodeName(base + QStringLiteral(".dic")).constData());
    std::vector<std::string> words;
    for (const MindMapNodePtr &node : f.map->nodes())
        for (const QString &w : node->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            words.push_back(w.toStdString());
    CpuClock clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.start();
        int wrong = 0;
        for (const std::string &w : words)
            wrong += !hunspell.spell(w);
        benchmark::DoNotOptimize(wrong);
        total += clock.nsecsElapsed();
    }
    record(state, "hunspell_" + std::to_string(state.range(0)), total);
    state.counters["words"] = double(words.size());
}

BENCHMARK(BM_TypeCharacter)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(BM_TypeCharacterLongText)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_MapWriterSnapshot)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_EditOpenAndCommit)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_TextChangeValidation)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CanvasFrame)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ArrowKeyStep)->Arg(50000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_ArrowKeyRepaint)->Arg(50000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_HunspellWords)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SpellCheckMap)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initializeCore(CoreService::AllButLayout);
    installDefaultLayoutServices();
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    const auto &f = figures();
    auto ratio = [&](const char *title, const std::string &a, const std::string &b, double goal) {
        if (!f.count(a) || !f.count(b) || f.at(b) <= 0)
            return;
        const double r = f.at(a) / f.at(b);
        printf("%-58s %10.1f us vs %10.1f us  ratio %.2f  (goal <= %.2f) %s\n", title, f.at(a) / 1000,
               f.at(b) / 1000, r, goal, r <= goal ? "ok" : "OVER");
    };
    ratio("typed character, 50k map vs 1k map", "type_50000", "type_1000", 1.5);
    ratio("typed character, 10,000-character topic vs a short one (1k)", "type_long_10000", "type_1000", 3.0);
    ratio("open + commit an edit vs the map writer alone (10k)", "edit_10000", "writer_10000", 1.5);
    ratio("  of which the map's text change and validation", "validate_10000", "writer_10000", 1.0);
    ratio("arrow-key step vs the repaint that follows it (50k free map)", "arrow_50000", "arrow_repaint_50000",
          1.0);
    ratio("spell check of the map vs hunspell on its words (10k)", "spell_10000", "hunspell_10000", 1.3);
    benchmark::Shutdown();
    fixtures().clear();
    return status;
}
