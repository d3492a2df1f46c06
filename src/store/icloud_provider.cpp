/*
 * Registers an iCloud provider that supplies a title and icons and answers a connection request
 * with a notification instead of signing in.
 */
#include "store/icloud_provider.h"

#include "model/feedback_center.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/mind_map_providers.h"

namespace quorvix {

ICloudProvider::ICloudProvider() : MindMapProvider(ProviderType::ICloud) {}

void ICloudProvider::initializeProvider() {
    // The lookup makes repeated calls harmless: a provider of this type is registered at most once
    // through here.
    if (!MindMapProviders::instance().getProviderByType(ProviderType::ICloud))
        MindMapProviders::instance().registerProvider(std::make_shared<ICloudProvider>());
}

QString ICloudProvider::title() const {
    return localizedString(QStringLiteral("provider_icloud_title"));
}

QImage ICloudProvider::iconImage() const {
    const QImage image = ResourceImages::imageNamed(QStringLiteral("icloud_16"));
    return image.isNull() ? MindMapProvider::iconImage() : image;
}

QImage ICloudProvider::largeIcon() const {
    const QImage image = ResourceImages::imageNamed(QStringLiteral("icloud_128"));
    // Falls back in steps: the large picture, then the small one, then the base class's icon.
    return image.isNull() ? iconImage() : image;
}

// The presenter is not needed, as the message goes to the shared feedback centre.
void ICloudProvider::connectToCloud(QObject *presenter) {
    (void)presenter;
    FeedbackCenter::feedbackCenter().showEditorNotification(
        title(), localizedString(QStringLiteral("icloud_support_information_mac")), FeedbackStateInfo);
}

} // namespace quorvix
