// The WebDAV service against three servers nobody here wrote: Apache httpd
// with mod_dav, nginx with its dav and dav_ext modules, and rclone, each over
// HTTP and HTTPS. Where a server lacks something the case names it: nginx
// names no entity tags (a file's version is its date and length), nginx and
// rclone write a PUT whatever its conditions, nginx refuses MKCOL without a
// trailing "/". Files are changed in the server's data folder as another
// client would change them.
#include "webdav_fixture.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <map>

#include "clouds/http/cloud_trust_store.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_synchronizer.h"
#include "store/object_format.h"

namespace quorvix::test {

namespace {

using Kind = WebDavTestServer::Kind;

struct ServerCase {
    Kind kind;
    bool tls;
};

std::string caseName(const ::testing::TestParamInfo<ServerCase> &info) {
    return std::string(WebDavTestServer::kindName(info.param.kind)) + (info.param.tls ? "Https" : "Http");
}

const QList<ServerCase> AllServers = {{Kind::Apache, false}, {Kind::Apache, true}, {Kind::Nginx, false},
                                      {Kind::Nginx, true},   {Kind::Rclone, false}, {Kind::Rclone, true}};


// SSL_CERT_FILE for the time of a test.
class CertFileScope {
public:
    explicit CertFileScope(const QString &file) : m_old(qgetenv("SSL_CERT_FILE")), m_had(qEnvironmentVariableIsSet("SSL_CERT_FILE")) {
        if (file.isNull())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", QFile::encodeName(file));
    }
    ~CertFileScope() {
        if (m_had)
            qputenv("SSL_CERT_FILE", m_old);
        else
            qunsetenv("SSL_CERT_FILE");
    }

private:
    QByteArray m_old;
    bool m_had;
};

// A name of exactly that many UTF-8 bytes with the extension, made of the letter.
QString nameOfBytes(const QString &letter, int bytes, const QString &extension = QStringLiteral(".qvrx")) {
    const int letterBytes = int(letter.toUtf8().size());
    const int count = (bytes - int(extension.toUtf8().size())) / letterBytes;
    QString name = letter.repeated(count);
    while (name.toUtf8().size() + extension.toUtf8().size() < bytes)
        name += QLatin1Char('x');
    return name + extension;
}

} // namespace

class WebDavServers : public WebDavFixture, public ::testing::WithParamInterface<ServerCase> {
protected:
    static WebDavTestServer &serverOf(Kind kind) {
        static std::map<Kind, std::unique_ptr<WebDavTestServer>> servers;
        auto &slot = servers[kind];
        if (!slot)
            slot = std::make_unique<WebDavTestServer>();
        return *slot;
    }
    WebDavTestServer &server() const { return serverOf(GetParam().kind); }

    void SetUp() override {
        WebDavFixture::SetUp();
        const Kind kind = GetParam().kind;
        QUORVIX_REQUIRE_TOOL(WebDavTestServer::available(kind),
                             std::string(WebDavTestServer::kindName(kind)) +
                                 " and openssl (Debian packages apache2, nginx-extras, rclone, openssl)");
        if (!server().isRunning()) {
            QString error;
            ASSERT_TRUE(server().start(kind, &error)) << error.toStdString();
        }
        server().reset();
        m_certFile = std::make_unique<CertFileScope>(GetParam().tls ? server().caFile() : QString());
    }
    void TearDown() override {
        WebDavFixture::TearDown();
        m_certFile.reset();
    }

    QUrl url() const { return GetParam().tls ? server().tlsAddress() : server().address(); }
    static QString dav(const QString &path) { return QStringLiteral("/remote.php/webdav") + path; }

