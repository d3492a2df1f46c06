// The second halves of the user operations every cloud service shares: the
// downloader's report reaches the operation's hook, a failed download is
// shown with the service's icon, and a duplicate or its failure is logged.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "cloud_test_support.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Records the hooks of the operations on a downloaded copy.
class OperationsRecordingCloud : public FakeCloudService {
public:
    using FakeCloudService::FakeCloudService;

    // Answers from a public field, as do the PDF handler, the plan and the created id below, so a
    // test sets up the service by assigning fields before it runs an operation.
    QImage downloadErrorIcon() const override { return errorIcon; }
    PdfLinkHandler pdfLinkHandler() const override { return pdfHandler; }
    QString openedDocumentName(const QString &fileId) override { return QStringLiteral("name of ") + fileId; }
    // Ids listed in `uncached` get a null path, which stands for a document without a local copy;
    // other ids keep the path the base fake gives them.
    QString cachedFilePathForFileId(const QString &fileId) const override {
        return uncached.contains(fileId) ? QString() : FakeCloudService::cachedFilePathForFileId(fileId);
    }
    void offlineCopyDownloaded(const QString &fileId) override {
        calls << QStringLiteral("offline ") + fileId;
    }
    // Logs before it answers, so the request shows in `calls` even when `plan` is empty and the
    // duplicate goes no further.
    std::optional<DuplicatePlan> duplicatePlan(const QString &fileId) override {
        calls << QStringLiteral("plan ") + fileId;
        return plan;
    }
    // Puts name, folder and content into one entry, so a single comparison checks all three. The
    // multi-argument arg() fills the places in one pass, so a percent sign in a file name is not
    // taken for a place.
    QString createDuplicate(const DuplicatePlan &made, const QByteArray &data) override {
        calls << QStringLiteral("create %1 in %2: %3")
                     .arg(made.copyName, made.parentFolderId, QString::fromUtf8(data));
        return createdId;
    }
    void doImportNonNativeMindMap(const QString &fileId, const QString &editorId) override {
        calls << QStringLiteral("import %1@%2").arg(fileId, editorId);
    }

    QImage errorIcon;
    PdfLinkHandler pdfHandler;
    QStringList uncached;
    // Empty until a test sets it; an operation that asks for a plan then ends without a "create"
    // entry.
    std::optional<DuplicatePlan> plan;
    // Null until set, and a null id is how this fake says that the copy could not be made.
    QString createdId;
    // Hook calls in the order they came. They pile up over the life of the service, so a test that
    // compares the whole list clears it between runs.
    QStringList calls;
};

class CloudUserOperationsTest : public CloudFixture {
protected:
    // Builds the service on the fixture's clock, network and paths, which it reaches through plain
    // pointers, so the fixture's objects must outlive it.
    std::shared_ptr<OperationsRecordingCloud> readyRecordingService() {
        CloudServiceEnvironment environment;
        environment.clock = &clock;
        environment.network = &network;
        environment.paths = paths.get();
        auto service = CloudService::make<OperationsRecordingCloud>(environment, &remote);
        services << service;
        service->initiateSession();
        // qWaitFor keeps the event loop running while it waits, up to 30 seconds. The check is an
        // EXPECT because an ASSERT returns without a value and so cannot stand in a function that
        // answers one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
        return service;
    }
    // A ready service whose cached copies are the files of `cache`, with the folder `folder` made there.
    std::shared_ptr<OperationsRecordingCloud> serviceCachingIn(const QTemporaryDir &cache,
                                                               const QString &folder) {
        EXPECT_TRUE(cache.isValid());
        auto service = readyRecordingService();
        // Set once the session is ready. The temporary folder is deleted with `cache`, so the
        // caller must keep that object for as long as it uses the cached files.
        service->cacheDirectory = cache.path();
        QDir().mkpath(cache.filePath(folder));
        return service;
    }
    // Reports the downloader's answer for a user task that runs, as the downloader does.
    static void finishDownload(OperationsRecordingCloud *service, const QString &fileId,
                               const QVariantMap &userInfo, const QString &error = QString()) {
        CloudFileSynchronizerPtr downloader = service->downloader();
        // The task is registered before its completion is reported; otherwise the tests' checks
        // that userTasks() is empty would hold without showing that anything had ended.
        service->userTaskStarted(downloader);
        service->syncCompleted(downloader.get(), fileId, userInfo, error);
    }
};

} // namespace

