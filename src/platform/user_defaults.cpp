#include "platform/user_defaults.h"

#include <QEvent>

#include <utility>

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
        synchronize();
    m_storagePath = path;
    m_notWrittenSaid = false;
    m_settings = makeSettings();
}

std::unique_ptr<QSettings> UserDefaults::makeSettings() {
    auto settings = m_storagePath.isEmpty()
                        ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                      QStringLiteral("Quorvix"), QStringLiteral("Quorvix"))
                        : std::make_unique<QSettings>(m_storagePath, QSettings::IniFormat);
    settings->installEventFilter(this);
    return settings;
}

bool UserDefaults::eventFilter(QObject *watched, QEvent *event) {
    // QSettings writes its changes when its update request comes: here, so that a
    // failed write is seen. While the application starts, that waits for the first frame.
    if (watched != m_settings.get() || event->type() != QEvent::UpdateRequest)
        return false;
    if (!FirstFrameGate::isHeld()) {
        synchronize();
        return true;
    }
    if (!m_writeAfterFirstFrame) {
        m_writeAfterFirstFrame = true;
        FirstFrameGate::whenOpen(this, [this] {
            m_writeAfterFirstFrame = false;
            synchronize();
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

bool UserDefaults::synchronize() {
    if (m_settings->status() != QSettings::NoError) {
        // QSettings keeps its first error for good: a fresh one over the same file, made while
        // the old one lives, shares the changes not yet written (the settings of one file are
        // one set in the process) and says again whether the file takes them. It is made only
        // when a change asks for a write, so a file that takes nothing is not tried in a loop.
        std::unique_ptr<QSettings> fresh = makeSettings();
        // The old one may be the receiver of the update request being handled: it goes afterwards.
        m_settings->removeEventFilter(this);
        std::exchange(m_settings, std::move(fresh)).release()->deleteLater();
    }
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) {
        m_notWrittenSaid = false;
        return true;
    }
    if (!std::exchange(m_notWrittenSaid, true))
        emit notWritten(m_settings->fileName());
    return false;
}

} // namespace quorvix