    // Signs in (as the connect dialog would hand the values over) and waits for the initialisation.
    void connect(const QUrl &address = QUrl()) {
        makeNextcloud();
        nextcloud->authorizeWithData(WebDAVCredentialData::credentialDataWithServer(
            (address.isEmpty() ? url() : address).toString(), server().user(), server().password()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return nextcloud->isAuthorized(); }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !nextcloud->initializationTask(); }, 20000));
        ASSERT_TRUE(nextcloud->isInitialized()) << "the first connection did not complete";
    }
    // Another client's change. rclone's is written into its data folder
    // behind its back (its listings must not hide it); the others' go
    // through the server, which writes as its own user.
    void writeOnServer(const QString &davPath, const QByteArray &data) {
        if (GetParam().kind == Kind::Rclone) {
            const QString file = QDir(server().dataDirectory()).filePath(davPath.mid(1));
            QDir().mkpath(QFileInfo(file).absolutePath());
            QString reason;
            ASSERT_TRUE(writeFileAtomically(file, data, &reason)) << reason.toStdString();
            return;
        }
        server().mkcol(dav(WebDAVCloud::parentFolderId(davPath)));
        ASSERT_EQ(server().put(dav(davPath), data) / 100, 2) << davPath.toStdString();
    }
    bool waitIdle() {
        return QTest::qWaitFor(
            [&] {
                CloudSynchronizer *queue = nextcloud->synchronizer();
                return !queue->isBusy() && queue->queueCount() == 0 && nextcloud->checkUserTaskIdle();
            },
            20000);
    }
    QStringList serverFiles(const QString &folder = QStringLiteral("Quorvix")) const {
        return QDir(QDir(server().dataDirectory()).filePath(folder)).entryList(QDir::Files, QDir::Name);
    }
    // Opens a map as the explorer does: downloaded when not cached, then opened.
    void open(const QString &path) {
        WebDavOpeningEditor editor;
        nextcloud->openMindMap(path, QVariant(), editor.editorId());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.opened.isEmpty(); }, 20000))
            << "not opened: " << path.toStdString();
        ASSERT_TRUE(waitIdle());
    }
    // Renames as the explorer does and waits for the task.
    void rename(const QString &path, const QString &newName) {
        nextcloud->renameFile(path, false, path.section(QLatin1Char('/'), -1), newName,
                              WebDAVCloud::parentFolderId(path));
        ASSERT_TRUE(waitIdle());
    }

    std::unique_ptr<CertFileScope> m_certFile;
};

// A map made here goes up; changes made on the server come down (also where
// the server names no entity tags) and never as a second copy of ours; our
// change goes up.
TEST_P(WebDavServers, MapsGoUpAndChangesComeBothWays) {
    connect();
    // nginx refuses MKCOL without the trailing "/": the folder is there.
    EXPECT_TRUE(QFileInfo(QDir(server().dataDirectory()).filePath(QStringLiteral("Quorvix"))).isDir());

    const QString created = nextcloud->webDAVProvider()->createNewMindMapInFolder(
        QStringLiteral("/Quorvix"), QStringLiteral("Plan"), QByteArray("my new plan"));
    ASSERT_EQ(created, WebDavPlan);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("my new plan"));
    const WebDAVFileInfoItemPtr record = nextcloud->fileInfo()->get(WebDavPlan);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->isNew()) << "the upload left no version to track";
    if (GetParam().kind == Kind::Nginx)
        EXPECT_FALSE(isWebDAVEntityTag(record->eTag())) << "nginx names no entity tags";

    writeOnServer(WebDavPlan, "their longer version of the plan");
    WebDavSyncReport report = sync(WebDavPlan, CloudSyncMode::Poll);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(readLocal(WebDavPlan), QByteArray("their longer version of the plan"));
    EXPECT_EQ(serverFiles(), QStringList{QStringLiteral("Plan.qvrx")});

    // Unchanged on both sides: nothing moves.
    report = sync(WebDavPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(serverFiles(), QStringList{QStringLiteral("Plan.qvrx")});

    writeLocal(WebDavPlan, "my edit");
    report = sync(WebDavPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("my edit"));
    EXPECT_EQ(serverFiles(), QStringList{QStringLiteral("Plan.qvrx")});
}

