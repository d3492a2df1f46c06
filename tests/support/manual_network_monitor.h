#pragma once

#include "platform/network_monitor.h"

namespace quorvix::test {

// A network monitor whose answer the test sets; a change is reported (while
// reports are on) as the system's monitor would report it.
class ManualNetworkMonitor : public NetworkMonitor {
public:
    explicit ManualNetworkMonitor(bool reachable = true) : m_reachable(reachable) {}

    bool isReachable() const override {
        ++looks;
        return m_reachable;
    }
    void startNotifier() override {
        NetworkMonitor::startNotifier();
        ++starts;
    }
    void stopNotifier() override {
        if (isNotifying())
            ++stops;
        NetworkMonitor::stopNotifier();
    }
    // Changes the answer and reports the change.
    void setReachable(bool reachable) {
        m_reachable = reachable;
        reportChange();
    }

    mutable int looks = 0;
    int starts = 0;
    int stops = 0;

private:
    bool m_reachable;
};

} // namespace quorvix::test
