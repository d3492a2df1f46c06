/*
 * Keeps ordered lists of visited maps: a back stack with its top at the end and a recent list with
 * its newest point at the front. Both prune, rename and remove points through the shared base
 * class, where the point's own comparison decides which entries name the same map. The recent list
 * is also written to and read from a small binary file, and a load replaces the list only after
 * the whole file has been read well.
 */
#include "app/history_list.h"

#include <QDataStream>
#include <QFile>

#include "platform/atomic_file.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"

namespace quorvix {

namespace {

bool isValidPoint(const HistoryPoint &point) {
    const auto provider = MindMapProviders::instance().getProviderById(point.provider());
    return provider && provider->enabled() && provider->isValidMapId(point.mindMap());
}

// The history file: a tag, a format version, then the points newest first as
// (provider id, map id) pairs. A later version may add fields after these.
constexpr quint32 HistoryFileMagic = 0x51564e48; // "QVNH"
// Loading accepts exactly this number, so raising it makes existing files unreadable unless the
// reader is taught to take both versions.
constexpr quint32 HistoryFileVersion = 1;
// 1 << 20 is 1,048,576 bytes; a larger file is refused before it is read into memory.
constexpr qint64 HistoryFileMaxBytes = 1 << 20;

} // namespace

const QList<HistoryPointPtr> &HistoryList::validate(bool all) {
    // Going from the end down keeps the indexes still to be visited right after a removal. With A
    // invalid, B valid, C invalid and `all` false, C is removed, the walk stops at B, and A stays
    // in the list.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (isValidPoint(*m_items[i])) {
            if (!all)
                break;
        } else {
            m_items.removeAt(i);
        }
    }
    return m_items;
}

void HistoryList::mindMapIdChanged(const QString &providerId, const QString &oldId, const QString &newId) {
    // The points are changed in place, so whoever else holds the same shared point sees the new id
    // too. A null old id matches nothing.
    for (const HistoryPointPtr &point : std::as_const(m_items)) {
        if (point->isEqualTo(providerId, oldId))
            point->setMindMap(newId);
    }
}

bool HistoryList::removeFromHistory(const HistoryPoint *point) {
    if (!point)
        return false;
    // A copy of the ids: the point may be one of the list's own.
    const HistoryPoint key(point->provider(), point->mindMap());
    bool removed = false;
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (m_items[i]->isEqualToPoint(key)) {
            m_items.removeAt(i);
            removed = true;
        }
    }
    return removed;
}

void HistoryList::removeProvider(const QString &providerId) {
    if (providerId.isNull())
        return;
    m_items.removeIf([&](const HistoryPointPtr &point) { return point->provider() == providerId; });
}

void HistoryStack::push(const HistoryPointPtr &point) {
    if (!point)
        return;
    m_items.append(point);
    // A 33rd push drops the point at index 0, the oldest one.
    while (m_items.size() > MaxPoints)
        m_items.removeFirst();
}

HistoryPointPtr HistoryStack::pop() {
    if (m_items.isEmpty())
        return nullptr;
    return m_items.takeLast();
}

RecentHistoryList &RecentHistoryList::instance() {
    // Made on first use and never deleted, so the list stays usable while other static objects are
    // being destroyed at exit.
    static RecentHistoryList *list = new RecentHistoryList;
    return *list;
}

void RecentHistoryList::addPoint(const HistoryPointPtr &point) {
    if (!point)
        return;
    // Adding a map that is already listed moves it to the front instead of listing it twice, and
    // the new point's selection takes the place of the old one's.
    removeFromHistory(point.get());
    m_items.prepend(point);
    while (m_items.size() > MaxPoints)
        m_items.removeLast();
}

bool RecentHistoryList::saveNavigationHistory(const QString &path) const {
    if (path.isEmpty())
        return false;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Writer and reader fix the same stream version, so the encoding does not depend on the Qt
    // version in use.
    out.setVersion(QDataStream::Qt_6_4);
    out << HistoryFileMagic << HistoryFileVersion << quint32(m_items.size());
    for (const HistoryPointPtr &point : m_items) {
        for (const QString &id : {point->provider(), point->mindMap()}) {
            const QByteArray utf8 = id.toUtf8();
            out << quint32(utf8.size());
            out.writeRawData(utf8.constData(), int(utf8.size()));
        }
    }
    return writeFileAtomically(path, data);
}

bool RecentHistoryList::loadNavigationHistory(const QString &path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > HistoryFileMaxBytes)
        return false;
    const QByteArray data = file.readAll();
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != HistoryFileMagic || version != HistoryFileVersion)
        return false;
    // Each id is its length and its UTF-8 bytes; a length past the end of the
    // file marks the file as damaged before anything is allocated for it.
    auto readId = [&](QString &id) {
        quint32 size = 0;
        in >> size;
        // A zero length is refused as well, so one empty id makes the whole load fail.
        if (in.status() != QDataStream::Ok || size == 0 || size > quint32(data.size() - in.device()->pos()))
            return false;
        QByteArray utf8(qsizetype(size), Qt::Uninitialized);
        if (in.readRawData(utf8.data(), int(size)) != int(size))
            return false;
        id = QString::fromUtf8(utf8);
        return true;
    };
    QList<HistoryPointPtr> points;
    // The announced pairs are read to the last even once 20 are kept, so a file cut short further
    // down is still refused.
    for (quint32 i = 0; i < count; ++i) {
        QString provider, mindMap;
        if (!readId(provider) || !readId(mindMap))
            return false;
        if (points.size() < MaxPoints)
            points.append(HistoryPoint::historyPoint(provider, mindMap));
    }
    m_items = points;
    return true;
}

} // namespace quorvix
