#pragma once

#include <QJsonArray>
#include <QString>

#include <memory>
#include <optional>

#include "clouds/http/cloud_http_request.h"
#include "clouds/kit/cloud_id_drive_lister.h"
#include "clouds/onedrive/onedrive.h"

namespace quorvix {

class OneDriveProvider;

// The lister of the OneDrive explorer: the contents of one folder or the maps
// a search finds. Online it first hands over the folder cache's children
// (Interim), then the drive's listing (Online); offline the caches alone
// answer (Offline). A listing or a search reads every page the drive answers
// ("@odata.nextLink" followed to the end, within the settings' listing
// limits: a link answered before or too many pages or entries end it with
// the entries read so far and an error); the caches are updated only from a
// complete listing. Every answer reaches the delegate on the event loop.
// A cancelled lister answers nothing more; a request already sent still
// updates the caches when its listing completes. Main thread only.
class OneDriveFolderLister : public CloudIdDriveLister<OneDrive, OneDriveProvider> {
public:
    // Milliseconds by which network outcomes are deferred on the event loop.
    static constexpr int DeliveryDelayMs = 1;

    explicit OneDriveFolderLister(OneDrive *service, CloudListerDelegate *delegate = nullptr);
    ~OneDriveFolderLister() override;

    // The caches' view of the folder; none when the folder cache does not know it.
    std::optional<FileListItems> loadOfflineContentsOfFolder() const { return cachedRows(); }

    // The relative address of a search for the text: "root/search(q='…')"
    // with ".qvrx " before the text, every "'" doubled and the whole
    // percent-encoded, so that the text cannot end the quoted argument.
    static QString searchAddress(const QString &text);

private:
    void listFolder() override;
    void search() override;
    // An answer of a request that did not change the state (refused, offline,
    // interim), delivered on the event loop unless the lister is cancelled first.
    void answerSoon(const std::optional<FileListItems> &items, const QString &folderId, ListerResult result,
                    const QString &errorTitle = QString(), const QString &error = QString());
    void searchError(const QString &message);
    void loadOnlineContentsOfFolder();
    void returnOnLineSearchMatches();
    void appendNewFiles(FileListItems &items) const override { appendNewRecordRows(items, true); }
    OneDrive *drive() const override { return m_service; }
    // Reports a failed answer (sign-in, transport, status); false for a 200.
    bool reportFailure(const CloudHttpResponse &response, ListerResult errorCode);

    OneDrive *m_service;
};

} // namespace quorvix
