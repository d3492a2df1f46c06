#pragma once

#include <QStringList>
#include <QUrl>

#include <memory>

namespace quorvix {

class ShellServices;

// What a command line asks of the application: map files and other files to
// open (absolute paths), and URL events (sign-in redirects).
struct LaunchRequest {
    QStringList files;
    QList<QUrl> urls;
    // Options the application does not know (anything beginning with "-" before a "--").
    QStringList ignoredOptions;

    // Relative paths are taken from `workingDirectory`; "file:" URLs are files,
    // and so is a name that reads as an address ("plan:v2.qvrx") but names a file
    // or folder there; after "--" every argument is a file or address, one whose
    // name begins with "-" as well.
    static LaunchRequest fromArguments(const QStringList &arguments, const QString &workingDirectory);
    // The request as the arguments of a hand-over to a running application.
    QStringList toArguments() const;
};

// The desktop application: one per user (a later start hands its files to
// the running one and exits), the document controller's start-up, the event
// loop, and the quit sequence on Quit, on closing the main window, on the
// session's request and on SIGTERM. Answers the process's exit code.
int runQuorvixApplication(int argc, char **argv, std::shared_ptr<ShellServices> services);

} // namespace quorvix
