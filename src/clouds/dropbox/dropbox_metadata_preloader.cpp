/*
 * Walks a queue of folders in the background and stores each complete listing in the browsing
 * cache. run fills the queue, then processDirectories takes the next folder not yet cached and
 * requests it, and processListResult gathers its pages, queues its subfolders and calls
 * processDirectories again. So one listing runs at a time, and m_currentDbPath, m_currentContents
 * and m_bounds belong to that one. The chain ends in terminate, which also gives up the object's
 * reference to itself.
 */
#include "clouds/dropbox/dropbox_metadata_preloader.h"

#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_browsing_cache.h"
#include "clouds/dropbox/dropbox_lister.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

bool listContains(const QStringList &folders, const QString &folder) {
    return folders.contains(folder, Qt::CaseInsensitive);
}

} // namespace

template <class F> auto DropboxMetadataPreloader::guarded(F f) {
    // The weak pointer expires with the object and must be tested first, since reading
    // m_terminated already goes through this. A reply that comes after destruction or terminate is
    // dropped.
    return [this, alive = std::weak_ptr<bool>(m_alive), f](auto &&...args) {
        if (alive.lock() && !m_terminated)
            f(std::forward<decltype(args)>(args)...);
    };
}

DropboxMetadataPreloader::DropboxMetadataPreloader(Dropbox *service) : m_service(service) {}

DropboxMetadataPreloader::~DropboxMetadataPreloader() {
    m_call.cancel();
}

std::shared_ptr<DropboxMetadataPreloader> DropboxMetadataPreloader::start(Dropbox *service) {
    auto preloader = std::make_shared<DropboxMetadataPreloader>(service);
    // Set before run, because run may terminate at once and terminate is what hands this reference
    // over. Without it, a caller that drops the returned pointer would destroy the preloader and
    // cancel its call.
    preloader->m_self = preloader;
    preloader->run();
    return preloader;
}

void DropboxMetadataPreloader::run() {
    m_terminated = false;
    m_directories.clear();
    m_processedDirectories.clear();
    Dropbox *service = m_service;
    if (!service) {
        terminate();
        return;
    }
    // The queue is served from the front, so this order decides what fits under MaxFolders. If
    // nothing is cached, "/" and three different recent folders use up all four places and
    // "/Quorvix" is not reached.
    m_directories << QStringLiteral("/");
    const QString providerId = service->dropboxProvider()->id();
    for (const auto &[provider, mapId] : Dropbox::recentMaps()) {
        if (provider != providerId || !DropboxProvider::isSafeServicePath(mapId))
            continue;
        const QString folder = dropboxParentFolder(mapId);
        if (!folder.isEmpty() && !listContains(m_directories, folder))
            m_directories << folder;
    }
    if (!listContains(m_directories, QStringLiteral("/Quorvix")))
        m_directories << QStringLiteral("/Quorvix");
    if (!service->dropboxClient()) {
        terminate();
        return;
    }
    processDirectories();
}

void DropboxMetadataPreloader::processDirectories() {
    Dropbox *service = m_service;
    if (m_processedDirectories.size() >= MaxFolders || m_directories.isEmpty() || m_terminated || !service ||
        !service->isInitialized() || !service->networkAvailable()) {
        terminate();
        return;
    }
    QString folder;
    while (!m_directories.isEmpty()) {
        const QString candidate = m_directories.takeFirst();
        // Folders skipped here do not count towards MaxFolders, and their subfolders are not
        // queued either.
        if (service->browsingCache()->get(candidate) || listContains(m_processedDirectories, candidate))
            continue;
        folder = candidate;
        break;
    }
    DropboxClient *client = service->dropboxClient();
    if (folder.isEmpty() || !client) {
        terminate();
        return;
    }
    // Recorded before the request, so a folder whose listing fails still uses up a place and is
    // not tried again.
    m_processedDirectories << folder;
    setProgress(localizedString(QStringLiteral("db_indexing_progress")));
    m_currentContents.clear();
    m_bounds = CloudListingBounds(service->settings().listing);
    m_currentDbPath = folder;
    m_call =
        client->listFolder(folder, guarded([this](const DropboxListResult &page, const DropboxError &error) {
                               processListResult(page, error);
                           }));
}

void DropboxMetadataPreloader::processListResult(const DropboxListResult &page, const DropboxError &error) {
    Dropbox *service = m_service;
    if (!service) {
        terminate();
        return;
    }
    if (error.isAuthError()) {
        service->checkAuthorizationError(error);
        terminate();
        return;
    }
    if (!error.isNull()) {
        // The pages read so far are not cached; the next listing clears them before it starts.
        processDirectories();
        return;
    }
    for (const DropboxMetadata &entry : page.entries) {
        if (entry.tag != DropboxMetadata::Tag::Deleted &&
            DropboxLister::isUsableEntry(entry, m_currentDbPath))
            m_currentContents.append(entry);
    }
    if (page.hasMore) {
        DropboxClient *client = service->dropboxClient();
        if (!client) {
            terminate();
            return;
        }
        if (!m_bounds.follow(page.entries.size(), page.cursor)) {
            // A listing that does not end is skipped like a failed one.
            m_currentContents.clear();
            processDirectories();
            return;
        }
        m_call = client->listFolderContinue(
            page.cursor, guarded([this](const DropboxListResult &next, const DropboxError &e) {
                processListResult(next, e);
            }));
        return;
    }
    // Reached only after the last page, so a partial listing is not stored as a folder's contents.
    service->browsingCache()->put(m_currentDbPath, m_currentContents);
    if (m_currentDbPath != QLatin1String("/")) {
        for (const DropboxMetadata &entry : std::as_const(m_currentContents)) {
            if (entry.isFolder())
                m_directories << entry.pathDisplay;
        }
    }
    m_currentContents.clear();
    processDirectories();
}

void DropboxMetadataPreloader::terminate() {
    if (!m_terminated)
        setProgress(QString());
    m_terminated = true;
    m_call.cancel();
    m_currentDbPath.clear();
    m_currentContents.clear();
    m_dropboxClient = nullptr;
    // The reference is moved out and not just reset, because dropping the last one here would
    // destroy the object while its own methods are still on the stack.
    if (m_self)
        keepCloudTaskUntilIdle(std::exchange(m_self, nullptr));
}

} // namespace quorvix
