// The application over test providers, for the window-level checks: its
// local store is a folder of plain map documents below the data root, its
// getting-started map is a small map titled "Getting Started", and map files
// handed to it are copied into a Files provider of the same kind.
#include <QDir>

#include "app/quorvix_application.h"
#include "app_test_support.h"

int main(int argc, char **argv) {
    QString dataRoot = qEnvironmentVariable("QUORVIX_DATA_ROOT");
    if (dataRoot.isEmpty())
        dataRoot = QDir::home().filePath(QStringLiteral(".local/share/Quorvix"));
    auto services = std::make_shared<quorvix::test::TestShellServices>(dataRoot);
    return quorvix::runQuorvixApplication(argc, argv, services);
}
