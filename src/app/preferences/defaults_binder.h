#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QSlider;

namespace quorvix {

// Keeps controls and user-defaults keys in step: a control's change is written
// under its key at once, and a change of the key (from anywhere) reaches the
// control through UserDefaults::changed.
class DefaultsBinder : public QObject {
    Q_OBJECT
public:
    explicit DefaultsBinder(QObject *parent = nullptr);

    // A check box holds a bool.
    void bindCheckBox(QAbstractButton *box, const QString &key);
    // A slider holds a double as value / scale (a slider of tenths has scale 10).
    void bindSlider(QSlider *slider, const QString &key, double scale);

private:
    void defaultChanged(const QString &key);
    void load(QObject *control);

    struct Binding {
        QPointer<QObject> control;
        QString key;
        double scale = 1.0;
    };
    QList<Binding> m_bindings;
    bool m_writing = false;
};

} // namespace quorvix
