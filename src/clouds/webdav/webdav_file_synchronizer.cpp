#include "clouds/webdav/webdav_file_synchronizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/data_helpers.h"
#include "clouds/common/cloud_download_check.h"
#include "clouds/kit/cloud_paths.h"
#include "clouds/webdav/webdav_browsing_cache.h"
#include "clouds/webdav/webdav_cache_path_codec.h"
#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_provider.h"
#include "clouds/webdav/webdav_request_manager.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/object_format.h"

namespace quorvix {

namespace {

QString syncLastComponent(const QString &path) {
    return path.section(QLatin1Char('/'), -1);
}

// The text a failed request ends a job with; an answer 401 disconnects the service first.
QString failureTextOf(WebDAVCloud *service, const WebDAVResult &result) {
    if (result.status() == 401)
        service->delayedReauthorize();
    if (result.status() == 507)
        return cloudStorageFullText(service->webDAVProvider());
    if (!result.errorText().isEmpty())
        return result.errorText();
    return result.status() > 0 ? QStringLiteral("HTTP %1").arg(result.status())
                               : localizedString(QStringLiteral("webdav_request_failed"));
}

} // namespace

// ---- WebDAVUniqueNameFinder ----

WebDAVUniqueNameFinder::WebDAVUniqueNameFinder(WebDAVCloud *service, const WebDAVServerRules &rules,
                                               const QString &fileId, Completion completion)
    : WebDAVSyncHelper(service, rules, std::move(completion)), m_fileId(fileId), m_fileToTest(fileId) {
    const QString folder = WebDAVCloud::parentFolderId(fileId);
    const auto [base, extension] = CloudSyncDecision::splitExtension(syncLastComponent(fileId));
    m_names.stem = cloudJoinPath(folder, base);
    m_names.tail = extension;
}

WebDAVUniqueNameFinder::~WebDAVUniqueNameFinder() {
    m_call.cancel();
    deleteTempFile();
}

void WebDAVUniqueNameFinder::cancel() {
    WebDAVSyncHelper::cancel();
    deleteTempFile();
}

void WebDAVUniqueNameFinder::deleteTempFile() {
    if (!m_tempFile.isEmpty())
        QFile::remove(std::exchange(m_tempFile, QString()));
}

void WebDAVUniqueNameFinder::assignNextFile() {
    m_fileToTest = m_names.numbered(++m_index);
}

bool WebDAVUniqueNameFinder::fileExistsInCache(const QString &candidate) const {
    const QString folder = WebDAVCloud::parentFolderId(candidate);
    const QString name = syncLastComponent(candidate);
    const QString cacheFolder = m_service->webDAVProvider()->cacheFilePathForFileId(folder, true);
    if (!cacheFolder.isEmpty()) {
        const QStringList entries =
            QDir(cacheFolder)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString &entry : entries) {
            if (WebDAVCloud::cacheEntryHasName(entry, name))
                return true;
        }
    }
    if (const QList<WebDAVBrowsingItem> *listing = m_service->browsingCache()->get(folder)) {
        for (const WebDAVBrowsingItem &item : *listing) {
            if (WebDAVCloud::sameName(item.fileName, name))
                return true;
        }
    }
    return false;
}

void WebDAVUniqueNameFinder::execute() {
    if (m_fileToTest != m_fileId) {
        while (fileExistsInCache(m_fileToTest) && m_index <= MaxCandidates)
            assignNextFile();
    }
    if (m_index > MaxCandidates) {
        completed(QString(), QString());
        return;
    }
    WebDAVRequestManager *manager = m_service->webDavManager();
    if (!manager) {
        completed(QString(), m_service->provider()->cloudDisconnectedStateString());
        return;
    }
    m_call = manager->propfind(
        m_service->buildDavURLString(m_fileToTest), 0,
        [self = shared_from_this()](const WebDAVResult &result) { self->propfindAnswered(result); });
}

