/*
 * Checks how NetworkController joins the monitor's reachability and the user's offline switch into
 * one online state. The fixture gives the controller a hand-driven monitor and keeps a raw pointer
 * to it, so a test calls setReachable and then reads what the recording observers heard. Monitor
 * reports run only while somebody is registered; without them the stored state changes on an
 * explicit look. Observers hear changes, not repeated answers.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/network_monitor.h"
#include "store/network_controller.h"
#include "support/manual_network_monitor.h"

namespace quorvix {
namespace {

using test::ManualNetworkMonitor;

struct RecordingObserver : NetworkControllerObserver {
    void onlineStateChanged(bool online) override { heard << online; }
    QList<bool> heard;
};

struct NetworkControllerTest : ::testing::Test {
    NetworkControllerTest() {
        auto owned = std::make_unique<ManualNetworkMonitor>(true);
        // The raw pointer has to be taken before the move below, which leaves owned empty.
        monitor = owned.get();
        controller = std::make_unique<NetworkController>(std::move(owned));
    }
    ManualNetworkMonitor *monitor = nullptr;
    std::unique_ptr<NetworkController> controller;
    RecordingObserver first, second;
};

TEST_F(NetworkControllerTest, StaleUntilAnObserverRegistersButAFreshLookSeesTheNetwork) {
    EXPECT_FALSE(controller->isOnline());
    EXPECT_EQ(monitor->starts, 0);
    EXPECT_TRUE(controller->checkNetworkAvailable());
    EXPECT_TRUE(controller->isOnline());
}

TEST_F(NetworkControllerTest, FirstObserverStartsReportsAndHearsTheFirstLook) {
    controller->registerObserver(&first);
    EXPECT_EQ(monitor->starts, 1);
    // The state starts as offline and the look made on registration finds a network, so that
    // change reaches the observer just added.
    EXPECT_EQ(first.heard, QList<bool>{true});
    controller->registerObserver(&first); // kept once
    controller->registerObserver(&second);
    EXPECT_EQ(controller->observers().size(), 2);
    EXPECT_EQ(monitor->starts, 1);

    monitor->setReachable(false);
    EXPECT_EQ(first.heard, (QList<bool>{true, false}));
    EXPECT_EQ(second.heard, QList<bool>{false});
    monitor->setReachable(false); // the same answer again tells nobody
    EXPECT_EQ(second.heard, QList<bool>{false});
}

TEST_F(NetworkControllerTest, WorkOfflineSwitchFlipsOnlyWhenTheNetworkIsThere) {
    QSignalSpy spy(controller.get(), &NetworkController::onlineStateChanged);
    controller->registerObserver(&first);
    first.heard.clear();
    spy.clear();

    // The monitor still says reachable here; the switch alone takes the state to offline, and even
    // a fresh look respects it.
    controller->setUserOffline(true);
    EXPECT_EQ(first.heard, QList<bool>{false});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(controller->isOnline());
    EXPECT_FALSE(controller->checkNetworkAvailable());

    // Losing the network while offline, then switching back: nobody hears anything.
    monitor->setReachable(false);
    // With the network gone the state is offline both before and after the switch is released, so
    // there is no change to report.
    controller->setUserOffline(false);
    EXPECT_EQ(first.heard, QList<bool>{false});
    EXPECT_FALSE(controller->checkNetworkAvailable());

    monitor->setReachable(true);
    EXPECT_EQ(first.heard, (QList<bool>{false, true}));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(NetworkControllerTest, LastObserverStopsReportsAndTheNextLooksAgain) {
    controller->registerObserver(&first);
    controller->unregisterObserver(&first);
    EXPECT_EQ(monitor->stops, 1);
    EXPECT_FALSE(monitor->isNotifying());

    monitor->setReachable(false); // not reported: the stored state goes stale
    EXPECT_TRUE(controller->isOnline());
    first.heard.clear();
    // The stored state is still true while the monitor says false, so the look made on
    // registration counts as a change.
    controller->registerObserver(&first);
    EXPECT_EQ(monitor->starts, 2);
    EXPECT_EQ(first.heard, QList<bool>{false});
}

TEST_F(NetworkControllerTest, AnObserverMayUnregisterWhileItIsTold) {
    struct Leaving : NetworkControllerObserver {
        NetworkController *controller = nullptr;
        NetworkControllerObserver *other = nullptr;
        // second is registered after leaving, so it is removed in the very round in which its turn
        // would still come, and must then be skipped.
        void onlineStateChanged(bool) override { controller->unregisterObserver(other); }
    } leaving;
    leaving.controller = controller.get();
    leaving.other = &second;
    controller->registerObserver(&first);
    controller->registerObserver(&leaving);
    controller->registerObserver(&second);
    second.heard.clear();
    monitor->setReachable(false);
    EXPECT_TRUE(second.heard.isEmpty());
}

TEST_F(NetworkControllerTest, ReplacingTheMonitorLooksAtOnceWhileObserved) {
    controller->registerObserver(&first);
    // Starting unreachable, the opposite of the stored state, makes the look at the new monitor
    // visible as a false without any setReachable call.
    auto replacement = std::make_unique<ManualNetworkMonitor>(false);
    ManualNetworkMonitor *next = replacement.get();
    controller->setMonitor(std::move(replacement));
    EXPECT_EQ(first.heard, (QList<bool>{true, false}));
    EXPECT_TRUE(next->isNotifying());
    next->setReachable(true);
    EXPECT_EQ(first.heard, (QList<bool>{true, false, true}));
}

TEST(NetworkMonitor, TheSystemMonitorAnswersWithoutABackendToo) {
    // Without a backend (or one that cannot tell) the internet counts as reachable;
    // with one the answer is whatever it says. Either way the call must work.
    NetworkMonitor monitor;
    monitor.startNotifier();
    (void)monitor.isReachable();
    monitor.stopNotifier();
    // The reachability answer depends on the machine, so only the notifier state after the stop is
    // compared.
    EXPECT_FALSE(monitor.isNotifying());
}

} // namespace
} // namespace quorvix
