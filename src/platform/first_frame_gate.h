#pragma once

#include <QObject>

#include <functional>

namespace quorvix {

// Work that the application's first frame does not need (thumbnails, for one)
// waits for that frame: the application holds the gate while it starts and
// releases it once its main window has been painted. Nothing holds it in
// tests and tools, so there the work is only put off to the event loop.
// Main thread only.
class FirstFrameGate {
public:
    static void hold();
    // Runs what waited, in the order it came.
    static void release();
    static bool isHeld();
    // Runs `work` on the event loop once the gate is open (at the next turn
    // when it is open now); nothing when `context` is gone by then.
    static void whenOpen(QObject *context, std::function<void()> work);
};

} // namespace quorvix