void WebDAVUniqueNameFinder::propfindAnswered(const WebDAVResult &result) {
    if (!m_completion)
        return;
    if (result.ok()) {
        // Taken on the server. Under the file's own path it may be this very
        // map, uploaded before the program stopped and not yet recorded: a
        // copy of the same size is read and compared.
        const WebDAVResource *remote = result.resources.isEmpty() ? nullptr : &result.resources.first();
        const QString own = m_service->unkeptUploadOf(m_fileId).version;
        if (m_index == 0 && remote && !remote->isCollection && !own.isEmpty() &&
            isWebDAVEntityTag(webDAVVersionOf(*remote)) && webDAVETagsMatch(webDAVVersionOf(*remote), own)) {
            // This map's own upload that the server did not keep whole, unchanged since.
            m_ownETag = webDAVVersionOf(*remote);
            completed(m_fileToTest, QString());
            return;
        }
        const QString source = m_service->webDAVProvider()->cacheFilePathForFileId(m_fileId);
        WebDAVRequestManager *manager = m_service->webDavManager();
        if (m_index == 0 && remote && !remote->isCollection && remote->contentLength >= 0 &&
            remote->contentLength == QFileInfo(source).size() && manager) {
            deleteTempFile();
            QString failure;
            m_tempFile =
                createCloudDownloadFile(m_service->paths(), QStringLiteral("quorvix-webdav-"), &failure);
            if (m_tempFile.isNull()) {
                completed(QString(), failure);
                return;
            }
            m_call = manager->get(
                m_service->buildDavURLString(m_fileToTest), m_tempFile,
                [self = shared_from_this(), listed = webDAVVersionOf(*remote)](const WebDAVResult &read) {
                    self->takenNameRead(read, listed);
                },
                {}, remote->contentLength);
            return;
        }
        takeNextName();
        return;
    }
    if (result.status() == 404 || (result.status() == 409 && m_rules.nameFreeOn409)) {
        completed(m_fileToTest, QString());
        return;
    }
    completed(QString(), failureTextOf(m_service, result));
}

void WebDAVUniqueNameFinder::takeNextName() {
    // The next name that the local caches do not know.
    assignNextFile();
    execute();
}

void WebDAVUniqueNameFinder::takenNameRead(const WebDAVResult &result, const QString &listedETag) {
    if (!m_completion)
        return;
    const QString source = m_service->webDAVProvider()->cacheFilePathForFileId(m_fileId);
    const QString remoteMd5 = result.ok() ? md5HexStringOfFile(m_tempFile) : QString();
    deleteTempFile();
    if (!remoteMd5.isNull() && remoteMd5 == md5HexStringOfFile(source)) {
        // The tag of the bytes just read; the listing's when the answer named none.
        const QString eTag = QString::fromUtf8(result.http.header(QByteArrayLiteral("ETag")));
        m_adoptedETag = eTag.isEmpty() || !isWebDAVEntityTag(listedETag) ? listedETag : eTag;
        if (!m_adoptedETag.isEmpty()) {
            completed(m_fileToTest, QString());
            return;
        }
    }
    if (!result.ok() && result.isTransportFailure()) {
        completed(QString(), failureTextOf(m_service, result));
        return;
    }
    // Someone else's file (or gone meanwhile): this map takes another name.
    takeNextName();
}

// ---- WebDAVDirectoryCreator ----

WebDAVDirectoryCreator::WebDAVDirectoryCreator(WebDAVCloud *service, const WebDAVServerRules &rules,
                                               const QString &directories, Completion completion)
    : WebDAVSyncHelper(service, rules, std::move(completion)) {
    QString path;
    for (const QString &part : directories.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = path.isEmpty() ? part : path + QLatin1Char('/') + part;
        m_intermediateDirectories << path;
    }
}

void WebDAVDirectoryCreator::execute() {
    processQueue();
}

