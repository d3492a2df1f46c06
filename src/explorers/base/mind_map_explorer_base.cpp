#include "explorers/base/mind_map_explorer_base.h"

#include "store/editor_interfaces.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"

namespace quorvix {

MindMapExplorerBase::MindMapExplorerBase(int mode, QObject *parent) : QObject(parent), m_explorerMode(mode) {}

MindMapExplorerBase::~MindMapExplorerBase() {
    // A view no window adopted goes with the explorer.
    if (m_view && !m_view->parentWidget())
        delete m_view;
}

QWidget *MindMapExplorerBase::view() {
    if (!m_view)
        m_view = loadView();
    return m_view;
}

QWidget *MindMapExplorerBase::loadView() {
    return new QWidget;
}

EditorWindowDocument *MindMapExplorerBase::windowDocument() const {
    if (!m_view)
        return nullptr;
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
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        onActivated();
    else
        onDeactivated();
}

// ---- the search field ----

void MindMapExplorerBase::setSearchBar(QLineEdit *field) {
    setSearchBar(qobject_cast<MindMapSearchField *>(field));
}

void MindMapExplorerBase::setSearchBar(MindMapSearchField *field) {
    const bool replaced = field != m_searchBar;
    if (replaced) {
        if (m_searchBar && m_searchBar->target() == this)
            m_searchBar->setTarget(nullptr);
        m_searchBar = field;
        if (field)
            field->setTarget(this);
    }
    // Whether this place can search is its own to say (searchBarChanged).
    if (field)
        field->setUnavailableText(QString());
    searchBarChanged(replaced);
}

void MindMapExplorerBase::searchBarTextChange(MindMapSearchField *field) {
    if (field)
        setSearchFilter(field->text());
}

void MindMapExplorerBase::searchModeChanged(MindMapSearchField *) {
    if (isShowingSearchResults())
        searchFilterChanged();
}

void MindMapExplorerBase::setSearchFilter(const QString &filter) {
    if (filter.isNull())
        return;
    m_searchFilter = filter;
    searchFilterChanged();
}

void MindMapExplorerBase::cancelSearchFilter() {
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

} // namespace quorvix
