#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace quorvix {

struct Notification {
    QString name;
    const void *object = nullptr; // the sender, compared by identity
    QVariantMap userInfo;
};

// Named notifications, posted synchronously on the calling (main) thread.
// An observer may filter by sender; observers removed while a notification is
// being delivered are not called any more.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification &)>;
    using Token = quint64;

    static NotificationCenter &defaultCenter();

    // object: only notifications from this sender reach the handler; nullptr for any sender.
    // owner: lets removeObserversOwnedBy() drop every observer of one object at once.
    Token addObserver(const QString &name, const void *object, Handler handler, const void *owner = nullptr);
    void removeObserver(Token token);
    void removeObserversOwnedBy(const void *owner);
    void removeObserversOwnedBy(const void *owner, const QString &name, const void *object);

    void postNotification(const QString &name, const void *object = nullptr,
                          const QVariantMap &userInfo = QVariantMap());

    int observerCount() const { return int(m_observers.size()); }

private:
    struct Entry {
        Token token;
        QString name;
        const void *object;
        const void *owner;
        Handler handler;
    };
    QList<Entry> m_observers;
    Token m_nextToken = 1;
};

} // namespace quorvix
