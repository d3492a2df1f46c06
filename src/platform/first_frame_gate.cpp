/*
 * Keeps work in a shared list while a flag is set and passes it to the event loop once the flag is
 * cleared. Work runs from zero timers, not inside whenOpen or release itself.
 */
#include "platform/first_frame_gate.h"

#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace quorvix {

namespace {

struct WaitingWork {
    QPointer<QObject> context;
    std::function<void()> work;
};

bool g_firstFrameGateHeld = false;

std::vector<WaitingWork> &waitingForFirstFrame() {
    static std::vector<WaitingWork> waiting;
    return waiting;
}

} // namespace

void FirstFrameGate::hold() {
    g_firstFrameGateHeld = true;
}

bool FirstFrameGate::isHeld() {
    return g_firstFrameGateHeld;
}

void FirstFrameGate::release() {
    g_firstFrameGateHeld = false;
    // The shared list is emptied before anything is queued, and entries whose context is gone are
    // dropped with it.
    for (WaitingWork &waiting : std::exchange(waitingForFirstFrame(), {}))
        if (waiting.context)
            QTimer::singleShot(0, waiting.context.data(), std::move(waiting.work));
}

void FirstFrameGate::whenOpen(QObject *context, std::function<void()> work) {
    if (!context || !work)
        return;
    if (g_firstFrameGateHeld)
        waitingForFirstFrame().push_back({context, std::move(work)});
    else
        QTimer::singleShot(0, context, std::move(work));
}

} // namespace quorvix
