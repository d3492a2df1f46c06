#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/quorvix_application.h"
#include "app/single_instance.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// Points the runtime folder at a folder of the test's own for the life of the object.
struct ScopedRuntimeDir {
    QTemporaryDir dir;
    QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    explicit ScopedRuntimeDir(QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner) {
        QFile::setPermissions(dir.path(), permissions);
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    }
    ~ScopedRuntimeDir() { qputenv("XDG_RUNTIME_DIR", old); }
};

} // namespace

TEST(SingleInstance, ALaterStartHandsItsArgumentsToTheFirst) {
    ScopedRuntimeDir runtime;
    SingleInstance first(QStringLiteral("quorvix-test"));
    ASSERT_EQ(first.claim(), SingleInstance::Role::Primary);
    EXPECT_EQ(QFileInfo(first.privateDirectory()).permissions() & 0x0077, 0);
    // The socket is the owner's alone, and nothing else is left in the folder but the lock.
    EXPECT_EQ(QFileInfo(first.socketPath()).permissions() & 0x0077, 0);
    EXPECT_EQ(QDir(first.privateDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList({"quorvix-test.lock", "quorvix-test.socket"}));
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    SingleInstance second(QStringLiteral("quorvix-test"));
    ASSERT_EQ(second.claim(), SingleInstance::Role::Secondary);
    const QStringList arguments = {"/maps/Plan ünï.qvrx", "quorvix-signin://oauth/callback?code=1"};
    bool delivered = false;
    // The first process answers from its event loop, the second waits on its own thread.
    std::thread sender([&] { delivered = second.sendToPrimary(arguments, 5000); });
    EXPECT_TRUE(received.wait(5000));
    sender.join();
    EXPECT_TRUE(delivered);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toStringList(), arguments);
}

// A first process too busy to answer in time (a long import, stopped in a debugger) finds the
// later start gone once it reads the request: the start has already said the hand-over failed, so
// the files are not opened behind the user's back (a second try would import them twice).
TEST(SingleInstance, ARequestWhoseSenderGaveUpIsNotDelivered) {
    ScopedRuntimeDir runtime;
    SingleInstance first(QStringLiteral("quorvix-test"));
    ASSERT_EQ(first.claim(), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);
    SingleInstance second(QStringLiteral("quorvix-test"));
    ASSERT_EQ(second.claim(), SingleInstance::Role::Secondary);
    // The first process runs no event loop while the second waits: the second gives up.
    bool delivered = true;
    std::thread([&] { delivered = second.sendToPrimary({QStringLiteral("/maps/Gave up.mm")}, 300); }).join();
    EXPECT_FALSE(delivered);

    // Back in its event loop the first reads the two requests in turn: only the one whose sender
    // waited for the answer is delivered.
    std::thread sender([&] { delivered = second.sendToPrimary({QStringLiteral("/maps/Waited.mm")}, 5000); });
    EXPECT_TRUE(received.wait(5000));
    sender.join();
    EXPECT_TRUE(delivered);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toStringList(), QStringList{QStringLiteral("/maps/Waited.mm")});
}

// A selection of more files than one message holds (by count or by size) reaches the first process
// whole and in order, where the files after the 256th were dropped while the start said it had
// handed them over, and a selection of long names failed as if the first process did not answer.
TEST(SingleInstance, MoreFilesThanOneMessageHoldsAllArrive) {
    ScopedRuntimeDir runtime;
    SingleInstance first(QStringLiteral("quorvix-test"));
    ASSERT_EQ(first.claim(), SingleInstance::Role::Primary);
    QStringList received;
    QObject::connect(&first, &SingleInstance::argumentsReceived,
                     [&received](const QStringList &arguments) { received += arguments; });
    SingleInstance second(QStringLiteral("quorvix-test"));
    ASSERT_EQ(second.claim(), SingleInstance::Role::Secondary);
    const struct {
        const char *name;
        int count;
        int nameLength;
    } cases[] = {{"many files", 600, 20}, {"long names", 100, 4000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        QStringList arguments;
        for (int i = 0; i < c.count; ++i)
            arguments << QStringLiteral("/maps/%1-").arg(i) + QString(c.nameLength, QLatin1Char('x')) + ".mm";
        bool delivered = false;
        std::thread sender([&] { delivered = second.sendToPrimary(arguments, 5000); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= arguments.size(); }, 10000));
        sender.join();
        EXPECT_TRUE(delivered);
        EXPECT_EQ(received.size(), arguments.size());
        EXPECT_TRUE(received == arguments) << "not the files sent, in their order";
    }
}

TEST(SingleInstance, NoClaimWhenTheFolderIsALinkElsewhere) {
    ScopedRuntimeDir runtime;
    QTemporaryDir elsewhere;
    QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(runtime.dir.path()).filePath("quorvix-test")));
    SingleInstance instance(QStringLiteral("quorvix-test"));
    EXPECT_EQ(instance.claim(), SingleInstance::Role::Unavailable);
}

