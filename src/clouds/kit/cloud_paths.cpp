/*
 * String-only helpers that trim, check, split and join slash-separated paths, without touching the
 * disk or a service.
 */
#include "clouds/kit/cloud_paths.h"

namespace quorvix {

QString cloudPathWithoutTrailingSlash(const QString &path) {
    QString trimmed = path;
    // The size check keeps the root: "/Maps//" becomes "/Maps", but "//" stops at "/".
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed;
}

bool isPlainCloudName(const QString &name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QString cloudPathName(const QString &path) {
    // Trimming comes first, as "/Maps/" would otherwise give an empty last section instead of
    // "Maps".
    return cloudPathWithoutTrailingSlash(path).section(QLatin1Char('/'), -1);
}

QString cloudJoinPath(const QString &folder, const QString &name) {
    if (folder.isEmpty() || folder == QLatin1String("/"))
        return QLatin1Char('/') + name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace quorvix
