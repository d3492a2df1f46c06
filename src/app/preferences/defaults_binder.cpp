/*
 * Ties check boxes and sliders to stored settings in both directions. Binding loads the stored
 * value first and then connects the control, so binding alone writes nothing; later changes of the
 * control are stored at once. Changes arriving through UserDefaults::changed go back through load,
 * and m_writing keeps the binder from answering its own writes.
 */
#include "app/preferences/defaults_binder.h"

#include <QAbstractButton>
#include <QSlider>

#include <cmath>

#include "platform/user_defaults.h"

namespace quorvix {

DefaultsBinder::DefaultsBinder(QObject *parent) : QObject(parent) {
    connect(&UserDefaults::standardUserDefaults(), &UserDefaults::changed, this,
            &DefaultsBinder::defaultChanged);
}

void DefaultsBinder::bindCheckBox(QAbstractButton *box, const QString &key) {
    m_bindings.append({box, key, 1.0});
    load(box);
    connect(box, &QAbstractButton::toggled, this, [this, key](bool on) {
        m_writing = true;
        UserDefaults::standardUserDefaults().setBool(key, on);
        m_writing = false;
    });
}

void DefaultsBinder::bindSlider(QSlider *slider, const QString &key, double scale) {
    m_bindings.append({slider, key, scale});
    load(slider);
    connect(slider, &QSlider::valueChanged, this, [this, key, scale](int value) {
        m_writing = true;
        // A slider at 25 with scale 10 stores 2.5; scale must not be zero.
        UserDefaults::standardUserDefaults().setDouble(key, double(value) / scale);
        m_writing = false;
    });
}

void DefaultsBinder::load(QObject *control) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const Binding &binding : m_bindings) {
        if (binding.control != control)
            continue;
        if (auto *box = qobject_cast<QAbstractButton *>(control)) {
            // Blocked so that showing a stored value is not taken for a user change and written
            // back.
            const QSignalBlocker blocker(box);
            box->setChecked(defaults.boolForKey(binding.key));
        } else if (auto *slider = qobject_cast<QSlider *>(control)) {
            const QSignalBlocker blocker(slider);
            // Rounding matters: 0.29 times 100 is just under 29 in binary floating point, and a
            // plain cast would give 28.
            slider->setValue(int(std::lround(defaults.doubleForKey(binding.key) * binding.scale)));
        }
    }
}

void DefaultsBinder::defaultChanged(const QString &key) {
    if (m_writing)
        return;
    for (const Binding &binding : m_bindings)
        if (binding.key == key && binding.control)
            load(binding.control);
}

} // namespace quorvix
