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

} // namespace quorvix
