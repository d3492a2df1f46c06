#pragma once

#include <QRect>

#include <functional>

class QWidget;

namespace quorvix {

// The slide and fade of the bars over and around the canvas: a widget's frame
// moves from one rectangle to another in 0.25 s while it fades in or out; a
// fading out widget ends hidden at full opacity. A duration of 0 (tests, or a
// change without animation) sets the end state at once.
class BarAnimation {
public:
    enum class Fade { None, In, Out };
    static constexpr int DefaultDuration = 250;

    static void animate(QWidget *view, const QRect &from, const QRect &to, Fade fade,
                        std::function<void()> finished = {});
    // The duration every bar animation takes from now on (ms).
    static int duration();
    static void setDuration(int milliseconds);
    // Stops a running animation of the view and applies its end state.
    static void finish(QWidget *view);
};

} // namespace quorvix
