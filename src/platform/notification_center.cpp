/*
 * Keeps observers in the order they were added and delivers each notification to the matching ones
 * before posting returns. Tokens identify entries throughout, because handlers may change the
 * list, or post again, in the middle of a delivery.
 */
#include "platform/notification_center.h"

#include <algorithm>

namespace quorvix {

NotificationCenter &NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, const void *object,
                                                          Handler handler, const void *owner) {
    const Token token = m_nextToken++;
    m_observers.append(Entry{token, name, object, owner, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    m_observers.removeIf([token](const Entry &e) { return e.token == token; });
}

void NotificationCenter::removeObserversOwnedBy(const void *owner) {
    // Null is the default owner, so going on would remove every observer registered without one.
    if (!owner)
        return;
    m_observers.removeIf([owner](const Entry &e) { return e.owner == owner; });
}

void NotificationCenter::removeObserversOwnedBy(const void *owner, const QString &name, const void *object) {
    if (!owner)
        return;
    // The sender must equal the registered one; here nullptr selects only observers registered for
    // any sender.
    m_observers.removeIf(
        [&](const Entry &e) { return e.owner == owner && e.name == name && e.object == object; });
}

void NotificationCenter::postNotification(const QString &name, const void *object,
                                          const QVariantMap &userInfo) {
    // Collect first: handlers may add or remove observers while we deliver.
    QList<Token> targets;
    // Observers added by a handler are not among these tokens and first hear the next post.
    for (const Entry &e : std::as_const(m_observers)) {
        if (e.name == name && (e.object == nullptr || e.object == object))
            targets.append(e.token);
    }
    if (targets.isEmpty())
        return;
    const Notification note{name, object, userInfo};
    for (Token token : std::as_const(targets)) {
        // Looked up afresh each time, since a handler's change to the list can invalidate
        // iterators.
        auto it = std::find_if(m_observers.cbegin(), m_observers.cend(),
                               [token](const Entry &e) { return e.token == token; });
        if (it == m_observers.cend())
            continue;                  // removed by an earlier handler
        Handler handler = it->handler; // the entry may go away while the handler runs
        handler(note);
    }
}

} // namespace quorvix
