#include "clouds/kit/cloud_settings_reader.h"

#include "platform/user_defaults.h"

namespace quorvix {

void registerCloudSettingDefaults(const QVariantMap &defaults) {
    UserDefaults::standardUserDefaults().registerDefaults(defaults);
}

QString cloudSettingText(const QString &key) {
    return UserDefaults::standardUserDefaults().stringForKey(key);
}

CloudOAuthSettings cloudOAuthSettings(const QString &clientId, const QUrl &authorizationUrl,
                                      const QUrl &tokenUrl) {
    CloudOAuthSettings settings;
    settings.clientId = clientId;
    settings.authorizationUrl = authorizationUrl;
    settings.tokenUrl = tokenUrl;
    return settings;
}

} // namespace quorvix
