#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

#include "base/file_helpers.h"
#include "clouds/http/cloud_http_client.h"
#include "clouds/kit/cloud_file_synchronizer_base.h"
#include "clouds/webdav/webdav_file_info_cache.h"

namespace quorvix {

class WebDAVCloud;
class WebDAVRequestManager;
struct WebDAVResult;

// Where the WebDAV services differ in the answers of their servers.
struct WebDAVServerRules {
    // A PUT answered 404 (besides 409) means a missing parent folder.
    bool putMissingFolderOn404 = true;
    // A GET answered 409 (besides 404) means the file is not there.
    bool getNotFoundOn409 = false;
    // A PROPFIND answered 409 (besides 404) means the name is free.
    bool nameFreeOn409 = false;
    // An MKCOL answered 405 (the folder exists) ends the creation of folders with the error.
    bool folderExistsEndsCreator = false;

    static WebDAVServerRules nextCloud() { return {}; }
    static WebDAVServerRules nutstore() { return {false, true, true, true}; }
};

// What the synchronizer's helpers share: the service and its rules, the
// running request, and a completion that gets `Result` at most once.
template <class Self, class... Result> class WebDAVSyncHelper : public std::enable_shared_from_this<Self> {
public:
    using Completion = std::function<void(Result...)>;

    ~WebDAVSyncHelper() { m_call.cancel(); }
    // Nothing more is reported; the running request stops.
    void cancel() {
        m_completion = nullptr;
        m_call.cancel();
    }

protected:
    WebDAVSyncHelper(WebDAVCloud *service, const WebDAVServerRules &rules, Completion completion)
        : m_service(service), m_rules(rules), m_completion(std::move(completion)) {}
    void completed(Result... result) {
        const Completion completion = std::exchange(m_completion, nullptr);
        auto keep = this->shared_from_this();
        if (completion)
            completion(result...);
    }

    WebDAVCloud *m_service;
    WebDAVServerRules m_rules;
    Completion m_completion;
    CloudHttpCall m_call;
};

// Finds a free DAV path for a file that was never uploaded: the wanted path
// is asked of the server first (PROPFIND), then "name (1).ext", "name
// (2).ext", …, skipping names the local caches know, each confirmed by the
// server. Lives as long as its requests; the completion gets the path, or
// none and an error text.
//
// A file already on the server under the wanted path with the very bytes of
// the local copy is this map's own earlier upload whose record was not
// written before the program stopped (the index is written a moment after a
// transfer): the completion then gets the wanted path and adoptedETag() the
// server's entity tag, and nothing goes up a second time under another name.
// A file there under the entity tag of this map's own first upload that the
// server did not keep whole (remembered by the service) is this program's own
// as well: the completion gets the wanted path and ownETag() that tag, and
// the upload replaces that version only.
class WebDAVUniqueNameFinder
    : public WebDAVSyncHelper<WebDAVUniqueNameFinder, const QString & /*path*/, const QString & /*error*/> {
public:
    // A server that answers every name as taken ends the search here.
    static constexpr int MaxCandidates = 10000;

    WebDAVUniqueNameFinder(WebDAVCloud *service, const WebDAVServerRules &rules, const QString &fileId,
                           Completion completion); // initWithFileId:completion:
    ~WebDAVUniqueNameFinder();

    void execute();
    // Also drops the server's copy read for comparison.
    void cancel();
    int index() const { return m_index; }
    QString fileId() const { return m_fileId; }
    QString fileToTest() const { return m_fileToTest; }
    // The entity tag of the server's identical copy of the wanted path; null when none was found.
    QString adoptedETag() const { return m_adoptedETag; }
    // The entity tag of this map's own damaged upload under the wanted path; null when none is there.
    QString ownETag() const { return m_ownETag; }

private:
    void assignNextFile();
    bool fileExistsInCache(const QString &candidate) const;
    void propfindAnswered(const WebDAVResult &result);
    void takenNameRead(const WebDAVResult &result, const QString &listedETag);
    void takeNextName();
    void deleteTempFile();

    int m_index = 0;
    QString m_fileId;
    QString m_fileToTest;
    // The candidates: "<path without extension> (<n>)<extension>".
    NumberedNames m_names;
    QString m_tempFile; // the server's copy of the wanted path, read for comparison
    QString m_adoptedETag;
    QString m_ownETag;
};

// Creates the folders of a path relative to the DAV root ("a/b/c": MKCOL a,
// a/b, a/b/c in that order); a folder that exists (405) is passed over unless
// the rules say otherwise. The completion gets none when every folder exists
// afterwards, else the error text.
class WebDAVDirectoryCreator : public WebDAVSyncHelper<WebDAVDirectoryCreator, const QString & /*error*/> {
public:
    WebDAVDirectoryCreator(WebDAVCloud *service, const WebDAVServerRules &rules, const QString &directories,
                           Completion completion); // initWithDirectories:completion:

    void execute();
    QStringList intermediateDirectories() const { return m_intermediateDirectories; }

private:
    void processQueue();

