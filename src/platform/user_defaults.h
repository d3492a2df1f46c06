#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace quorvix {

// The user defaults store over QSettings: registered defaults answer for keys
// the user never set; every change is announced through changed(). Changes
// are written on the event loop, and while the application starts only after
// its first frame (see FirstFrameGate); synchronize() writes at once. A write
// the settings file does not take (a full disk, a folder that cannot be
// written) keeps the values in memory, is tried again with the next change and
// is announced once through notWritten() until a write succeeds again.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    static UserDefaults &standardUserDefaults();

    // Points the store at an INI file of its own (tests, or a portable setup).
    // An empty path goes back to the user's normal settings.
    void setStorageFile(const QString &path);
    QString storageFile() const;

    void registerDefaults(const QVariantMap &defaults);
    QVariantMap registeredDefaults() const { return m_registered; }

    QVariant objectForKey(const QString &key) const;
    bool hasStoredValue(const QString &key) const;
    // The keys that have a stored value and begin with the prefix.
    QStringList storedKeysWithPrefix(const QString &prefix) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    QStringList stringListForKey(const QString &key) const;

    void setObject(const QString &key, const QVariant &value);
    void setBool(const QString &key, bool value) { setObject(key, value); }
    void setInteger(const QString &key, qint64 value) { setObject(key, value); }
    void setDouble(const QString &key, double value) { setObject(key, value); }
    void setString(const QString &key, const QString &value) { setObject(key, value); }
    void removeObjectForKey(const QString &key);

    // Writes the changes now; false when the settings file did not take them.
    bool synchronize();

signals:
    void changed(const QString &key);
    void notWritten(const QString &file);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    UserDefaults();
    std::unique_ptr<QSettings> makeSettings();
    std::unique_ptr<QSettings> m_settings;
    QString m_storagePath; // empty for the user's normal settings
    bool m_notWrittenSaid = false;
    bool m_writeAfterFirstFrame = false;
    QVariantMap m_registered;
};

} // namespace quorvix
