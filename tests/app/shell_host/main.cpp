// The application over test providers, for the window-level checks: its
// local store is a folder of plain map documents below the data root, its
// getting-started map is a small map titled "Getting Started", and map files
// handed to it are copied into a Files provider of the same kind.
//
// With QUORVIX_MENU_REPORT set to a file, every menu bar that is shown writes
// where its menus sit ("bar <title> <x> <y>", window coordinates of the title's
// centre), every menu that opens writes its items ("item <title>") and every
// alert its texts ("alert <text> | <informative text>"), so a check can click a
// menu and read what it showed. A drag entering the local store's outline
// writes "dragenter localExplorerOutline <formats>".
//
// With QUORVIX_WINDOW_REPORT set to a file, the editor windows are described
// in it every 200 ms: "window <name> <x> <y> <w> <h>" (screen coordinates) and
// "xid <name> <id>" (the window's id on the display),
// "pane <window> <pane> <x> <y> <w> <h> <shown>" (window coordinates) for the
// toolbar, the sidebar, the canvas and the inspector, and "tab <window> <tab>"
// for the inspector's selected tab, and "control <window> <name> <x> <y> <w> <h>"
// (window coordinates) for the Style tab's bold segment ("bold") and fill well
// ("fill"), the style strip's fill segment ("stripFill"), the colour grid
// ("grid"), the Stylesheet tab's edit-mode and edit buttons ("styleEditMode",
// "styleEdit"), the search and brainstorm bars over the canvas ("searchBar",
// "brainstormBar"), the canvas's mode bar and its close button ("modeBar",
// "modeBarClose") while they show;
// "sheets <window> <name>|<name>..." lists the Stylesheet tab's sheets in their
// order. While the style-sheet editor shows, "control styleEditor saveAs <x> <y>
// <w> <h>" gives its Save As segment in the editor's own coordinates. While the picture link
// dialog shows, "control imageLinkPanel embed|size|ok <x> <y> <w> <h>" (dialog coordinates),
// "embedchecked imageLinkPanel 0|1" and "imagesize imageLinkPanel <pixels>" describe it.
// "selected <window> <text>" names the selected topic, "screen <window> <x> <y>
// <w> <h>" the screen the window is on and "state <window> fullscreen|normal"
// its window state, "focus <window> <class> <name>" the widget with the keyboard focus.
//
// The local store's sidebar is described too: "row <window> <x> <y> <w> <h> <title>"
// (window coordinates) for each row of its outline that shows, "control <window>
// mindMapSearch ..." for the toolbar's search field, "searchtext <window> <text>"
// for what it holds, and "shown <window> <title>" for the map the main editor
// shows. The picker window adds "picker <x> <y> <w> <h>" (screen coordinates)
// and "pickerrow <x> <y> <w> <h> <title>" (picker coordinates) for its rows.
//
// The Files tab's and the cloud explorers' lists, their breadcrumb bar and the
// sidebar's buttons are described by file_list_checks.cpp; with
// QUORVIX_SHELL_FAKE_CLOUD=1 an in-memory cloud has the first cloud's entry.
//
// With QUORVIX_SHELL_SERVICES=application the shell runs over the
// application's own services (the real local store, Files provider and
// importer) instead of the test providers.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "app/application_services.h"
#include "app/quorvix_application.h"
#include "app_test_support.h"
#include "file_list_checks.h"
#include "canvas/mind_map_editor.h"
#include "canvas/mind_map_viewer.h"
#include "canvas/node_creator_tools.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "panels/icons/icon_browser.h"
#include "platform/atomic_file.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_item.h"

namespace {

void report(const QString &line) {
    QFile file(qEnvironmentVariable("QUORVIX_MENU_REPORT"));
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

class MenuReporter : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::DragEnter) {
            // A drag reaching the local store's outline, whatever becomes of it.
            if (QObject *view = watched->parent(); view && view->objectName() == QLatin1String("localExplorerOutline"))
                report(QStringLiteral("dragenter localExplorerOutline ") +
                       static_cast<QDragEnterEvent *>(event)->mimeData()->formats().join(QLatin1Char(',')));
            return false;
        }
        if (event->type() != QEvent::Show)
            return false;
        if (auto *alert = qobject_cast<QMessageBox *>(watched)) {
            report(QStringLiteral("alert %1 | %2")
                       .arg(alert->text(), alert->informativeText())
                       .replace(QLatin1Char('\n'), QLatin1Char(' ')));
        } else if (auto *menu = qobject_cast<QMenu *>(watched)) {
            for (QAction *item : menu->actions())
                if (!item->isSeparator())
                    report(QStringLiteral("item ") + item->text());
            // Where each item is on the screen, once the menu is laid out.
            QTimer::singleShot(200, menu, [menu] {
                for (QAction *item : menu->actions()) {
                    if (item->isSeparator() || !menu->isVisible())
                        continue;
                    const QPoint centre = menu->mapToGlobal(menu->actionGeometry(item).center());
                    report(QStringLiteral("itemat %1 %2 %3").arg(centre.x()).arg(centre.y()).arg(item->text()));
                }
            });
        } else if (auto *bar = qobject_cast<QMenuBar *>(watched)) {
            // The bar lays its items out once it is shown.
            QTimer::singleShot(200, bar, [bar] {
                for (QAction *item : bar->actions()) {
                    const QPoint centre = bar->mapTo(bar->window(), bar->actionGeometry(item).center());
                    report(QStringLiteral("bar %1 %2 %3").arg(item->text()).arg(centre.x()).arg(centre.y()));
                }
            });
        }
        return false;
    }
};

