#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace quorvix::test {

// Answers the next modal dialog of kind T that comes up (checked every 10 ms
// for up to 5 seconds) with `answer`, which must end the dialog. A dialog of
// another kind, or none, is left alone, so a test that expected a dialog and
// got none still ends.
template <class T> void answerModal(std::function<void(T *)> answer) {
    auto *timer = new QTimer;
    auto *tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, answer] {
        if (T *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            delete tries;
            answer(dialog);
            return;
        }
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            delete tries;
        }
    });
    timer->start(10);
}

} // namespace quorvix::test
