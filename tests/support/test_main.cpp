// Shared main of every test program: a headless GUI application (fonts, images
// and painting need one; the programs of the user interface libraries get a
// widgets application) and a private settings file per run.
#include <gtest/gtest.h>

#ifdef QUORVIX_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/initialize_core.h"
#include "platform/process_limits.h"
#include "platform/user_defaults.h"

int main(int argc, char **argv) {
    quorvix::raiseMainThreadStackLimit();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Private data and settings folders: nothing a test writes reaches the user's own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("runtime")).toUtf8());
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TestApplication app(argc, argv);
    QTemporaryDir settingsDir;
    quorvix::UserDefaults::standardUserDefaults().setStorageFile(
        settingsDir.filePath(QStringLiteral("settings.ini")));
    // Topics stay where a test puts them: fixtures that lay maps out install the layout themselves.
    quorvix::initializeCore(quorvix::CoreServices(quorvix::CoreService::All) &
                            ~quorvix::CoreServices(quorvix::CoreService::Layout));
    return RUN_ALL_TESTS();
}
