// The style dialogs' work beside the map's own work they wrap, in the same run:
// - the map style dialog's OK with a change on a 50,000-topic map, beside taking
//   the undo snapshot and assigning the same style directly;
// - opening the topic dialog on a 50,000-topic map and pressing OK, beside the
//   delayed undo snapshot and its push alone;
// - saving a sheet from the style-sheet editor, beside the sheet's own commit;
// - opening the group-border dialog with 20 presets, beside redrawing their 20
//   pictures.
// Read: each figure ÷ its reference against 1.1, 1.2, 1.2 and 1.1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "core/initialize_core.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_node.h"
#include "panels/dialogs/map_style_dialogs.h"
#include "panels/dialogs/property_dialogs.h"
#include "panels/frames/text_style_frames.h"
#include "panels/stylesheets/custom_style_editor.h"
#include "platform/undo_manager.h"
#include "private_user_state.h"
#include "ratio_report.h"
#include "styles/custom_style_sheet.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/style_manager.h"
#include "styles/style_preset.h"
#include "styles/style_presets.h"
#include "window/kit/segmented_control.h"

using namespace quorvix;

namespace {

// Times four pieces of dialog work, each paired with a benchmark that does the underlying model
// work without the dialog. The map pairs share one large map and the sheet pair one sheet with its
// editor, built on first use, so both sides of a pair work on the same data. The document class
// stands behind the map without a window: it supplies the undo manager, ignores change counts and
// reports itself as edited. The application, the core and the presets folder must be set up before
// a benchmark runs, and main then compares the pairs by benchmark name.
class DialogBenchDocument : public MindMapDocument {
public:
    UndoManager undo;
    void updateChangeCount(ChangeKind) override {}
    bool isDocumentEdited() const override { return true; }
    UndoManager *undoManager() override { return &undo; }
};

// The map receives a pointer to the document, so the document is declared first: it is built
// before the map and would be destroyed after it.
struct DialogBenchMap {
    DialogBenchDocument document;
    MindMap map{&document};
    explicit DialogBenchMap(int count) {
        bench::generateMap(map, bench::MapShape::Balanced, count, true);
        map.rethinkCentralThemes();
        map.validateElementStates();
        map.setEnabled(true);
        // Fill the undo stack up to its limit first, so every measured step drops
        // the oldest snapshot and reuses its memory, whichever benchmark runs first.
        for (int i = 0; i < map.undoManager()->levelsOfUndo(); ++i)
            map.prepareUndoableOperation(QStringLiteral("map_style_dialog_title"));
    }
};

DialogBenchMap &benchMap() {
    // Created on the first call, so whichever benchmark comes first pays for the 50,000 topics
    // before its loop starts. The object is deliberately held by a plain pointer, so no destructor
    // runs after the application has gone.
    static DialogBenchMap *instance = new DialogBenchMap(50000);
    return *instance;
}

// The topic shape alternates between two values, so every OK changes the style.
NodeBorderStyle nextShape(bool &flip) {
    // The flag is turned before it is tested: starting from false, the calls give circle, ellipse,
    // circle and so on. Each benchmark begins with its own false flag and so goes through the same
    // sequence.
    return (flip = !flip) ? BorderCircle : BorderEllipse;
}

void BM_MapStyleDialogOk(benchmark::State &state) {
    MindMap &map = benchMap().map;
    MapStyleController dialog;
    // Loaded once, outside the loop: only the click and the commit are measured here, not the
    // filling of the dialog.
    dialog.loadFromMindMap(&map);
    bool flip = false;
    for (auto _ : state) {
        // The shape's enum value is passed as the segment to click, so the numbering of the
        // segments has to agree with the enum.
        dialog.nodeStyleFrame()->borderStyleSegments()->performClick(nextShape(flip));
        dialog.commitToMindMap(&map);
    }
}

void BM_MapStyleAssignedDirectly(benchmark::State &state) {
    MindMap &map = benchMap().map;
    MindMapStyle edited;
    bool flip = false;
    for (auto _ : state) {
        // Starts from the map's current style in each round, so the border shape is the one thing
        // edited before the style is assigned back.
        edited.assign(map.style().get());
        edited.nodeStyle()->setPropCustomized(NodeStyle::BorderStyleBit, true);
        edited.nodeStyle()->setBorderStyle(nextShape(flip));
        map.beginUpdate();
        // The snapshot must precede the assignment, or undo would bring back the new style instead
        // of the old one.
        map.prepareUndoableOperation(QStringLiteral("map_style_dialog_title"));
        map.style()->assign(&edited);
        map.endUpdate();
    }
}

void BM_TopicDialogOpenAndOk(benchmark::State &state) {
    MindMap &map = benchMap().map;
    // Fetched once before the loop. The raw pointer is good only as long as the map keeps the
    // node, and nothing here removes it.
    MindMapNode *node = map.nodes().value(7).get();
    for (auto _ : state) {
        // Created and destroyed within each round, so building and tearing down the dialog both
        // count.
        NodePropertiesPanelController dialog;
        dialog.loadNodeProperties(node);
        // Taken before the values are applied, so the snapshot holds the topic as it was; it is
        // pushed onto the undo stack only after the change.
        const QByteArray token = map.prepareDelayedUndoableOperation(QStringLiteral("node_properties_dialog_title"));
        dialog.applyNodeProperties(node);
        map.pushDelayedUndoableOperation(token);
    }
}

// Runs the same two undo calls as the topic dialog benchmark, with the same title and on the same
// map, so the difference between the two is the dialog's share.
void BM_DelayedSnapshotAndPush(benchmark::State &state) {
    MindMap &map = benchMap().map;
    for (auto _ : state) {
        const QByteArray token = map.prepareDelayedUndoableOperation(QStringLiteral("node_properties_dialog_title"));
        map.pushDelayedUndoableOperation(token);
    }
}

struct SheetBench {
    QTemporaryDir folder;
    std::shared_ptr<CustomStyleSheet> sheet;
    std::unique_ptr<CustomStyleEditorController> editor;
    SheetBench() {
        // Copies from the default style, which means the core has to be initialized before the
        // first call of sheetBench().
        sheet = CustomStyleSheet::initWithStyle(*StyleManager::styleManager()->defaultStyle());
        // The file name given here is the one BM_EditorSave later reads back from the sheet, which
        // keeps its saves inside the temporary folder.
        CustomStyleSheet::registerWithFileName(sheet, QDir(folder.path()).filePath("Bench Sheet.qvrstyle"));
        editor = std::make_unique<CustomStyleEditorController>();
        editor->loadFromStyleSheet(sheet.get());
    }
};

SheetBench &sheetBench() {
    static SheetBench *instance = new SheetBench;
    return *instance;
}

void BM_EditorSave(benchmark::State &state) {
    SheetBench &b = sheetBench();
    for (auto _ : state)
        b.editor->saveToFile(b.sheet->fileName());
}

void BM_SheetCommit(benchmark::State &state) {
    SheetBench &b = sheetBench();
    // Commits the editor's own sheet, so the reference handles the same content as the save it is
    // compared with.
    for (auto _ : state)
        b.sheet->commitStyleSheet(*b.editor->styleSheet());
}

void ensureTwentyGroupPresets() {
    NodeGroupStylePresets &presets = NodeGroupStylePresets::nodeGroupStylePresets();
    NodeGroupStyle style;
    // Tops the list up rather than adding a fixed number: with 6 presets present it adds 14, and
    // with 20 or more it adds none. The second benchmark to call it therefore finds the list
    // ready.
    while (presets.presets().size() < 20)
        presets.addPreset(&style);
}

void BM_GroupDialogOpen(benchmark::State &state) {
    ensureTwentyGroupPresets();
    NodeGroupStyle style;
    for (auto _ : state) {
        NodeGroupWindowController dialog(&style);
        benchmark::DoNotOptimize(dialog.styleFrame());
    }
    // Shows the real number of presets, which is above 20 if the list was already longer.
    state.counters["presets"] = double(NodeGroupStylePresets::nodeGroupStylePresets().presets().size());
}

void BM_GroupPresetPictures(benchmark::State &state) {
    ensureTwentyGroupPresets();
    // Goes through the whole list, so the reference grows with the number of presets.
    for (auto _ : state)
        for (const auto &preset : NodeGroupStylePresets::nodeGroupStylePresets().presets())
            preset->updateImage(nullptr);
}

} // namespace

