/*
 * Fits the shared WebDAV service to Nutstore, whose server comes from the environment or the user
 * defaults and is not typed by the user. The language decides the provider's title and how the
 * root folder is shown; that replacement is for display, and request addresses are built from the
 * real DAV path.
 */
#include "clouds/webdav/nutstore.h"

#include <QLocale>

#include "platform/user_defaults.h"

namespace quorvix {

const QString Nutstore::DavPrefix = QStringLiteral("/dav");
const QString Nutstore::ServerUrlKey = QStringLiteral("Nutstore.ServerURL");
const QString Nutstore::DefaultServer = QStringLiteral("https://dav.jianguoyun.com");
const QString Nutstore::RootFolderName = QStringLiteral("我的坚果云");

namespace {

bool isChineseLocale() {
    return QLocale().language() == QLocale::Chinese;
}

} // namespace

// ---- NutstoreProvider ----

NutstoreProvider::NutstoreProvider(Nutstore *service)
    : WebDAVProvider(service, ProviderType::Nutstore,
                     {QString(), QStringLiteral("nutstore_16"), QStringLiteral("nutstore_128")}) {}

QString NutstoreProvider::title() const {
    return isChineseLocale() ? QStringLiteral("坚果云") : QStringLiteral("Nutstore");
}

// ---- Nutstore ----

QString Nutstore::serverFromDefaults() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Registered before the read, so a missing setting yields DefaultServer, while a stored value
    // still wins.
    defaults.registerDefaults({{ServerUrlKey, DefaultServer}});
    return defaults.stringForKey(ServerUrlKey);
}

bool Nutstore::isNonChinese() {
    // The first call fixes the answer, so displayed paths stay consistent if the locale changes
    // later.
    static const bool nonChinese = !isChineseLocale();
    return nonChinese;
}

QString Nutstore::displayPath(const QString &path, bool nonChinese) {
    if (path.isEmpty() || !nonChinese)
        return path;
    // "/我的坚果云/Plans" splits into "", "我的坚果云" and "Plans" and is joined as "/My Nutstore/Plans";
    // the empty first part keeps the leading "/". Only whole components match.
    QStringList parts = path.split(QLatin1Char('/'));
    for (QString &part : parts) {
        if (part == RootFolderName)
            part = QStringLiteral("My Nutstore");
    }
    return parts.join(QLatin1Char('/'));
}

Nutstore::Nutstore(const WebDAVEnvironment &environment)
    : NutstoreService(QStringLiteral("Nutstore"), DavPrefix, environment),
      m_server(environment.nutstoreServer ? *environment.nutstoreServer : serverFromDefaults()) {}

QString Nutstore::buildDavURLString(const QString &davPath) const {
    return requestPathWithPrefix(DavPrefix, davPath);
}

WebDAVConnectDialogSettings Nutstore::connectDialogSettings() const {
    WebDAVConnectDialogSettings settings = providerDialogSettings();
    // The dialog shows the address chosen at construction, and the user cannot edit it.
    settings.server = m_server;
    settings.serverEditable = false;
    settings.helpKey = QStringLiteral("nutstore-mac");
    settings.focusServer = false;
    return settings;
}

QString Nutstore::fileIdToFileDisplayName(const QString &fileId) {
    return displayPath(fileId, isNonChinese());
}

} // namespace quorvix
