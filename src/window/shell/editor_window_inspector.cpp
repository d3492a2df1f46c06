// The inspector of an editor window: its six tabs, the tab bar in the
// toolbar, showing and hiding the pane, and the commands that show a tab.
#include <QApplication>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "canvas/mind_map_editor.h"
#include "model/mind_map.h"
#include "platform/string_table.h"
#include "window/kit/segmented_control.h"
#include "window/kit/splitter_panes.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/window_factories.h"
#include "window/toolbar/qv_toolbar.h"

namespace quorvix {

// The inspector panels the window makes itself (outline, note, slides); null
// until they exist, and the tab shows its placeholder.
InspectorPanel *makeWindowInspectorPanel(const QString &identifier, EditorWindowController *window);

namespace {

namespace T = InspectorTabIdentifier;

// One row per tab. `toolTip` is a string table key, not display text: it gives both the tooltip
// and a placeholder's caption. An empty `systemName` is passed on to windowImage as it stands.
struct TabSpec {
    QString identifier;
    const char *image;
    const char *systemName;
    const char *toolTip;
    int key;
};

// Built on the first call and kept until the program ends. specOf hands out pointers into this
// list, so it must stay constant once made.
const QList<TabSpec> &tabSpecs() {
    static const QList<TabSpec> specs = {
        {T::Outline, "node_tree_template", "", "outliner_title", Qt::Key_1},
        {T::Note, "note", "text.bubble", "note_title", Qt::Key_2},
        {T::Icon, "stock_icon_smiley", "face.smiling", "icon_picker_tab_title", Qt::Key_3},
        {T::Stylesheet, "palette", "paintpalette", "mindmap_style_sheet", Qt::Key_4},
        {T::Style, "style_brush", "paintbrush", "style_title", Qt::Key_5},
        {T::Slides, "presentation", "", "slideshow_tab_title", Qt::Key_6},
    };
    return specs;
}

// Null for an identifier without a row; the callers test for it and fall back to an empty tooltip,
// an empty icon or the bare identifier.
const TabSpec *specOf(const QString &identifier) {
    for (const TabSpec &spec : tabSpecs())
        if (spec.identifier == identifier)
            return &spec;
    return nullptr;
}

// A tab whose panel does not exist yet: its picture and title.
class PlaceholderPanel : public InspectorPanel {
public:
    PlaceholderPanel(const QString &identifier, const QIcon &image, const QString &title) {
        // Made without a parent: buildTab puts the view into the tab's page, which owns it from
        // then on.
        m_view = new QWidget;
        m_view->setObjectName(identifier + QStringLiteral("Placeholder"));
        auto *layout = new QVBoxLayout(m_view);
        // The stretches of 1 above and 2 below share out the spare height, so 300 spare pixels put
        // 100 above the picture and 200 under the caption.
        layout->addStretch(1);
        auto *picture = new QLabel(m_view);
        picture->setPixmap(image.pixmap(48, 48));
        picture->setAlignment(Qt::AlignHCenter);
        picture->setEnabled(false);
        auto *caption = new QLabel(title, m_view);
        caption->setTextFormat(Qt::PlainText);
        caption->setAlignment(Qt::AlignHCenter);
        caption->setEnabled(false);
        layout->addWidget(picture);
        layout->addWidget(caption);
        layout->addStretch(2);
    }
    QWidget *view() override { return m_view; }

private:
    QWidget *m_view;
};

// Gives the keyboard focus to a shown panel's first responder.
void focusShownInspectorPanel(InspectorPanel *panel) {
    // A null panel, or one without a first responder, leaves the keyboard focus where it is.
    if (panel)
        if (QWidget *first = panel->firstResponder())
            first->setFocus(Qt::OtherFocusReason);
}

} // namespace

InspectorPanel *EditorWindowController::inspectorPanel(const QString &identifier) const {
    // A tab's controller and view are made the first time the tab is shown or asked for.
    if (InspectorPanel *panel = m_panels.value(identifier))
        return panel;
    // Only tabs registered by makeTab can be built; any other identifier gives null, so callers
    // must be ready for that.
    if (!m_tabViews.contains(identifier))
        return nullptr;
    // Const for the callers although it builds on demand. buildTab enters the panel in m_panels,
    // so the next call returns at the lookup above and the build happens once per tab.
    return const_cast<EditorWindowController *>(this)->buildTab(identifier);
}

// The lookup that never builds. Use it to tell panels something, so that tabs nobody has opened
// stay unbuilt; use inspectorPanel when the panel itself is needed.
InspectorPanel *EditorWindowController::builtInspectorPanel(const QString &identifier) const {
    return m_panels.value(identifier);
}

QString EditorWindowController::tabToolTip(const QString &identifier) const {
    const TabSpec *spec = specOf(identifier);
    if (!spec)
        return QString();
    // For the outline row the key sequence is Ctrl with Key_1; NativeText spells it the way the
    // platform shows shortcuts.
    return appendAction(localizedString(QString::fromLatin1(spec->toolTip)),
                        QKeySequence(Qt::CTRL | spec->key).toString(QKeySequence::NativeText));
}

QIcon EditorWindowController::tabImage(const QString &identifier) const {
    const TabSpec *spec = specOf(identifier);
    return spec ? windowImage(QString::fromLatin1(spec->image), QString::fromLatin1(spec->systemName))
                : QIcon();
}

// Creates an empty page and registers it in m_tabViews, which makes the tab buildable. The caller
// must still put the page into the stack and the identifier into m_tabIdentifiers, both at the
// same index.
QWidget *EditorWindowController::makeTab(const QString &identifier) {
    // The tab's page; its panel comes in when the tab is first shown.
    auto *page = new QWidget(m_inspectorTabs);
    page->setObjectName(identifier + QStringLiteral("Tab"));
    page->setProperty("inspectorTabIdentifier", identifier);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabViews.insert(identifier, page);
    return page;
}

InspectorPanel *EditorWindowController::buildTab(const QString &identifier) {
    QWidget *page = m_tabViews.value(identifier);
    // A second build would put two views into one page, so a panel that exists is returned as it
    // is.
    if (!page || m_panels.contains(identifier))
        return m_panels.value(identifier);
    // The window's own panels come first, then the registered factory, then a placeholder. A tab
    // with a page therefore ends up with some panel, and the code below needs no null test.
    InspectorPanel *panel = makeWindowInspectorPanel(identifier, this);
    if (!panel)
        panel = WindowPanelFactory::instance().makeInspectorPanel(identifier, this);
    if (!panel) {
        const TabSpec *spec = specOf(identifier);
        panel = new PlaceholderPanel(identifier, tabImage(identifier),
                                     spec ? localizedString(QString::fromLatin1(spec->toolTip)) : identifier);
    }
    m_ownedPanels.append(panel);
    // Entered before the view is attached and caught up, so a lookup made during those steps finds
    // this panel instead of building another.
    m_panels.insert(identifier, panel);
    QWidget *view = panel->view();
    view->setParent(page);
    view->setProperty("inspectorTabIdentifier", identifier);
    page->layout()->addWidget(view);
    // setParent leaves a widget hidden, so the view is shown explicitly. Whether it can be seen
    // still depends on its page, which the stack shows or hides.
    view->show();
    catchUpInspectorPanel(identifier, panel);
    return panel;
}

// Works in two stages. A canvas alone is enough for the hidden and read-only states; the icon,
// style and stylesheet details wait until the window is loaded. With neither a loaded window nor a
// canvas there is nothing to pass on.
void EditorWindowController::catchUpInspectorPanel(const QString &identifier, InspectorPanel *panel) {
    // A panel made late learns what the others were told while it did not exist.
    if (!m_windowLoaded && !m_mindMapView)
        return;
    MindMap *map = getActiveMindMap();
    // Slides is left out here just as in the list of updateOutlinerVisiblity. A panel added to one
    // of the two places needs adding to the other, or its hidden state depends on when it was
    // built.
    if (identifier != T::Slides)
        panel->setHidden(isInspectorCollapsed() || selectedTabIdentifier() != identifier);
    if (m_mindMapView && (identifier == T::Note || identifier == T::Outline || identifier == T::Style ||
                          identifier == T::Slides))
        panel->setReadOnly(inspectorReadOnly());
    if (!m_windowLoaded)
        return;
    // Icons apply to nodes only: the panel is enabled when the canvas is writable and a node is
    // selected, and disabled without a canvas or a map.
    if (identifier == T::Icon)
        panel->setEnabled(m_mindMapView && !m_mindMapView->isReadOnly() && map &&
                          map->selectedElementType() == ElementTypeNode);
    if (identifier == T::Style)
        panel->selectionChanged(map ? map->focusedElement() : nullptr);
    if (identifier == T::Stylesheet && map)
        panel->mindMapStylesheetChanged(map);
}

// Called for the side effect of inspectorPanel; a collapsed pane builds nothing. currentChanged
// alone would not do, since reopening the pane on the same tab changes no index, so
// updateOutlinerVisiblity calls this as well.
void EditorWindowController::buildShownTab() {
    if (!isInspectorCollapsed())
        if (const QString selected = selectedTabIdentifier(); !selected.isEmpty())
            inspectorPanel(selected);
}

// Keeps the rule the rest relies on: page i of the stack, m_tabIdentifiers[i] and segment i of the
// tab bar are the same tab. The order comes out as Outline, Note, Icon, Stylesheet, Style, Slides.
void EditorWindowController::setupInspector() {
    for (const QString &identifier : {T::Outline, T::Note}) {
        m_inspectorTabs->addWidget(makeTab(identifier));
        m_tabIdentifiers.append(identifier);
    }
    // Two tabs exist at this point, so the icon tab lands at index 2, right after the note.
    insertIconTabAtIndex(int(m_tabIdentifiers.size()));
    m_inspectorTabs->addWidget(makeTab(T::Stylesheet));
    m_tabIdentifiers.append(T::Stylesheet);
    addStyleInspectorTab();
    addSlideshowTab();
    // The signal is connected only after this. The first page added to a stack becomes current and
    // emits currentChanged, which would otherwise start building panels in the middle of the
    // setup.
    m_inspectorTabs->setCurrentIndex(0);
    // Whichever way a tab comes to the front, it is built then.
    connect(m_inspectorTabs, &QStackedWidget::currentChanged, this, [this] { buildShownTab(); });
}

void EditorWindowController::insertIconTabAtIndex(int index) {
    // With two tabs, 5 becomes 2 and -1 becomes 0. The clamped value serves both the stack and the
    // list, which keeps them in step.
    index = std::clamp(index, 0, int(m_tabIdentifiers.size()));
    m_inspectorTabs->insertWidget(index, makeTab(T::Icon));
    m_tabIdentifiers.insert(index, T::Icon);
}

void EditorWindowController::addStyleInspectorTab() {
    m_inspectorTabs->addWidget(makeTab(T::Style));
    m_tabIdentifiers.append(T::Style);
}

void EditorWindowController::addSlideshowTab() {
    m_inspectorTabs->addWidget(makeTab(T::Slides));
    m_tabIdentifiers.append(T::Slides);
}

// Empty before the stack exists or while it has no page; callers take that as no tab selected.
QString EditorWindowController::selectedTabIdentifier() const {
    const int index = m_inspectorTabs ? m_inspectorTabs->currentIndex() : -1;
    return index >= 0 && index < m_tabIdentifiers.size() ? m_tabIdentifiers[index] : QString();
}

// Needs the tabs in place, because the segments are taken from m_tabIdentifiers as it is now. The
// palette copy has the same look but no click connection, so it never switches a tab. The control
// is returned without a parent, for the caller to place.
SegmentedControl *EditorWindowController::buildInspectorTabBar(bool forPalette) {
    auto *control = new SegmentedControl;
    control->setObjectName(forPalette ? QStringLiteral("inspectorTabBarPaletteCopy")
                                      : QStringLiteral("inspectorTabBar"));
    control->setTrackingMode(SegmentedControl::TrackingSelectOne);
    control->setSegmentCount(int(m_tabIdentifiers.size()));
    for (int i = 0; i < m_tabIdentifiers.size(); ++i) {
        control->setImage(i, tabImage(m_tabIdentifiers[i]));
        control->setToolTip(i, tabToolTip(m_tabIdentifiers[i]));
    }
    if (!forPalette)
        connect(control, &SegmentedControl::clicked, this,
                [this, control] { inspectorSegmentsChanged(control); });
    control->sizeToFit();
    return control;
}

// Makes the bar follow the stack, never the other way round. A collapsed pane selects -1, so no
// segment looks active.
void EditorWindowController::syncInspectorTabBar() {
    SegmentedControl *bar = m_toolbar ? m_toolbar->inspectorTabBar() : nullptr;
    if (!bar)
        return;
    const int index = m_inspectorTabs ? m_inspectorTabs->currentIndex() : -1;
    if (!isInspectorCollapsed() && index >= 0)
        bar->setSelectedSegment(std::min(index, bar->segmentCount() - 1));
    else
        bar->setSelectedSegment(-1);
}

void EditorWindowController::inspectorSegmentsChanged(SegmentedControl *sender) {
    if (!sender)
        return;
    // The clicked segment is compared with the stack's page, which still holds the tab shown
    // before the click. The same index on an open pane means close; on a collapsed pane it means
    // reopen.
    const int segment = sender->selectedSegment();
    if (segment < 0 || segment >= m_tabIdentifiers.size())
        return;
    // Clicking the active tab's segment closes the inspector.
    if (!isInspectorCollapsed() && m_inspectorTabs->currentIndex() == segment)
        hideInspectorPanel();
    else
        showInspectorPanelWithIdentifier(m_tabIdentifiers[segment]);
}

// True when the identifier has a tab. An unknown one still opens the pane, on the tab it had
// before, and returns false, which showNotePanel and showSlidesPanel use to leave the focus alone.
bool EditorWindowController::showInspectorPanelWithIdentifier(const QString &identifier) {
    m_restoreClosedInspector = false;
    if (isInspectorCollapsed())
        showInspectorPanel();
    const int index = m_tabIdentifiers.indexOf(identifier);
    // The keyboard focus on the page the switch hides would stay there, where no key acts.
    const QWidget *focus = QApplication::focusWidget();
    // Read before setCurrentIndex, after which currentWidget is already the new page.
    const QWidget *hidden = m_inspectorTabs->currentWidget();
    const bool focusOnHiddenPage =
        index >= 0 && index != m_inspectorTabs->currentIndex() && focus && hidden && hidden->isAncestorOf(focus);
    if (index >= 0)
        m_inspectorTabs->setCurrentIndex(index);
    // Runs even when the index did not change, since no currentChanged arrives then and the bar
    // and the saved state must still be brought up to date.
    updateInspectorVisibility();
    if (focusOnHiddenPage) {
        // It goes to the shown tab's first responder, or back to the map where the tab has none.
        InspectorPanel *shown = inspectorPanel(identifier);
        if (shown && shown->firstResponder())
            focusShownInspectorPanel(shown);
        else if (m_mindMapView)
            m_mindMapView->setFocus(Qt::OtherFocusReason);
    }
    return index >= 0;
}

void EditorWindowController::showInspectorPanel() {
    m_restoreClosedInspector = false;
    if (!m_inspectorContainer)
        return;
    // Dragged shut, it opens at its natural width.
    revealSplitterPane(m_splitView, m_splitView->indexOf(m_inspectorContainer),
                       m_inspectorContainer->sizeHint().width(), m_splitView->indexOf(m_editorContainer));
    // Also builds the selected tab's panel if it was skipped while the pane was collapsed.
    updateInspectorVisibility();
}

void EditorWindowController::hideInspectorPanel() {
    m_restoreClosedInspector = false;
    if (!m_inspectorContainer)
        return;
    // Hidden before the update, because the update asks isInspectorCollapsed for the state that it
    // tells the panels, shows in the bar and saves.
    m_inspectorContainer->hide();
    updateInspectorVisibility();
    // The focus may have been inside the pane, so the canvas takes it; before the window is loaded
    // the focus is left alone.
    if (m_windowLoaded && m_mindMapView)
        m_mindMapView->setFocus(Qt::OtherFocusReason);
}

// The common end of showing, hiding and switching tabs. Panels are updated first, then the tab
// bar, and the state is saved last.
void EditorWindowController::updateInspectorVisibility() {
    if (!isInspectorCollapsed())
        m_restoreClosedInspector = false;
    updateOutlinerVisiblity();
    syncInspectorTabBar();
    saveInspectorState();
}

void EditorWindowController::updateOutlinerVisiblity() {
    // Comes first so that a panel built here is already found by the loop below and gets its
    // hidden state with the others.
    buildShownTab();
    const bool collapsed = isInspectorCollapsed();
    const QString selected = selectedTabIdentifier();
    // At most one of these panels is told that it is visible. Tabs not yet built are skipped;
    // catchUpInspectorPanel gives them the same state when they are made.
    for (const QString &identifier : {T::Outline, T::Note, T::Style, T::Icon, T::Stylesheet})
        if (InspectorPanel *panel = builtInspectorPanel(identifier))
            panel->setHidden(collapsed || selected != identifier);
    // The icon panel shows the current map's icons each time it shows.
    if (InspectorPanel *icons = builtInspectorPanel(T::Icon))
        if (!collapsed && selected == T::Icon)
            icons->mindMapChanged(m_mindMapView ? m_mindMapView->mindMap() : nullptr);
}

void EditorWindowController::showOutlinerPanel() {
    showInspectorPanelWithIdentifier(T::Outline);
}

// Unlike showOutlinerPanel, this moves the keyboard focus into the panel, so the user can type at
// once.
void EditorWindowController::showNotePanel() {
    if (showInspectorPanelWithIdentifier(T::Note))
        focusShownInspectorPanel(inspectorPanel(T::Note));
}

// `requestingMap` counts only for a notification; a direct command shows the tab whatever map is
// passed.
void EditorWindowController::showIconPickerPanel(MindMap *requestingMap, bool fromNotification) {
    // A map of another window asking for its icon picker is not this window's business.
    if (fromNotification && (!m_document || requestingMap != m_document->mindMap()))
        return;
    showInspectorPanelWithIdentifier(T::Icon);
}

void EditorWindowController::showStyleSelectorPanel() {
    showInspectorPanelWithIdentifier(T::Stylesheet);
}

void EditorWindowController::showStyleInspectorPanel() {
    showInspectorPanelWithIdentifier(T::Style);
}

void EditorWindowController::showSlidesPanel() {
    if (showInspectorPanelWithIdentifier(T::Slides))
        focusShownInspectorPanel(inspectorPanel(T::Slides));
}

void EditorWindowController::invokeMindMapStyle() {
    // Without a selection the style inspector shows the map's own style.
    if (MindMap *map = getActiveMindMap())
        map->setSelectedElement(nullptr);
    // Shown after the selection is cleared: a style panel built by this call reads the map's
    // focused element in catchUpInspectorPanel and must not pick up the old topic.
    showInspectorPanelWithIdentifier(T::Style);
}

} // namespace quorvix