void WebDAVDirectoryCreator::processQueue() {
    if (!m_completion)
        return;
    if (m_intermediateDirectories.isEmpty()) {
        completed(QString());
        return;
    }
    WebDAVRequestManager *manager = m_service->webDavManager();
    if (!manager) {
        completed(m_service->provider()->cloudDisconnectedStateString());
        return;
    }
    const QString path = m_intermediateDirectories.takeFirst();
    m_call = manager->mkcol(
        m_service->buildDavURLString(path), [self = shared_from_this()](const WebDAVResult &result) {
            if (!self->m_completion)
                return;
            if (result.ok() || (result.status() == 405 && !self->m_rules.folderExistsEndsCreator)) {
                self->processQueue();
                return;
            }
            self->completed(failureTextOf(self->m_service, result));
        });
}

// ---- WebDAVFileSynchronizer ----

WebDAVFileSynchronizer::WebDAVFileSynchronizer(WebDAVCloud *service, const WebDAVServerRules &rules,
                                               CloudFileSynchronizerDelegate *delegate)
    : CloudServiceFileSynchronizer(service, delegate, AfterCancel::Spent, LastUse::NotRecorded),
      m_rules(rules) {}

WebDAVFileSynchronizer::~WebDAVFileSynchronizer() {
    setDelegate(nullptr);
    cancel();
}

void WebDAVFileSynchronizer::clearServiceState() {
    CloudServiceFileSynchronizer::clearServiceState();
    m_call.cancel();
    m_call = CloudHttpCall();
    if (m_finder)
        std::exchange(m_finder, nullptr)->cancel();
    if (m_creator)
        std::exchange(m_creator, nullptr)->cancel();
    m_originalFileId.clear();
    m_remoteETag.clear();
    m_downloadMd5.clear();
    m_listedSize = -1;
    m_getETag.clear();
    m_uploadSize = -1;
    m_putETag.clear();
    m_uploadIsNew = false;
    m_foldersCreated = false;
    m_nameSearches = 0;
    m_preconditionRetries = 0;
}

bool WebDAVFileSynchronizer::completing(const QString &error) {
    // A file that went up under another name is taken by the next periodic
    // sync under that name, not tried again under the old one.
    if (!error.isNull() && m_fileId != m_originalFileId)
        setFailureIsPermanent(true);
    return true;
}

bool WebDAVFileSynchronizer::prepareRun() {
    WebDAVProvider *provider = m_service->webDAVProvider();
    m_originalFileId = m_fileId;
    if (!serviceInitialized())
        return false;
    takeCachedCopy(provider->cacheFilePathForFileId(m_fileId));
    if (m_sourceFile.isEmpty() || QDir(m_sourceFile) == QDir(provider->rootDirectory())) {
        setFailureIsPermanent(true);
        syncCompleted(localizedString(QStringLiteral("webdav_path_refused")));
        return false;
    }
    const bool localPresent = m_sourceFileExists;
    readRecord();
    const bool valid = m_fileInfo && m_fileInfo->isValid();
    if (!(localPresent && valid) && (localPresent || (m_fileInfo && m_fileInfo->isNew()))) {
        setFailureIsPermanent(true);
        endWithUnrecordedCopy();
        return false;
    }
    return true;
}

bool WebDAVFileSynchronizer::answeredWell(const WebDAVResult &result) {
    if (result.ok())
        return true;
    syncCompleted(failureTextOf(m_service, result));
    return false;
}

// ---- files gone from the server ----

CloudFileGone WebDAVFileSynchronizer::goneFile() const {
    return goneFileAtPath([](const QString &path, const WebDAVFileInfoItem &record) {
        return !sameDigest(md5HexStringOfFile(path), record.md5Checksum());
    });
}

// ---- metadata and the decision ----

WebDAVRequestManager *WebDAVFileSynchronizer::managerOrEnd() {
    return clientOrEnd(m_service->webDavManager());
}

void WebDAVFileSynchronizer::propfindFile(void (WebDAVFileSynchronizer::*handler)(const WebDAVResult &)) {
    if (WebDAVRequestManager *manager = managerOrEnd())
        m_call = manager->propfind(m_service->buildDavURLString(m_fileId), 0, guarded(handler));
}

void WebDAVFileSynchronizer::readRemoteVersion() {
    setState(CloudSyncStep::CheckingFile);
    propfindFile(&WebDAVFileSynchronizer::metadataAnswered);
}

