#pragma once

#include <QString>
#include <QStringList>

namespace quorvix {

// The application's information entries ("CFBundleName", "CFBundleShortVersionString",
// "CFBundleVersion", "NSHumanReadableCopyright") and the numbers read from them.
class VersionInfoUtils {
public:
    static QString infoEntry(const QString &name);
    // Tests replace an entry; an empty value restores the built-in one.
    static void setInfoEntry(const QString &name, const QString &value);

    // U+200E, then "<short version> build <release of the build number>".
    static QString readibleVersionBuildNumber();
    static void extractVersionParts(const QString &entryName, int *major, int *minor, int *release);
    // The integer the part at `index` begins with; 0 past the end or without one.
    static int getVersionComponent(const QStringList &parts, int index);
};

// The system-version checks the menus and panels ask: on this platform every
// feature they guard exists, so each check answers true.
class SystemVersion {
public:
    static bool isAtLeast(int major, int minor, int bugFix);
};

} // namespace quorvix
