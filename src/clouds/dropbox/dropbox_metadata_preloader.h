#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

#include "clouds/common/cloud_listing_bounds.h"
#include "clouds/dropbox/dropbox_client.h"
#include "clouds/dropbox/dropbox_task.h"

namespace quorvix {

class Dropbox;

// Fills the browsing cache once per run in the background, so that the
// explorer shows these folders at once: "/", the folders of the recently
// shown Dropbox maps (newest first), "/Quorvix", then subfolders of the
// folders listed (never of "/"), at most four folders in all and none the
// cache already has. It shows no errors: a failed folder is skipped, a
// sign-in failure stops it. It keeps itself alive until it terminates.
class DropboxMetadataPreloader : public DropboxTask {
public:
    static constexpr int MaxFolders = 4;

    explicit DropboxMetadataPreloader(Dropbox *service);
    ~DropboxMetadataPreloader() override;

    // Makes a preloader and runs it.
    static std::shared_ptr<DropboxMetadataPreloader> start(Dropbox *service);
    void run();
    void terminate();
    bool busy() const override { return !m_terminated && !m_currentDbPath.isEmpty(); }

private:
    void processDirectories();
    void processListResult(const DropboxListResult &page, const DropboxError &error);
    template <class F> auto guarded(F f);

    QPointer<Dropbox> m_service;
    std::shared_ptr<DropboxMetadataPreloader> m_self;
    bool m_terminated = false;
    QStringList m_directories;
    QStringList m_processedDirectories;
    QList<DropboxMetadata> m_currentContents;
    CloudListingBounds m_bounds;
    QString m_currentDbPath;
    CloudHttpCall m_call;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvix
