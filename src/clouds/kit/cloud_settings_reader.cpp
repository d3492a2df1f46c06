/*
 * Links the settings reader template to the standard user defaults: one function registers
 * fallbacks, the other reads a key's text.
 */
#include "clouds/kit/cloud_settings_reader.h"

#include "platform/user_defaults.h"

namespace quorvix {

void registerCloudSettingDefaults(const QVariantMap &defaults) {
    UserDefaults::standardUserDefaults().registerDefaults(defaults);
}

QString cloudSettingText(const QString &key) {
    return UserDefaults::standardUserDefaults().stringForKey(key);
}

} // namespace quorvix
