// The style toolbar strip, the colour grid, the Stylesheet tab, the preset
// picker and new maps from a branch, each beside its reference in the same run:
// - a colour picked from the grid with 1,000 of 50,000 topics selected, beside
//   the map's changeElementColor alone (goal 1.05);
// - validating the shown strip on a window update, beside the repaint an arrow
//   key brings on the same map, for 1,000 and 50,000 topics (goal 0.5, and flat);
// - the Stylesheet tab's first load with every registered sheet, beside
//   rendering each preview once through a fresh preview cache (goal 1.1);
// - opening the preset picker with 50 presets, beside redrawing the 50
//   preset pictures (goal 1.1);
// - a new map from a 5,000-topic branch, beside copying the branch into a
//   parcel, reading it into a new map and writing that map (goal 1.3).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>

#include "app/qvr_document_controller.h"
#include "app_bench_main.h"
#include "core/initialize_core.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "layout/style_preview_cache.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "panels/panel_factory.h"
#include "panels/presets/style_presets_window.h"
#include "panels/stylesheets/style_selector_view_controller.h"
#include "panels/toolbar/popover_color_picker.h"
#include "ratio_report.h"
#include "styles/node_style.h"
#include "styles/style_manager.h"
#include "styles/style_preset.h"
#include "styles/style_presets.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_segment.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/map_from_selection.h"
#include "window_bench_support.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

WindowBenchShell &shell() {
    static WindowBenchShell *instance = [] {
        installPanelServices();
        return new WindowBenchShell;
    }();
    return *instance;
}

void BM_SelectionRepaint(benchmark::State &state) {
    measureSelectionRepaint(state, shell());
}

// Every segment of the strip asks its handler whether it is enabled, as a window update does.
void BM_ValidateStrip(benchmark::State &state) {
    WindowBenchShell &s = shell();
    s.open(int(state.range(0)));
    s.select(int(state.range(0)) / 50);
    s.window->windowDidUpdate();
    const auto &items = s.window->styleToolbar()->segmentedControlItems();
    for (auto _ : state)
        for (const auto &item : items)
            item->validate();
    state.counters["items"] = double(items.size());
}

Color alternate(bool flip) {
    return flip ? Color::fromRgb(1, 0, 0) : Color::fromRgb(0, 0, 1);
}

void warmUp(WindowBenchShell &s, const std::function<void(bool)> &change) {
    // The undo stack reaches its limit first, as in a long session.
    for (int i = 0; i < 32; ++i) {
        change(i % 2);
        s.window->windowDidUpdate();
        QApplication::processEvents();
    }
}

void BM_ColorFromGrid(benchmark::State &state) {
    WindowBenchShell &s = shell();
    s.open(50000);
    s.select(1000);
    s.window->pickFillColor();
    auto *picker = dynamic_cast<PopoverColorPicker *>(s.window->colorPopover());
    if (!picker) {
        state.SkipWithError("no colour popover");
        return;
    }
    warmUp(s, [picker](bool flip) { picker->matrixColorPicked(alternate(flip)); });
    bool flip = false;
    for (auto _ : state) {
        picker->matrixColorPicked(alternate(flip = !flip));
        state.PauseTiming();
        s.window->windowDidUpdate();
        state.ResumeTiming();
    }
}

void BM_ColorByMapCommand(benchmark::State &state) {
    WindowBenchShell &s = shell();
    s.open(50000);
    s.select(1000);
    warmUp(s, [&s](bool flip) { s.map()->changeElementColor(alternate(flip), 2); });
    bool flip = false;
    for (auto _ : state) {
        s.map()->changeElementColor(alternate(flip = !flip), 2);
        state.PauseTiming();
        s.window->windowDidUpdate();
        state.ResumeTiming();
    }
}

// The tab's first load: its browser made and every preview shown, from a fresh preview cache.
void BM_StyleSheetTabFirstLoad(benchmark::State &state) {
    WindowBenchShell &s = shell();
    int renders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every sheet's preview is dropped, as after a change of the options.
        StyleManager::styleManager()->styleOptionsChanged();
        QApplication::processEvents();
        const int before = StylePreviewCache::instance().renderCount();
        state.ResumeTiming();
        StyleSelectorViewController tab(s.window, nullptr);
        std::unique_ptr<QWidget> view(tab.view());
        auto *browser = static_cast<StyleSheetCollectionViewBrowser *>(tab.styleSheetBrowser());
        const int rows = browser->model()->rowCount();
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(
                browser->model()->data(browser->model()->index(row), Qt::DecorationRole));
        state.PauseTiming();
        renders = StylePreviewCache::instance().renderCount() - before;
        state.ResumeTiming();
    }
    state.counters["renders"] = renders;
    state.counters["sheets"] = double(StyleManager::styleManager()->orderedStyleSheets().size());
}

void BM_RenderEveryPreviewOnce(benchmark::State &state) {
    for (auto _ : state) {
        StylePreviewCache cache;
        for (const auto &sheet : StyleManager::styleManager()->orderedStyleSheets())
            benchmark::DoNotOptimize(cache.stylePreviewImage(sheet));
    }
}

