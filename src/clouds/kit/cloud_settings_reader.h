#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <initializer_list>

#include "clouds/auth/cloud_oauth_types.h"
#include "clouds/common/cloud_listing_bounds.h"

namespace quorvix {

// Registers the program's values as the user defaults' fallbacks of these keys.
void registerCloudSettingDefaults(const QVariantMap &defaults);
// The text now in the user defaults under the key.
QString cloudSettingText(const QString &key);

// A service's settings read from the user defaults: each key, its built-in
// value and the field it fills (a text or an address).
template <class Settings> class CloudSettingsReader {
public:
    struct Entry {
        // A text; `isClientId` marks the one a test's settings at one address are given.
        Entry(const QString &key, const QString &builtIn, QString Settings::*text, bool isClientId = false)
            : key(key), builtIn(builtIn), text(text), isClientId(isClientId) {}
        // An address; at one address it is that address resolved with the path (none: the address itself).
        Entry(const QString &key, const QString &builtIn, QUrl Settings::*url, const char *pathAtBase = "")
            : key(key), builtIn(builtIn), url(url), pathAtBase(QString::fromLatin1(pathAtBase)) {}

        QString key;
        QString builtIn;
        QString Settings::*text = nullptr;
        bool isClientId = false;
        QUrl Settings::*url = nullptr;
        QString pathAtBase;
    };

    CloudSettingsReader(std::initializer_list<Entry> entries) : m_entries(entries) {}

    void registerDefaults() const {
        QVariantMap defaults;
        for (const Entry &entry : m_entries)
            defaults.insert(entry.key, entry.builtIn);
        registerCloudSettingDefaults(defaults);
    }

    // The values now in the user defaults, the built-in ones where the user set none.
    Settings current() const {
        registerDefaults();
        Settings settings;
        for (const Entry &entry : m_entries) {
            const QString value = cloudSettingText(entry.key);
            if (entry.text)
                settings.*entry.text = value;
            else
                settings.*entry.url = QUrl(value);
        }
        return settings;
    }

    // Every address at one place (a test's fake serves them all), the client id given, the other texts empty.
    Settings atBase(const QUrl &base, const QString &clientId) const {
        Settings settings;
        for (const Entry &entry : m_entries) {
            if (entry.url)
                settings.*entry.url =
                    entry.pathAtBase.isEmpty() ? base : base.resolved(QUrl(entry.pathAtBase));
            else if (entry.isClientId)
                settings.*entry.text = clientId;
        }
        return settings;
    }

private:
    QList<Entry> m_entries;
};

// What a service's settings get from their table (`Settings::reader()`).
template <class Settings> struct CloudSettings {
    // Registers the program's values as the defaults of the keys.
    static void registerDefaults() { Settings::reader().registerDefaults(); }
    // The values now in the user defaults.
    static Settings current() { return Settings::reader().current(); }
    // The same service at one address (a test's fake serves them all).
    static Settings atBase(const QUrl &base, const QString &clientId) {
        return Settings::reader().atBase(base, clientId);
    }
};

// The settings every service that signs in with OAuth has: the addresses of
// its sign-in page and token endpoint, under "<KeyPrefix>.AuthorizationURL"
// and "<KeyPrefix>.TokenURL" (`Settings::KeyPrefix`), and how long a listing
// read page by page may go on.
template <class Settings> struct CloudOAuthServiceSettings : CloudSettings<Settings> {
    static QString authorizationUrlKey() {
        return QLatin1String(Settings::KeyPrefix) + QLatin1String(".AuthorizationURL");
    }
    static QString tokenUrlKey() { return QLatin1String(Settings::KeyPrefix) + QLatin1String(".TokenURL"); }

    QUrl authorizationUrl;
    QUrl tokenUrl;
    CloudListingLimits listing;

protected:
    // The sign-in of the application `clientId` at these addresses.
    CloudOAuthSettings signInAs(const QString &clientId) const {
        CloudOAuthSettings settings;
        settings.clientId = clientId;
        settings.authorizationUrl = authorizationUrl;
        settings.tokenUrl = tokenUrl;
        return settings;
    }
};

} // namespace quorvix