// The rows of an explorer outline that show, relative to `origin`.
void reportOutlineRows(QStringList &lines, const QString &prefix, QTreeView *outline, QWidget *origin) {
    if (!outline || !outline->isVisible() || !outline->model())
        return;
    for (QModelIndex index = outline->indexAt(QPoint(4, 1)); index.isValid(); index = outline->indexBelow(index)) {
        const QRect item = outline->visualRect(index);
        if (item.top() > outline->viewport()->height())
            break;
        const QRect r(outline->viewport()->mapTo(origin, item.topLeft()), item.size());
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(prefix)
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height())
                     .arg(index.data(Qt::DisplayRole).toString());
    }
}

void reportExplorer(QStringList &lines, QMainWindow *window) {
    const QString name = window->objectName();
    reportOutlineRows(lines, QStringLiteral("row ") + name,
                      window->findChild<QTreeView *>(QStringLiteral("localExplorerOutline")), window);
    if (auto *field = window->findChild<QLineEdit *>(QStringLiteral("mapSearchField")); field && field->isVisible()) {
        const QRect r(field->mapTo(window, QPoint(0, 0)), field->size());
        lines << QStringLiteral("control %1 mindMapSearch %2 %3 %4 %5")
                     .arg(name)
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height());
        lines << QStringLiteral("searchtext %1 %2").arg(name, field->text());
    }
    if (name == QLatin1String("mainEditorWindow"))
        if (quorvix::EditorInterface *editor = quorvix::EditorInterfaces::mainEditorInterface())
            lines << QStringLiteral("shown %1 %2")
                         .arg(name, editor->currentStorage() ? editor->currentStorage()->title() : QString());
}

void reportPicker(QStringList &lines) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QLatin1String("explorerBrowserWindow") || !top->isVisible())
            continue;
        const QRect frame = top->geometry();
        lines << QStringLiteral("picker %1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
        reportOutlineRows(lines, QStringLiteral("pickerrow"),
                          top->findChild<QTreeView *>(QStringLiteral("localExplorerOutline")), top);
    }
}

