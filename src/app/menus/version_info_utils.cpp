#include "app/menus/version_info_utils.h"

#include <QCoreApplication>
#include <QHash>

namespace quorvix {

namespace {

QHash<QString, QString> &overrides() {
    static QHash<QString, QString> entries;
    return entries;
}

} // namespace

QString VersionInfoUtils::infoEntry(const QString &name) {
    // value() gives an empty string for a name without an override, so an entry cannot be
    // overridden with empty text.
    const QString given = overrides().value(name);
    if (!given.isEmpty())
        return given;
    if (name == QLatin1String("CFBundleName"))
        return QStringLiteral("Quorvix");
    if (name == QLatin1String("CFBundleShortVersionString"))
        return QStringLiteral(QUORVIX_VERSION_STRING);
    if (name == QLatin1String("CFBundleVersion"))
        return QStringLiteral(QUORVIX_BUILD_VERSION_STRING);
    if (name == QLatin1String("NSHumanReadableCopyright"))
        return QStringLiteral("Copyright \u00a9 Fenwright Labs. All rights reserved.");
    return QString();
}

void VersionInfoUtils::setInfoEntry(const QString &name, const QString &value) {
    if (value.isEmpty())
        overrides().remove(name);
    else
        overrides().insert(name, value);
}

QString VersionInfoUtils::readibleVersionBuildNumber() {
    int release = 0;
    extractVersionParts(QStringLiteral("CFBundleVersion"), nullptr, nullptr, &release);
    return QStringLiteral("\u200E%1 build %2")
        .arg(infoEntry(QStringLiteral("CFBundleShortVersionString")))
        .arg(release);
}

void VersionInfoUtils::extractVersionParts(const QString &entryName, int *major, int *minor, int *release) {
    // With "3.2.417" the outputs are 3, 2 and 417; with "3.2" the release is 0. Null outputs are
    // skipped.
    const QStringList parts = infoEntry(entryName).split(QLatin1Char('.'));
    if (major)
        *major = getVersionComponent(parts, 0);
    if (minor)
        *minor = getVersionComponent(parts, 1);
    if (release)
        *release = getVersionComponent(parts, 2);
}

int VersionInfoUtils::getVersionComponent(const QStringList &parts, int index) {
    if (index < 0 || index >= parts.size())
        return 0;
    // As a number scanner reads it: leading blanks, an optional sign, then digits.
    const QString &part = parts.at(index);
    qsizetype i = 0;
    while (i < part.size() && part.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < part.size() && (part.at(i) == QLatin1Char('+') || part.at(i) == QLatin1Char('-')))
        ++i;
    const qsizetype digits = i;
    // Nine digits at most keep the value inside int: " +12b3" gives 12, and "1234567890" gives
    // 123456789.
    while (i < part.size() && part.at(i).isDigit() && i - digits < 9)
        ++i;
    if (i == digits)
        return 0;
    return part.mid(start, i - start).toInt();
}

bool SystemVersion::isAtLeast(int, int, int) {
    return true;
}

} // namespace quorvix
