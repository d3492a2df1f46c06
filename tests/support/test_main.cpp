// Shared main of every test program: a headless GUI application (fonts, images
// and painting need one) and a private settings file per run.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "platform/user_defaults.h"

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    QTemporaryDir settingsDir;
    quorvix::UserDefaults::standardUserDefaults().setStorageFile(settingsDir.filePath(QStringLiteral("settings.ini")));
    return RUN_ALL_TESTS();
}
