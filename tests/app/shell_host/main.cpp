// The application over test providers, for the window-level checks: its
// local store is a folder of plain map documents below the data root, its
// getting-started map is a small map titled "Getting Started", and map files
// handed to it are copied into a Files provider of the same kind.
//
// With QUORVIX_MENU_REPORT set to a file, every menu bar that is shown writes
// where its menus sit ("bar <title> <x> <y>", window coordinates of the title's
// centre), every menu that opens writes its items ("item <title>") and every
// alert its texts ("alert <text> | <informative text>"), so a check can click a
// menu and read what it showed.
//
// With QUORVIX_SHELL_SERVICES=application the shell runs over the
// application's own services (the real local store, Files provider and
// importer) instead of the test providers.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "app/application_services.h"
#include "app/quorvix_application.h"
#include "app_test_support.h"

namespace {

void report(const QString &line) {
    QFile file(qEnvironmentVariable("QUORVIX_MENU_REPORT"));
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

class MenuReporter : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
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

void installMenuReporter() {
    if (!qEnvironmentVariableIsEmpty("QUORVIX_MENU_REPORT"))
        QCoreApplication::instance()->installEventFilter(new MenuReporter);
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