TEST(SingleInstance, AFirstProcessThatDiedLeavesNoClaimBehind) {
    ScopedRuntimeDir runtime;
    const QString folder = SingleInstance(QStringLiteral("quorvix-test")).privateDirectory();
    ASSERT_FALSE(folder.isEmpty());
    // A process takes the lock and ends without letting it go.
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(QDir(folder).filePath("quorvix-test.lock"));
        lock.setStaleLockTime(0);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(QDir(folder).filePath("quorvix-test.lock")));
    SingleInstance next(QStringLiteral("quorvix-test"));
    EXPECT_EQ(next.claim(), SingleInstance::Role::Primary);
}

TEST(LaunchRequest, ArgumentsBecomeAbsoluteFilesAndUrls) {
    const LaunchRequest request = LaunchRequest::fromArguments(
        {"plan.qvrx", "../other/map.qvrx", "/abs/x.qvrx", "file:///abs/y%20z.qvrx",
         "quorvix-signin://cb?code=1", "--some-option", ""},
        "/home/u/maps");
    EXPECT_EQ(request.files, QStringList({"/home/u/maps/plan.qvrx", "/home/u/other/map.qvrx", "/abs/x.qvrx",
                                          "/abs/y z.qvrx"}));
    ASSERT_EQ(request.urls.size(), 1);
    EXPECT_EQ(request.urls.first().scheme(), "quorvix-signin");
    // Handed over and read back on the other side: the same request.
    const LaunchRequest again = LaunchRequest::fromArguments(request.toArguments(), "/");
    EXPECT_EQ(again.files, request.files);
    EXPECT_EQ(again.urls, request.urls);
}

// A file whose name begins with "-" is named after "--", where every such argument was dropped
// without a word and the start showed no file; an option before it is said to be ignored.
TEST(LaunchRequest, AfterADoubleDashANameBeginningWithADashIsAFile) {
    const LaunchRequest request =
        LaunchRequest::fromArguments({"-dash.mm", "plan.qvrx", "--", "-dash.mm", "--", "-"}, "/home/u");
    EXPECT_EQ(request.files,
              QStringList({"/home/u/plan.qvrx", "/home/u/-dash.mm", "/home/u/--", "/home/u/-"}));
    EXPECT_EQ(request.ignoredOptions, QStringList{"-dash.mm"});
    const LaunchRequest again = LaunchRequest::fromArguments(request.toArguments(), "/");
    EXPECT_EQ(again.files, request.files);
}

// A name with a colon reads as an address; a file or folder of that name where the
// command runs is what the user meant, while a name that is nowhere stays an address.
TEST(LaunchRequest, ANameWithAColonThatIsThereIsAFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(QFile(folder.filePath("plan:v2.qvrx")).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir(folder.path()).mkdir("notes:old"));
    const LaunchRequest request =
        LaunchRequest::fromArguments({"plan:v2.qvrx", "notes:old", "gone:map.qvrx"}, folder.path());
    EXPECT_EQ(request.files, QStringList({folder.filePath("plan:v2.qvrx"), folder.filePath("notes:old")}));
    ASSERT_EQ(request.urls.size(), 1);
    EXPECT_EQ(request.urls.first().scheme(), "gone");
    const LaunchRequest again = LaunchRequest::fromArguments(request.toArguments(), "/");
    EXPECT_EQ(again.files, request.files);
}

// ---- one application per data root ----

TEST(DataRootLock, ASecondLockOnTheRootIsRefusedAndNamesItsHolder) {
    ScopedRuntimeDir runtime;
    QTemporaryDir root;
    auto first = std::make_unique<DataRootLock>(root.path());
    ASSERT_TRUE(first->tryLock());
    DataRootLock second(root.path());
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(second.holderDescription().contains(QString::number(QCoreApplication::applicationPid())))
        << second.holderDescription().toStdString();
    // No hand-over recorded: nobody to give files to.
    EXPECT_TRUE(second.holderSocket().isEmpty());

    SingleInstance instance(QStringLiteral("quorvix-test"));
    ASSERT_EQ(instance.claim(), SingleInstance::Role::Primary);
    first->recordHandOver(instance.socketPath());
    EXPECT_EQ(second.holderSocket(), instance.socketPath());
    // A record that points elsewhere than a private folder of this user is not followed.
    QFile record(first->lockFilePath() + QStringLiteral(".socket"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write("/tmp/elsewhere.socket");
    record.close();
    EXPECT_TRUE(second.holderSocket().isEmpty());

    first.reset();
    EXPECT_TRUE(second.tryLock());
}

TEST(DataRootLock, AHolderThatDiedLeavesTheRootFree) {
    QTemporaryDir root;
    const pid_t child = ::fork();
    if (child == 0) {
        DataRootLock lock(root.path());
        ::_exit(lock.tryLock() ? 0 : 1); // ends without letting go
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    DataRootLock next(root.path());
    EXPECT_TRUE(next.tryLock());
}

namespace {

// Starts the application over a data root with a runtime folder of its own, or, without a private
// one, with the runtime folder Qt falls back to open to others.
struct SecondProcess {
    QProcess process;
    QTemporaryDir runtime;
    SecondProcess(const QString &dataRoot, const QStringList &arguments, bool privateRuntime = true) {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (privateRuntime) {
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        } else {
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            environment.insert(QStringLiteral("TMPDIR"), runtime.path());
            const QString open = runtime.filePath(QStringLiteral("runtime-") +
                                                  QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name));
            QDir().mkdir(open);
            QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther);
        }
        environment.insert(QStringLiteral("QUORVIX_DATA_ROOT"), dataRoot);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), runtime.filePath(QStringLiteral("home")));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUORVIX_TEST_SHELL_PATH), arguments);
    }
    // Waits with the event loop running, so that this process can answer a hand-over.
    bool finished() {
        return QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, 60000);
    }
};

} // namespace