    QStringList m_intermediateDirectories;
};

// Brings one file of a WebDAV service and its cached copy into step: a new
// file goes up under a free name (the folders it needs are made), a changed
// copy goes up, a newer remote version comes down into a temporary file that
// replaces the copy in one rename, and changes on both sides turn the local
// version into "<name> Conflict Copy" beside the remote one, which stays.
//
// Updates are conditional: a first upload carries "If-None-Match: *" (a name
// taken meanwhile gives the next free name), an update "If-Match" with the
// entity tag read in this job (a remote change meanwhile gives a conflict
// copy, nothing is overwritten). Entity tags compare weakly; an update
// refused only because the server's tag is still weak (a file written within
// the last second) goes again a second later. A PUT is repeated at most once
// after folders were made.
//
// Not every server keeps to the conditions (rclone and nginx write a PUT
// whatever it carries) or names entity tags (nginx): a file's version is then
// its date and length. So an update reads the version again just before its
// PUT, and every upload reads it just after: a version that moved before
// gives a conflict copy instead of the PUT, and one that is not what was
// uploaded afterwards (someone else's write went over it) keeps the local
// version as a conflict copy beside theirs. Listed under the very tag the
// PUT was answered with but with another length, the upload was not kept
// whole: the local version stays unsent and goes up again (a new map under
// the same name, over its own damaged file as long as that is unchanged,
// "If-Match" with its tag). One instance
// serves one job at a time; after cancel() every late answer is ignored.
class WebDAVFileSynchronizer : public CloudServiceFileSynchronizer<WebDAVCloud, WebDAVFileInfoItem> {
public:
    // A first upload whose name is taken meanwhile looks for another at most this often.
    static constexpr int MaxNameSearches = 3;
    // An update refused only because the server's tag was still weak is sent
    // again this long afterwards, at most MaxPreconditionRetries times.
    static constexpr int WeakTagWaitMs = 1100;
    static constexpr int MaxPreconditionRetries = 2;

    WebDAVFileSynchronizer(WebDAVCloud *service, const WebDAVServerRules &rules,
                           CloudFileSynchronizerDelegate *delegate);
    ~WebDAVFileSynchronizer() override;

    WebDAVFileInfoItemPtr fileInfo() const { return m_fileInfo; }
    const WebDAVServerRules &rules() const { return m_rules; }

protected:
    bool prepareRun() override;
    void downloadUncachedFile() override {
        // A copy saved here while it runs, unlike the recorded version, becomes the conflict copy.
        if (m_fileInfo && m_fileInfo->isValid())
            m_localMd5 = m_fileInfo->md5Checksum();
        downloadRemoteVersion();
    }
    // Finds a free name first.
    void uploadNewFile() override;
    void readRemoteVersion() override;
    void downloadRemoteVersion() override;
    void uploadLocalVersion() override;
    // The local version becomes "<name> Conflict Copy" beside the server's.
    void makeConflictCopy() override;
    // The file is gone from the server: what was changed here goes to the
    // local store before the cached copy is removed.
    CloudFileGone goneFile() const override;
    void clearServiceState() override;
    bool completing(const QString &error) override;

private:
    void metadataAnswered(const WebDAVResult &result);
    void uniqueNameFound(const QString &path, const QString &error);
    void versionCheckedBeforePut(const WebDAVResult &result);
    void put();
    void putAnswered(const WebDAVResult &result);
    void preconditionChecked(const WebDAVResult &result);
    void uploadRecorded(const WebDAVResult &result);
    void getAnswered(const WebDAVResult &result);
    void downloadMetadataAnswered(const WebDAVResult &result);
    void downloadRecorded(const QString &eTag);
    // The request manager; none ends the job as disconnected.
    WebDAVRequestManager *managerOrEnd();
    // Reads the file's properties on the server (depth 0) into `handler`.
    void propfindFile(void (WebDAVFileSynchronizer::*handler)(const WebDAVResult &));
    // A failed answer ends the job with its text; false then.
    bool answeredWell(const WebDAVResult &result);

    WebDAVServerRules m_rules;
    QString m_originalFileId;
    // The remote entity tag read in this job (the condition of an update).
    QString m_remoteETag;
    // The MD5 of the downloaded bytes.
    QString m_downloadMd5;
    // The size the server listed for the file (-1 unknown) and the entity tag its GET answered with.
    qint64 m_listedSize = -1;
    QString m_getETag;
    // The size of the bytes uploaded, and the entity tag the PUT's answer named.
    qint64 m_uploadSize = -1;
    QString m_putETag;
    bool m_uploadIsNew = false;
    bool m_foldersCreated = false;
    int m_nameSearches = 0;
    int m_preconditionRetries = 0;
    std::shared_ptr<WebDAVUniqueNameFinder> m_finder;
    std::shared_ptr<WebDAVDirectoryCreator> m_creator;
};

// The Nextcloud family: its service's request paths and server answers.
class NextCloudFileSynchronizer : public WebDAVFileSynchronizer {
public:
    NextCloudFileSynchronizer(WebDAVCloud *service, CloudFileSynchronizerDelegate *delegate)
        : WebDAVFileSynchronizer(service, WebDAVServerRules::nextCloud(), delegate) {}
};

// The Nutstore family: a PUT answered 409 only means a missing folder, a GET
// answered 409 a missing file, a PROPFIND answered 409 a free name, and an
// existing folder ends the creation of folders.
class NutstoreFileSynchronizer : public WebDAVFileSynchronizer {
public:
    NutstoreFileSynchronizer(WebDAVCloud *service, CloudFileSynchronizerDelegate *delegate)
        : WebDAVFileSynchronizer(service, WebDAVServerRules::nutstore(), delegate) {}
};

} // namespace quorvix