// A new map goes up under a free name when its own is taken on the server,
// and into folders made for it when they are missing (Apache answers such a
// PUT 409, rclone 404 and nginx 500; rclone answers MKCOL of an existing
// folder 201, the others 405).
TEST_P(WebDavServers, NewMapsFindFreeNamesAndMissingFolders) {
    connect();
    writeOnServer(WebDavPlan, "someone else's plan");
    writeLocal(WebDavPlan, "my new plan");
    nextcloud->fileInfo()->update(WebDavPlan, stringByHexEncoding(MD5("my new plan")), QString());
    WebDavSyncReport report = sync(WebDavPlan, CloudSyncMode::Upload);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(report.fileId, QStringLiteral("/Quorvix/Plan (1).qvrx"));
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan (1).qvrx")), QByteArray("my new plan"));
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("someone else's plan"));

    const QString deep = QStringLiteral("/Quorvix/a/b/Deep.qvrx");
    cacheFile(deep, "deep", QString());
    report = sync(deep, CloudSyncMode::Upload);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/a/b/Deep.qvrx")), QByteArray("deep"));
    ASSERT_TRUE(nextcloud->fileInfo()->get(deep));
    EXPECT_FALSE(nextcloud->fileInfo()->get(deep)->isNew());
}

// Names up to the file systems' limit of 255 bytes, ASCII and CJK: longer
// than their hexadecimal cache names may be. A map of such a name is
// downloaded, opened, saved back, renamed, and a new one goes up.
TEST_P(WebDavServers, LongNamesOpenSaveAndRename) {
    connect();
    struct Case {
        const char *what;
        QString name;
        QString renamed;
    };
    const Case cases[] = {
        {"ASCII", nameOfBytes(QStringLiteral("a"), 255), nameOfBytes(QStringLiteral("b"), 255)},
        {"CJK", nameOfBytes(QStringLiteral("\u5730"), 251), nameOfBytes(QStringLiteral("\u56fe"), 254)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QStringLiteral("/Quorvix/") + c.name;
        ASSERT_LE(c.name.toUtf8().size(), 255);
        writeOnServer(path, "long remote");
        open(path);
        EXPECT_EQ(readLocal(path), QByteArray("long remote"));

        writeLocal(path, "long local edit");
        const WebDavSyncReport report = sync(path, CloudSyncMode::Sync);
        EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/") + c.name), QByteArray("long local edit"));

        rename(path, c.renamed);
        const QString renamed = QStringLiteral("/Quorvix/") + c.renamed;
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/") + c.renamed), QByteArray("long local edit"));
        EXPECT_FALSE(server().dataExists(QStringLiteral("Quorvix/") + c.name));
        EXPECT_EQ(readLocal(renamed), QByteArray("long local edit"));
        ASSERT_TRUE(nextcloud->fileInfo()->get(renamed));

        // The cache clean-up knows the copy by its record: it stays.
        nextcloud->cleanupCache();
        EXPECT_EQ(readLocal(renamed), QByteArray("long local edit"));
        EXPECT_TRUE(nextcloud->fileInfo()->get(renamed));
    }
    // A new map of a long name: made here, uploaded under its name.
    const QString fresh = nameOfBytes(QStringLiteral("\u65b0"), 252);
    const QString created =
        nextcloud->webDAVProvider()->createNewFile(fresh, QStringLiteral("/Quorvix"), QByteArray("fresh"));
    ASSERT_EQ(created, QStringLiteral("/Quorvix/") + fresh);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/") + fresh), QByteArray("fresh"));
    // Its name is known as taken without asking the server.
    EXPECT_TRUE(nextcloud->fileExistsInParentFolder(fresh, QStringLiteral("/Quorvix"), false));
}

// A map whose name the server holds in decomposed form (as some systems'
// clients write names) is reached under that form; a composed name still works.
TEST_P(WebDavServers, DecomposedAndComposedNames) {
    connect();
    for (const QString &name : {QStringLiteral("Caf\u0065\u0301 plan.qvrx"), QStringLiteral("Caf\u00e9 plan.qvrx")}) {
        const bool decomposed = name.contains(QChar(0x0301));
        SCOPED_TRACE(decomposed ? "decomposed" : "composed");
        server().reset();
        const QString path = QStringLiteral("/Quorvix/") + name;
        writeOnServer(path, "accented");
        open(path);
        EXPECT_EQ(readLocal(path), QByteArray("accented"));
        writeLocal(path, "accented edit");
        const WebDavSyncReport report = sync(path, CloudSyncMode::Sync);
        EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
        EXPECT_EQ(serverFiles(), QStringList{name}) << "not saved under the server's own name";
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/") + name), QByteArray("accented edit"));
        // Typed composed, the name is taken in either form.
        EXPECT_TRUE(nextcloud->fileExistsInParentFolder(QStringLiteral("caf\u00e9 PLAN.qvrx"),
                                                        QStringLiteral("/Quorvix"), false));
        const QString renamedName = decomposed ? QStringLiteral("Renamed e\u0301.qvrx") : QStringLiteral("Renamed.qvrx");
        rename(path, renamedName);
        EXPECT_EQ(serverFiles(), QStringList{renamedName});
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/") + renamedName), QByteArray("accented edit"));
        EXPECT_EQ(readLocal(QStringLiteral("/Quorvix/") + renamedName), QByteArray("accented edit"));
        EXPECT_FALSE(nextcloud->fileExistsInParentFolder(name, QStringLiteral("/Quorvix"), false));
    }
}

// Someone else's change slipped in between our look and our PUT, or right
// after the PUT: Apache refuses the conditional PUT, nginx and rclone take
// it whatever it carries; either way both versions stay.
TEST_P(WebDavServers, ChangeSlippedInAroundTheUploadKeepsBothVersions) {
    if (GetParam().tls)
        GTEST_SKIP() << "the forwarding proxy speaks plain HTTP";
    WebDavForwardingProxy proxy(server().address());
    connect(proxy.address());
    enum class When { BeforeThePut, AfterThePut };
    for (const When when : {When::BeforeThePut, When::AfterThePut}) {
        SCOPED_TRACE(when == When::BeforeThePut ? "before the PUT" : "after the PUT");
        proxy.setScript(nullptr);
        server().reset();
        writeOnServer(WebDavPlan, "common version");
        open(WebDavPlan);
        writeLocal(WebDavPlan, "my version");
        // The job reads the version (PROPFIND), reads it again just before the
        // PUT, puts, and reads it once more: the change comes before the second
        // or the third reading.
        int propfinds = 0;
        bool slipped = false;
        proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            if (request.method == "PROPFIND" && request.path.endsWith(QStringLiteral("/Quorvix/Plan.qvrx"))) {
                ++propfinds;
                if ((when == When::BeforeThePut && propfinds == 2) || (when == When::AfterThePut && propfinds == 3)) {
                    slipped = true;
                    writeOnServer(WebDavPlan, "their version, written meanwhile");
                }
            }
            return std::nullopt;
        });
        const WebDavSyncReport report = sync(WebDavPlan, CloudSyncMode::Sync);
        EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
        EXPECT_TRUE(slipped);
        proxy.setScript(nullptr);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")),
                  QByteArray("their version, written meanwhile"));
        // The conflict copy (a second one takes the next free name).
        QStringList copies;
        for (const QString &file : serverFiles()) {
            if (file.startsWith(QStringLiteral("Plan Conflict Copy")) &&
                server().readData(QStringLiteral("Quorvix/") + file) == "my version")
                copies << file;
        }
        EXPECT_EQ(copies.size(), 1) << serverFiles().join(QStringLiteral(", ")).toStdString();
        // Theirs comes down at the next sync.
        const WebDavSyncReport next = sync(WebDavPlan, CloudSyncMode::Sync);
        EXPECT_TRUE(next.error.isNull()) << next.error.toStdString();
        EXPECT_EQ(readLocal(WebDavPlan), QByteArray("their version, written meanwhile"));
    }
}