struct PresetSetup {
    QTemporaryDir folder;
    std::unique_ptr<NodeStylePresets> presets;
    std::shared_ptr<NodeStyle> reference = std::make_shared<NodeStyle>();
    PresetSetup() {
        presets = std::make_unique<NodeStylePresets>(folder.path());
        NodeStyle style;
        for (int i = int(presets->presets().size()); i < 50; ++i) {
            style.setFillColor(Color::fromRgb(i / 50.0, 0.5, 1 - i / 50.0));
            style.setPropCustomized(NodeStyle::FillColorBit, true);
            presets->addPreset(&style);
        }
        // The reference is the look of a topic of the shown map.
        shell().open(1000);
        if (!shell().map()->nodes().isEmpty())
            shell().map()->nodes().first()->assignToStyle(reference.get());
    }
};

PresetSetup &presetSetup() {
    static PresetSetup *setup = new PresetSetup;
    return *setup;
}

void BM_OpenPresetPicker(benchmark::State &state) {
    PresetSetup &p = presetSetup();
    for (auto _ : state) {
        StylePresetsWindow picker(p.presets.get(), p.reference);
        picker.updatePresetImages();
        picker.collectionView()->doItemsLayout();
    }
    state.counters["presets"] = double(p.presets->presets().size());
}

void BM_RedrawPresetPictures(benchmark::State &state) {
    PresetSetup &p = presetSetup();
    for (auto _ : state)
        for (const auto &preset : p.presets->presets())
            preset->updateImage(p.reference.get());
}

// A provider over a folder that makes new maps beside the others.
class NewMapFolderProvider : public FolderProvider {
public:
    using FolderProvider::FolderProvider;
    QString createNewMindMapWithReference(MindMapStorage *, const QString &, const QString &) override {
        return QStringLiteral("new-%1").arg(++m_made);
    }

private:
    int m_made = 0;
};

struct BranchSetup {
    QTemporaryDir folder;
    NewMapFolderProvider provider{folder.filePath(QStringLiteral("maps"))};
    MindMap map;
    MindMapStoragePtr storage;
    BranchSetup() {
        generateStrictMap(map, 5000);
        map.setSelectedElement(map.centralThemes().first().get());
        storage = provider.createStorage(QStringLiteral("source"));
    }
};

BranchSetup &branchSetup() {
    static BranchSetup *setup = new BranchSetup;
    return *setup;
}

void BM_NewMapFromBranch(benchmark::State &state) {
    BranchSetup &b = branchSetup();
    for (auto _ : state) {
        QuorvixError error;
        if (createMapFromSelectedBranch(&b.map, b.storage.get(), &error).isEmpty()) {
            state.SkipWithError("no map made");
            return;
        }
    }
}

void BM_ParcelReadAndWrite(benchmark::State &state) {
    BranchSetup &b = branchSetup();
    const QString path = b.folder.filePath(QStringLiteral("maps/reference.xml"));
    for (auto _ : state) {
        const auto parcel = QvrxMindMapWriter::selectionClipboardContent(&b.map);
        MindMap copy;
        copy.newMindMap(QStringLiteral("reference"), false);
        QvrxMindMapReader::pasteFromData(&copy, parcel.data, true, nullptr);
        const QByteArray xml = QvrxMindMapWriter::writeMindMap(&copy);
        QSaveFile file(path);
        benchmark::DoNotOptimize(file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size() &&
                                 file.commit());
    }
}

} // namespace

BENCHMARK(BM_SelectionRepaint)
    ->Arg(1000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateStrip)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorByMapCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorFromGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEveryPreviewOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleSheetTabFirstLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPresetPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPresetPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParcelReadAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewMapFromBranch)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return runApplicationBenchmarks(
        argc, argv, [] {},
        [] {
            RatioReporter reporter({
                {"colour from the grid ÷ map command, 1,000 of 50,000", "BM_ColorFromGrid",
                 "BM_ColorByMapCommand", 1.05},
                {"strip validation ÷ arrow-key repaint, 1,000 topics", "BM_ValidateStrip/1000",
                 "BM_SelectionRepaint/1000/iterations:5/manual_time", 0.5},
                {"strip validation ÷ arrow-key repaint, 50,000 topics", "BM_ValidateStrip/50000",
                 "BM_SelectionRepaint/50000/iterations:5/manual_time", 0.5},
                {"strip validation 50,000 ÷ 1,000 topics", "BM_ValidateStrip/50000", "BM_ValidateStrip/1000",
                 1.2},
                {"Stylesheet tab first load ÷ every preview once", "BM_StyleSheetTabFirstLoad",
                 "BM_RenderEveryPreviewOnce", 1.1},
                {"preset picker, 50 presets ÷ redrawing their pictures", "BM_OpenPresetPicker",
                 "BM_RedrawPresetPictures", 1.1},
                {"new map from a 5,000-topic branch ÷ parcel, read, write", "BM_NewMapFromBranch",
                 "BM_ParcelReadAndWrite", 1.3},
            });
            return quorvix::bench::runBenchmarks(reporter);
        },
        [] { delete &shell(); });
}
