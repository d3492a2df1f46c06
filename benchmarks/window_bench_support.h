#pragma once

// The application's main editor window over a folder of generated maps, with
// the reference frames of the same maps (as bench_canvas paints them) and the
// repaint an arrow key brings on them, for the benchmarks of the window and of
// what plugs into it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "app_bench_support.h"
#include "canvas_bench_support.h"
#include "model/mind_map.h"
#include "store/mind_map_providers.h"
#include "window/shell/editor_window_controller.h"

namespace quorvix::bench {

struct WindowBenchShell {
    QTemporaryDir dir;
    std::shared_ptr<FolderProvider> provider = std::make_shared<FolderProvider>(dir.filePath("maps"));
    std::unique_ptr<QvrDocumentController> controller;
    QV1EditorDocument *editor = nullptr;
    EditorWindowController *window = nullptr;
    int shown = 0;
    std::map<int, std::unique_ptr<StrictCanvas>> references;

    WindowBenchShell() {
        MindMapProviders::instance().registerProvider(provider);
        controller = std::make_unique<QvrDocumentController>(std::make_shared<ShellServices>());
        editor = controller->verifySingletonDocumentVisible();
        window = dynamic_cast<EditorWindowController *>(editor->windowHost());
        window->showWindow();
        QApplication::setActiveWindow(window->window());
    }
    ~WindowBenchShell() {
        references.clear();
        controller.reset();
        MindMapProviders::instance().unregisterProvider(provider.get());
    }
    MindMap *map() const { return editor->mindMap(); }
    // The window shows the map of `count` topics (made once), the canvas focused; answers
    // whether it was opened now.
    bool open(int count) {
        if (shown == count)
            return false;
        const QString id = QStringLiteral("map-%1").arg(count);
        addStrictMap(*provider, id, count);
        editor->openStorage(provider.get(), id, QVariant());
        // Every benchmark of the window measures the map it names, or none.
        if (map()->nodes().size() != count)
            qFatal("the map of %d topics opened with %d", count, int(map()->nodes().size()));
        window->mindMapView()->setFocus();
        QApplication::processEvents();
        shown = count;
        return true;
    }
    // The first `selected` topics selected, the first focused.
    void select(int selected) {
        const auto &nodes = map()->nodes();
        if (selected >= nodes.size()) {
            map()->selectAll(ElementTypeNode);
            return;
        }
        map()->setSelectedElement(nodes.value(0).get());
        for (int i = 1; i < selected && i < nodes.size(); ++i)
            map()->toggleSelection(nodes[i].get(), false);
    }
    StrictCanvas &referenceOf(int count) {
        auto &canvas = references[count];
        if (!canvas) {
            canvas = std::make_unique<StrictCanvas>();
            buildStrictCanvas(*canvas, count);
        }
        return *canvas;
    }
    QImage &frameOf(int count, QImage &image) {
        frame(*referenceOf(count).viewer, image);
        return image;
    }
    // The mean repaint that follows an arrow key on the reference canvas of the map, in ms.
    double selectionRepaintOf(int count) { return selectionRepaintMs(referenceOf(count)); }
};

// The repaint that follows a change of the selection on the map of the benchmark's size (the
// reference of work done on every turn of input that paints nothing itself).
template <typename Shell>
void measureSelectionRepaint(benchmark::State &state, Shell &shell) {
    for (auto _ : state)
        state.SetIterationTime(shell.selectionRepaintOf(int(state.range(0))) / 1e3);
}

} // namespace quorvix::bench