// The server's certificate is signed by a CA of its own: trusted when the CA
// is given as the system's tools take it (SSL_CERT_FILE), else the sign-in
// says whose certificate is not trusted.
TEST_P(WebDavServers, CertificateTrustedThroughTheSystemsStore) {
    if (!GetParam().tls)
        GTEST_SKIP() << "plain HTTP";
    const QList<QSslCertificate> trusted = cloudTrustedCaCertificates();
    EXPECT_TRUE(trusted.contains(server().caCertificates().value(0)));
    connect();

    // A connection made anew, as after signing out: no earlier success counts.
    NextCloud::releaseShared();
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("NextCloud.initialization.success"));
    const CertFileScope without{QString()};
    EXPECT_FALSE(cloudTrustedCaCertificates().contains(server().caCertificates().value(0)));
    makeNextcloud();
    prompt.answer = WebDAVCredentialData::credentialDataWithServer(url().toString(), server().user(),
                                                                   server().password());
    nextcloud->authorize(nullptr);
    prompt.answer.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.asked.size() == 2; }, 20000));
    const QString error = prompt.asked.last().error;
    EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.1"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Quorvix WebDAV test CA"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("not trusted"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("password"))) << error.toStdString();
    EXPECT_EQ(prompt.asked.last().server, url().toString());
    EXPECT_EQ(prompt.asked.last().username, server().user());
    EXPECT_FALSE(nextcloud->isAuthorized());
}

