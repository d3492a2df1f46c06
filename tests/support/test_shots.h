#pragma once

#include <QDir>
#include <QString>

namespace quorvix::test {

// Keeps a picture of a widget for a developer to look at: written only when
// QUORVIX_SHOTS_DIR names a folder, so test runs leave nothing behind.
template <typename Picture>
void saveShot(const Picture &picture, const QString &name) {
    const QString folder = qEnvironmentVariable("QUORVIX_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(name));
}

} // namespace quorvix::test
