// Every benchmark program runs with per-user folders of its own (home, data, settings, cache and
// runtime), empty at start and removed at exit: it measures what a new user gets, whatever ran on
// the machine before (a panel a user or another program left chosen in the settings changes what a
// window does on every key), and nothing it writes reaches the user's own settings or store.
// Made first in main(), before the application object and anything that reads a setting.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace quorvix::bench {

class PrivateUserState {
public:
    PrivateUserState() {
        if (!m_home.isValid()) {
            std::fprintf(stderr, "ERROR no private folder for the benchmark's settings: %s\n",
                         qPrintable(m_home.errorString()));
            std::exit(1);
        }
        qputenv("HOME", m_home.path().toUtf8());
        for (const auto &[variable, folder] : {std::pair{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
                                               {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}}) {
            const QString path = filePath(QString::fromLatin1(folder));
            QDir().mkpath(path);
            qputenv(variable, path.toUtf8());
        }
        QFile::setPermissions(filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qunsetenv("QUORVIX_SETTINGS_FILE");
        qunsetenv("QUORVIX_DATA_ROOT");
    }
    PrivateUserState(const PrivateUserState &) = delete;
    PrivateUserState &operator=(const PrivateUserState &) = delete;

    QString path() const { return m_home.path(); }
    QString filePath(const QString &name) const { return m_home.filePath(name); }

private:
    QTemporaryDir m_home;
};

} // namespace quorvix::bench