void WebDAVFileSynchronizer::metadataAnswered(const WebDAVResult &result) {
    if (!result.ok()) {
        if (result.status() == 404) {
            fileGoneFromCloud(QString());
            return;
        }
        syncCompleted(failureTextOf(m_service, result));
        return;
    }
    if (result.resources.isEmpty() || result.resources.first().isCollection) {
        // No answer about the file: nothing is changed, and a change made here waits.
        syncCompleted(localizedString(QStringLiteral("webdav_file_not_described")));
        return;
    }
    const WebDAVResource &remote = result.resources.first();
    findEditorsOfFile(Qt::CaseSensitive, UnsavedEdits::OfAnyEditor);
    // Read once: a download chosen now is checked against it when it is done.
    m_localMd5 = md5HexStringOfFile(m_sourceFile);
    const bool localChanged = !sameDigest(m_localMd5, m_fileInfo->md5Checksum());
    const QString version = webDAVVersionOf(remote);
    const bool remoteChanged = !webDAVETagsMatch(m_fileInfo->eTag(), version);
    m_remoteETag = version;
    m_listedSize = remote.contentLength;
    decide(remoteChanged, localChanged);
}

// ---- uploads ----

void WebDAVFileSynchronizer::uploadNewFile() {
    setState(CloudSyncStep::NamingNewFile);
    ++m_nameSearches;
    m_finder = std::make_shared<WebDAVUniqueNameFinder>(m_service, m_rules, m_fileId,
                                                        guarded(&WebDAVFileSynchronizer::uniqueNameFound));
    m_finder->execute();
}

void WebDAVFileSynchronizer::uniqueNameFound(const QString &path, const QString &error) {
    const QString adoptedETag = m_finder ? m_finder->adoptedETag() : QString();
    const QString ownETag = m_finder ? m_finder->ownETag() : QString();
    m_finder.reset();
    if (path.isEmpty()) {
        syncCompleted(error.isEmpty() ? QStringLiteral("Unable to find unique name") : error);
        return;
    }
    if (!adoptedETag.isEmpty()) {
        // Already up there, byte for byte: recorded as transferred.
        m_service->fileInfo()->update(m_fileId, md5HexStringOfFile(m_sourceFile), adoptedETag,
                                      QDateTime::currentDateTimeUtc());
        transferRecorded(false);
        return;
    }
    if (path != m_fileId) {
        WebDAVProvider *provider = m_service->webDAVProvider();
        const QString newSource = provider->cacheFilePathForFileId(path);
        QFile source(m_sourceFile);
        if (newSource.isEmpty() || !QDir().mkpath(QFileInfo(newSource).absolutePath()) ||
            !source.rename(newSource)) {
            syncCompleted(source.errorString());
            return;
        }
        const QString oldPath = m_fileId;
        m_fileId = path;
        m_sourceFile = newSource;
        provider->fileRenamedFrom(oldPath, path);
        m_service->fileInfo()->fileRenamed(oldPath, path);
        // Written before the PUT, not a moment later with the index: the copy
        // has been renamed, and a copy found without its record after a crash
        // would be taken for a stray file and removed.
        m_service->fileInfo()->save();
        m_fileInfo = m_service->fileInfo()->getCopy(path);
        m_service->dispatchFolderChanged(WebDAVCloud::parentFolderId(path));
    }
    m_uploadIsNew = true;
    // Over this map's own damaged file only while it is the version found now.
    m_remoteETag = ownETag;
    uploadLocalVersion();
}

void WebDAVFileSynchronizer::uploadLocalVersion() {
    setState(CloudSyncStep::Uploading);
    if (!managerOrEnd())
        return;
    if (m_uploadIsNew || m_remoteETag.isEmpty()) {
        // A new name was just found free on the server.
        put();
        return;
    }
    // The server may not keep to the condition: the version is read once more first.
    propfindFile(&WebDAVFileSynchronizer::versionCheckedBeforePut);
}

