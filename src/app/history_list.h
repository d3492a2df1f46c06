#pragma once

#include <QList>
#include <QString>

#include "app/history_point.h"

namespace quorvix {

// An ordered list of history points, the base of the back stacks and of the
// recent list.
class HistoryList {
public:
    HistoryList() = default;
    virtual ~HistoryList() = default;

    int count() const { return int(m_items.size()); }
    const QList<HistoryPointPtr> &items() const { return m_items; }

    // Removes invalid points, walking from the last one down: a point is valid
    // when an enabled provider is registered under its provider id and accepts
    // its map id. With `all` false the walk stops at the first valid point, so
    // only the end of the list is made valid. Answers the live list.
    const QList<HistoryPointPtr> &validate(bool all);
    // Every point equal to (provider id, old id) gets the new id.
    void mindMapIdChanged(const QString &providerId, const QString &oldId, const QString &newId);
    // Removes every point equal to the given one; answers whether any went.
    bool removeFromHistory(const HistoryPoint *point);
    // Removes every point of that provider id (exact); nothing for a null id.
    void removeProvider(const QString &providerId);

protected:
    QList<HistoryPointPtr> m_items;
};

// A back stack: the top is the end of the list; at most 32 points.
class HistoryStack : public HistoryList {
public:
    static constexpr int MaxPoints = 32;
    // Appends the point; the oldest go while more than 32 remain. Null is ignored.
    void push(const HistoryPointPtr &point);
    // Removes and answers the top; null when empty.
    HistoryPointPtr pop();
};

// The maps shown most recently, newest first; at most 20 points. One list for
// the whole process, kept in "navigation-history.bin" between runs.
class RecentHistoryList : public HistoryList {
public:
    static constexpr int MaxPoints = 20;
    static RecentHistoryList &instance();

    // Moves or inserts the point to the front; the last go while more than 20
    // remain. Null is ignored.
    void addPoint(const HistoryPointPtr &point);
    // Writes the whole list (ids only) atomically; false when it could not.
    bool saveNavigationHistory(const QString &path) const;
    // Replaces the list by the file's points in file order. A missing, damaged
    // or unknown file leaves the list as it was and answers false.
    bool loadNavigationHistory(const QString &path);
    void clear() { m_items.clear(); }
};

} // namespace quorvix
