#pragma once

#include "store/mind_map_provider.h"

namespace quorvix {

// A placeholder for iCloud: it offers no maps and, asked to connect, tells
// the user how maps are kept in the cloud on this system.
class ICloudProvider : public MindMapProvider {
public:
    ICloudProvider();

    // Makes the provider and registers it; called once at start-up.
    static void initializeProvider();

    QString title() const override;
    QImage iconImage() const override;
    QImage largeIcon() const override;
    bool enabled() const override { return false; }
    bool isAsynchrone() const override { return false; }
    // Shows the information as an editor notification.
    void connectToCloud(QObject *presenter) override;
};

} // namespace quorvix
