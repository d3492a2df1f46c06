#pragma once

#include <QList>

#include <functional>

namespace quorvix {

// Told when the clouds may be contacted again or may not any more.
class CloudNetworkObserver {
public:
    virtual ~CloudNetworkObserver() = default;
    virtual void onlineStateChanged(bool online) = 0;
};

// Whether the clouds may be contacted now, as the cloud services see it: a
// fresh look through the check the application installs (the internet
// reachable and the user's work-offline switch off), and the flips of that
// state, which the application passes on through notifyOnlineStateChanged().
// Without a check the network counts as available. Main thread only.
class CloudNetworkStatus {
public:
    using Check = std::function<bool()>;
    // Told when the first observer registers and when the last one leaves, so
    // that the source of the flips reports only while someone listens.
    using ObservingChanged = std::function<void(bool observed)>;

    static CloudNetworkStatus &shared();

    void setAvailabilityCheck(Check check) { m_check = std::move(check); }
    void setObservingChanged(ObservingChanged handler) { m_observingChanged = std::move(handler); }
    // A fresh look.
    bool networkAvailable() const { return m_check ? m_check() : true; }

    // Registered once; each observer hears every flip once, in registration order.
    void registerObserver(CloudNetworkObserver *observer);
    void unregisterObserver(CloudNetworkObserver *observer);
    bool isRegistered(const CloudNetworkObserver *observer) const;
    // The online state flipped: every registered observer hears it.
    void notifyOnlineStateChanged(bool online);

private:
    Check m_check;
    ObservingChanged m_observingChanged;
    QList<CloudNetworkObserver *> m_observers;
};

} // namespace quorvix
