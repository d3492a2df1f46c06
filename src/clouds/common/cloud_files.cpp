#include "clouds/common/cloud_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>

#include "platform/atomic_file.h"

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
    QString reason;
    if (!writeFileAtomically(fileName, data, &reason)) {
        qWarning("%s: %s", who, qPrintable(reason));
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
