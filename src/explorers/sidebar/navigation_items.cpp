/*
 * Builds the sidebar's entries and registers the explorers behind them. One kind of entry wraps an
 * explorer and asks that explorer's provider for title, icon and state at each call; another wraps
 * a list of cloud providers with a button per row. That list holds weak references collected once,
 * and a providers-changed notification resets its model and builds the row widgets anew.
 * installExplorerServices has to run before entries are made, because makeSidebarEntries can place
 * only those explorers whose factories are registered by then.
 */
#include "explorers/sidebar/navigation_items.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "explorers/base/explorer_texts.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "explorers/browser/explorer_picker_service.h"
#include "explorers/dropbox/dropbox_explorer.h"
#include "explorers/files/documents_explorer.h"
#include "explorers/local/local_mind_map_explorer.h"
#include "explorers/onedrive/onedrive_explorer.h"
#include "platform/notification_center.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "window/kit/window_images.h"

namespace quorvix {

// ---- CloudNavigationItem ------------------------------------------------------------------------

CloudNavigationItem::CloudNavigationItem(QWidget *view, QString title)
    : m_view(view), m_title(std::move(title)) {}

// ---- ProviderNavigationItem ---------------------------------------------------------------------

ProviderNavigationItem::ProviderNavigationItem(MindMapExplorerBase *explorer) : m_explorer(explorer) {}

ProviderNavigationItem::~ProviderNavigationItem() {
    // The entry owns the explorer, but m_explorer is a QPointer: if something else has deleted the
    // explorer already, it is null and this does nothing.
    delete m_explorer;
}

QWidget *ProviderNavigationItem::view() {
    return m_explorer ? m_explorer->view() : nullptr;
}

MindMapProvider *ProviderNavigationItem::provider() const {
    // Asked each time: a provider that went away hides the button.
    return m_explorer ? m_explorer->provider() : nullptr;
}

// Without an explorer or a provider the title is empty, the icon is null and enabled() is false,
// so callers need no check of their own.
QString ProviderNavigationItem::title() const {
    MindMapProvider *shown = provider();
    return shown ? displayTitle(shown->title()) : QString();
}

QIcon ProviderNavigationItem::icon() const {
    MindMapProvider *shown = provider();
    return shown ? QIcon(QPixmap::fromImage(shown->iconImage())) : QIcon();
}

bool ProviderNavigationItem::enabled() const {
    MindMapProvider *shown = provider();
    return shown && shown->enabled();
}

void ProviderNavigationItem::setActive(bool active) {
    if (m_explorer)
        m_explorer->setActive(active);
}

// ---- CloudSetupViewController -------------------------------------------------------------------

class SetupListModel : public QAbstractListModel {
public:
    // The controller is the model's parent and so deletes it. The model stores no rows; it asks
    // the controller for them each time.
    explicit SetupListModel(CloudSetupViewController *controller)
        : QAbstractListModel(controller), m_controller(controller) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override {
        // The list is flat: only the invisible root has rows, and a valid parent is itself a row
        // without children.
        return parent.isValid() ? 0 : int(m_controller->providers().size());
    }
    QVariant data(const QModelIndex &index, int role) const override {
        // Providers that are gone drop out of this list, so an index made earlier can lie past its
        // end by now. The local copy also keeps the providers alive while the row is read.
        const auto providers = m_controller->providers();
        if (!index.isValid() || index.row() >= providers.size())
            return QVariant();
        const std::shared_ptr<MindMapProvider> &provider = providers[index.row()];
        // The row's cell widget shows the title; the list paints none of its own.
        if (role == Qt::AccessibleTextRole)
            return displayTitle(provider->setupTitle());
        // The height equals the fixed height of the cell widgets laid over the rows.
        if (role == Qt::SizeHintRole)
            return QSize(-1, CloudSetupViewController::RowHeight);
        return QVariant();
    }
    // Rows are never selected.
    Qt::ItemFlags flags(const QModelIndex &index) const override {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    // Nothing changes between the two calls because the rows live in the controller. The reset
    // makes the view read them again and discard its index widgets, which is why
    // updateProvidersState builds new cells afterwards.
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    CloudSetupViewController *m_controller;
};

CloudSetupViewController::CloudSetupViewController(QObject *parent) : QObject(parent) {
    loadProviders();
    // Made before the observer is added, since updateProvidersState uses m_model without checking
    // it. The view may still be missing at that point.
    m_model = new SetupListModel(this);
    NotificationCenter::defaultCenter().addObserver(
        ProvidersChangedNotification, nullptr, [this](const Notification &) { updateProvidersState(); },
        this);
}

CloudSetupViewController::~CloudSetupViewController() {
    // The observer's lambda captures this and must not outlive the controller.
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    // The view is deleted here only while it has no parent. Once it sits in another widget, that
    // widget owns it and deletes it.
    if (m_view && !m_view->parentWidget())
        delete m_view;
}

QString CloudSetupViewController::title() const {
    return explorerText("clouds_setup");
}

// Rows follow the order of the registry. Only weak references are kept, so this list does not hold
// a provider that is dropped elsewhere.
void CloudSetupViewController::loadProviders() {
    m_providers.clear();
    for (const std::shared_ptr<MindMapProvider> &provider : MindMapProviders::instance().providers()) {
        // The temporary folder's provider is no cloud either.
        if (!provider || provider->isLocal() || provider->type() == ProviderType::Files ||
            provider->type() == ProviderType::Temporary)
            continue;
        m_providers << provider;
    }
}

// Row numbers count the living providers, not the entries of m_providers: with A, B and C stored
// and B gone, A is row 0 and C is row 1. The shared pointers returned keep the providers alive for
// as long as the caller holds the list.
QList<std::shared_ptr<MindMapProvider>> CloudSetupViewController::providers() const {
    QList<std::shared_ptr<MindMapProvider>> alive;
    for (const std::weak_ptr<MindMapProvider> &weak : m_providers)
        if (std::shared_ptr<MindMapProvider> provider = weak.lock())
            alive << provider;
    return alive;
}

// The widgets are built on first use. If their owner has deleted them since, m_view is null again
// and the next call builds a new set.
QWidget *CloudSetupViewController::view() {
    if (!m_view)
        loadView();
    return m_view;
}

void CloudSetupViewController::loadView() {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("cloudSetupView"));
    auto *layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    m_headerLabel = new QLabel(explorerText("clouds_setup"), m_view);
    m_headerLabel->setObjectName(QStringLiteral("cloudSetupHeader"));
    m_headerLabel->setTextFormat(Qt::PlainText);
    m_headerLabel->setContentsMargins(10, 0, 10, 0);
    QFont bold = m_headerLabel->font();
    bold.setBold(true);
    m_headerLabel->setFont(bold);
    m_tableView = new QListView(m_view);
    m_tableView->setObjectName(QStringLiteral("cloudSetupList"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    // Lets the view measure one row for all of them, which holds because each row reports
    // RowHeight.
    m_tableView->setUniformItemSizes(true);
    m_tableView->setModel(m_model);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_tableView, 1);
    // Updates that came before the view existed only reset the model, so the cells have to be made
    // now.
    updateProvidersState();
}

// The text names what a click will do, not the present state: an enabled provider gets the
// disconnect text. A row outside the list gives an empty string.
QString CloudSetupViewController::buttonTitle(int row) const {
    const auto list = providers();
    if (row < 0 || row >= list.size())
        return QString();
    return explorerText(list[row]->enabled() ? "action_disconnect" : "action_connect");
}

void CloudSetupViewController::updateProvidersState() {
    // The reset comes before the cells are made, because it would throw away cells set earlier. It
    // also runs without a view, which keeps the model current until one is built.
    m_model->reload();
    if (!m_tableView)
        return;
    const auto list = providers();
    for (int row = 0; row < list.size(); ++row) {
        const std::shared_ptr<MindMapProvider> &provider = list[row];
        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("cloudSetupCell"));
        cell->setFixedHeight(RowHeight);
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(10, 4, 10, 4);
        line->setSpacing(8);
        auto *image = new QLabel(cell);
        // The pixmap is sized in device pixels and the label in logical ones: at a ratio of 2 the
        // image is scaled to fit 48 by 48 pixels and drawn in a 24 by 24 label, which keeps it
        // sharp.
        image->setPixmap(QPixmap::fromImage(provider->iconImage())
                             .scaled(24 * cell->devicePixelRatio(), 24 * cell->devicePixelRatio(),
                                     Qt::KeepAspectRatio, Qt::SmoothTransformation));
        image->setFixedSize(24, 24);
        image->setScaledContents(true);
        auto *text = new QLabel(displayTitle(provider->setupTitle()), cell);
        text->setTextFormat(Qt::PlainText);
        auto *button = new QPushButton(cell);
        button->setObjectName(QStringLiteral("cloudSetupButton"));
        const bool enabled = provider->enabled();
        button->setIcon(enabled ? windowImage(QStringLiteral("xmark"), QStringLiteral("process-stop"))
                                : windowImage(QStringLiteral("plus"), QStringLiteral("list-add")));
        button->setText(buttonTitle(row));
        // Naming this as the context ends the connection when the controller is destroyed, even if
        // the button lives on in a parent's view. The row number is captured, not the provider, so
        // the button does not keep the provider alive.
        QObject::connect(button, &QPushButton::clicked, this, [this, row] { providerButtonClicked(row); });
        line->addWidget(image);
        line->addWidget(text, 1);
        line->addWidget(button);
        // The cell was made without a parent; from here on the view owns it.
        m_tableView->setIndexWidget(m_model->index(row, 0), cell);
    }
}

// The state is read at the click, not taken from the button's text. The button is not changed
// here; it gets its new text when updateProvidersState runs next.
void CloudSetupViewController::providerButtonClicked(int row) {
    const auto list = providers();
    if (row < 0 || row >= list.size())
        return;
    const std::shared_ptr<MindMapProvider> provider = list[row];
    if (provider->enabled())
        provider->disconnectFromCloud(this);
    else
        provider->connectToCloud(this);
}

// ---- SetupNavigationItem ------------------------------------------------------------------------

SetupNavigationItem::SetupNavigationItem(CloudSetupViewController *controller) : m_controller(controller) {}

SetupNavigationItem::~SetupNavigationItem() {
    // The entry owns the controller, which the factory makes without a parent. The QPointer is
    // null if the controller is gone already.
    delete m_controller;
}

QWidget *SetupNavigationItem::view() {
    return m_controller ? m_controller->view() : nullptr;
}

QString SetupNavigationItem::title() const {
    return explorerText("clouds_setup");
}

QIcon SetupNavigationItem::icon() const {
    return windowImage(QStringLiteral("cloud_setup"));
}

// ---- the factory ----------------------------------------------------------------------------------

SidebarEntries ExplorerSidebarEntryFactory::makeSidebarEntries(MainEditorWindowController *window) {
    // The window's entries in their order; each place whose explorer is
    // registered gets it, the set-up list comes last.
    SidebarEntries entries = SidebarEntryFactory::makeSidebarEntries(window);
    // The position in this table is the position in the base factory's entries, so Local belongs
    // to slot 0 and Files to slot 6. A change of order on either side has to be made on both.
    const ProviderType order[] = {ProviderType::Local,    ProviderType::Dropbox,   ProviderType::GoogleDrive,
                                  ProviderType::OneDrive, ProviderType::Nextcloud, ProviderType::Nutstore,
                                  ProviderType::Files};
    // The second bound covers a base list shorter than the table. Where no explorer comes back,
    // the slot keeps the entry the base factory put there.
    for (int i = 0; i < int(std::size(order)) && i < entries.size(); ++i)
        if (MindMapExplorerBase *explorer =
                ExplorerBrowserController::newExplorerForProviderType(order[i], ExplorerModeBrowsing))
            entries[i] = std::make_shared<ProviderNavigationItem>(explorer);
    auto setup = std::make_shared<SetupNavigationItem>(new CloudSetupViewController);
    // The table has seven places, so the set-up entry belongs in slot 7. With eight entries it
    // replaces the last one; with seven or fewer it is appended.
    if (entries.size() > int(std::size(order)))
        entries[int(std::size(order))] = setup;
    else
        entries << setup;
    return entries;
}

void installExplorerServices() {
    // Shared by all calls in the process, so a repeated call registers nothing twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ExplorerBrowserController::registerExplorerFactory(
        ProviderType::Local,
        [](int mode) -> MindMapExplorerBase * { return new LocalMindMapExplorer(mode); });
    ExplorerBrowserController::registerExplorerFactory(
        ProviderType::Dropbox, [](int mode) -> MindMapExplorerBase * { return new DropboxExplorer(mode); });
    ExplorerBrowserController::registerExplorerFactory(
        // Only the sidebar lists the files; the pickers use the open panels.
        ProviderType::Files, [](int mode) -> MindMapExplorerBase * {
            // Null tells the caller that there is no explorer for this mode; makeSidebarEntries
            // checks for it before it wraps the result.
            return mode == ExplorerModeBrowsing ? new DocumentsExplorer(mode) : nullptr;
        });
    registerOneDriveExplorer();
    // Installed after the explorers are registered, so entries made by this factory find them.
    SidebarEntryFactory::install(std::make_shared<ExplorerSidebarEntryFactory>());
    installExplorerPickerHook();
}

} // namespace quorvix
