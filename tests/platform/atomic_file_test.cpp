// The one way files are replaced: whole or not at all, with the system's
// reason when the disk refuses the bytes.
#include <gtest/gtest.h>

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

QByteArray payload(int size) {
    QByteArray data;
    for (int i = 0; data.size() < size; ++i)
        data += QByteArray::number(i) + ' ';
    return data.left(size);
}

} // namespace

TEST(AtomicFile, ReplacesTheFileWholeKeepingItsPermissionsAndFollowingALink) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.qvrx"));
    FileStamp stamp;
    QString reason;
    ASSERT_TRUE(writeFileAtomically(path, "first", &reason, &stamp)) << reason.toStdString();
    EXPECT_EQ(fileBytes(path), "first");
    EXPECT_EQ(stamp, fileStampOfPath(path));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup));

    const QByteArray big = payload(200000);
    ASSERT_TRUE(writeFileAtomically(path, big, nullptr, &stamp));
    EXPECT_EQ(fileBytes(path), big);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A new version is a new file, even with the same size and content.
    const FileStamp before = stamp;
    ASSERT_TRUE(writeFileAtomically(path, big, nullptr, &stamp));
    EXPECT_NE(stamp.inode, before.inode);
    EXPECT_EQ(stamp.size, before.size);

    // A link is followed: its target gets the bytes, the link stays.
    const QString link = dir.filePath(QStringLiteral("link.qvrx"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(writeFileAtomically(link, "through the link"));
    EXPECT_EQ(fileBytes(path), "through the link");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileNamesIn(dir.path()),
              (QStringList{QStringLiteral("link.qvrx"), QStringLiteral("map.qvrx")}));
}

TEST(AtomicFile, KeepsTheOwnerGroupAndPermissionsOfTheFileItReplaces) {
    // Another owner and group than a new file of this process gets: any for the
    // super-user, otherwise one of the user's other groups.
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (owner == 0) {
        owner = 4321;
        group = 4322;
    } else {
        std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
        groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
        const auto other =
            std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
        if (other == groups.end())
            GTEST_SKIP() << "the user has no second group to give a file";
        group = *other;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared map.qvrx"));
    const QString link = dir.filePath(QStringLiteral("link.qvrx"));
    ASSERT_TRUE(QFile::link(path, link));
    const struct {
        mode_t mode;
        const char *through;
    } cases[] = {{0600, "path"}, {0664, "path"}, {0660, "link"}, {02775, "path"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.mode << ' ' << c.through);
        ASSERT_TRUE(writeFileAtomically(path, "old"));
        const QByteArray target = QFile::encodeName(path);
        ASSERT_EQ(::chown(target.constData(), owner, group), 0);
        ASSERT_EQ(::chmod(target.constData(), c.mode), 0);
        QString reason;
        ASSERT_TRUE(writeFileAtomically(qstrcmp(c.through, "link") ? path : link, "new", &reason))
            << reason.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(target.constData(), &info), 0);
        EXPECT_EQ(fileBytes(path), "new");
        EXPECT_EQ(info.st_uid, owner);
        EXPECT_EQ(info.st_gid, group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST(AtomicFile, StreamsWithSeeksAndDiscardsWhatIsNotCommitted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::red);
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.save(&file, "PNG"));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(QImage(path).size(), QSize(40, 30));

    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("0123456789"), 10);
        ASSERT_TRUE(file.seek(2));
        ASSERT_EQ(file.write("ab"), 2);
        EXPECT_EQ(file.size(), 10);
        EXPECT_EQ(fileNamesIn(dir.path()).size(), 2); // the target and the hidden temporary file
        // Destroyed without commit(): nothing changes.
    }
    EXPECT_EQ(QImage(path).size(), QSize(40, 30));
    EXPECT_EQ(fileNamesIn(dir.path()), QStringList{QStringLiteral("picture.png")});

    AtomicFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.seek(2);
    file.write("ab");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(fileBytes(path), "01ab456789");

    // Without the flushes to the disk the file is still replaced whole, nothing left beside it.
    AtomicFile unflushed(path);
    unflushed.setFlushedToDisk(false);
    ASSERT_TRUE(unflushed.open(QIODevice::WriteOnly));
    unflushed.write("record");
    EXPECT_EQ(fileBytes(path), "01ab456789");
    ASSERT_TRUE(unflushed.commit());
    EXPECT_EQ(fileBytes(path), "record");
    EXPECT_EQ(fileNamesIn(dir.path()), QStringList{QStringLiteral("picture.png")});
}

