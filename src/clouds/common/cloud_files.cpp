#include "clouds/common/cloud_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>

namespace quorvix {

namespace {

constexpr qint64 maximumIndexFileSize = 256 * 1024 * 1024;

} // namespace

QByteArray readCloudIndexFile(const QString &fileName) {
    if (fileName.isEmpty())
        return QByteArray();
    QFile file(fileName);
    if (!file.exists() || file.size() > maximumIndexFileSize || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeCloudFileAtomically(const QString &fileName, const QByteArray &data, const char *who) {
    if (fileName.isEmpty() || data.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    // Every write and the flush are checked: the commit alone may miss a failed last write.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()) {
        file.cancelWriting();
        qWarning("%s: %s", who, qPrintable(file.errorString()));
        return false;
    }
    if (!file.commit()) {
        qWarning("%s: %s", who, qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool replaceCloudFile(const QString &from, const QString &to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(source.constData(), target.constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    const QString part = to + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QFile::copy(from, part))
        return false;
    if (std::rename(QFile::encodeName(part).constData(), target.constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    QFile::remove(from);
    return true;
}

} // namespace quorvix