INSTANTIATE_TEST_SUITE_P(Servers, WebDavServers, ::testing::ValuesIn(AllServers), caseName);

// ---- what a failed sign-in says, through the connect dialog ----

class WebDavSignInErrors : public WebDavFixture {
protected:
    // Connects through the dialog with the address; the dialog's second
    // showing carries the failure.
    QString failureFor(const QString &server, const QString &password = QStringLiteral("secret"),
                       const std::function<void()> &whileWaiting = {}) {
        makeNextcloud();
        prompt.asked.clear();
        prompt.answer = WebDAVCredentialData::credentialDataWithServer(server, QStringLiteral("ann"), password);
        nextcloud->authorize(nullptr);
        prompt.answer.reset();
        const bool asked = QTest::qWaitFor(
            [&] {
                if (whileWaiting)
                    whileWaiting();
                return prompt.asked.size() >= 2;
            },
            20000);
        EXPECT_TRUE(asked) << "the dialog was not shown again for " << server.toStdString();
        EXPECT_FALSE(nextcloud->isAuthorized());
        NextCloud::releaseShared();
        return prompt.asked.value(1).error;
    }
};

TEST_F(WebDavSignInErrors, EachFailureSaysWhatFailed) {
    // Refused: a loopback port nobody listens on.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QString refused = failureFor(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    EXPECT_EQ(refused, stringWithObjectFormat(localizedString(QStringLiteral("webdav_sign_in_connection_refused_fmt")),
                                              {QStringLiteral("127.0.0.1:%1").arg(closedPort)}));

    // A server that takes the connection and never answers: the time runs out on the clock.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held << socket;
    });
    const QString timedOut = failureFor(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()),
                                        QStringLiteral("secret"), [&] { clock.advance(30); });
    EXPECT_EQ(timedOut, stringWithObjectFormat(localizedString(QStringLiteral("webdav_sign_in_timed_out_fmt")),
                                               {QStringLiteral("127.0.0.1:%1").arg(silent.serverPort())}));
    qDeleteAll(held);

    // A name that does not resolve: no test asks a name server (none is on
    // loopback), so the answer the HTTP layer gives for it is told here.
    WebDAVResult notFound;
    notFound.http.error = CloudHttpErrorKind::Network;
    notFound.http.connectFailure = CloudHttpConnectFailure::HostNotFound;
    notFound.http.errorText = QStringLiteral("Host not found");
    const QString unknown = WebDAVCloud::signInFailureMessage(notFound, QStringLiteral("https://dav.example:8443/x"),
                                                              QStringLiteral("ann"));
    EXPECT_EQ(unknown, stringWithObjectFormat(localizedString(QStringLiteral("webdav_sign_in_unknown_host_fmt")),
                                              {QStringLiteral("dav.example")}));

    for (const QString &message : {refused, timedOut, unknown})
        EXPECT_FALSE(message.contains(QStringLiteral("password"))) << message.toStdString();
}

TEST_F(WebDavSignInErrors, OnlyARefusedPasswordSpeaksOfIt) {
    WebDavTestServer server;
    QUORVIX_REQUIRE_TOOL(WebDavTestServer::available(Kind::Apache), "Apache httpd and openssl");
    QString error;
    ASSERT_TRUE(server.start(Kind::Apache, &error)) << error.toStdString();
    const QString refused = failureFor(server.address().toString(), QStringLiteral("wrong password"));
    EXPECT_TRUE(refused.contains(QStringLiteral("user name “ann” or its password"))) << refused.toStdString();
    // Asked again with the user name kept; the feedback shows the same text.
    EXPECT_EQ(prompt.asked.value(1).username, QStringLiteral("ann"));
    EXPECT_EQ(prompt.asked.value(1).server, server.address().toString());
    ASSERT_FALSE(feedback.shown.isEmpty());
    EXPECT_EQ(feedback.shown.last().second, refused);
}

} // namespace quorvix::test
