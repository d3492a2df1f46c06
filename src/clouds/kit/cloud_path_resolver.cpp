/*
 * Breaks a folder path into the names a walk down from the top needs, and gives the text shown
 * while a path is being resolved.
 */
#include "clouds/kit/cloud_path_resolver.h"

#include "platform/string_table.h"

namespace quorvix {

CloudPathResolverTask::CloudPathResolverTask(const QString &filePath, int tag, const QVariant &info,
                                             const QString &editorId)
    : m_filePath(filePath), m_tag(tag), m_info(info), m_editorId(editorId) {}

// Reads from the end, so "/Maps/Work" gives "Work", then "Maps", and descendCachedCloudFolders can
// take the top-most off the back. Doubled or trailing slashes give empty names, which are skipped.
QStringList CloudPathResolverTask::buildFolderStack(const QString &folderPath) {
    QStringList stack;
    QString rest = folderPath;
    while (!rest.isEmpty() && rest != QLatin1String("/")) {
        const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
        const QString component = rest.mid(slash + 1);
        if (!component.isEmpty())
            stack << component;
        rest = slash < 0 ? QString() : rest.left(slash);
    }
    return stack;
}

QString CloudPathResolverTask::progressText() const {
    return localizedString(QStringLiteral("cloud_resolving_path_progress"));
}

} // namespace quorvix
