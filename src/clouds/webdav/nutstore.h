#pragma once

#include <memory>

#include "clouds/webdav/webdav_family_service.h"
#include "clouds/webdav/webdav_provider.h"

namespace quorvix {

class Nutstore;

// The provider of Nutstore (type 4, id "Nutstore").
class NutstoreProvider : public WebDAVProvider {
public:
    explicit NutstoreProvider(Nutstore *service);
    // "坚果云" on a Chinese system, else "Nutstore" (the locale is read each time).
    QString title() const override;
};

// Nutstore's parts in the WebDAV family.
using NutstoreService =
    WebDAVFamilyService<Nutstore, NutstoreProvider, NutstoreInitializationTask, NutstoreFileSynchronizer,
                        NutstoreAddFolderTask, NutstoreDeleteTask, NutstoreMoveTask>;

// Nutstore, a public service at a fixed server (a user default, so that a
// private set-up or a test points it elsewhere): the DAV root "/dav" at the
// host's root. Its root folder "我的坚果云" is shown as "My Nutstore" on
// systems whose language is not Chinese. One shared instance.
class Nutstore : public NutstoreService, public CloudSharedService<Nutstore, WebDAVEnvironment> {
    Q_OBJECT
public:
    static const QString DavPrefix;      // "/dav"
    static const QString ServerUrlKey;   // "Nutstore.ServerURL"
    static const QString DefaultServer;  // the service's address
    static const QString RootFolderName; // "我的坚果云"

    // The server address in the user defaults (its default the service's).
    static QString serverFromDefaults();
    // Whether the user's language is other than Chinese, read once per run.
    static bool isNonChinese();
    // A DAV path with each component "我的坚果云" shown as "My Nutstore" on
    // systems whose language is not Chinese.
    static QString displayPath(const QString &path, bool nonChinese);

    explicit Nutstore(const WebDAVEnvironment &environment = {});

    QString server() const { return m_server; }

    // "/dav" followed by the path as the server spells it.
    QString buildDavURLString(const QString &davPath) const override;
    WebDAVConnectDialogSettings connectDialogSettings() const override;
    QString fileIdToFileDisplayName(const QString &fileId) override;

private:
    QString m_server;
};

} // namespace quorvix
