// The commands an editor window carries itself and its validation: the rule
// table of window_validation.h over the window's state.
#include <QApplication>
#include <QMainWindow>
#include <QSet>

#include "canvas/auto_focusser.h"
#include "canvas/mind_map_editor.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/user_interface_item.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "window/shell/editor_window_controller.h"
#include "window/slides/slides_view_controller.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/topic_link_buffer.h"
#include "window/shell/window_actions.h"
#include "window/toolbar/qv_toolbar.h"

namespace quorvix {

namespace {

// The commands of the rule table that the window performs now (the others
// stay rules until their commands exist; nobody answers them meanwhile).
const QSet<QString> &performedCommands() {
    // The set is built on the first call and shared by later ones, so asking for a command costs
    // one hash lookup. A name added here also needs a path in performAction: without one it
    // matches no branch there and only reaches setNeedsUpdate.
    static const QSet<QString> names = {
        QStringLiteral("sendEmailMessage"),
        QStringLiteral("zoomFactorSelected"),
        QStringLiteral("focusEditor"),
        QStringLiteral("openDocument"),
        QStringLiteral("autoFocusDisabled"),
        QStringLiteral("autoFocusSelected"),
        QStringLiteral("autoFocusChildren"),
        QStringLiteral("autoFocusBranch"),
        QStringLiteral("autoFocusLockBranch"),
        QStringLiteral("toggleAFIncludeCrossLinkedNodes"),
        QStringLiteral("hideInspectorPanel"),
        QStringLiteral("showNotePanel"),
        QStringLiteral("showIconPickerPanel"),
        QStringLiteral("showOutlinerPanel"),
        QStringLiteral("showStyleSelectorPanel"),
        QStringLiteral("showSlidesPanel"),
        QStringLiteral("showStyleInspectorPanel"),
        QStringLiteral("invokeMindMapStyle"),
        QStringLiteral("toggleFullScreenMode"),
        QStringLiteral("exportToCloud"),
        QStringLiteral("togglePresentationMode"),
        QStringLiteral("toggleSlideShow"),
        QStringLiteral("toggleStyleToolbar"),
        QStringLiteral("hideStyleToolbar"),
        QStringLiteral("showMapSearchbar"),
        QStringLiteral("toggleMapSearchbar"),
        QStringLiteral("showBrainstormBar"),
        QStringLiteral("addDiagramLink"),
        QStringLiteral("addURLLink"),
        QStringLiteral("addCloudDocumentLink"),
        QStringLiteral("addImageFromCloud"),
        QStringLiteral("addContactLink"),
        QStringLiteral("copyLink"),
        QStringLiteral("pasteLink"),
        QStringLiteral("pickFillColor"),
        QStringLiteral("pickStrokeColor"),
        QStringLiteral("pickTextColor"),
        QStringLiteral("fontSizeSelected"),
        QStringLiteral("toggleBoldFontStyle"),
        QStringLiteral("toggleItalicFontStyle"),
        QStringLiteral("toggleStrikeThroughFontStyle"),
        QStringLiteral("toggleUnderlineFontStyle"),
        QStringLiteral("changeStyleSheet"),
        QStringLiteral("applyPreset"),
        QStringLiteral("addPresetFromSelection"),
        QStringLiteral("mindMapFromSelection"),
        QStringLiteral("linkedMindMapFromSelection"),
        // The window's own, outside the table.
        QStringLiteral("toggleMindMapExplorer"),
        QStringLiteral("newDocument"),
        QStringLiteral("nextSlide"),
        QStringLiteral("previousSlide"),
        QStringLiteral("changeColor"),
    };
    return names;
}

// Commands the window validates but the links behind it perform.
bool isForwarded(const QString &action) {
    // The name is also in performedCommands, so the window claims and validates the command, while
    // performAction hands it on to the router instead of running a method of its own.
    return action == QLatin1String("openDocument");
}

} // namespace

bool EditorWindowController::respondsToAction(const QString &action) const {
    // An exact, case-sensitive match that says only whether the window takes the command. Whether
    // it is enabled at the moment is decided in validateUserInterfaceItem.
    return performedCommands().contains(action);
}

// Takes a snapshot of the window for one validation. Whatever cannot be read, for lack of a
// canvas, map, document or provider, keeps the default value of its field. The three callbacks
// hold plain pointers to the window or its canvas, so the state must be used up while both exist
// and not be stored.
WindowValidationState EditorWindowController::validationState() const {
    WindowValidationState state;
    MindMap *map = m_mindMapView ? m_mindMapView->mindMap() : nullptr;
    // A terminated document counts as none: its map state, provider and slides are then left
    // unread.
    const bool live = m_document && !m_document->isDocumentTerminated();
    if (map && live) {
        state.mapEnabled = map->enabled();
        state.mapReadOnly = map->readOnly();
        state.elementType = map->selectedElementType();
        state.topicSelected = map->selectedNode() != nullptr;
    }
    const QWidget *focus = QApplication::focusWidget();
    // The null test matters: with no focused widget and no canvas, two null pointers would compare
    // equal. Only the canvas itself counts, so focus in one of its child widgets gives false.
    state.canvasFirst = focus && focus == m_mindMapView;
    if (live)
        if (EditorInterface *editor = m_document->editorInterface())
            if (MindMapStorage *storage = editor->currentStorage())
                if (MindMapProvider *provider = storage->provider()) {
                    state.capabilities = int(provider->capabilities());
                    state.providerTitle = provider->title();
                }
    state.editorMode = m_editorMode;
    // The condition groups as (live && slides) ? count : 0, so a document without slides reports
    // 0.
    state.slideCount = live && m_document->slides() ? m_document->slides()->count() : 0;
    state.linkBuffered = TopicLinkBuffer::instance().hasLink();
    if (m_mindMapView && m_mindMapView->autoFocusser())
        state.autoFocusMode = m_mindMapView->autoFocusser()->autoFocusMode();
    // A static option that needs no focusser, hence read outside the test above.
    state.includeCrossLinkedNodes = AutoFocusser::includeCrossLinkedNodes();
    // A local copy lets mapAnswer capture the canvas alone instead of the whole window.
    MindMapEditor *canvas = m_mindMapView;
    // The canvas must first claim the command. One it does not respond to comes back as disabled
    // without its validation being asked.
    state.canvasAnswer = [this](UIValidator &item) {
        return m_canvasActions && m_canvasActions->respondsToAction(item.action()) &&
               m_canvasActions->validateUserInterfaceItem(item);
    };
    state.canCreateMapFromSelection = [this](const QString &action) {
        return canCreateMapFromSelection(action);
    };
    // Gives two answers: the result says enabled or not, and `handled` says whether the map had an
    // opinion at all. The map is looked up when the callback runs, not when the state is made.
    state.mapAnswer = [canvas](UIValidator &item, bool *handled) {
        MindMap *shown = canvas ? canvas->mindMap() : nullptr;
        if (!shown) {
            *handled = false;
            return false;
        }
        // The map validates its own item type, so the fields are copied over and the title is
        // copied back only when the map handled the command. Otherwise the caller's title stays as
        // it was.
        UserInterfaceItem mapItem{item.action(), item.isMenuItem(), item.title()};
        const bool enabled = shown->validateUserInterfaceItem(mapItem, handled);
        if (*handled)
            item.setTitle(mapItem.title);
        return enabled;
    };
    return state;
}

bool EditorWindowController::validateUserInterfaceItem(UIValidator &item) {
    // Comes first so that a closing window disables its commands without reading the map or
    // document.
    if (m_windowClosing)
        return false;
    const QString &action = item.action();
    if (action == QLatin1String("toggleMindMapExplorer"))
        return false;
    if (action == QLatin1String("newDocument"))
        return false;
    // Only the presentation is tested here, not the place in the slide list, so the commands stay
    // enabled on the first and last slide.
    if (action == QLatin1String("nextSlide") || action == QLatin1String("previousSlide"))
        return m_mindMapView && m_mindMapView->presentingSlides();
    // The shared colour panel never recolours the selection.
    if (action == QLatin1String("changeColor"))
        return false;
    // The state is gathered anew for each item, so the answer cannot be stale. The item is passed
    // by reference because validation may also change its title.
    return validateWindowItem(item, validationState());
}

// Runs the command without validating it again. The perform...Command helpers return true when a
// command is theirs, which ends the chain; their empty branches are therefore intended.
void EditorWindowController::performAction(const QString &action, qint64 tag, QAction *sender) {
    if (isForwarded(action))
        m_router->forwardAction(this, action, tag, sender);
    else if (action == QLatin1String("sendEmailMessage"))
        sendEmailMessage();
    else if (action == QLatin1String("exportToCloud"))
        exportToCloud();
    else if (action == QLatin1String("zoomFactorSelected"))
        zoomFactorSelected(tag);
    else if (action == QLatin1String("focusEditor"))
        focusEditor();
    else if (performAutoFocusCommand(action))
        ;
    else if (performLinkCommand(action))
        ;
    else if (performModeCommand(action))
        ;
    else if (performStylingCommand(action, tag, sender))
        ;
    else if (action == QLatin1String("hideInspectorPanel"))
        hideInspectorPanel();
    else if (action == QLatin1String("showNotePanel"))
        showNotePanel();
    else if (action == QLatin1String("showIconPickerPanel"))
        showIconPickerPanel();
    else if (action == QLatin1String("showOutlinerPanel"))
        showOutlinerPanel();
    else if (action == QLatin1String("showStyleSelectorPanel"))
        showStyleSelectorPanel();
    else if (action == QLatin1String("showSlidesPanel"))
        showSlidesPanel();
    else if (action == QLatin1String("showStyleInspectorPanel"))
        showStyleInspectorPanel();
    else if (action == QLatin1String("invokeMindMapStyle"))
        invokeMindMapStyle();
    else if (action == QLatin1String("toggleFullScreenMode"))
        toggleFullScreenMode();
    else if (action == QLatin1String("toggleMindMapExplorer"))
        toggleMindMapExplorer();
    else if (action == QLatin1String("newDocument"))
        newDocument();
    else if (action == QLatin1String("nextSlide"))
        nextSlide();
    else if (action == QLatin1String("previousSlide"))
        previousSlide();
    // Reached by every branch, forwarded commands included, so that the window's state is
    // refreshed after the command.
    setNeedsUpdate();
}

// The auto-focus commands, forwarded to the canvas's focusser: the modes 0 to
// 3, the lock on the selected branches and the cross-linked topics option.
bool EditorWindowController::performAutoFocusCommand(const QString &action) {
    // The position in the list is the mode number passed to the focusser: autoFocusChildren is at
    // index 2 and sets mode 2. Reordering the names would change the modes.
    static const QStringList modes = {QStringLiteral("autoFocusDisabled"),
                                      QStringLiteral("autoFocusSelected"),
                                      QStringLiteral("autoFocusChildren"), QStringLiteral("autoFocusBranch")};
    const bool lock = action == QLatin1String("autoFocusLockBranch");
    const bool option = action == QLatin1String("toggleAFIncludeCrossLinkedNodes");
    const int mode = int(modes.indexOf(action));
    // indexOf gives -1 for the lock and the option too, so a command is foreign only when all
    // three tests fail.
    if (mode < 0 && !lock && !option)
        return false;
    AutoFocusser *focusser = m_mindMapView ? m_mindMapView->autoFocusser() : nullptr;
    // Still true: the command belongs here even with no focusser to carry it out, and
    // performAction must not try its other branches.
    if (!focusser)
        return true;
    // The option and the lock have to be tested before the last branch, since `mode` is -1 for
    // both.
    if (option)
        focusser->setIncludeCrossLinkedNodes(!AutoFocusser::includeCrossLinkedNodes());
    else if (lock)
        focusser->lockFocus(m_mindMapView->mindMap());
    else
        focusser->setAutoFocusMode(mode);
    return true;
}

// The percentage arrives as the action's tag: 150 becomes the factor 1.5. Zero and negative values
// are ignored.
void EditorWindowController::zoomFactorSelected(qint64 percent) {
    if (m_mindMapView && percent > 0)
        m_mindMapView->zoomAtCenterPoint(double(percent) / 100.0);
}

void EditorWindowController::zoomFactorChangedNotification() {
    // Shows the factor the canvas reports, not the percentage that was asked for.
    if (m_toolbar && m_mindMapView)
        m_toolbar->setZoomFactorText(zoomFactorText(m_mindMapView->userScaleFactor()));
}

void EditorWindowController::focusEditor() {
    if (m_mindMapView)
        m_mindMapView->setFocus(Qt::ShortcutFocusReason);
}

// Finds the presented slide by pointer identity in list order. The answer is -1 when there is no
// canvas, no slide list or no presented slide, or when the slide is not in the list.
qsizetype EditorWindowController::presentedSlideIndex() const {
    MapSlides *slides = m_document ? m_document->slides() : nullptr;
    if (!m_mindMapView || !slides || !m_mindMapView->presentedSlide())
        return -1;
    for (qsizetype i = 0; i < slides->count(); ++i)
        if (slides->slideAtIndex(i) == m_mindMapView->presentedSlide())
            return i;
    return -1;
}

void EditorWindowController::nextSlide() {
    stepSlide(1);
}

void EditorWindowController::previousSlide() {
    stepSlide(-1);
}

void EditorWindowController::stepSlide(int step) {
    // The cast gives null both for a missing panel and for one of another type. When the slides
    // panel exists, it does the stepping through its own selection.
    if (auto *panel = dynamic_cast<SlidesViewController *>(inspectorPanel(InspectorTabIdentifier::Slides))) {
        if (step > 0)
            panel->selectNextSlide();
        else
            panel->selectPreviousSlide();
        setNeedsUpdate();
        // Without this return the slide would be stepped a second time below.
        return;
    }
    MapSlides *slides = m_document ? m_document->slides() : nullptr;
    const qsizetype index = presentedSlideIndex();
    const qsizetype target = index + step;
    // There is no wrapping: with 5 slides, index 4 and step 1 give target 5, which is refused. The
    // test of `index` is needed as well, because -1 plus 1 gives 0, a valid target, though nothing
    // is presented. An index of 0 or more also proves that the canvas and slide list exist, so it
    // must be tested before they are used.
    if (index >= 0 && target >= 0 && target < slides->count())
        m_mindMapView->setPresentedSlide(slides->slideAtIndex(target));
    setNeedsUpdate();
}

} // namespace quorvix
