/*
 * Gives explorers their shared behaviour: a view made on demand, activation, the search field,
 * command dispatch and the New and copy-to menus. Text from the search field becomes the filter,
 * and each accepted filter ends in searchFilterChanged(), where a subclass lists anew. Toolbar and
 * menu commands arrive by name in performAction(), which calls the matching virtual method. Menus
 * are filled as they open, so they show the state of that moment. The view, the field and the
 * menus are held in QPointers, since windows and controls may destroy them first.
 */
#include "explorers/base/mind_map_explorer_base.h"

#include <QMenu>

#include "explorers/base/explorer_texts.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "window/kit/segmented_control.h"
#include "window/kit/ui_validator.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"

namespace quorvix {

MindMapExplorerBase::MindMapExplorerBase(int mode, QObject *parent) : QObject(parent), m_explorerMode(mode) {}

// A view already destroyed by its window reads as null through the QPointer, so it is not deleted
// twice.
MindMapExplorerBase::~MindMapExplorerBase() {
    // A view no window adopted goes with the explorer.
    if (m_view && !m_view->parentWidget())
        delete m_view;
}

// loadView() is virtual and so can't be called from the base constructor, where an override would
// not be reached. If a window destroys the view, the next call makes a new one.
QWidget *MindMapExplorerBase::view() {
    if (!m_view)
        m_view = loadView();
    return m_view;
}

QWidget *MindMapExplorerBase::loadView() {
    return new QWidget;
}

EditorWindowDocument *MindMapExplorerBase::windowDocument() const {
    // Reads m_view rather than view(), so that merely asking for the document never creates the
    // view.
    if (!m_view)
        return nullptr;
    // Until a window adopts the view, window() returns the view itself, the cast fails and the
    // answer is null.
    auto *window = qobject_cast<EditorWindow *>(m_view->window());
    return window && window->controller() ? window->controller()->editorDocument() : nullptr;
}

EditorInterface *MindMapExplorerBase::editorInterface() const {
    if (EditorWindowDocument *document = windowDocument())
        if (EditorInterface *editor = document->editorInterface())
            return editor;
    return EditorInterfaces::mainEditorInterface();
}

void MindMapExplorerBase::setActive(bool active) {
    // Dropping repeated calls is what makes onActivated() and onDeactivated() alternate.
    if (active == m_active)
        return;
    // Set before the hook runs, so active() already gives the new state inside it.
    m_active = active;
    if (active)
        onActivated();
    else
        onDeactivated();
}

// ---- the search field ----

void MindMapExplorerBase::setSearchBar(QLineEdit *field) {
    // The cast gives null for any other kind of line edit, which the overload below treats as
    // detaching.
    setSearchBar(qobject_cast<MindMapSearchField *>(field));
}

void MindMapExplorerBase::setSearchBar(MindMapSearchField *field) {
    const bool replaced = field != m_searchBar;
    if (replaced) {
        // The old field is released only while it still targets this explorer; another one may
        // have claimed it since, and clearing the target would cut that one off.
        if (m_searchBar && m_searchBar->target() == this)
            m_searchBar->setTarget(nullptr);
        m_searchBar = field;
        if (field)
            field->setTarget(this);
    }
    // Whether this place can search is its own to say (searchBarChanged).
    if (field)
        field->setUnavailableText(QString());
    // Also runs when the same field is handed over again, then with false.
    searchBarChanged(replaced);
}

void MindMapExplorerBase::searchBarTextChange(MindMapSearchField *field) {
    if (field)
        setSearchFilter(field->text());
}

void MindMapExplorerBase::searchModeChanged(MindMapSearchField *) {
    // A changed mode makes no difference to a plain listing, so only shown results are searched
    // again.
    if (isShowingSearchResults())
        searchFilterChanged();
}

void MindMapExplorerBase::setSearchFilter(const QString &filter) {
    // Null means no filter was given and keeps the current one; an empty but non-null filter is
    // stored and listed for.
    if (filter.isNull())
        return;
    m_searchFilter = filter;
    searchFilterChanged();
}

void MindMapExplorerBase::cancelSearchFilter() {
    // The field is emptied quietly first, so the listing is redone once, by setSearchFilter()
    // below.
    if (m_searchBar && !m_searchBar->text().isEmpty())
        clearSearchBarQuietly();
    setSearchFilter(QStringLiteral(""));
}

void MindMapExplorerBase::clearSearchBarQuietly() {
    if (!m_searchBar)
        return;
    // The field would send its emptied text as well: one listing is enough.
    m_searchBar->setTarget(nullptr);
    m_searchBar->clear();
    m_searchBar->setTarget(this);
}

// These names must match the branches of performAction(): one missing here is not announced as
// handled, and one missing there does nothing when sent.
bool MindMapExplorerBase::respondsToAction(const QString &action) const {
    static const QStringList commands = {QStringLiteral("newDocument"),    QStringLiteral("duplicate"),
                                         QStringLiteral("addFolder"),      QStringLiteral("rename"),
                                         QStringLiteral("moveToFolder"),   QStringLiteral("copyToCloud"),
                                         QStringLiteral("importDocument"), QStringLiteral("importPdf")};
    return commands.contains(action);
}

bool MindMapExplorerBase::validateUserInterfaceItem(UIValidator &) {
    return false;
}

void MindMapExplorerBase::performAction(const QString &action, qint64, QAction *) {
    if (action == QLatin1String("newDocument"))
        newDocument();
    else if (action == QLatin1String("duplicate"))
        duplicate();
    else if (action == QLatin1String("addFolder"))
        addFolder();
    else if (action == QLatin1String("rename"))
        rename();
    else if (action == QLatin1String("moveToFolder"))
        moveToFolder();
    else if (action == QLatin1String("copyToCloud"))
        copyToCloud();
    else if (action == QLatin1String("importDocument"))
        importDocument();
    else if (action == QLatin1String("importPdf"))
        importPdf();
}

// ---- the toolbar strip ----

std::shared_ptr<ToolbarSegment> MindMapExplorerBase::stripSegment(const char *image, const char *system,
                                                                  const QString &tip, const char *action,
                                                                  ActionResponder *target) {
    return ToolbarSegment::toolbarSegment(
        windowImage(QString::fromLatin1(image), QString::fromLatin1(system)), target,
        QString::fromLatin1(action), tip);
}

// The segments must number at least three, as indexes 0 and 2 are used unchecked. Both menus are
// children of the control and go with it.
SegmentedControlItem *MindMapExplorerBase::addCommandSegments(ToolbarSegments segments, QWidget *strip,
                                                              const QString &name,
                                                              const QList<NewMenuEntry> &newEntries) {
    // A click on New makes a map; its menu opens on press and hold. The
    // copy-to segment is only its menu.
    segments[0]->setHandleMenu(false);
    auto *item = new SegmentedControlItem(segments, strip);
    SegmentedControl *control = item->segmentedControl();
    control->setObjectName(name + QStringLiteral("Segments"));
    m_newMenu = new QMenu(control);
    m_newMenu->setObjectName(name + QStringLiteral("NewMenu"));
    // The entries are copied into the lambda, but their key and action are bare pointers read at
    // every opening, so they must point to strings that last, such as literals.
    connect(m_newMenu, &QMenu::aboutToShow, this, [this, newEntries] {
        m_newMenu->clear();
        for (const NewMenuEntry &entry : newEntries) {
            QAction *menuItem = m_newMenu->addAction(explorerText(entry.key));
            const QString action = QString::fromLatin1(entry.action);
            UIValidator validator(action);
            // Asked at each opening through the virtual validator, so an entry follows the
            // explorer's current state.
            menuItem->setEnabled(validateUserInterfaceItem(validator));
            connect(menuItem, &QAction::triggered, this,
                    [this, action] { performAction(action, 0, nullptr); });
        }
    });
    control->setMenu(m_newMenu, 0);
    m_copyMenu = new QMenu(control);
    m_copyMenu->setObjectName(name + QStringLiteral("CopyMenu"));
    connect(m_copyMenu, &QMenu::aboutToShow, this, [this] { updateCloudMenu(m_copyMenu); });
    control->setMenu(m_copyMenu, 2);
    return item;
}

bool MindMapExplorerBase::offersCopiesTo(const MindMapProvider &candidate) const {
    const MindMapProvider *own = provider();
    // Providers are compared by type, not identity, so a second provider of the same type is left
    // out too. An explorer without a provider offers them all.
    return !own || candidate.type() != own->type();
}

void MindMapExplorerBase::updateCloudMenu(QMenu *menu) {
    fillCopyToMenu(menu, [this](const std::shared_ptr<MindMapProvider> &target) { copyToProvider(target); });
}

void MindMapExplorerBase::clearContextMenu(QMenu *menu) {
    menu->clear();
    // QMenu::clear() deletes the actions the menu owns but not its submenu widgets, which would
    // pile up with each opening. Direct children are enough, since deleting a submenu takes its
    // nested ones along.
    qDeleteAll(menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly));
}

