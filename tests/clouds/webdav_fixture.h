#pragma once

// The Nextcloud and Nutstore services over a data root of their own, the
// framework's manual clock and test network and the keychain in memory; the
// server tests add a real WebDAV server (Apache httpd with mod_dav) started
// once for the test program through scripts/webdav-test-server.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "base/data_helpers.h"
#include "cloud/cloud_test_support.h"
#include "cloud_fixture_support.h"
#include "clouds/webdav/next_cloud.h"
#include "clouds/webdav/nutstore.h"
#include "clouds/webdav/webdav_browsing_cache.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "clouds/webdav/webdav_file_synchronizer.h"
#include "clouds/webdav/webdav_provider.h"
#include "clouds/webdav/webdav_request_manager.h"
#include "platform/atomic_file.h"
#include "platform/keychain.h"
#include "platform/memory_keychain_backend.h"
#include "support/outside_tools.h"
#include "support/test_support.h"
#include "webdav_test_server.h"

namespace quorvix::test {

// The map most tests sync.
inline const QString WebDavPlan = QStringLiteral("/Quorvix/Plan.qvrx");

// Answers a synchronizer's report.
struct WebDavSyncReport {
    bool done = false;
    QString fileId;
    QString error;
};

class WebDavRecordingDelegate : public CloudFileSynchronizerDelegate {
public:
    void syncCompleted(CloudTask *, const QString &fileId, const QVariant &, const QString &error) override {
        reports.append({true, fileId, error});
    }
    QList<WebDavSyncReport> reports;
};

// An editor that records what it was asked to open.
class WebDavOpeningEditor : public TestEditor {
public:
    WebDavOpeningEditor() : TestEditor(nullptr, QString()) {}
    void openStorage(MindMapProvider *, const QString &storageId, const QVariant &) override {
        opened << storageId;
    }
    QStringList opened;
};

// Answers the connect dialog as a user would.
class ScriptedConnectPrompt : public WebDAVConnectPrompt {
public:
    std::optional<WebDAVCredentialData>
    askForCredentials(const WebDAVConnectDialogSettings &settings) override {
        asked << settings;
        return answer;
    }
    bool confirmUnencryptedServer(const QString &, const QString &server) override {
        confirmations << server;
        return confirmUnencrypted;
    }
    std::optional<WebDAVCredentialData> answer;
    bool confirmUnencrypted = false;
    QList<WebDAVConnectDialogSettings> asked;
    QStringList confirmations;
};

class WebDavFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        paths = std::make_unique<AppPaths>(m_root.path());
        auto memory = std::make_unique<MemoryKeychainBackend>();
        keychain = memory.get();
        Keychain::setSharedBackend(std::move(memory));
        FeedbackCenter::feedbackCenter().clearFeedbackItems();
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        for (const char *key : {"NextCloud.initialization.success", "Nutstore.initialization.success",
                                "nextcloud.cacheclean.due", "nutstore.cacheclean.due",
                                "NextCloud.cache.account", "Nutstore.cache.account"})
            defaults.removeObjectForKey(QString::fromLatin1(key));
        WebDAVCloud::setConnectPrompt(&prompt);
    }
    void TearDown() override {
        WebDAVCloud::setConnectPrompt(nullptr);
        NextCloud::releaseShared();
        Nutstore::releaseShared();
        nextcloud.reset();
        nutstore.reset();
        // Late answers of the keychain and released managers go before the backend.
        QTest::qWait(1);
        Keychain::setSharedBackend(nullptr);
    }

    WebDAVEnvironment environment() {
        WebDAVEnvironment environment;
        environment.cloud.clock = &clock;
        environment.cloud.network = &network;
        environment.cloud.paths = paths.get();
        return environment;
    }
    std::shared_ptr<NextCloud> makeNextcloud() {
        nextcloud = NextCloud::makeShared(environment());
        return nextcloud;
    }

    // ---- the local side ----
    WebDAVCloud *service() const {
        return nextcloud ? static_cast<WebDAVCloud *>(nextcloud.get())
                         : static_cast<WebDAVCloud *>(nutstore.get());
    }
    QString cachePath(const QString &path) const {
        return service()->webDAVProvider()->cacheFilePathForFileId(path);
    }
    void writeLocal(const QString &path, const QByteArray &data) {
        const QString file = cachePath(path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QString reason;
        ASSERT_TRUE(writeFileAtomically(file, data, &reason)) << reason.toStdString();
    }
    // A cached copy recorded as transferred with that entity tag ("" for a file never uploaded).
    void cacheFile(const QString &path, const QByteArray &data, const QString &eTag) {
        writeLocal(path, data);
        service()->fileInfo()->update(path, stringByHexEncoding(MD5(data)), eTag);
    }
    QByteArray readLocal(const QString &path) const {
        QFile file(cachePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs one synchronizer of the service to its report.
    WebDavSyncReport sync(const QString &path, CloudSyncMode mode) {
        WebDavRecordingDelegate delegate;
        CloudFileSynchronizerPtr synchronizer = service()->instantiateFileSynchronizer(&delegate);
        synchronizer->synchronizeFileId(path, mode, QVariant());
        const bool reported = QTest::qWaitFor([&] { return !delegate.reports.isEmpty(); }, 20000);
        EXPECT_TRUE(reported) << "no report for " << path.toStdString();
        synchronizer->setDelegate(nullptr);
        return delegate.reports.value(0);
    }

    static bool keychainHas(const QString &service, const QString &account) {
        bool read = false;
        QString secret;
        Keychain::shared().readSecret(service, account, [&](const QString &value, const QString &) {
            secret = value;
            read = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return read; }, 30000));
        return !secret.isEmpty();
    }

    // Every file below the data root (and the settings file) that holds the text.
    QStringList filesHolding(const QByteArray &text) const {
        QStringList files;
        QDirIterator it(m_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files << UserDefaults::standardUserDefaults().storageFile();
        QStringList found;
        for (const QString &name : std::as_const(files)) {
            QFile file(name);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                found << name;
        }
        return found;
    }

    QTemporaryDir m_root;
    std::unique_ptr<AppPaths> paths;
    ManualClock clock;
    TestNetwork network;
    MemoryKeychainBackend *keychain = nullptr;
    ScriptedConnectPrompt prompt;
    RecordingFeedbackDelegate feedback;
    std::shared_ptr<NextCloud> nextcloud;
    std::shared_ptr<Nutstore> nutstore;
};

// The services against the real server of the test program.
class WebDavServerFixture : public WebDavFixture {
protected:
    static WebDavTestServer &server() {
        static WebDavTestServer instance;
        return instance;
    }

    void SetUp() override {
        WebDavFixture::SetUp();
        QUORVIX_REQUIRE_TOOL(WebDavTestServer::available(WebDavTestServer::Kind::Apache),
                             "Apache httpd and openssl (Debian packages apache2, openssl)");
        if (!server().isRunning()) {
            QString error;
            ASSERT_TRUE(server().start(WebDavTestServer::Kind::Apache, &error)) << error.toStdString();
        }
        server().reset();
    }

    QUrl serverUrl() const { return server().address(); }
    WebDAVCredentialData credentials(const QUrl &url, const QString &password = QString()) const {
        return WebDAVCredentialData::credentialDataWithServer(
            url.toString(), server().user(), password.isNull() ? server().password() : password);
    }
    // Signs in with the credentials and waits until the initialisation ended.
    std::shared_ptr<NextCloud> connectNextcloud(const QUrl &url = QUrl(), const QString &password = QString(),
                                                const QList<QSslCertificate> &cas = {}) {
        makeNextcloud();
        nextcloud->setCaCertificates(cas);
        nextcloud->authorizeWithData(credentials(url.isEmpty() ? serverUrl() : url, password));
        EXPECT_TRUE(QTest::qWaitFor([&] { return nextcloud->isAuthorized(); }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !nextcloud->initializationTask(); }, 20000));
        return nextcloud;
    }
    std::shared_ptr<Nutstore> connectNutstore(const QUrl &url = QUrl()) {
        WebDAVEnvironment environment = this->environment();
        environment.nutstoreServer = (url.isEmpty() ? serverUrl() : url).toString();
        nutstore = Nutstore::makeShared(environment);
        nutstore->authorizeWithData(WebDAVCredentialData::credentialDataWithServer(
            *environment.nutstoreServer, server().user(), server().password()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return nutstore->isAuthorized(); }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !nutstore->initializationTask(); }, 20000));
        return nutstore;
    }
    // The server path of a DAV path of Nextcloud.
    static QString dav(const QString &path) { return QStringLiteral("/remote.php/webdav") + path; }
    // Waits until the access log shows that many answered requests of the
    // method to the path: the server writes a line after it has answered.
    bool logShows(const QByteArray &method, const QString &path, int count = 1) const {
        return QTest::qWaitFor([&] { return answered(method, path).size() >= count; }, 10000);
    }
    // The requests (not the challenges answered 401) with this method to the DAV path.
    QList<WebDavTestServer::Request> answered(const QByteArray &method, const QString &path) const {
        QList<WebDavTestServer::Request> found;
        for (const auto &request : server().requestsFor(method, path)) {
            if (request.status != 401)
                found << request;
        }
        return found;
    }
};

} // namespace quorvix::test
