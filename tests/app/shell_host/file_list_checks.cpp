#include "file_list_checks.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QToolButton>

#include "explorers/cloud_explorer_fixture.h"
#include "explorers/sidebar/navigation_items.h"
#include "window/kit/segmented_control.h"

namespace quorvix::test {

namespace {

// The fake cloud's explorer with the application's own dialogs: the name
// dialog, the delete question and the import panel are the real ones.
class ShellCloudExplorer : public FakeCloudExplorer {
public:
    using FakeCloudExplorer::FakeCloudExplorer;
    std::optional<QString> selectNewFileName(int dialogMode, const QString &initialName) override {
        return CloudExplorer::selectNewFileName(dialogMode, initialName);
    }
    bool confirmDelete(const QString &message, const QString &informative) override {
        return CloudExplorer::confirmDelete(message, informative);
    }
    QStringList getFilesToImport() override { return CloudExplorer::getFilesToImport(); }
};

struct ShellFakeCloud {
    FakeRemote remote;
    std::shared_ptr<ExplorerFakeCloud> cloud;
    QList<QPointer<ShellCloudExplorer>> explorers;
};

// Made only when the switch installed the fake; lives as long as the process.
ShellFakeCloud *installedShellCloud = nullptr;

ShellFakeCloud &shellFakeCloud() {
    ShellFakeCloud *shell = installedShellCloud;
    if (shell->cloud)
        return *shell;
    auto cloud = CloudService::make<ExplorerFakeCloud>(CloudServiceEnvironment(), &shell->remote);
    // A chain of folders that fits a sidebar of the usual width, not a narrow one.
    const QString maps = QStringLiteral("/Maps/");
    const QString clients = maps + QStringLiteral("Clients/");
    const QString reviews = clients + QStringLiteral("Reviews/");
    cloud->add(QStringLiteral("/"), QStringLiteral("Maps"), FileListItemType::Folder);
    cloud->add(QStringLiteral("/"), QStringLiteral("Welcome.qvrx"), FileListItemType::MindMap);
    cloud->add(QStringLiteral("/"), QStringLiteral("Outline.opml"), FileListItemType::Opml);
    cloud->add(maps, QStringLiteral("Clients"), FileListItemType::Folder);
    // A search finds the map in its folder.
    cloud->searchResults << cloud->add(maps, QStringLiteral("Plan.qvrx"), FileListItemType::MindMap);
    cloud->add(clients, QStringLiteral("Reviews"), FileListItemType::Folder);
    cloud->add(reviews, QStringLiteral("Review.qvrx"), FileListItemType::MindMap);
    cloud->fakeProvider()->setEnabled(true);
    // The saved sign-in is restored and the service becomes ready on the event loop.
    cloud->initiateSession();
    shell->cloud = cloud;
    return *shell;
}

QRect rectIn(QWidget *widget, const QRect &rect, QWidget *origin) {
    return QRect(widget->mapTo(origin, rect.topLeft()), rect.size());
}

QString rectText(const QRect &r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// "filerow <window> <list> <x> <y> <w> <h> <name>" for each row of a flat list that shows.
void reportListRows(QStringList &lines, const QString &name, QListView *list, QMainWindow *window) {
    if (!list || !list->isVisible() || !list->model())
        return;
    QWidget *viewport = list->viewport();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QRect item = list->visualRect(index);
        if (item.bottom() < 0 || item.top() > viewport->height())
            continue;
        lines << QStringLiteral("filerow %1 %2 %3 %4")
                     .arg(name, list->objectName(), rectText(rectIn(viewport, item, window)),
                          index.data(Qt::DisplayRole).toString());
    }
}

} // namespace

void installShellFakeCloud() {
    // The explorers' factories first, so that the fake's replaces the first cloud's.
    installExplorerServices();
    if (!installedShellCloud)
        installedShellCloud = new ShellFakeCloud;
    ExplorerBrowserController::registerExplorerFactory(
        ProviderType::Dropbox, [](int mode) -> MindMapExplorerBase * {
            // The fake lists whatever the display's network says.
            NetworkController::instance().setUserOffline(false);
            NetworkController::instance().setNetworkAvailable(true);
            ShellFakeCloud &shell = shellFakeCloud();
            auto *explorer = new ShellCloudExplorer(mode, shell.cloud);
            shell.explorers << explorer;
            return explorer;
        });
}

void reportFileLists(QStringList &lines, QMainWindow *window) {
    const QString name = window->objectName();
    // The sidebar's buttons, titled with their providers.
    if (auto *segments = window->findChild<SegmentedControl *>(QStringLiteral("explorerSegments"));
        segments && segments->isVisible()) {
        for (int segment = 0; segment < segments->segmentCount(); ++segment)
            if (QWidget *button = segments->segmentButton(segment); button && button->isVisible())
                lines << QStringLiteral("sidebarbutton %1 %2 %3")
                             .arg(name, rectText(rectIn(button, button->rect(), window)), segments->toolTip(segment));
    }
    for (QListView *list : window->findChildren<QListView *>()) {
        const QString object = list->objectName();
        if (object == QLatin1String("documentsExplorerTable") || object == QLatin1String("cloudTableView"))
            reportListRows(lines, name, list, window);
    }
    // A row's name editor, and the name dialog (a window of its own).
    for (QLineEdit *editor : window->findChildren<QLineEdit *>(QStringLiteral("fileListNameEditor")))
        if (editor->isVisible())
            lines << QStringLiteral("fileeditor %1 %2 %3").arg(name, rectText(rectIn(editor, editor->rect(), window)), editor->text());
    if (name == QLatin1String("mainEditorWindow"))
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("fileNameDialog") && top->isVisible())
                lines << QStringLiteral("namedialog %1 %2 %3")
                             .arg(QString::number(top->winId()), rectText(top->geometry()), top->windowTitle());
    // The breadcrumb bar: "crumbbar <window> <enabled> <x> <y> <w> <h>", then its buttons
    // "crumb <window> <kind> <x> <y> <w> <h> <caption>" (kind 0 root, 1 back arrow, 2 last, 3 path).
    for (BreadcrumbBar *bar : window->findChildren<BreadcrumbBar *>()) {
        if (!bar->isVisible())
            continue;
        lines << QStringLiteral("crumbbar %1 %2 %3").arg(name).arg(bar->isEnabled() ? 1 : 0).arg(rectText(rectIn(bar, bar->rect(), window)));
        for (int i = 0; i < bar->visibleButtons().size(); ++i) {
            const BreadcrumbBarButton &button = bar->visibleButtons()[i];
            lines << QStringLiteral("crumb %1 %2 %3 %4")
                         .arg(name)
                         .arg(int(button.kind))
                         .arg(rectText(rectIn(bar, bar->visibleButtonRect(i).toAlignedRect(), window)), button.caption);
        }
    }
    // The fake cloud's shown folder and every operation handed to it.
    if (!installedShellCloud || !installedShellCloud->cloud)
        return;
    for (const QPointer<ShellCloudExplorer> &explorer : std::as_const(installedShellCloud->explorers))
        if (explorer && explorer->isViewLoaded() && explorer->view()->isVisible() &&
            explorer->view()->window() == window)
            lines << QStringLiteral("cloudfolder %1 %2").arg(name, explorer->pathStackTop());
    for (const QString &call : std::as_const(installedShellCloud->cloud->calls))
        lines << QStringLiteral("cloudcall ") + call;
}

} // namespace quorvix::test

namespace {
void startShellFakeCloud() {
    if (qEnvironmentVariable("QUORVIX_SHELL_FAKE_CLOUD") == QLatin1String("1"))
        quorvix::test::installShellFakeCloud();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(startShellFakeCloud)
