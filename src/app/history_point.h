#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

#include "formats/document/selection_parcel.h"

namespace quorvix {

// One place in the navigation history: a map named by its provider's id and
// its storage id, and the selection it had when the point was taken. The
// selection lives in memory only; the history file keeps the two ids.
class HistoryPoint {
public:
    HistoryPoint() = default;
    HistoryPoint(const QString &provider, const QString &mindMap)
        : m_provider(provider), m_mindMap(mindMap) {}

    // A new point with the two ids and no selection.
    static std::shared_ptr<HistoryPoint> historyPoint(const QString &provider, const QString &mindMap) {
        return std::make_shared<HistoryPoint>(provider, mindMap);
    }

    // False when either id is null. Provider ids compare exactly; map ids as
    // the registered provider of that id says (hasCaseSensitiveIds), ignoring
    // case when no such provider is registered. The selection never counts.
    bool isEqualTo(const QString &provider, const QString &mindMap) const;
    bool isEqualToPoint(const HistoryPoint &other) const {
        return isEqualTo(other.m_provider, other.m_mindMap);
    }

    QString provider() const { return m_provider; }
    void setProvider(const QString &provider) { m_provider = provider; }
    QString mindMap() const { return m_mindMap; }
    void setMindMap(const QString &mindMap) { m_mindMap = mindMap; }
    const std::shared_ptr<SelectionParcel> &selectionParcel() const { return m_selectionParcel; }
    void setSelectionParcel(std::shared_ptr<SelectionParcel> parcel) {
        m_selectionParcel = std::move(parcel);
    }

    // Whether two map ids of the provider with that id name the same map.
    static bool mapIdsEqual(const QString &providerId, const QString &a, const QString &b);

private:
    QString m_provider;
    QString m_mindMap;
    std::shared_ptr<SelectionParcel> m_selectionParcel;
};

using HistoryPointPtr = std::shared_ptr<HistoryPoint>;

// Wraps the selection of a point taken off a back stack, so that the editor
// can tell a back navigation from any other open request.
class HistoryStackParcel {
public:
    HistoryStackParcel() = default;
    explicit HistoryStackParcel(std::shared_ptr<SelectionParcel> parcel) : m_parcel(std::move(parcel)) {}
    const std::shared_ptr<SelectionParcel> &parcel() const { return m_parcel; }
    void setParcel(std::shared_ptr<SelectionParcel> parcel) { m_parcel = std::move(parcel); }

private:
    std::shared_ptr<SelectionParcel> m_parcel;
};

} // namespace quorvix

// The "info" of an open request is a QVariant holding a GUID string, one of
// these two, or nothing.
Q_DECLARE_METATYPE(std::shared_ptr<quorvix::SelectionParcel>)
Q_DECLARE_METATYPE(quorvix::HistoryStackParcel)
