/*
 * Keeps a queue of Drive ids fetched ahead of use, with its copy on disk. Ids leave at the front
 * and new ones join at the end, and both steps save the list. Taking an id also checks whether a
 * refill is due. At most one such refill runs at a time, told by m_serviceTicket, and its answer
 * is ignored once the pool is destroyed.
 */
#include "clouds/gdrive/gdrive_identifier_pool.h"

#include "clouds/gdrive/gdrive_client.h"

namespace quorvix {

GDriveIdentifierPool::GDriveIdentifierPool(const QString &fileName, ClientSource client, OnlineCheck online)
    : m_fileName(fileName), m_client(std::move(client)), m_online(std::move(online)) {
    load();
}

GDriveIdentifierPool::~GDriveIdentifierPool() {
    m_serviceTicket.cancel();
}

void GDriveIdentifierPool::load() {
    m_identifiers.clear();
    GDriveIdentifierPoolFiler::loadCache(this);
}

bool GDriveIdentifierPool::save() {
    return GDriveIdentifierPoolFiler::saveCache(this);
}

void GDriveIdentifierPool::identifierLoaded(const QString &identifier) {
    m_identifiers.append(identifier);
}

void GDriveIdentifierPool::clear() {
    // The refill is stopped before the list is emptied, so that ids requested for the old account
    // are not added to the cleared pool.
    m_serviceTicket.cancel();
    m_serviceTicket = CloudHttpCall();
    m_identifiers.clear();
    save();
}

QString GDriveIdentifierPool::extractIdentifierFromPool() {
    if (m_identifiers.isEmpty())
        return QString();
    const QString identifier = m_identifiers.takeFirst();
    // Saved before the id is returned, so that a restart does not offer an id already in use.
    save();
    checkIdentifierPoolSize();
    return identifier;
}

void GDriveIdentifierPool::checkIdentifierPoolSize() {
    // With 74 ids left this asks for 26, with 75 for none.
    if (!isFilling() && count() < RefillBelow && m_online && m_online())
        fillPool(TargetSize - count());
}

void GDriveIdentifierPool::checkIdentifierPoolSize(int needed, Completion completion) {
    const auto answer = [&completion](bool success) {
        if (completion)
            completion(success);
    };
    // Signed numbers: a small pool never passes for a large one.
    const qint64 have = count();
    // For 20 copies, being online takes at least 31 ids (more than 20 + 10) and being offline at
    // least 22 (more than 20 + 1).
    const qint64 want = needed;
    if (m_online && m_online()) {
        if (have > want + CopyReserve) {
            answer(true);
        } else if (isFilling()) {
            // The completion is not queued behind the running refill; the caller hears false at
            // once and may ask again later.
            answer(false);
        } else {
            // Asks for the full number needed, not the difference, so the new ids alone cover the
            // batch when Drive sends as many as requested.
            fillPool(needed, std::move(completion));
        }
        return;
    }
    answer(have > want + 1);
}

void GDriveIdentifierPool::fillPool(int count, Completion completion) {
    GDriveClient *client = m_client ? m_client() : nullptr;
    // Without a client or with nothing to ask for, the completion is called with false before this
    // method returns.
    if (!client || count <= 0) {
        if (completion)
            completion(false);
        return;
    }
    m_serviceTicket = client->generateIds(
        count, [this, alive = std::weak_ptr<bool>(m_alive),
                completion = std::move(completion)](const QStringList &ids, const GDriveError &error) {
            // m_alive dies with the pool, so a late answer is recognised here before a member is
            // touched; the completion is then not called.
            if (!alive.lock())
                return;
            // Reset before the completion runs, so that isFilling() is already false if the
            // completion asks the pool again.
            m_serviceTicket = CloudHttpCall();
            if (error.isNull()) {
                m_identifiers.append(ids);
                save();
            }
            if (completion)
                completion(error.isNull());
        });
}

// ---- GDriveIdentifierPoolFiler ----

bool GDriveIdentifierPoolFiler::loadCacheFromData(const QByteArray &data) {
    return m_cache && readCloudIndexElements(data, Root, "identifier", nullptr, [this](const XmlElement &element) {
               const QString id = element.attribute("id");
               // An element without an id is skipped, as an empty string would later be handed out
               // as a file's id.
               if (!id.isEmpty())
                   m_cache->identifierLoaded(id);
           });
}

QByteArray GDriveIdentifierPoolFiler::buildDataFromCache() const {
    XmlDocument document("identifier-pool");
    XmlElement root = document.rootElement();
    for (const QString &id : m_cache->identifiers())
        root.addChild("identifier").setAttribute("id", id);
    return document.toData();
}

} // namespace quorvix
