// The inspector panels the window makes itself: the outline, the note and the slides.
#include "canvas/mind_map_editor.h"
#include "window/note/embedded_note_panel_controller.h"
#include "window/outliner/outliner_view_controller.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"
#include "window/slides/slides_view_controller.h"

namespace quorvix {

namespace {

// The note tab's window: the canvas's map and the document behind it.
class NotePanelWindow : public EmbeddedNotePanelControllerDelegate {
public:
    explicit NotePanelWindow(EditorWindowController *window) : m_window(window) {}
    // This and the editor interface are fetched at each call rather than stored, so the panel gets
    // the window's present map and document.
    MindMap *getActiveMindMap() const override { return m_window->getActiveMindMap(); }
    EditorInterface *editorInterface() const override {
        EditorWindowDocument *document = m_window->editorDocument();
        return document ? document->editorInterface() : nullptr;
    }

private:
    EditorWindowController *m_window;
};

class NotePanel : public EmbeddedNotePanelController {
public:
    // The base is built before m_window, so window.get() is read before the pointer is moved away.
    // The base gets only a raw pointer, so the panel owns the delegate; members are destroyed
    // before the base, whose destructor must therefore not call it.
    explicit NotePanel(std::unique_ptr<NotePanelWindow> window)
        : EmbeddedNotePanelController(window.get()), m_window(std::move(window)) {}

private:
    std::unique_ptr<NotePanelWindow> m_window;
};

} // namespace

InspectorPanel *makeWindowInspectorPanel(const QString &identifier, EditorWindowController *window) {
    // A null window is treated like one without a canvas: no panel is made.
    MindMapEditor *canvas = window ? window->mindMapView() : nullptr;
    if (!canvas)
        return nullptr;
    if (identifier == InspectorTabIdentifier::Outline) {
        // The document is passed as a function, so each call gives the current one. The lambda
        // holds the raw window pointer, which must stay valid as long as the outliner may call it.
        auto *outliner = new OutlinerViewController(
            canvas, [window] { return window->editorDocument(); }, window->isAssistantEditor());
        canvas->setHierarchyListener(outliner);
        return outliner;
    }
    if (identifier == InspectorTabIdentifier::Note) {
        auto *note = new NotePanel(std::make_unique<NotePanelWindow>(window));
        canvas->setModelessEditor(note);
        return note;
    }
    // Unlike the two panels above, this one is not registered with the canvas.
    if (identifier == InspectorTabIdentifier::Slides)
        return new SlidesViewController(window);
    return nullptr;
}

} // namespace quorvix