void reportWindows() {
    QStringList lines;
    reportPicker(lines);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<QMainWindow *>(top);
        if (!window || !window->isVisible())
            continue;
        const QString name = window->objectName();
        const QRect frame = window->geometry();
        lines << QStringLiteral("window %1 %2 %3 %4 %5")
                     .arg(name)
                     .arg(frame.x())
                     .arg(frame.y())
                     .arg(frame.width())
                     .arg(frame.height());
        lines << QStringLiteral("xid %1 %2").arg(name).arg(window->winId());
        QList<QPair<QString, QWidget *>> panes = {
            {QStringLiteral("toolbar"), window->findChild<QToolBar *>()},
            {QStringLiteral("sidebar"), window->findChild<QSplitter *>(QStringLiteral("navigatorSplitView"))},
            {QStringLiteral("canvas"), window->findChild<QWidget *>(QStringLiteral("mapCanvas"))},
            {QStringLiteral("inspector"),
             window->findChild<QWidget *>(QStringLiteral("inspectorContainer"))},
            {QStringLiteral("styleStrip"), window->findChild<QWidget *>(QStringLiteral("styleToolbar"))}};
        for (const auto &[pane, widget] : panes) {
            if (!widget)
                continue;
            const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
            lines << QStringLiteral("pane %1 %2 %3 %4 %5 %6 %7")
                         .arg(name, pane)
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height())
                         .arg(widget->isVisible() ? 1 : 0);
        }
        QWidget *traits = window->findChild<QWidget *>(QStringLiteral("fontStyleSegments"));
        const QList<QToolButton *> segments =
            traits ? traits->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly) : QList<QToolButton *>();
        // The style strip's fill segment: the first of its fourth group.
        QWidget *strip = window->findChild<QWidget *>(QStringLiteral("styleToolbar"));
        const QList<QWidget *> groups = strip ? strip->findChildren<QWidget *>(QStringLiteral("styleStripGroup"),
                                                                                Qt::FindDirectChildrenOnly)
                                              : QList<QWidget *>();
        QWidget *stripFill = groups.size() == 6 ? groups[3]->findChild<QToolButton *>() : nullptr;
        // The colour grid, a popup of its own.
        QWidget *grid = nullptr;
        for (QWidget *popup : QApplication::topLevelWidgets())
            if (popup->objectName() == QLatin1String("colorPopover") && popup->isVisible())
                grid = popup->findChild<QWidget *>(QStringLiteral("colorPickerBackground"));
        // The Stylesheet tab's buttons and the sheets it lists.
        QWidget *selector = window->findChild<QWidget *>(QStringLiteral("styleSelectorView"));
        const QList<QPair<QString, QWidget *>> controls = {
            {QStringLiteral("bold"), segments.value(0)},
            {QStringLiteral("fill"), window->findChild<QWidget *>(QStringLiteral("fillColorWell"))},
            {QStringLiteral("stripFill"), stripFill},
            {QStringLiteral("grid"), grid},
            {QStringLiteral("styleEditMode"),
             selector ? selector->findChild<QToolButton *>(QStringLiteral("editModeButton")) : nullptr},
            {QStringLiteral("styleEdit"),
             selector ? selector->findChild<QToolButton *>(QStringLiteral("editButton")) : nullptr},
            {QStringLiteral("searchBar"), window->findChild<QWidget *>(QStringLiteral("mapSearchBar"))},
            {QStringLiteral("brainstormBar"), window->findChild<QWidget *>(QStringLiteral("brainstormBar"))},
            {QStringLiteral("modeBar"), window->findChild<QWidget *>(QStringLiteral("feedbackModeBar"))},
            {QStringLiteral("modeBarClose"), window->findChild<QWidget *>(QStringLiteral("feedbackModeClose"))}};
        if (auto *sheets = selector ? selector->findChild<QListView *>(QStringLiteral("styleSheetBrowser")) : nullptr;
            sheets && sheets->isVisible() && sheets->model()) {
            QStringList names;
            for (int row = 0; row < sheets->model()->rowCount(); ++row)
                names << sheets->model()->index(row, 0).data().toString();
            lines << QStringLiteral("sheets %1 %2").arg(name, names.join(QLatin1Char('|')));
        }
        if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() == window)
            lines << QStringLiteral("focus %1 %2 %3").arg(name, QString::fromLatin1(focus->metaObject()->className()),
                                                        focus->objectName());
        // The selected element's action bar handle (its centre, window coordinates) and the bar
        // it opens (its frame on the screen).
        if (auto *editor = window->findChild<quorvix::MindMapEditor *>(QStringLiteral("mapCanvas"))) {
            quorvix::NodeCreatorTools *tools = editor->tools();
            if (tools && tools->visible() && editor->mindMap() && editor->mindMap()->selectedElement()) {
                const QPointF at = editor->mapToViewSpace(tools->toolLocation(quorvix::actionBarToolIndex));
                const QPoint inWindow = editor->mapTo(window, at.toPoint());
                lines << QStringLiteral("tool %1 actionBar %2 %3").arg(name).arg(inWindow.x()).arg(inWindow.y());
            }
            if (QWidget *bar = editor->actionBar()) {
                const QRect frame = bar->geometry();
                lines << QStringLiteral("actionbar %1 %2 %3 %4 %5")
                             .arg(name)
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height());
            }
        }
        lines << QStringLiteral("state %1 %2").arg(name, window->isFullScreen() ? QStringLiteral("fullscreen")
                                                                               : QStringLiteral("normal"));
        if (const QScreen *screen = window->screen())
            lines << QStringLiteral("screen %1 %2 %3 %4 %5")
                         .arg(name)
                         .arg(screen->geometry().x())
                         .arg(screen->geometry().y())
                         .arg(screen->geometry().width())
                         .arg(screen->geometry().height());
        if (auto *viewer = dynamic_cast<quorvix::MindMapViewer *>(
                window->findChild<QWidget *>(QStringLiteral("mapCanvas"))))
            if (viewer->mindMap())
                if (const quorvix::MindMapNode *node = viewer->mindMap()->selectedNode())
                    lines << QStringLiteral("selected %1 %2").arg(name, node->text());
        // The first stock icon of the Icon tab, when the tab shows.
        if (auto *stock = window->findChild<quorvix::IconBrowserListView *>(QStringLiteral("StockIconBrowser"));
            stock && stock->isVisible() && stock->model() && stock->model()->rowCount() > 0) {
            const QRect item = stock->visualRect(stock->model()->index(0, 0));
            const QRect r(stock->viewport()->mapTo(window, item.topLeft()), item.size());
            lines << QStringLiteral("control %1 firstStockIcon %2 %3 %4 %5")
                         .arg(name)
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height());
        }
        for (const auto &[control, widget] : controls) {
            if (!widget || !widget->isVisible())
                continue;
            const QRect r(widget->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), widget->size());
            lines << QStringLiteral("control %1 %2 %3 %4 %5 %6")
                         .arg(name, control)
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height());
        }
        reportExplorer(lines, window);
        quorvix::test::reportFileLists(lines, window);
        if (auto *tabs = window->findChild<QStackedWidget *>(QStringLiteral("inspectorTabs")))
            if (tabs->currentWidget())
                lines << QStringLiteral("tab %1 %2")
                             .arg(name, tabs->currentWidget()->property("inspectorTabIdentifier").toString());
    }
    // The picture link dialog: its Embed choice, its size pop-up (with the size it shows) and OK,
    // in the dialog's own coordinates.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QLatin1String("QV2ImageLinkPanel") || !top->isVisible())
            continue;
        const QList<QRadioButton *> choices = top->findChildren<QRadioButton *>();
        auto *sizes = top->findChild<QComboBox *>();
        QPushButton *ok = nullptr;
        for (QPushButton *button : top->findChildren<QPushButton *>())
            if (button->isDefault())
                ok = button;
        // The choices in their order: thumbnail only, embed, link, upload.
        const QList<QPair<QString, QWidget *>> parts = {
            {QStringLiteral("embed"), choices.value(1)}, {QStringLiteral("size"), sizes}, {QStringLiteral("ok"), ok}};
        for (const auto &[part, widget] : parts) {
            if (!widget || !widget->isVisible())
                continue;
            const QRect r(widget->mapTo(top, QPoint(0, 0)), widget->size());
            lines << QStringLiteral("control imageLinkPanel %1 %2 %3 %4 %5")
                         .arg(part)
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height());
        }
        if (choices.value(1))
            lines << QStringLiteral("embedchecked imageLinkPanel %1").arg(choices.value(1)->isChecked() ? 1 : 0);
        if (sizes && sizes->isVisible())
            lines << QStringLiteral("imagesize imageLinkPanel %1").arg(sizes->currentData().toLongLong());
    }
    // The style-sheet editor's Save As segment, the second of its Save item.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QLatin1String("CustomStyleEditorController") || !top->isVisible())
            continue;
        auto *save = top->findChild<quorvix::SegmentedToolbarItem *>(QStringLiteral("Save"));
        QWidget *saveAs = save && save->segmentedControl() ? save->segmentedControl()->segmentButton(1) : nullptr;
        if (!saveAs || !saveAs->isVisible())
            continue;
        const QRect r(saveAs->mapTo(top, QPoint(0, 0)), saveAs->size());
        lines << QStringLiteral("control styleEditor saveAs %1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    quorvix::writeFileAtomically(qEnvironmentVariable("QUORVIX_WINDOW_REPORT"),
                                 lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

void installMenuReporter() {
    if (!qEnvironmentVariableIsEmpty("QUORVIX_MENU_REPORT"))
        QCoreApplication::instance()->installEventFilter(new MenuReporter);
    if (!qEnvironmentVariableIsEmpty("QUORVIX_WINDOW_REPORT")) {
        auto *timer = new QTimer(QCoreApplication::instance());
        QObject::connect(timer, &QTimer::timeout, reportWindows);
        timer->start(200);
    }
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installMenuReporter)

int main(int argc, char **argv) {
    if (qEnvironmentVariable("QUORVIX_SHELL_SERVICES") == QLatin1String("application"))
        return quorvix::runQuorvixApplication(argc, argv, std::make_shared<quorvix::ApplicationServices>());
    QString dataRoot = qEnvironmentVariable("QUORVIX_DATA_ROOT");
    if (dataRoot.isEmpty())
        dataRoot = QDir::home().filePath(QStringLiteral(".local/share/Quorvix"));
    auto services = std::make_shared<quorvix::test::TestShellServices>(dataRoot);
    return quorvix::runQuorvixApplication(argc, argv, services);
}
