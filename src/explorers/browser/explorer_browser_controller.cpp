/*
 * Opens a small picker window around one explorer and hands the picked item's identifier to a
 * callback. A class operation builds the explorer through the factory registered for the provider
 * type, wraps it in a controller, sets the initial selection and shows the window. A repeating
 * timer then copies the explorer's current selection into the OK button and the caption. OK and
 * the browser delegate's call both go through endBrowserWithSelection, which stores the choice and
 * closes the window; closeEvent then delivers it. Links to files skip the window and use an open
 * panel.
 */
#include "explorers/browser/explorer_browser_controller.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QVBoxLayout>

#include "explorers/base/explorer_texts.h"
#include "store/document_services.h"
#include "store/mind_map_provider.h"
#include "window/kit/view_layout_helpers.h"
#include "window/toolbar/mind_map_search_field.h"

namespace quorvix {

namespace {

// The static sits inside the function so that it is built on first use. Code that runs before main
// can then register a factory without depending on the order of initialization.
QHash<int, ExplorerBrowserController::ExplorerFactory> &explorerFactories() {
    static QHash<int, ExplorerBrowserController::ExplorerFactory> factories;
    return factories;
}

constexpr int UpdateIntervalMs = 150;

} // namespace

// Registering a type again replaces its earlier factory, and an empty factory removes the entry. A
// factory found in the table can therefore be called without a check.
void ExplorerBrowserController::registerExplorerFactory(ProviderType type, ExplorerFactory factory) {
    if (factory)
        explorerFactories().insert(int(type), std::move(factory));
    else
        explorerFactories().remove(int(type));
}

void ExplorerBrowserController::unregisterExplorerFactory(ProviderType type) {
    explorerFactories().remove(int(type));
}

bool ExplorerBrowserController::hasExplorerFactory(ProviderType type) {
    return explorerFactories().contains(int(type));
}

// Null when the type has no factory. constFind looks the type up without adding an entry, as
// operator[] would. The new explorer is given no owner here; the controller's constructor takes it
// as a child.
MindMapExplorerBase *ExplorerBrowserController::newExplorerForProviderType(ProviderType type, int mode) {
    const auto found = explorerFactories().constFind(int(type));
    return found == explorerFactories().cend() ? nullptr : (*found)(mode);
}

ExplorerBrowserController *ExplorerBrowserController::runBrowserForProvider(ProviderType type, int mode,
                                                                            const QString &selection,
                                                                            Callback onSelected) {
    MindMapExplorerBase *explorer = newExplorerForProviderType(type, mode);
    if (!explorer)
        return nullptr;
    // From here on the controller owns the explorer and holds the callback. Without an explorer
    // the function has already returned, and the callback is dropped without being called.
    auto *controller = new ExplorerBrowserController(explorer, std::move(onSelected));
    explorer->setActive(true);
    explorer->setInitialSelection(selection);
    // One update by hand, after the initial selection is set, makes the OK button and the caption
    // right when the window appears instead of up to 150 ms later.
    controller->windowDidUpdate();
    controller->showWindow();
    return controller;
}

namespace {

// A link target: files are chosen in the open panel `pickFile` shows (no browser then), the other
// providers' in a browser in that mode.
ExplorerBrowserController *selectLinkTarget(ProviderType type, int mode, const QString &currentLink,
                                            ExplorerBrowserController::Callback onSelected,
                                            QString (DocumentServices::*pickFile)()) {
    if (type == ProviderType::Files) {
        // The callback runs before this function returns and gets the path unchecked, even an
        // empty one, whereas a browser stays silent on an empty selection. The null returned
        // afterwards therefore doesn't mean that nothing was opened.
        const QString path = (DocumentServices::instance().*pickFile)();
        if (onSelected)
            onSelected(path);
        return nullptr;
    }
    return ExplorerBrowserController::runBrowserForProvider(type, mode, currentLink, std::move(onSelected));
}

} // namespace

ExplorerBrowserController *ExplorerBrowserController::selectMindMapHyperLink(ProviderType type,
                                                                             const QString &currentLink,
                                                                             Callback onSelected) {
    return selectLinkTarget(type, ExplorerModeMapLink, currentLink, std::move(onSelected),
                            &DocumentServices::selectMindMapHyperLink);
}

ExplorerBrowserController *ExplorerBrowserController::selectCloudDocLink(ProviderType type,
                                                                         const QString &currentLink,
                                                                         Callback onSelected) {
    return selectLinkTarget(type, ExplorerModeDocumentLink, currentLink, std::move(onSelected),
                            &DocumentServices::selectDocumentHyperLink);
}

ExplorerBrowserController *ExplorerBrowserController::selectImageInCloud(ProviderType type,
                                                                         Callback onSelected) {
    return runBrowserForProvider(type, ExplorerModeCloudImage, QString(), std::move(onSelected));
}

ExplorerBrowserController *ExplorerBrowserController::selectCopyToCloudTarget(ProviderType type,
                                                                              Callback onSelected) {
    return runBrowserForProvider(type, ExplorerModeCopyTarget, QString(), std::move(onSelected));
}

ExplorerBrowserController *ExplorerBrowserController::selectMoveToCloudTarget(ProviderType type,
                                                                              Callback onSelected) {
    return runBrowserForProvider(type, ExplorerModeMoveTarget, QString(), std::move(onSelected));
}

namespace {

// The window title and the caption before the target of each picking mode (a copy's title is the
// provider's).
struct ModeTexts {
    int mode;
    const char *title;
    const char *prefix;
};

const ModeTexts modeTexts[] = {
    {ExplorerModeDocumentLink, "action_link_to_document", "explorer_link_to_document_caption"},
    {ExplorerModeCloudImage, "explorer_select_image_title", "explorer_select_image_caption"},
    {ExplorerModeMapLink, "hyperlink_link_mindmap", "explorer_link_to_document_caption"},
    {ExplorerModeCopyTarget, nullptr, "explorer_copy_to_cloud_caption"},
    {ExplorerModeMoveTarget, "action_move_to_folder", "explorer_move_to_folder_caption"}};

// Null for a mode without a row, which titleForMode and prefixForMode turn into an empty string.
const ModeTexts *textsOf(int mode) {
    for (const ModeTexts &texts : modeTexts)
        if (texts.mode == mode)
            return &texts;
    return nullptr;
}

} // namespace

QString ExplorerBrowserController::titleForMode(int mode, const MindMapProvider *provider) {
    // This has to come before the table lookup, since the copy row holds a null title that must
    // not reach explorerText. Without a provider the title is empty.
    if (mode == ExplorerModeCopyTarget)
        return provider ? displayTitle(provider->actionCopyToCloudString()) : QString();
    const ModeTexts *texts = textsOf(mode);
    return texts ? explorerText(texts->title) : QString();
}

QString ExplorerBrowserController::prefixForMode(int mode) {
    const ModeTexts *texts = textsOf(mode);
    return texts ? explorerText(texts->prefix) : QString();
}

// windowDidLoad comes last because it reads the explorer and starts the timer, which by then has
// its interval and connection. A null explorer still gives a window, but without a view and with
// an OK button that does nothing.
ExplorerBrowserController::ExplorerBrowserController(MindMapExplorerBase *explorer, Callback onSelected)
    : ModelessPanelController(QStringLiteral("ExplorerBrowserController")), m_explorer(explorer),
      m_onSelected(std::move(onSelected)) {
    setObjectName(QStringLiteral("explorerBrowserWindow"));
    if (m_explorer) {
        m_explorer->setParent(this);
        m_explorer->setBrowserDelegate(this);
    }
    m_updateTimer.setInterval(UpdateIntervalMs);
    connect(&m_updateTimer, &QTimer::timeout, this, &ExplorerBrowserController::windowDidUpdate);
    windowDidLoad();
}

ExplorerBrowserController::~ExplorerBrowserController() {
    // As a child, the explorer is destroyed only after this body, in the base class's destructor.
    // Clearing its delegate keeps it from calling a controller whose own part is already gone.
    m_updateTimer.stop();
    if (m_explorer)
        m_explorer->setBrowserDelegate(nullptr);
}

void ExplorerBrowserController::windowDidLoad() {
    resize(360, 460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    const bool local =
        m_explorer && m_explorer->provider() && m_explorer->provider()->type() == ProviderType::Local;
    // Only the local store's picker searches.
    if (local) {
        m_searchField = new MindMapSearchField(this);
        m_searchField->setObjectName(QStringLiteral("explorerBrowserSearchField"));
        layout->addWidget(m_searchField);
    }
    m_explorerContainer = new QWidget(this);
    m_explorerContainer->setObjectName(QStringLiteral("explorerContainer"));
    auto *container = new QVBoxLayout(m_explorerContainer);
    container->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives spare height to the explorer, so the caption and the buttons keep
    // theirs when the window grows.
    layout->addWidget(m_explorerContainer, 1);
    m_targetLabel = new QLabel(this);
    m_targetLabel->setObjectName(QStringLiteral("explorerTargetLabel"));
    // The caption names items other people made: never markup.
    m_targetLabel->setTextFormat(Qt::PlainText);
    m_targetLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(m_targetLabel);
    m_cancelButton = new QPushButton(explorerText("cancel_button_title"), this);
    m_cancelButton->setObjectName(QStringLiteral("explorerCancelButton"));
    m_okButton = new QPushButton(explorerText("ok_button_title"), this);
    m_okButton->setObjectName(QStringLiteral("explorerOkButton"));
    m_okButton->setDefault(true);
    layout->addLayout(dialogButtonRow(m_cancelButton, m_okButton));
    // Cancel closes without storing a selection, and closeEvent takes an empty m_selection as no
    // choice.
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_okButton, &QPushButton::clicked, this, &ExplorerBrowserController::okButtonClicked);

    if (m_explorer) {
        QWidget *view = m_explorer->view();
        container->addWidget(view);
        m_explorer->setActive(true);
        const int mode = m_explorer->explorerMode();
        setWindowTitle(titleForMode(mode, m_explorer->provider()));
        // Kept in a member because windowDidUpdate builds the caption from it again on each tick.
        m_targetPrefix = prefixForMode(mode);
        if (m_searchField)
            m_explorer->setSearchBar(m_searchField);
        view->setFocus();
    }
    m_updateTimer.start();
}

// The timer polls the selection here, so the explorer doesn't have to announce a change. With the
// prefix "Copy to" and the title "Maps", displayTitle gets "Copy to Maps"; without a title it gets
// the prefix alone, with no trailing space.
void ExplorerBrowserController::windowDidUpdate() {
    if (!m_explorer)
        return;
    m_okButton->setEnabled(!m_explorer->selectedBrowserItem().isEmpty());
    const QString title = m_explorer->selectedBrowserItemTitle();
    m_targetLabel->setText(
        displayTitle(title.isEmpty() ? m_targetPrefix : m_targetPrefix + QLatin1Char(' ') + title));
    m_explorer->windowDidUpdate();
}

void ExplorerBrowserController::okButtonClicked() {
    if (m_explorer)
        endBrowserWithSelection(m_explorer->selectedBrowserItem());
}

void ExplorerBrowserController::endBrowserWithSelection(const QString &selection) {
    // The selection must be stored before close(), because closeEvent reads it and runs the
    // callback from there. The explorer is also told before the close, while it is still active.
    m_selection = selection;
    if (m_explorer)
        m_explorer->willReturnSelectedItem(selection);
    close();
}

void ExplorerBrowserController::closeEvent(QCloseEvent *event) {
    ModelessPanelController::closeEvent(event);
    // A close that the base class refuses leaves the explorer active and the timer running. Once a
    // close is accepted, m_closing turns later close events away, so the steps below run once.
    if (!event->isAccepted() || m_closing)
        return;
    m_closing = true;
    m_updateTimer.stop();
    if (m_explorer)
        m_explorer->setActive(false);
    // The callback runs once, after the window started closing, and only after a choice.
    Callback callback = std::move(m_onSelected);
    // A moved-from std::function has unspecified content, so the member is emptied explicitly. The
    // call goes through the local variable, which lives until the callback has returned.
    m_onSelected = nullptr;
    if (!m_selection.isEmpty() && callback)
        callback(m_selection);
}

// Climbs from the object through its parents, and the window itself counts as its own. A null
// object gives false.
bool ExplorerBrowserController::belongsToThisWindow(const QObject *object) const {
    for (const QObject *link = object; link; link = link->parent())
        if (link == this)
            return true;
    if (const auto *widget = qobject_cast<const QWidget *>(object)) {
        // A menu belongs to the window of the widget it pops up from.
        for (const QWidget *link = widget; link; link = link->parentWidget())
            if (link == this)
                return true;
    }
    return false;
}

bool ExplorerBrowserController::eventFilter(QObject *watched, QEvent *event) {
    // Menus and shortcuts of this window (its search field's scope menu) leave it open.
    const bool menuOpens = event->type() == QEvent::Show && qobject_cast<QMenu *>(watched);
    const bool commandFires = event->type() == QEvent::Shortcut;
    // Returning false lets the event go on to its receiver without asking the base class's filter.
    // A menu or shortcut that belongs elsewhere fails the second test and gets the base class's
    // handling.
    if ((menuOpens || commandFires) && belongsToThisWindow(watched))
        return false;
    return ModelessPanelController::eventFilter(watched, event);
}

} // namespace quorvix
