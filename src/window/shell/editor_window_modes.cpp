// The screen modes of an editor window (normal, full-screen editing,
// presentation, slide show), the style strip's visibility and the search and
// brainstorm bars over the canvas.
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "canvas/mind_map_editor.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_element.h"
#include "platform/user_defaults.h"
#include "store/editor_interface.h"
#include "window/bars/bar_animation.h"
#include "window/bars/brainstorm_bar_view_controller.h"
#include "window/bars/map_search_bar_controller.h"
#include "window/bars/notification_view_controller.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"
#include "window/slides/slides_view_controller.h"
#include "window/toolbar/qv_toolbar.h"

namespace quorvix {

bool EditorWindowController::performModeCommand(const QString &action) {
    if (action == QLatin1String("togglePresentationMode"))
        togglePresentationMode();
    else if (action == QLatin1String("toggleSlideShow"))
        toggleSlideShow();
    else if (action == QLatin1String("toggleStyleToolbar"))
        toggleStyleToolbar();
    else if (action == QLatin1String("hideStyleToolbar"))
        hideStyleToolbar();
    else if (action == QLatin1String("showMapSearchbar"))
        showMapSearchbar();
    else if (action == QLatin1String("toggleMapSearchbar"))
        toggleMapSearchbar();
    else if (action == QLatin1String("showBrainstormBar"))
        showBrainstormBar();
    else
        return false;
    return true;
}

QString EditorWindowController::zoomFactorText(double factor) {
    // Halves away from zero.
    const double percent = factor * 100.0;
    const qint64 rounded = qint64(percent < 0 ? std::ceil(percent - 0.5) : std::floor(percent + 0.5));
    return QChar(0x200E) + QStringLiteral("%1%").arg(rounded);
}

// ---- full screen and the modes ------------------------------------------------------------------

bool EditorWindowController::isFullScreen() const {
    return m_windowLoaded && m_window && m_window->isFullScreen();
}

void EditorWindowController::toggleFullScreenWithMode(EditorMode mode) {
    if (!m_window)
        return;
    m_ownFullScreenTransition = true;
    if (!isFullScreen()) {
        m_enteringMode = mode;
        // Full screen drops the maximised state: the window takes it back when it leaves.
        m_maximizedBeforeFullScreen = m_window->isMaximized();
        windowWillEnterFullScreen();
        m_window->showFullScreen();
        windowDidEnterFullScreen();
    } else {
        m_enteringMode = EditorModeNormal;
        windowWillExitFullScreen();
        if (m_maximizedBeforeFullScreen)
            m_window->showMaximized();
        else
            m_window->showNormal();
        m_maximizedBeforeFullScreen = false;
        windowDidExitFullScreen();
    }
    m_ownFullScreenTransition = false;
    setNeedsUpdate();
}

void EditorWindowController::toggleFullScreenMode() {
    toggleFullScreenWithMode(EditorModeFullScreenEditing);
}

void EditorWindowController::togglePresentationMode() {
    commitEditor();
    toggleFullScreenWithMode(EditorModePresentation);
}

void EditorWindowController::toggleSlideShow() {
    commitEditor();
    toggleFullScreenWithMode(EditorModeSlideShow);
}

void EditorWindowController::editorEscapePressed() {
    // Escape in the canvas closes the search bar over it first.
    if (m_searchBarController && m_searchBarController->view()->isVisible()) {
        hideSearchBar();
        return;
    }
    if (!isFullScreen())
        return;
    toggleFullScreenWithMode(EditorModeNormal);
}

void EditorWindowController::windowWillEnterFullScreen() {
    setEditorMode(m_enteringMode);
    beginHidingTopBars();
}

void EditorWindowController::windowDidEnterFullScreen() {
    if (m_enteringMode != EditorModeNormal) {
        setEditorMode(m_enteringMode);
        if (m_editorMode == EditorModeSlideShow)
            if (auto *slides = dynamic_cast<SlidesViewController *>(inspectorPanel(InspectorTabIdentifier::Slides)))
                slides->selectFirstSlide();
    } else {
        // Entered by the window manager (the title bar's button): the window stays in mode 0.
        setEditorMode(EditorModeNormal);
    }
    m_enteringMode = EditorModeNormal;
}

void EditorWindowController::windowWillExitFullScreen() {
    if (m_notificationViewController)
        m_notificationViewController->hideEditorNotification();
    endHidingTopBars();
    setEditorMode(EditorModeNormal);
}

void EditorWindowController::windowDidExitFullScreen() {
    m_enteringMode = EditorModeNormal;
}

void EditorWindowController::windowStateChanged(Qt::WindowStates oldState) {
    if (m_ownFullScreenTransition || !m_window || !m_windowLoaded)
        return;
    const bool was = oldState & Qt::WindowFullScreen;
    const bool now = m_window->windowState() & Qt::WindowFullScreen;
    if (!was && now) {
        m_enteringMode = EditorModeNormal;
        windowWillEnterFullScreen();
        windowDidEnterFullScreen();
    } else if (was && !now) {
        windowWillExitFullScreen();
        windowDidExitFullScreen();
    }
}

void EditorWindowController::updateFullscreenbutton(bool fullScreen) {
    if (m_fullscreenButton)
        m_fullscreenButton->setIcon(fullScreen ? windowImage(QStringLiteral("exit_fullscreen"),
                                                             QStringLiteral("view-restore"))
                                               : windowImage(QStringLiteral("fullscreen"),
                                                             QStringLiteral("view-fullscreen")));
}

void EditorWindowController::setEditorMode(EditorMode mode) {
    if (mode == m_editorMode)
        return;
    // 1
    const bool leavingSlideShow = m_editorMode == EditorModeSlideShow;
    m_editorMode = mode;
    const bool presenting = mode == EditorModePresentation || mode == EditorModeSlideShow;
    // 2
    if (m_mindMapView) {
        m_mindMapView->cancelEditorModes();
        m_mindMapView->setFocus(Qt::OtherFocusReason);
        // The panes come and go and the window changes its size: what is at the canvas's centre
        // now stays there once the canvas has its new size.
        m_mindMapView->keepCentreWhileSizeSettles();
    }
    invalidateTouchBar();
    updateFullscreenbutton(mode != EditorModeNormal);
    // 3: the sidebar goes in every full-screen mode and comes back in the normal window.
    if (mode != EditorModeNormal) {
        if (isSidebarOpen()) {
            m_restoreClosedExplorer = true;
            hideMindMapExplorer();
        }
    } else if (m_restoreClosedExplorer) {
        m_restoreClosedExplorer = false;
        showSidebar();
    }
    // 4: the inspector is remembered over a presentation; its stored state stays "open".
    if (presenting) {
        hideBrainstormBar();
        if (!isInspectorCollapsed()) {
            hideInspectorPanel();
            m_restoreClosedInspector = true;
            saveInspectorState();
        }
    } else if (m_restoreClosedInspector) {
        m_restoreClosedInspector = false;
        showInspectorPanel();
    }
    // 5
    updateReadOnly();
    // 6: the shared colour and font dialogs close.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && (qobject_cast<QColorDialog *>(top) || qobject_cast<QFontDialog *>(top)))
            top->close();
    // 7
    if (mode == EditorModeSlideShow)
        hideSearchBar();
    // 8: a presentation hides the strip without touching the stored choice.
    if (m_styleToolsState == 0 && presenting) {
        updateStyleToolbarVisibility(false, false);
        m_styleToolsState = 2;
    } else if (m_styleToolsState == 2 && !presenting) {
        updateStyleToolbarVisibility(true, false);
        m_styleToolsState = 0;
    }
    // 9
    if (mode == EditorModeSlideShow)
        keepMapStateForSlideShow();
    else if (leavingSlideShow)
        restoreMapStateAfterSlideShow();
    if (m_mindMapView) {
        m_mindMapView->setPresentingSlides(mode == EditorModeSlideShow);
        m_mindMapView->setPresentedSlide(nullptr);
    }
    if (m_nextSlideButton && m_previousSlideButton) {
        m_nextSlideButton->setHidden(mode != EditorModeSlideShow);
        m_previousSlideButton->setHidden(m_nextSlideButton->isHidden());
    }
    updateSlideButtons();
    setNeedsUpdate();
}

void EditorWindowController::keepMapStateForSlideShow() {
    m_foldingBeforeSlideShow.reset();
    m_selectionBeforeSlideShow.clear();
    MindMap *map = getActiveMindMap();
    if (!map)
        return;
    m_foldingBeforeSlideShow = std::make_unique<MapSlide>(map);
    m_foldingBeforeSlideShow->captureFolding();
    for (const MindMapElementPtr &element : map->selection())
        m_selectionBeforeSlideShow.append(element);
}

void EditorWindowController::restoreMapStateAfterSlideShow() {
    const std::unique_ptr<MapSlide> folding = std::move(m_foldingBeforeSlideShow);
    const QList<std::weak_ptr<MindMapElement>> selection = std::exchange(m_selectionBeforeSlideShow, {});
    MindMap *map = getActiveMindMap();
    // Another map shown meanwhile has a folding of its own.
    if (!folding || !map || folding->mindMap() != map)
        return;
    map->beginUpdate();
    folding->restoreState();
    // The slides let go of the selection; what is still in the map is selected again.
    bool first = true;
    for (const std::weak_ptr<MindMapElement> &weak : selection) {
        const MindMapElementPtr element = weak.lock();
        if (!element || element->mindMap() != map)
            continue;
        if (first)
            map->setSelectedElement(element.get());
        else
            map->toggleSelection(element.get(), false);
        first = false;
    }
    map->endUpdate();
}

void EditorWindowController::currentMindMapChanged(const void *document) {
    if (!m_document || document != dynamic_cast<const void *>(m_document))
        return;
    // The folding kept for the slide show was another map's.
    m_foldingBeforeSlideShow.reset();
    m_selectionBeforeSlideShow.clear();
    // A search belongs to the map it was typed for.
    hideSearchBar();
    if (m_editorMode != EditorModeSlideShow || !isFullScreen())
        return;
    MapSlides *slides = m_document->slides();
    if (!slides || slides->count() == 0)
        toggleSlideShow();
    else if (auto *panel = dynamic_cast<SlidesViewController *>(inspectorPanel(InspectorTabIdentifier::Slides)))
        panel->selectFirstSlide();
}

// ---- the bars at the top in full screen -------------------------------------------------------

namespace {

// How far from the screen's top edge the pointer shows the hidden bars.
constexpr int TopBarsRevealHeight = 2;

// The items of the menus (and their submenus) that have a shortcut.
void collectShortcutItems(const QList<QAction *> &items, QList<QAction *> &into) {
    for (QAction *item : items) {
        if (QMenu *menu = item->menu())
            collectShortcutItems(menu->actions(), into);
        else if (!item->shortcuts().isEmpty())
            into.append(item);
    }
}

} // namespace

QWidget *EditorWindowController::windowMenuBar() const {
    if (!m_window)
        return nullptr;
    auto *bar = qobject_cast<QMenuBar *>(m_window->menuWidget());
    return bar && !bar->isNativeMenuBar() ? bar : nullptr;
}

void EditorWindowController::beginHidingTopBars() {
    if (m_topBarsAutoHide || !m_window)
        return;
    m_topBarsAutoHide = true;
    m_topBarsRevealed = true;
    hideTopBars();
}

void EditorWindowController::endHidingTopBars() {
    if (!m_topBarsAutoHide)
        return;
    revealTopBars();
    m_topBarsAutoHide = false;
}

void EditorWindowController::hideTopBars() {
    if (!m_topBarsRevealed)
        return;
    m_topBarsRevealed = false;
    // While the bars are shown the toolbar is as the user chose.
    if (m_toolbar) {
        m_toolbarChosenShown = !m_toolbar->isHidden();
        m_toolbar->hide();
    }
    if (QWidget *bar = windowMenuBar()) {
        // The items of a hidden menu bar take no shortcut: the window holds them meanwhile (the
        // menus are read now, as they may have changed while the bar was shown).
        QList<QAction *> items;
        collectShortcutItems(bar->actions(), items);
        const QList<QAction *> own = m_window->actions();
        for (QAction *item : std::as_const(items))
            if (!own.contains(item)) {
                m_window->addAction(item);
                m_heldMenuItems.append(item);
            }
        bar->hide();
    }
}

void EditorWindowController::revealTopBars() {
    if (m_topBarsRevealed || !m_window)
        return;
    m_topBarsRevealed = true;
    if (QWidget *bar = windowMenuBar())
        bar->show();
    for (const QPointer<QAction> &item : std::as_const(m_heldMenuItems))
        if (item)
            m_window->removeAction(item);
    m_heldMenuItems.clear();
    if (m_toolbar)
        m_toolbar->setVisible(m_toolbarChosenShown);
    // Laid out now: the next move of the pointer is measured against the bars as they show.
    if (m_window->layout())
        m_window->layout()->activate();
}

void EditorWindowController::topBarsPointerMoved(const QPoint &at) {
    if (!m_topBarsAutoHide || !m_window)
        return;
    if (!m_topBarsRevealed) {
        if (at.y() < TopBarsRevealHeight && (windowMenuBar() || (m_toolbar && m_toolbarChosenShown)))
            revealTopBars();
        return;
    }
    // Shown: they stay while the pointer is over them, a menu of theirs is open or the keyboard
    // focus is in them (the toolbar's search field).
    int bottom = 0;
    for (QWidget *bar : {windowMenuBar(), static_cast<QWidget *>(m_toolbar.data())})
        if (bar && !bar->isHidden())
            bottom = std::max(bottom, bar->geometry().bottom() + 1);
    if (at.y() < bottom || QApplication::activePopupWidget())
        return;
    if (QWidget *focus = QApplication::focusWidget())
        for (QWidget *bar : {windowMenuBar(), static_cast<QWidget *>(m_toolbar.data())})
            if (bar && bar->isAncestorOf(focus))
                return;
    hideTopBars();
}

void EditorWindowController::toggleToolbarShown() {
    if (!m_toolbar)
        return;
    if (areTopBarsHidden())
        m_toolbarChosenShown = !m_toolbarChosenShown;
    else
        m_toolbar->setVisible(m_toolbar->isHidden());
}

// ---- the style strip ----------------------------------------------------------------------------

void EditorWindowController::updateStyleToolbarVisibility(bool visible, bool animated) {
    if (!m_styleToolbar || !m_mindMapView || !m_editorContainer || visible == m_styleToolbarVisible)
        return;
    if (visible)
        buildStyleToolbarItems();
    m_styleToolbarVisible = visible;
    BarAnimation::finish(m_styleToolbar);
    BarAnimation::finish(m_mindMapView);
    const int height = m_editorContainer->height();
    const int strip = int(m_styleToolbarHeight);
    const int width = m_editorContainer->width();
    // The canvas below the strip; a hidden strip just above the top edge.
    const QRect canvasTo(0, visible ? strip : 0, width, visible ? height - strip : height);
    const QRect stripTo(0, visible ? 0 : -strip, width, strip);
    if (animated && strip > 0) {
        BarAnimation::animate(m_mindMapView, m_mindMapView->geometry(), canvasTo, BarAnimation::Fade::None,
                              [this] { placeCanvasBars(); });
        BarAnimation::animate(m_styleToolbar, m_styleToolbar->geometry(), stripTo,
                              visible ? BarAnimation::Fade::In : BarAnimation::Fade::Out);
    } else {
        m_mindMapView->setGeometry(canvasTo);
        m_styleToolbar->setGeometry(stripTo);
        m_styleToolbar->setVisible(visible && strip > 0);
        placeCanvasBars();
    }
}

void EditorWindowController::hideStyleToolbar() {
    updateStyleToolbarVisibility(false, true);
    m_styleToolsState = 1;
    UserDefaults::standardUserDefaults().setBool(prefixKeyName(QStringLiteral(".styletoolbar.visible1")), false);
}

void EditorWindowController::toggleStyleToolbar() {
    const bool show = m_styleToolsState != 0;
    updateStyleToolbarVisibility(show, true);
    m_styleToolsState = show ? 0 : 1;
    UserDefaults::standardUserDefaults().setBool(prefixKeyName(QStringLiteral(".styletoolbar.visible1")), show);
    setNeedsUpdate();
}

// ---- the search and brainstorm bars -------------------------------------------------------------

namespace {

// Shows a bar over the canvas: at its top right (a canvas narrower than the bar keeps the bar's
// leading part in view), unrolling from the top edge after `start` ran. A bar already up, once its
// animation has run to the end, only takes the focus into its field.
template <typename Field, typename Size, typename Start>
void showCanvasBar(QWidget *bar, QWidget *canvas, Field field, Size barSize, Start start) {
    if (bar->isVisible()) {
        BarAnimation::finish(bar);
        if (bar->isVisible()) {
            field()->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
    const int canvasWidth = canvas->width();
    const QSize size = barSize();
    const QRect to(std::max(0, canvasWidth - size.width()), 0, size.width(), size.height());
    bar->setGeometry(to.x(), 0, to.width(), 0);
    start();
    BarAnimation::animate(bar, QRect(to.x(), 0, to.width(), 0), to, BarAnimation::Fade::None);
}

} // namespace

void EditorWindowController::placeCanvasBars() {
    if (!m_mindMapView)
        return;
    const int width = m_mindMapView->width();
    for (QWidget *bar : {m_searchBarController ? static_cast<QWidget *>(m_searchBarController->view()) : nullptr,
                         m_brainstormBarController ? static_cast<QWidget *>(m_brainstormBarController->view())
                                                   : nullptr})
        if (bar && bar->isVisible())
            bar->move(std::max(0, width - bar->width()), bar->y());
}

void EditorWindowController::showMapSearchbar() {
    if (!m_mindMapView)
        return;
    hideBrainstormBar();
    if (!m_searchBarController) {
        m_searchBarController = new MapSearchBarController(m_mindMapView.data(), this);
        m_searchBarController->setStorageLookup([this]() -> MindMapStorage * {
            return m_document && m_document->editorInterface() ? m_document->editorInterface()->currentStorage()
                                                               : nullptr;
        });
    }
    showCanvasBar(
        m_searchBarController->view(), m_mindMapView.data(), [this] { return m_searchBarController->searchField(); },
        [this] {
            const QSizeF size = m_searchBarController->searchBarSize();
            return QSize(int(size.width()), int(size.height()));
        },
        [this] { m_searchBarController->startSearch(); });
}

void EditorWindowController::toggleMapSearchbar() {
    if (m_searchBarController && m_searchBarController->view()->isVisible())
        m_searchBarController->closeButtonClick();
    else
        showMapSearchbar();
}

void EditorWindowController::hideSearchBar() {
    if (m_searchBarController && m_searchBarController->view()->isVisible())
        m_searchBarController->closeButtonClick();
}

void EditorWindowController::showBrainstormBar() {
    if (!m_mindMapView)
        return;
    hideSearchBar();
    if (!m_brainstormBarController)
        m_brainstormBarController = new BrainstormBarViewController(m_mindMapView.data(), this);
    showCanvasBar(
        m_brainstormBarController->view(), m_mindMapView.data(),
        [this] { return m_brainstormBarController->inputField(); },
        [this] { return m_brainstormBarController->brainstormBarSize(); },
        [this] { m_brainstormBarController->startSession(); });
}

void EditorWindowController::hideBrainstormBar() {
    if (m_brainstormBarController && m_brainstormBarController->view()->isVisible())
        m_brainstormBarController->closeButtonClick();
}

} // namespace quorvix
