#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <initializer_list>

#include "clouds/auth/cloud_oauth_types.h"

namespace quorvix {

// Registers the program's values as the user defaults' fallbacks of these keys.
void registerCloudSettingDefaults(const QVariantMap &defaults);
// The text now in the user defaults under the key.
QString cloudSettingText(const QString &key);
// The sign-in of a service that asks for an authorisation code and a token.
CloudOAuthSettings cloudOAuthSettings(const QString &clientId, const QUrl &authorizationUrl,
                                      const QUrl &tokenUrl);

// A service's settings read from the user defaults: each key, its built-in
// value and the field it fills (a text or an address).
template <class Settings> class CloudSettingsReader {
public:
    struct Entry {
        Entry(const QString &key, const QString &builtIn, QString Settings::*text)
            : key(key), builtIn(builtIn), text(text) {}
        Entry(const QString &key, const QString &builtIn, QUrl Settings::*url)
            : key(key), builtIn(builtIn), url(url) {}

        QString key;
        QString builtIn;
        QString Settings::*text = nullptr;
        QUrl Settings::*url = nullptr;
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

private:
    QList<Entry> m_entries;
};

} // namespace quorvix
