// The preferences window alone, for the window-level check: it opens the way
// the "Change Fonts" command does, and each time the user closes the window it
// opens again the way the "Preferences…" command does (no pane named), twice.
// Prints "shown<N>=<pane identifier>" each time the window is shown.
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "app/preferences/preferences_window_controller.h"
#include "platform/user_defaults.h"

using namespace quorvix;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    UserDefaults::standardUserDefaults().setStorageFile(qEnvironmentVariable("PREFERENCES_SETTINGS_FILE"));
    int shown = 0;
    auto report = [&shown] {
        ++shown;
        std::printf("shown%d=%s\n", shown,
                    qPrintable(PreferencesWindowController::instance()->currentPaneIdentifier()));
        std::fflush(stdout);
    };
    showPreferences(QStringLiteral("GlobalFonts"));
    report();
    // Reopened half a second after it was closed, so that the closing can be seen from outside.
    QTimer poll;
    bool wasVisible = true;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool visible = PreferencesWindowController::instance()->isVisible();
        if (wasVisible && !visible) {
            if (shown >= 3) {
                app.quit();
                return;
            }
            QTimer::singleShot(500, [&] {
                showPreferences();
                // Shown from here on, even when the user closes it again before
                // the next look (a quick Escape on a busy machine).
                wasVisible = true;
                report();
            });
        }
        wasVisible = visible;
    });
    poll.start(100);
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}
