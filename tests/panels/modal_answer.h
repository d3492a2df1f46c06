#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace quorvix::test {

// Answers the next modal dialog of kind T that comes up (checked every 10 ms
// for up to 5 seconds) with `answer`, which must end the dialog. A dialog of
// another kind (or, with `name`, of another object name), or none, is left
// alone, so a test that expected a dialog and got none still ends.
// Answers the watcher, which a test that expects no dialog deletes afterwards.
template <class T> QPointer<QTimer> answerModal(std::function<void(T *)> answer, const QString &name = QString()) {
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, name] {
        T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dialog && (name.isEmpty() || dialog->objectName() == name)) {
            timer->stop();
            timer->deleteLater();
            answer(dialog);
            return;
        }
        const int tries = timer->property("tries").toInt() + 1;
        timer->setProperty("tries", tries);
        if (tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    return timer;
}

} // namespace quorvix::test