// A write killed midway leaves its hidden temporary file beside the target, as large as the file
// being saved. The next look at that file removes such leftovers of its own writes, those of its
// name alone and old enough that no write still fills them, and nothing a user or another program named.
TEST(AtomicFile, TheTemporaryFileAKilledWriteLeftGoesAndNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Plan.qvrx"));
    ASSERT_TRUE(writeFileAtomically(path, "map"));
    // The name a write gives its temporary file, as a killed write leaves it.
    QString left;
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("partial"), 7);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (name != QStringLiteral("Plan.qvrx"))
                left = name;
    }
    ASSERT_FALSE(left.isEmpty());
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const struct {
        QString name;
        QDateTime modified; // null: just now
        bool removed;
    } files[] = {
        {left, hourAgo, true},
        {QStringLiteral(".Plan.qvrx.qvsave-AbC123"), QDateTime(), false}, // a write may still fill it
        {QStringLiteral(".Plan.qvrx.backup"), hourAgo, false},
        {QStringLiteral(".Plan.qvrx.qvsave-AbC12"), hourAgo, false},
        {QStringLiteral(".Other.qvrx.qvsave-AbC123"), hourAgo, false},
        {QStringLiteral("Plan.qvrx.qvsave-AbC123"), hourAgo, false},
    };
    for (const auto &f : files) {
        QFile file(dir.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("partial") == 7 && file.flush());
        if (f.modified.isValid())
            ASSERT_TRUE(file.setFileTime(f.modified, QFileDevice::FileModificationTime));
    }
    // Through a link, beside the file it names.
    const QString link = dir.filePath(QStringLiteral("link.qvrx"));
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_EQ(removeAbandonedTemporariesOf(link), 1);
    for (const auto &f : files)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(f.name)), !f.removed) << f.name.toStdString();
    EXPECT_EQ(fileBytes(path), "map");
    // The folder of the map library knows them as well.
    ASSERT_TRUE(writeFileAtomically(dir.filePath(left), "partial"));
    removeAbandonedTemporaryFiles(dir.path());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(left)));
}

TEST(AtomicFile, AReadOnlyFileOrFolderIsLeftAloneWithTheSystemsReason) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the super-user";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.txt"));
    ASSERT_TRUE(writeFileAtomically(path, "kept"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    QString reason;
    EXPECT_FALSE(writeFileAtomically(path, "lost", &reason));
    EXPECT_EQ(reason, systemErrorString(EACCES));
    EXPECT_EQ(fileBytes(path), "kept");

    const QString folder = dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(writeFileAtomically(folder + QStringLiteral("/new.txt"), "lost", &reason));
    EXPECT_EQ(reason, systemErrorString(EACCES));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Run by AFullDiskFailsTheWriteThatHitsIt in a process of its own.
TEST(AtomicFile, DISABLED_FullDiskChild) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.xml"));
    const QByteArray old = payload(600);
    ASSERT_TRUE(writeFileAtomically(path, old));
    // Small payloads (below any write buffer) and large ones fail alike.
    for (const int size : {100, 3000, 40000}) {
        SCOPED_TRACE(size);
        QString reason = QStringLiteral("unchanged");
        bool written = true;
        {
            FileSizeLimit limit(64);
            ASSERT_TRUE(limit.isActive());
            written = writeFileAtomically(path, payload(size), &reason);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(reason, systemErrorString(EFBIG));
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(fileNamesIn(dir.path()), QStringList{QStringLiteral("index.xml")});
    }
    // Written on its own thread, the failure comes back all the same.
    {
        QString reason;
        bool committed = true;
        {
            FileSizeLimit limit(64);
            PipedAtomicFile file(path);
            for (int i = 0; i < 3; ++i)
                file.write(payload(40));
            committed = file.commit();
            reason = file.errorString();
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(reason, systemErrorString(EFBIG));
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(fileNamesIn(dir.path()), QStringList{QStringLiteral("index.xml")});
    }
    // A new file that cannot be written leaves nothing behind.
    {
        FileSizeLimit limit(64);
        int failure = 0;
        EXPECT_EQ(createFileExclusively(dir.filePath(QStringLiteral("new.xml")), payload(3000), QDateTime(),
                                        &failure),
                  NewFileResult::Failed);
        EXPECT_EQ(failure, EFBIG);
    }
    EXPECT_EQ(fileNamesIn(dir.path()), QStringList{QStringLiteral("index.xml")});
}

TEST(AtomicFile, AFullDiskFailsTheWriteThatHitsIt) {
    const ChildTestResult child = runTestInChildProcess(QStringLiteral("AtomicFile.DISABLED_FullDiskChild"));
    EXPECT_TRUE(child.passed) << child.output.constData();
}

TEST(AtomicFile, NewFilesNeverReplaceAnything) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copy.qvrx"));
    const QDateTime date(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    EXPECT_EQ(createFileExclusively(path, "one", date), NewFileResult::Created);
    EXPECT_EQ(createFileExclusively(path, "two"), NewFileResult::Exists);
    EXPECT_EQ(fileBytes(path), "one");
    EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), date);
    // Not even a dangling link is followed.
    const QString link = dir.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), link));
    EXPECT_EQ(createFileExclusively(link, "three"), NewFileResult::Exists);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
}