void WebDAVFileSynchronizer::versionCheckedBeforePut(const WebDAVResult &result) {
    if (!result.ok() && result.status() != 404) {
        syncCompleted(failureTextOf(m_service, result));
        return;
    }
    const QString current =
        result.ok() && !result.resources.isEmpty() ? webDAVVersionOf(result.resources.first()) : QString();
    if (!result.ok() || !webDAVETagsMatch(current, m_remoteETag)) {
        // Changed (or gone) on the server since this job read it: both versions stay.
        makeConflictCopy();
        return;
    }
    put();
}

void WebDAVFileSynchronizer::put() {
    WebDAVRequestManager *manager = managerOrEnd();
    if (!manager)
        return;
    // What goes up now: its digest is recorded, its size checked afterwards.
    m_uploadMd5 = md5HexStringOfFile(m_sourceFile);
    if (m_uploadMd5.isNull()) {
        QFile file(m_sourceFile);
        file.open(QIODevice::ReadOnly);
        syncCompleted(file.errorString());
        return;
    }
    m_uploadSize = QFileInfo(m_sourceFile).size();
    // Nothing the server got from someone else since this job looked is overwritten.
    CloudHttpHeaders conditions;
    if (m_uploadIsNew && m_remoteETag.isEmpty())
        conditions.append({QByteArrayLiteral("If-None-Match"), QByteArrayLiteral("*")});
    else if (isWebDAVEntityTag(m_remoteETag))
        conditions.append({QByteArrayLiteral("If-Match"), webDAVStrongETag(m_remoteETag).toUtf8()});
    m_call = manager->put(m_service->buildDavURLString(m_fileId), m_sourceFile, conditions,
                          guarded(&WebDAVFileSynchronizer::putAnswered));
}

void WebDAVFileSynchronizer::putAnswered(const WebDAVResult &result) {
    if (result.ok()) {
        m_putETag = QString::fromUtf8(result.http.header(QByteArrayLiteral("ETag")));
        propfindFile(&WebDAVFileSynchronizer::uploadRecorded);
        return;
    }
    if (result.status() == 412) {
        if (!m_uploadIsNew || !m_remoteETag.isEmpty()) {
            // Changed on the server since this job read it, or only refused
            // because the server's tag is still weak: its current tag tells.
            propfindFile(&WebDAVFileSynchronizer::preconditionChecked);
        } else if (m_nameSearches < MaxNameSearches) {
            // The name was taken meanwhile.
            uploadNewFile();
        } else {
            syncCompleted(QStringLiteral("Unable to find unique name"));
        }
        return;
    }
    // nginx answers a PUT into a missing folder 500: where 404 may mean a
    // missing folder, so may that (the folders are made once, then the PUT
    // goes again; a real failure ends the job with its answer then).
    const bool missingFolder =
        result.status() == 409 ||
        ((result.status() == 404 || result.status() == 500) && m_rules.putMissingFolderOn404);
    QString parent = WebDAVCloud::parentFolderId(m_fileId);
    if (parent.startsWith(QLatin1Char('/')))
        parent.remove(0, 1);
    if (!missingFolder || parent.isEmpty() || m_foldersCreated) {
        syncCompleted(failureTextOf(m_service, result));
        return;
    }
    m_creator = std::make_shared<WebDAVDirectoryCreator>(
        m_service, m_rules, parent, whileCurrent([this](const QString &error) {
            m_creator.reset();
            if (!error.isNull()) {
                syncCompleted(error);
                return;
            }
            // Once: a server that refuses the PUT again ends the job.
            m_foldersCreated = true;
            uploadLocalVersion();
        }));
    m_creator->execute();
}

