#include "platform/desktop_command.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvix {

bool startDesktopCommand(const QString &program, const QStringList &arguments,
                         std::function<void(const QString &reason)> failed) {
    // An argument list, no shell. A child made by fork copies this process's memory map, which
    // costs more than the command with a big map open; posix_spawn does not.
    QList<QByteArray> encoded;
    encoded.reserve(arguments.size() + 1);
    encoded << QFile::encodeName(program);
    for (const QString &argument : arguments)
        encoded << argument.toLocal8Bit();
    QList<char *> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray &argument : encoded)
        argv << argument.data();
    argv << nullptr;

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, argv.first(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        return false;
    // Nobody waits for the command: a small thread reaps it and hands a failure back to the
    // thread that started it.
    QCoreApplication *application = QCoreApplication::instance();
    QPointer<QObject> home(application && QThread::currentThread() == application->thread() ? application
                                                                                             : nullptr);
    std::thread([pid, program, home, failed = std::move(failed)] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return;
        const QString reason =
            WIFEXITED(status)
                ? QStringLiteral("%1 ended with status %2").arg(program, QString::number(WEXITSTATUS(status)))
                : QStringLiteral("%1 stopped by signal %2").arg(program, QString::number(WTERMSIG(status)));
        if (home && failed)
            QMetaObject::invokeMethod(home, [failed, reason] { failed(reason); }, Qt::QueuedConnection);
    }).detach();
    return true;
}

} // namespace quorvix
