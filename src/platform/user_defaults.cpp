#include "platform/user_defaults.h"

#include <QEvent>

#include "platform/first_frame_gate.h"

namespace quorvix {

UserDefaults &UserDefaults::standardUserDefaults() {
    static UserDefaults *defaults = new UserDefaults;
    return *defaults;
}

UserDefaults::UserDefaults() {
    const QString overridePath = qEnvironmentVariable("QUORVIX_SETTINGS_FILE");
    setStorageFile(overridePath);
}

void UserDefaults::setStorageFile(const QString &path) {
    if (m_settings)
        m_settings->sync();
    if (path.isEmpty())
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                 QStringLiteral("Quorvix"), QStringLiteral("Quorvix"));
    else
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    m_settings->installEventFilter(this);
}

bool UserDefaults::eventFilter(QObject *watched, QEvent *event) {
    // QSettings writes its changes when its update request comes; while the
    // application starts, that waits for the first frame.
    if (watched != m_settings.get() || event->type() != QEvent::UpdateRequest || !FirstFrameGate::isHeld())
        return false;
    if (!m_writeAfterFirstFrame) {
        m_writeAfterFirstFrame = true;
        FirstFrameGate::whenOpen(this, [this] {
            m_writeAfterFirstFrame = false;
            m_settings->sync();
        });
    }
    return true;
}

QString UserDefaults::storageFile() const {
    return m_settings->fileName();
}

void UserDefaults::registerDefaults(const QVariantMap &defaults) {
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::objectForKey(const QString &key) const {
    if (m_settings->contains(key))
        return m_settings->value(key);
    return m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString &key) const {
    return m_settings->contains(key);
}

QStringList UserDefaults::storedKeysWithPrefix(const QString &prefix) const {
    QStringList keys;
    for (const QString &key : m_settings->allKeys())
        if (key.startsWith(prefix))
            keys << key;
    return keys;
}

bool UserDefaults::boolForKey(const QString &key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().toLower();
        return s == QLatin1String("true") || s == QLatin1String("yes") || s.toLongLong() != 0;
    }
    return v.toBool();
}

qint64 UserDefaults::integerForKey(const QString &key) const {
    return objectForKey(key).toLongLong();
}
double UserDefaults::doubleForKey(const QString &key) const {
    return objectForKey(key).toDouble();
}
QString UserDefaults::stringForKey(const QString &key) const {
    return objectForKey(key).toString();
}
QByteArray UserDefaults::dataForKey(const QString &key) const {
    return objectForKey(key).toByteArray();
}
QStringList UserDefaults::stringListForKey(const QString &key) const {
    return objectForKey(key).toStringList();
}

void UserDefaults::setObject(const QString &key, const QVariant &value) {
    if (m_settings->contains(key) && m_settings->value(key) == value)
        return;
    m_settings->setValue(key, value);
    emit changed(key);
}

void UserDefaults::removeObjectForKey(const QString &key) {
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    emit changed(key);
}

void UserDefaults::synchronize() {
    m_settings->sync();
}

} // namespace quorvix