TEST(DataRootLock, ALaterStartWithAnotherRuntimeFolderHandsOverOrSaysWhoHoldsTheRoot) {
    ScopedRuntimeDir runtime;
    QTemporaryDir root;
    DataRootLock lock(root.path());
    ASSERT_TRUE(lock.tryLock());

    // Nobody to hand over to: it says which process holds the root and ends.
    SecondProcess refused(root.path(), {QStringLiteral("/maps/Plan.qvrx")});
    ASSERT_TRUE(refused.finished());
    EXPECT_EQ(refused.process.exitCode(), 1);
    const QString said = QString::fromUtf8(refused.process.readAllStandardError());
    EXPECT_TRUE(said.contains(QString::number(QCoreApplication::applicationPid()))) << said.toStdString();
    EXPECT_TRUE(said.contains(root.path())) << said.toStdString();

    // With the holder listening: the files are handed over.
    SingleInstance instance(QStringLiteral("quorvix-test"));
    ASSERT_EQ(instance.claim(), SingleInstance::Role::Primary);
    lock.recordHandOver(instance.socketPath());
    QSignalSpy received(&instance, &SingleInstance::argumentsReceived);
    SecondProcess handed(root.path(), {QStringLiteral("/maps/Plan.qvrx")});
    ASSERT_TRUE(handed.finished());
    EXPECT_EQ(handed.process.exitCode(), 0) << handed.process.readAllStandardError().toStdString();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toStringList(), QStringList{QStringLiteral("/maps/Plan.qvrx")});
}

// With no private runtime folder the first application listens in a private folder of its data
// root: a later start on that root hands its files over and ends, where it failed with the root
// named as in use by a Quorvix it could not reach.
TEST(DataRootLock, WithoutAPrivateRuntimeFolderALaterStartStillHandsOver) {
    QTemporaryDir root;
    SecondProcess first(root.path(), {}, false);
    const QString record = DataRootLock(root.path()).lockFilePath() + QStringLiteral(".socket");
    const bool listening = QTest::qWaitFor([&] { return QFile::exists(record); }, 60000);
    SecondProcess later(root.path(), {QStringLiteral("/maps/Plan.qvrx")}, false);
    const bool laterEnded = later.finished();
    first.process.terminate();
    if (!first.finished())
        first.process.kill();
    ASSERT_TRUE(listening) << first.process.readAllStandardError().toStdString();
    ASSERT_TRUE(laterEnded);
    EXPECT_EQ(later.process.exitCode(), 0) << later.process.readAllStandardError().toStdString();
}

// While the first process quits it takes no files: a later start is refused, says so and
// ends with a failure, and nothing reaches the first.
TEST(DataRootLock, ALaterStartRefusedByAQuittingHolderFailsAndDeliversNothing) {
    ScopedRuntimeDir runtime;
    QTemporaryDir root;
    DataRootLock lock(root.path());
    ASSERT_TRUE(lock.tryLock());
    SingleInstance instance(QStringLiteral("quorvix-test"));
    ASSERT_EQ(instance.claim(), SingleInstance::Role::Primary);
    lock.recordHandOver(instance.socketPath());
    bool accepting = false;
    instance.setAcceptance([&accepting] { return accepting; });
    QSignalSpy received(&instance, &SingleInstance::argumentsReceived);

    SecondProcess refused(root.path(), {QStringLiteral("/maps/Plan.qvrx")});
    ASSERT_TRUE(refused.finished());
    EXPECT_EQ(refused.process.exitCode(), 1);
    EXPECT_TRUE(received.isEmpty());

    accepting = true;
    SecondProcess handed(root.path(), {QStringLiteral("/maps/Plan.qvrx")});
    ASSERT_TRUE(handed.finished());
    EXPECT_EQ(handed.process.exitCode(), 0) << handed.process.readAllStandardError().toStdString();
    EXPECT_EQ(received.size(), 1);
}