// No iteration count or manual time is set for these, so their names carry no suffix and the table
// in main uses the bare function names.
BENCHMARK(BM_MapStyleDialogOk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapStyleAssignedDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopicDialogOpenAndOk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayedSnapshotAndPush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetCommit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupDialogOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupPresetPictures)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // A platform already chosen in the environment is kept, and an unset or empty one becomes
    // offscreen. It has to be settled before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    const quorvix::bench::PrivateUserState home;
    QApplication app(argc, argv);
    initializeCore(CoreService::AllButLayout);
    // Must come before the benchmarks run, since ensureTwentyGroupPresets adds presets that belong
    // in the private folder.
    StylePresets::setPresetsDirectory(home.path());
    benchmark::Initialize(&argc, argv);
    // Each row holds a label, the measured benchmark, its reference and the limit: 11 ms against a
    // reference of 10 ms is just at 1.1.
    bench::RatioReporter reporter({
        {"map style OK ÷ snapshot + assign, 50,000 topics", "BM_MapStyleDialogOk", "BM_MapStyleAssignedDirectly",
         1.1},
        {"topic dialog open + OK ÷ delayed snapshot + push, 50,000 topics", "BM_TopicDialogOpenAndOk",
         "BM_DelayedSnapshotAndPush", 1.2},
        {"editor save ÷ sheet commit", "BM_EditorSave", "BM_SheetCommit", 1.2},
        {"group dialog open ÷ 20 preset pictures", "BM_GroupDialogOpen", "BM_GroupPresetPictures", 1.1},
    });
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    return status;
}
