/*
 * Moves a widget between two rectangles, with an optional fade, through one animation group per
 * run. A call to animate first settles an earlier run through finish, then either applies the end
 * state directly or starts a group and keeps a pointer to it in a dynamic property of the widget.
 * That property is how finish and a later animate find the running group. The duration is one
 * value for the whole process.
 */
#include "window/bars/bar_animation.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace quorvix {

namespace {

int &durationValue() {
    static int value = BarAnimation::DefaultDuration;
    return value;
}

const char *AnimationProperty = "quorvixBarAnimation";

} // namespace

int BarAnimation::duration() {
    return durationValue();
}

void BarAnimation::setDuration(int milliseconds) {
    // A negative value becomes 0, which animate takes as its path without a group.
    durationValue() = std::max(0, milliseconds);
}

void BarAnimation::finish(QWidget *view) {
    if (!view)
        return;
    if (auto *group = view->property(AnimationProperty).value<QParallelAnimationGroup *>()) {
        // Reaching its end stops the group, which runs its finishing step and deletes it.
        group->setCurrentTime(group->totalDuration());
    }
}

void BarAnimation::animate(QWidget *view, const QRect &from, const QRect &to, Fade fade,
                           std::function<void()> finished) {
    if (!view)
        return;
    // Settled first, because the earlier run may be a fade out whose last step hides the view; run
    // later, it would undo the show below.
    finish(view);
    auto done = [view = QPointer<QWidget>(view), fade, finished]() {
        if (view) {
            view->setGraphicsEffect(nullptr);
            if (fade == Fade::Out)
                view->hide();
        }
        if (finished)
            finished();
    };
    if (fade == Fade::In)
        view->show();
    if (duration() == 0) {
        view->setGeometry(to);
        done();
        return;
    }
    view->setGeometry(from);
    auto *group = new QParallelAnimationGroup(view);
    auto *frame = new QPropertyAnimation(view, "geometry", group);
    frame->setDuration(duration());
    frame->setStartValue(from);
    frame->setEndValue(to);
    group->addAnimation(frame);
    if (fade != Fade::None) {
        auto *effect = new QGraphicsOpacityEffect(view);
        effect->setOpacity(fade == Fade::In ? 0.0 : 1.0);
        view->setGraphicsEffect(effect);
        auto *opacity = new QPropertyAnimation(effect, "opacity", group);
        opacity->setDuration(duration());
        opacity->setStartValue(fade == Fade::In ? 0.0 : 1.0);
        opacity->setEndValue(fade == Fade::In ? 1.0 : 0.0);
        group->addAnimation(opacity);
    }
    view->setProperty(AnimationProperty, QVariant::fromValue(group));
    QObject::connect(group, &QAbstractAnimation::finished, view, [view = QPointer<QWidget>(view), group, done] {
        // The property is cleared before done runs, so a callback that starts another animation
        // does not find this ended group.
        if (view && view->property(AnimationProperty).value<QParallelAnimationGroup *>() == group)
            view->setProperty(AnimationProperty, QVariant());
        done();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quorvix
