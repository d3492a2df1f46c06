#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "clouds/webdav/webdav_browsing_cache.h"
#include "clouds/webdav/webdav_multistatus.h"
#include "clouds/webdav/webdav_request_manager.h"
#include "store/cloud/cloud_lister_task.h"

namespace quorvix {

class WebDAVCloud;

// Lists one folder of a WebDAV service for its explorer: one PROPFIND of
// depth 1 online (after the folder's last listing, when there is one, as an
// interim answer), or the local cache's copy of the folder offline. Search is
// not offered: a search answers SearchError at once. Every answer comes on
// the event loop; a cancelled lister answers nothing more and is not reused.
// Folder ids are DAV paths ("/" the root; a folder with or without its
// trailing "/").
class WebDAVLister : public QObject, public CloudListerTask {
public:
    WebDAVLister(CloudListerDelegate *delegate, WebDAVCloud *service);
    ~WebDAVLister() override;

    // The provider's title for the root, else the path's last component.
    virtual QString titleForFolderId(const QString &path) const;

    bool busy() const override { return m_busy; }
    bool isReusableAfterCancel() const override { return false; }
    // Forgets the delegate; a running PROPFIND's answer is then dropped.
    void cancel() override;
    bool isCancelled() const { return listerDelegate() == nullptr; }

    void loadContentsOfFolderId(const QString &folderId, quint32 typeMask, bool sortOnDate) override;
    void loadSearchResults(const QString &text, bool fullText) override;
    // WebDAV servers offer no search of this kind.
    bool canSearch() const override { return false; }

    QString folderId() const { return m_folderId; }
    WebDAVCloud *webDAVCloud() const { return m_service; }

    // The rows the browsing cache keeps of a PROPFIND answer: every response
    // but the first (the folder itself), unfiltered.
    QList<WebDAVBrowsingItem> convertResponseToCacheItems(const QList<WebDAVResource> &responses) const;
    // The explorer's rows of cached rows: filtered, files never uploaded
    // added when maps are wanted, sorted.
    FileListItems convertCacheItemsToResultItems(const QList<WebDAVBrowsingItem> &items) const;
    // The folder's rows from the local cache; none when it cannot be read.
    std::optional<FileListItems> loadOfflineContents() const;
    void appendNewFiles(FileListItems &items) const;

private:
    void clearState();
    // Ends the listing: the state is cleared now, the delegate told on the
    // event loop (an error text is logged and shown then).
    void listerCompleted(std::optional<FileListItems> items, ListerResult result,
                         const QString &error = QString());
    void deliver(std::optional<FileListItems> items, const QString &folderId, ListerResult result,
                 const QString &error);
    void propfindFinished(const QString &folderId, int generation, const WebDAVResult &result);

    QPointer<WebDAVCloud> m_service;
    bool m_busy = false;
    quint32 m_filter = 0;
    QString m_folderId;
    bool m_sortOnDate = false;
    // Counts the listings, so that an answer of an earlier one is dropped.
    int m_generation = 0;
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
