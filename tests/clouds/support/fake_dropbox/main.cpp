// The fake Dropbox of the tests as a program of its own, for trying the
// Dropbox sign-in and sync by hand (see docs/fake-dropbox.md): it listens on
// 127.0.0.1, prints its address and the settings that point the application
// at it, logs every request by method and path (never a header, a query or a
// body) and says when a file on it changes.
//
//   quorvix-fake-dropbox [--port N] [--put /Dropbox/path.qvrx=LOCAL-FILE]...

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <cstdio>

#include "fake_dropbox_server.h"

using namespace quorvix::test;

namespace {

void say(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int usage() {
    std::fputs("usage: quorvix-fake-dropbox [--port N] [--put /Dropbox/path.qvrx=LOCAL-FILE]...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    FakeDropboxServer fake;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (i + 1 >= arguments.size())
            return usage();
        const QString value = arguments.at(++i);
        if (argument == QLatin1String("--port")) {
            bool ok = false;
            const uint port = value.toUInt(&ok);
            if (!ok || port == 0 || port > 65535 || !fake.http().listenOn(quint16(port))) {
                std::fprintf(stderr, "quorvix-fake-dropbox: cannot listen on 127.0.0.1:%s\n",
                             qPrintable(value));
                return 1;
            }
        } else if (argument == QLatin1String("--put")) {
            const qsizetype equals = value.indexOf(QLatin1Char('='));
            const QString path = equals > 0 ? value.left(equals) : QString();
            QFile file(equals > 0 ? value.mid(equals + 1) : QString());
            if (!path.startsWith(QLatin1Char('/')) || !file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "quorvix-fake-dropbox: cannot put %s\n", qPrintable(value));
                return 1;
            }
            fake.putFile(path, file.readAll());
        } else {
            return usage();
        }
    }
    if (fake.http().port() == 0) {
        std::fputs("quorvix-fake-dropbox: no free port on 127.0.0.1\n", stderr);
        return 1;
    }

    const QString base = fake.baseUrl().toString();
    say(QStringLiteral("address %1").arg(base));
    say(QStringLiteral("app-key %1").arg(FakeDropboxServer::AppKey));
    say(QStringLiteral("settings Dropbox.AppKey=%1").arg(FakeDropboxServer::AppKey));
    say(QStringLiteral("settings Dropbox.AuthorizationURL=%1/oauth2/authorize").arg(base));
    say(QStringLiteral("settings Dropbox.TokenURL=%1/oauth2/token").arg(base));
    say(QStringLiteral("settings Dropbox.APIURL=%1").arg(base));
    say(QStringLiteral("settings Dropbox.ContentURL=%1").arg(base));

    fake.http().setScript([](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        say(QStringLiteral("request %1 %2").arg(QString::fromLatin1(request.method), request.path));
        return std::nullopt;
    });

    // What is stored, by path and revision: each new revision is told once.
    QHash<QString, QString> told;
    const auto tellChanges = [&] {
        QHash<QString, QString> now;
        for (const QString &path : fake.filePaths()) {
            const FakeDropboxServer::File file = fake.file(path);
            now.insert(path, file.rev);
            if (told.value(path) != file.rev)
                say(QStringLiteral("file %1 rev %2 bytes %3").arg(path, file.rev).arg(file.data.size()));
        }
        for (auto it = told.cbegin(); it != told.cend(); ++it) {
            if (!now.contains(it.key()))
                say(QStringLiteral("removed %1").arg(it.key()));
        }
        told = now;
    };
    tellChanges();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, tellChanges);
    poll.start(200);
    return app.exec();
}
