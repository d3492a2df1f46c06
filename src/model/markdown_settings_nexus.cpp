/*
 * Keeps one process-wide flag in step with a stored user setting. The constructor registers the
 * default, loads the stored value and listens for later changes; these values go through
 * setMarkDownSyntaxEnabled(), which is where the flag is written and the notification posted.
 */
#include "model/markdown_settings_nexus.h"

#include "platform/notification_center.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {
bool gMarkdownSyntaxEnabled = true;
MarkdownSettingsNexus *gInstance = nullptr;
} // namespace

MarkdownSettingsNexus &MarkdownSettingsNexus::instance() {
    if (!gInstance)
        gInstance = new MarkdownSettingsNexus(); // lives for the process
    return *gInstance;
}

MarkdownSettingsNexus::MarkdownSettingsNexus() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    QVariantMap registered;
    registered.insert(MarkDownSyntaxEnabledDefaultsKey, true);
    defaults.registerDefaults(registered);
    setMarkDownSyntaxEnabled(defaults.boolForKey(MarkDownSyntaxEnabledDefaultsKey));
    // A change made in the preferences arrives through the setter.
    connect(&defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key == MarkDownSyntaxEnabledDefaultsKey)
            setMarkDownSyntaxEnabled(UserDefaults::standardUserDefaults().boolForKey(key));
    });
}

bool MarkdownSettingsNexus::markDownSyntaxEnabled() const {
    return gMarkdownSyntaxEnabled;
}

void MarkdownSettingsNexus::setMarkDownSyntaxEnabled(bool enabled) {
    // This test also ends the round trip: the flag is set before the setting is written, so a
    // change signal caused by that write comes back with an equal value and stops here.
    if (enabled == gMarkdownSyntaxEnabled)
        return;
    gMarkdownSyntaxEnabled = enabled;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(MarkDownSyntaxEnabledDefaultsKey) != enabled)
        defaults.setBool(MarkDownSyntaxEnabledDefaultsKey, enabled);
    NotificationCenter::defaultCenter().postNotification(markdownSyntaxSupportChangedNotification, nullptr);
}

bool MarkdownSettingsNexus::isSyntaxEnabled() {
    // Goes through instance() so that the stored value has been read before the flag is.
    return instance().markDownSyntaxEnabled();
}

} // namespace quorvix