TEST_F(CloudUserOperationsTest, EachOperationReachesItsHookAndEndsTheUserTask) {
    auto service = readyRecordingService();
    QStringList pdfLinks;
    service->pdfHandler = [&](const QString &link) {
        pdfLinks << link;
        return true;
    };
    // One download to report and the complete list of recorded hook calls expected from it; an
    // empty list means that no recording hook may run.
    struct Case {
        int operation;
        QString fileId;
        QStringList calls;
    };
    // Row 2 records no call because its effect shows in `pdfLinks` instead. Row 4 ends after the
    // plan request because `plan` was left empty.
    const QList<Case> cases = {
        {2, QStringLiteral("/Docs/a.pdf"), {}},
        {3, QStringLiteral("/Maps/a.qvrx"), {QStringLiteral("offline /Maps/a.qvrx")}},
        {4, QStringLiteral("/Maps/a.qvrx"), {QStringLiteral("plan /Maps/a.qvrx")}},
        {5, QStringLiteral("/Maps/a.qvrx"), {}}, // no target provider: nothing is copied
        {6, QStringLiteral("/Maps/a.opml"), {QStringLiteral("import /Maps/a.opml@E1")}},
        {9, QStringLiteral("/Maps/a.qvrx"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        // One service runs all the rows, so the calls of the row before must go first.
        service->calls.clear();
        // Each row gets the same editor id and params, whether or not its operation uses them; of
        // the recorded calls only the import names the editor.
        finishDownload(service.get(), c.fileId,
                       {{QStringLiteral("operation"), c.operation},
                        {QStringLiteral("editorId"), QStringLiteral("E1")},
                        {QStringLiteral("params"), QStringLiteral("page=3")}});
        EXPECT_EQ(service->calls, c.calls);
        EXPECT_TRUE(service->userTasks().isEmpty());
    }
    // Checked after the loop, so exactly one link also shows that no other row reached the PDF
    // handler. The cached path and the params are joined as a fragment: /cache/Docs/a.pdf and
    // page=3 give /cache/Docs/a.pdf#page=3.
    EXPECT_EQ(pdfLinks, QStringList({QStringLiteral("/cache/Docs/a.pdf#page=3")}));
    EXPECT_TRUE(feedback.shown.isEmpty());
}

TEST_F(CloudUserOperationsTest, AFailedDownloadIsShownWithTheServicesIconAndRunsNoOperation) {
    auto service = readyRecordingService();
    service->errorIcon = QImage(4, 4, QImage::Format_ARGB32);
    // A new QImage of a given size has uninitialized pixels, and the comparison at the end goes by
    // content, so the icon needs a defined colour.
    service->errorIcon.fill(Qt::red);
    // Operation 3 logs an "offline" call when its download succeeds, so an empty `calls` shows
    // that the error stopped it.
    finishDownload(service.get(), QStringLiteral("/Maps/a.qvrx"), {{QStringLiteral("operation"), 3}},
                   QStringLiteral("The file is gone."));
    EXPECT_TRUE(service->calls.isEmpty());
    EXPECT_TRUE(service->userTasks().isEmpty());
    ASSERT_EQ(feedback.items.size(), 1);
    EXPECT_EQ(feedback.items.first()->title(),
              localizedString(QStringLiteral("error_title_error_opening_document")));
    EXPECT_EQ(feedback.items.first()->message(), "The file is gone.");
    EXPECT_EQ(feedback.items.first()->image(), service->errorIcon);
}

TEST_F(CloudUserOperationsTest,
       ADocumentWithoutCachedCopyIsReportedUnderItsNameAndNeverReachesThePdfHandler) {
    auto service = readyRecordingService();
    int pdfCalls = 0;
    // Counts the call and answers true in one expression, as a handler that took the link would.
    service->pdfHandler = [&](const QString &) { return ++pdfCalls > 0; };
    service->uncached << QStringLiteral("/Docs/gone.pdf");
    service->openCachedDocument(QStringLiteral("/Docs/gone.pdf"), QStringLiteral("page=2"));
    EXPECT_EQ(pdfCalls, 0);
    ASSERT_EQ(feedback.shown.size(), 1);
    // The text comes from openedDocumentName(), so the "name of" prefix shows that the message
    // uses the document's name and not its bare id.
    EXPECT_EQ(feedback.shown.first(),
              std::make_pair(localizedString(QStringLiteral("error_title_error_opening_document")),
                             QStringLiteral("name of /Docs/gone.pdf")));
}

// A cached document opens only once the user confirms it; one declined, or shown in its folder
// instead, is no failure, while a program is refused and said.
TEST_F(CloudUserOperationsTest, ACachedDocumentTheUserDeclinesToOpenIsNoFailure) {
    QTemporaryDir cache;
    auto service = serviceCachingIn(cache, QStringLiteral("Docs"));
    // Both files exist in the cache, so what differs below comes from their kind and not from a
    // missing copy. Each is closed, and so written out, when its QFile goes out of scope.
    for (const char *name : {"Docs/notes.txt", "Docs/setup.sh"}) {
        QFile file(cache.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(file.fileName().endsWith(QLatin1String(".sh")) ? "#!/bin/sh\necho hi\n" : "notes\n");
    }
    LinkOpener &opener = LinkOpener::instance();
    QStringList opened, asked;
    opener.setBackend([&](const QUrl &url) {
        opened << url.toLocalFile();
        return true;
    });
    // Answers as a user who declines, and notes the path so that the test can tell a question
    // asked from one left out.
    opener.setFileConfirmation([&](const QString &path) {
        asked << path;
        return false;
    });
    service->openCachedDocument(QStringLiteral("/Docs/notes.txt"), QString());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(feedback.shown.isEmpty());

    service->openCachedDocument(QStringLiteral("/Docs/setup.sh"), QString());
    // Still the one question from the text file: the script is refused before the user is asked,
    // and the refusal is what feedback shows.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(feedback.shown.size(), 1);
    // The opener is shared by the whole process and its callbacks hold references to locals of
    // this test, so both must go before it returns. The checks above are EXPECTs, which carry on
    // after a failure, so this is reached.
    opener.setBackend(nullptr);
    opener.setFileConfirmation(nullptr);
}

TEST_F(CloudUserOperationsTest, ADuplicateOpensAndIsLoggedAndAFailureLogsThePlansMessage) {
    QTemporaryDir cache;
    auto service = serviceCachingIn(cache, QStringLiteral("Maps"));
    QFile original(cache.filePath(QStringLiteral("Maps/Plan.qvrx")));
    ASSERT_TRUE(original.open(QIODevice::WriteOnly));
    original.write("plan data");
    // Closing flushes the data; the operation reads the file by its path and would otherwise find
    // it empty.
    original.close();
    QImage failureIcon(2, 2, QImage::Format_ARGB32);
    failureIcon.fill(Qt::blue);
    // The last two members matter only when the copy fails: they come back as the message and the
    // image of the logged entry.
    service->plan =
        CloudService::DuplicatePlan{original.fileName(), QStringLiteral("Plan Copy.qvrx"),
                                    QStringLiteral("/Maps"), QStringLiteral("the copy's name"), failureIcon};

    service->createdId = QStringLiteral("/Maps/Plan Copy.qvrx");
    service->doDuplicateFile(QStringLiteral("/Maps/Plan.qvrx"), QStringLiteral("E1"));
    // Looks at the last call because the plan request is logged before it. The data in the entry
    // shows that the cached original was read.
    EXPECT_EQ(service->calls.last(), "create Plan Copy.qvrx in /Maps: plan data");
    EXPECT_EQ(service->opened, QStringList({QStringLiteral("/Maps/Plan Copy.qvrx@E1")}));
    ASSERT_EQ(FeedbackCenter::feedbackCenter().count(), 1);
    const auto made = FeedbackCenter::feedbackCenter().items().first();
    EXPECT_EQ(made->title(), "“Plan Copy.qvrx” has been duplicated");
    EXPECT_EQ(made->message(), "/Maps/Plan Copy.qvrx");
    EXPECT_EQ(made->state(), FeedbackStateInfo);

    // The plan stays the same and only the created id turns null, so the different outcome comes
    // from the failed creation alone.
    service->createdId = QString();
    service->doDuplicateFile(QStringLiteral("/Maps/Plan.qvrx"), QStringLiteral("E1"));
    ASSERT_EQ(FeedbackCenter::feedbackCenter().count(), 2);
    // The log puts the newest entry first, so this is the failure and the earlier success now
    // stands behind it.
    const auto failed = FeedbackCenter::feedbackCenter().items().first();
    EXPECT_EQ(failed->title(), localizedString(QStringLiteral("db_duplicate_error")));
    EXPECT_EQ(failed->message(), "the copy's name");
    EXPECT_EQ(failed->image(), failureIcon);
    // Still the one document opened by the successful run.
    EXPECT_EQ(service->opened.size(), 1);

    // Without a readable cached original nothing is made and nothing logged.
    service->plan->cachePath = cache.filePath(QStringLiteral("Maps/Missing.qvrx"));
    service->calls.clear();
    service->doDuplicateFile(QStringLiteral("/Maps/Missing.qvrx"), QStringLiteral("E1"));
    // The plan is asked for, but no "create" follows, since its cache path names a file that does
    // not exist.
    EXPECT_EQ(service->calls, QStringList({QStringLiteral("plan /Maps/Missing.qvrx")}));
    EXPECT_EQ(FeedbackCenter::feedbackCenter().count(), 2);
}