// Pieces handed over are written in order on the writing thread; the large file they replace
// (let go of on a thread of its own) is gone once the new one is in place.
TEST(PipedAtomicFile, WritesThePiecesInOrderOrNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.xml"));
    ASSERT_TRUE(writeFileAtomically(path, payload(600000)));
    const FileStamp old = fileStampOfPath(path);

    QByteArray expected;
    {
        PipedAtomicFile file(path);
        for (int i = 0; i < 12; ++i) {
            const QByteArray piece = payload(100000 + i).right(1000 + i * 50000);
            expected += piece;
            ASSERT_TRUE(file.write(piece));
        }
        EXPECT_EQ(fileBytes(path).size(), 600000); // nothing shows before the commit
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_EQ(file.committedStamp(), fileStampOfPath(path));
        EXPECT_NE(file.committedStamp().inode, old.inode);
    }
    EXPECT_EQ(fileBytes(path), expected);
    EXPECT_EQ(fileNamesIn(dir.path()), QStringList{QStringLiteral("map.xml")});

    // Dropped without a commit: the file stays as it was, nothing beside it.
    {
        PipedAtomicFile file(path);
        file.write("lost");
    }
    EXPECT_EQ(fileBytes(path), expected);
    EXPECT_EQ(fileNamesIn(dir.path()), QStringList{QStringLiteral("map.xml")});

    // More files at once than threads are kept for them, filled in turns and committed
    // in the opposite order: none waits for another, each gets its own pieces.
    {
        std::vector<std::unique_ptr<PipedAtomicFile>> files;
        for (int f = 0; f < 7; ++f)
            files.push_back(std::make_unique<PipedAtomicFile>(dir.filePath(QStringLiteral("f%1").arg(f))));
        for (int i = 0; i < 3; ++i)
            for (int f = 0; f < 7; ++f)
                ASSERT_TRUE(
                    files[size_t(f)]->write(QByteArray::number(f) + ':' + QByteArray::number(i) + ';'));
        for (int f = 6; f >= 0; --f)
            ASSERT_TRUE(files[size_t(f)]->commit()) << f;
        for (int f = 0; f < 7; ++f) {
            const QByteArray n = QByteArray::number(f);
            EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("f%1").arg(f))),
                      n + ":0;" + n + ":1;" + n + ":2;");
            QFile::remove(dir.filePath(QStringLiteral("f%1").arg(f)));
        }
    }

    // A folder that is not there fails with the system's reason.
    PipedAtomicFile nowhere(dir.filePath(QStringLiteral("missing/map.xml")));
    nowhere.write("lost");
    EXPECT_FALSE(nowhere.commit());
    EXPECT_EQ(nowhere.errorString(), systemErrorString(ENOENT));
}