void WebDAVFileSynchronizer::preconditionChecked(const WebDAVResult &result) {
    if (!answeredWell(result))
        return;
    const QString current =
        result.resources.isEmpty() ? QString() : webDAVVersionOf(result.resources.first());
    if (current.isEmpty() || !webDAVETagsMatch(current, m_remoteETag)) {
        if (m_uploadIsNew) {
            // A new map's own damaged file was written over meanwhile: that
            // file is someone else's now, and the map takes a free name.
            m_service->forgetUnkeptUpload(m_fileId);
            m_remoteETag.clear();
            if (m_nameSearches < MaxNameSearches)
                uploadNewFile();
            else
                syncCompleted(QStringLiteral("Unable to find unique name"));
            return;
        }
        makeConflictCopy();
        return;
    }
    // Unchanged: a server names a file written within the last second with a
    // weak tag, which a condition never matches. The PUT goes again once the
    // server's second has passed (real time), with the tag it names then.
    if (++m_preconditionRetries > MaxPreconditionRetries) {
        syncCompleted(localizedString(QStringLiteral("webdav_update_refused")));
        return;
    }
    m_remoteETag = current;
    setState(CloudSyncStep::Uploading);
    later([this] { put(); }, WeakTagWaitMs);
}

void WebDAVFileSynchronizer::uploadRecorded(const WebDAVResult &result) {
    if (!answeredWell(result))
        return;
    if (result.resources.isEmpty()) {
        syncCompleted(localizedString(QStringLiteral("webdav_upload_not_described")));
        return;
    }
    const WebDAVResource &written = result.resources.first();
    const bool tagsNamed = !m_putETag.isEmpty() && !written.eTag.isEmpty();
    if (tagsNamed && webDAVETagsMatch(m_putETag, written.eTag)) {
        // Listed under the tag the PUT was answered with: this very upload,
        // which the server may not have kept whole. Then nothing is recorded
        // as sent: an update records the server's version with the digest of
        // the copy's earlier version, so the copy stays changed and goes up
        // again over it; a new map stays new, and the damaged file is
        // remembered as its own, to be replaced by its next upload.
        CloudFileFingerprint stored;
        stored.size = written.contentLength;
        if (!uploadKept(stored, copyHoldsUploadedBytes(), m_uploadIsNew,
                        UnkeptUpload({QString(), webDAVVersionOf(written)}), [&] {
                            if (!m_fileInfo || !m_fileInfo->isValid())
                                return;
                            m_service->fileInfo()->update(m_fileId, m_fileInfo->md5Checksum(),
                                                          webDAVVersionOf(written),
                                                          QDateTime::currentDateTimeUtc());
                            m_service->fileInfo()->save();
                        }))
            return;
    } else if (tagsNamed || (written.contentLength >= 0 && written.contentLength != m_uploadSize)) {
        // Someone else's write went over this one right after it (a server
        // that does not keep to conditions takes both; one that names no
        // entity tags shows it by another length): theirs stays, this
        // version is kept as a conflict copy.
        makeConflictCopy();
        return;
    }
    m_service->forgetUnkeptUpload(m_fileId);
    m_service->fileInfo()->update(m_fileId, m_uploadMd5, webDAVVersionOf(written),
                                  QDateTime::currentDateTimeUtc());
    // An update is written at once, not a moment later with the rest of the
    // index: after a crash in between, the old record would make the next pass
    // take the upload for a change on both sides and leave a conflict copy
    // (the server names no digest to tell it by). A new file's record waits
    // for the rest of a run of files: after a crash in between, the next pass
    // finds the name taken by these very bytes and records them then.
    transferRecorded(!m_uploadIsNew);
}

// ---- conflict copies ----

void WebDAVFileSynchronizer::makeConflictCopy() {
    const QString folder = WebDAVCloud::parentFolderId(m_fileId);
    const QString copyName = CloudSyncDecision::conflictCopyName(syncLastComponent(m_fileId));
    createConflictCopy(copyName, folder,
                       QStringLiteral("Internal Error: unable to create a conflict copy file \"%1\"")
                           .arg(cloudJoinPath(folder, copyName)));
}

// ---- downloads ----

void WebDAVFileSynchronizer::downloadRemoteVersion() {
    setState(CloudSyncStep::Downloading);
    WebDAVRequestManager *manager = managerOrEnd();
    if (!manager)
        return;
    if (!makeDownloadFile(QStringLiteral("quorvix-webdav-")))
        return;
    m_call = manager->get(m_service->buildDavURLString(m_fileId), m_tempFile,
                          guarded(&WebDAVFileSynchronizer::getAnswered), {}, m_listedSize);
}

