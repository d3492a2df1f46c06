#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include "clouds/webdav/webdav_browsing_cache.h"
#include "clouds/webdav/webdav_multistatus.h"
#include "clouds/webdav/webdav_request_manager.h"
#include "clouds/kit/cloud_lister_base.h"

namespace quorvix {

class WebDAVCloud;

// Lists one folder of a WebDAV service for its explorer: one PROPFIND of
// depth 1 online (after the folder's last listing, when there is one, as an
// interim answer), or the local cache's copy of the folder offline. Search is
// not offered: a search answers SearchError at once. Every answer comes on
// the event loop; a cancelled lister answers nothing more and is not reused.
// Folder ids are DAV paths ("/" the root; a folder with or without its
// trailing "/").
class WebDAVLister : public CloudListerBase {
public:
    WebDAVLister(CloudListerDelegate *delegate, WebDAVCloud *service);
    ~WebDAVLister() override;

    // The provider's title for the root, else the path's last component.
    virtual QString titleForFolderId(const QString &path) const;

    bool isReusableAfterCancel() const override { return false; }
    void loadSearchResults(const QString &text, bool fullText) override;
    // WebDAV servers offer no search of this kind.
    bool canSearch() const override { return false; }

    WebDAVCloud *webDAVCloud() const { return m_service; }

    // The rows the browsing cache keeps of a PROPFIND answer: every response
    // but the first (the folder itself), unfiltered.
    QList<WebDAVBrowsingItem> convertResponseToCacheItems(const QList<WebDAVResource> &responses) const;
    // The explorer's rows of cached rows: filtered, files never uploaded
    // added when maps are wanted, sorted.
    FileListItems convertCacheItemsToResultItems(const QList<WebDAVBrowsingItem> &items) const;
    // The folder's rows from the local cache; none when it cannot be read.
    std::optional<FileListItems> loadOfflineContents() const;
    void appendNewFiles(FileListItems &items) const override;

private:
    void listFolder() override;
    void search() override {}
    // A listing's error is kept in the feedback list with the provider's icon.
    QImage listingErrorIcon() const override;
    void propfindFinished(const QString &folderId, const WebDAVResult &result);

    QPointer<WebDAVCloud> m_service;
};

// Nutstore's lister: its root folder "我的坚果云" is titled "My Nutstore" on
// systems whose language is not Chinese.
class NutstoreLister : public WebDAVLister {
public:
    // Lists with the shared Nutstore service.
    explicit NutstoreLister(CloudListerDelegate *delegate);
    NutstoreLister(CloudListerDelegate *delegate, WebDAVCloud *service, bool nonChinese);

    QString titleForFolderId(const QString &path) const override;

private:
    bool m_isNonChinese;
};

} // namespace quorvix
