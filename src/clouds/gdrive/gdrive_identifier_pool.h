#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "clouds/http/cloud_http_client.h"
#include "clouds/kit/cloud_index_records.h"

namespace quorvix {

class GDriveClient;

// Drive file ids generated in advance (files.generateIds), so that a file
// made here has its final id at once, also offline: links, open editors and
// the index never change ids after the first upload. The front of the list
// is handed out first; every change rewrites "gdrive-identifier-pool.xml"
// whole and atomically, so the ids survive restarts. While online the pool
// refills to 100 whenever fewer than 75 are left. Main thread only.
class GDriveIdentifierPool {
public:
    static constexpr int RefillBelow = 75;
    static constexpr int TargetSize = 100;
    // Ids kept beyond a batch of copies while online.
    static constexpr int CopyReserve = 10;

    using Completion = std::function<void(bool success)>;
    // The Drive client of the moment (none while signed out) and whether the network is available.
    using ClientSource = std::function<GDriveClient *()>;
    using OnlineCheck = std::function<bool()>;

    // Loads the file at once (initWithFileName:).
    GDriveIdentifierPool(const QString &fileName, ClientSource client, OnlineCheck online);
    ~GDriveIdentifierPool();
    GDriveIdentifierPool(const GDriveIdentifierPool &) = delete;
    GDriveIdentifierPool &operator=(const GDriveIdentifierPool &) = delete;

    QString fileName() const { return m_fileName; }
    const QStringList &identifiers() const { return m_identifiers; }
    int count() const { return int(m_identifiers.size()); }
    bool isFilling() const { return m_serviceTicket.isRunning(); }

    void load();
    bool save();
    void identifierLoaded(const QString &identifier);
    // The account is gone: stops a refill, empties the pool and saves.
    void clear();
    // The first id, taken out (and saved); null when the pool is empty.
    QString extractIdentifierFromPool();
    // Below 75 ids, online and no refill running: asks for up to 100.
    void checkIdentifierPoolSize();
    // Before `needed` files are copied here: whether the pool holds enough
    // ids, refilling first when it does not (online only).
    void checkIdentifierPoolSize(int needed, Completion completion);
    void fillPool(int count, Completion completion = {});

private:
    QString m_fileName;
    ClientSource m_client;
    OnlineCheck m_online;
    QStringList m_identifiers;
    CloudHttpCall m_serviceTicket;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Reads and writes the pool file: the root "identifier-pool" with one
// "identifier" per id (attribute "id"), in the pool's order.
class GDriveIdentifierPoolFiler : public CloudIndexFiler<GDriveIdentifierPoolFiler, GDriveIdentifierPool> {
public:
    static constexpr const char *WriterName = "GDriveIdentifierPoolFiler.savePool";
    static constexpr CloudIndexRoot Root{"identifier-pool"};
    using CloudIndexFiler::CloudIndexFiler; // initWithPool:
    bool loadCacheFromData(const QByteArray &data);
    QByteArray buildDataFromCache() const;
};

} // namespace quorvix