void WebDAVFileSynchronizer::getAnswered(const WebDAVResult &result) {
    if (!result.ok()) {
        if (result.status() == 404 || (result.status() == 409 && m_rules.getNotFoundOn409)) {
            setFailureIsPermanent(true);
            syncCompleted(
                QStringLiteral("%1\n%2").arg(m_service->provider()->fileNotFoundOnCloudError(), m_fileId));
            return;
        }
        syncCompleted(failureTextOf(m_service, result));
        return;
    }
    m_downloadMd5 = md5HexStringOfFile(m_tempFile);
    if (m_downloadMd5.isNull()) {
        syncCompleted(localizedString(QStringLiteral("title_error_saving_data")));
        return;
    }
    // The entity tag of the very bytes received; the server's listing of the
    // file then tells whether they are all of it, and of that version (where
    // the listings name no entity tags, the version is the listing's date and
    // length).
    m_getETag = QString::fromUtf8(result.http.header(QByteArrayLiteral("ETag")));
    propfindFile(&WebDAVFileSynchronizer::downloadMetadataAnswered);
}

void WebDAVFileSynchronizer::downloadMetadataAnswered(const WebDAVResult &result) {
    if (!answeredWell(result))
        return;
    const WebDAVResource *listed = result.resources.isEmpty() ? nullptr : &result.resources.first();
    const QString listedETag = listed ? listed->eTag : QString();
    // Only bytes of the listed size and of the listed version take the cached
    // copy's place; a listing that names no such file describes none.
    const bool listedAsFile = listed && !listed->isCollection;
    CloudFileFingerprint expected;
    expected.size = listedAsFile ? listed->contentLength : -1;
    QString mismatch =
        expected.isEmpty() && listedAsFile ? QString() : cloudDownloadMismatch(m_tempFile, expected);
    // The GET's own tag tells which version its bytes are; without one, the
    // version read before the GET must still be the listed one, or the
    // bytes may be of the earlier version recorded as the later.
    const bool versionChanged =
        !m_getETag.isEmpty()
            ? !listedETag.isEmpty() && !webDAVETagsMatch(m_getETag, listedETag)
            : listedAsFile && !m_remoteETag.isEmpty() && !webDAVETagsMatch(m_remoteETag, webDAVVersionOf(*listed));
    if (mismatch.isEmpty() && versionChanged)
        mismatch =
            stringWithObjectFormat(localizedString(QStringLiteral("cloud_download_not_verified_fmt")),
                                   {localizedString(QStringLiteral("cloud_download_version_changed"))});
    if (!downloadVerified(mismatch))
        return;
    // An entity tag of a GET counts only on a server whose listings name them.
    const WebDAVRequestManager *manager = m_service->webDavManager();
    const QString getVersion = manager && manager->listsEntityTags() ? m_getETag : QString();
    downloadRecorded(listed ? webDAVVersionOf(*listed) : getVersion);
}

void WebDAVFileSynchronizer::downloadRecorded(const QString &eTag) {
    WebDAVFileInfoCache *index = m_service->fileInfo();
    // Read once: for the same-bytes check here and the saved-meanwhile check of the move.
    const bool copyExists = QFileInfo(m_sourceFile).isFile();
    const QString currentMd5 = copyExists ? md5HexStringOfFile(m_sourceFile) : QString();
    if (copyExists && currentMd5 == m_downloadMd5) {
        // The same bytes: the copy is not touched and open editors are not told.
        index->update(m_fileId, m_downloadMd5, eTag, QDateTime::currentDateTimeUtc());
        transferRecorded(false);
        return;
    }
    if (!moveDownloadIntoPlace(localizedString(QStringLiteral("unable_to_copy_local_file_error")), currentMd5))
        return;
    index->update(m_fileId, m_downloadMd5, eTag, QDateTime::currentDateTimeUtc());
    downloadTaken();
}

} // namespace quorvix