QAction *MindMapExplorerBase::addMenuCommand(QMenu *into, const QString &title, const QString &action,
                                             std::function<void()> run) {
    QAction *item = into->addAction(title);
    item->setObjectName(action);
    // The default captures the action name by value, as it runs long after this call has returned.
    if (!run)
        run = [this, action] { performAction(action, 0, nullptr); };
    // With the explorer as context, the connection ends when it is destroyed, even if the menu
    // lives on.
    connect(item, &QAction::triggered, this, std::move(run));
    return item;
}

void MindMapExplorerBase::fillCopyToMenu(
    QMenu *menu, const std::function<void(const std::shared_ptr<MindMapProvider> &)> &copy) {
    if (!menu)
        return;
    menu->clear();
    for (const std::shared_ptr<MindMapProvider> &candidate : MindMapProviders::instance().providers()) {
        if (!candidate || !candidate->enabled() || !offersCopiesTo(*candidate) ||
            !(candidate->capabilities() & ProviderCapability::ReceivesCopies))
            continue;
        QAction *item = menu->addAction(QIcon(QPixmap::fromImage(candidate->iconImage())),
                                        menuTitle(candidate->actionCopyToCloudString()));
        item->setObjectName(QStringLiteral("copyToProvider"));
        // The menu item must not keep a provider alive; if it is gone by the time the item is
        // chosen, nothing is copied.
        std::weak_ptr<MindMapProvider> weak = candidate;
        connect(item, &QAction::triggered, this, [weak, copy] {
            if (const std::shared_ptr<MindMapProvider> target = weak.lock())
                copy(target);
        });
    }
    // Reached with no entries when every provider was filtered out; the disabled line tells the
    // user why there is nothing to choose.
    if (menu->isEmpty()) {
        QAction *none = menu->addAction(explorerText("no_additional_clouds_enabled_message"));
        none->setEnabled(false);
    }
}

} // namespace quorvix
