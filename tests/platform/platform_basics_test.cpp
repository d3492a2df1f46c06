#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>

#include <sys/resource.h>

#include "platform/notification_center.h"
#include "platform/quorvix_error.h"
#include "platform/random_source.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

using namespace quorvix;

TEST(NotificationCenter, DeliversByNameAndSenderAndStopsAfterRemoval) {
    NotificationCenter center;
    int sender = 0, other = 0;
    QStringList seen;
    const auto any = center.addObserver("A", nullptr, [&](const Notification &n) {
        seen << QStringLiteral("any:%1").arg(n.userInfo.value("k").toInt());
    });
    center.addObserver("A", &sender, [&](const Notification &) { seen << "filtered"; });
    center.postNotification("A", &other, {{"k", 1}});
    center.postNotification("A", &sender, {{"k", 2}});
    center.postNotification("B", &sender);
    center.removeObserver(any);
    center.postNotification("A", &sender, {{"k", 3}});
    EXPECT_EQ(seen, (QStringList{"any:1", "any:2", "filtered", "filtered"}));
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled) {
    NotificationCenter center;
    int owner2 = 0;
    int calls = 0;
    center.addObserver("N", nullptr, [&](const Notification &) { center.removeObserversOwnedBy(&owner2); });
    center.addObserver("N", nullptr, [&](const Notification &) { ++calls; }, &owner2);
    center.postNotification("N");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(UserDefaults, RegisteredDefaultsStoredValuesAndChangeSignal) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.registerDefaults({{"test.flag", true}, {"test.size", 240}});
    EXPECT_TRUE(defaults.boolForKey("test.flag"));
    EXPECT_EQ(defaults.integerForKey("test.size"), 240);
    QSignalSpy spy(&defaults, &UserDefaults::changed);
    defaults.setBool("test.flag", false);
    defaults.setBool("test.flag", false); // unchanged: no second signal
    EXPECT_FALSE(defaults.boolForKey("test.flag"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "test.flag");
    defaults.removeObjectForKey("test.flag");
    EXPECT_TRUE(defaults.boolForKey("test.flag"));
}

// Preferences the settings file does not take (a full disk: here a file size limit) stay in
// memory, are said once however many changes follow, and are written with the first change
// after the file takes them again; a later failure is said again.
TEST(UserDefaults, ASettingsFileThatTakesNothingIsSaidOnceAndWrittenLater) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const auto back = qScopeGuard([&] { defaults.setStorageFile(qEnvironmentVariable("QUORVIX_SETTINGS_FILE")); });
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    defaults.setStorageFile(file);
    defaults.setString(QStringLiteral("test.first"), QStringLiteral("kept"));
    ASSERT_TRUE(defaults.synchronize());
    QSignalSpy said(&defaults, &UserDefaults::notWritten);
    const QString big(200, u'x');
    // What the file holds (a QSettings of this process would show the values not written too).
    auto onDisk = [&](const char *key, const QString &value) {
        QFile ini(file);
        return ini.open(QIODevice::ReadOnly) && ini.readAll().contains(QByteArray(key) + '=' + value.toUtf8());
    };
    auto withFullDisk = [](const std::function<void()> &step) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        step();
        setrlimit(RLIMIT_FSIZE, &old);
    };
    withFullDisk([&] {
        defaults.setString(QStringLiteral("test.big"), big);
        QCoreApplication::processEvents(); // the write the change asks for
        defaults.setString(QStringLiteral("test.second"), QStringLiteral("also"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(defaults.synchronize());
    });
    ASSERT_EQ(said.count(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), file);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("test.big")), big);
    EXPECT_TRUE(onDisk("test.first", QStringLiteral("kept")));
    EXPECT_FALSE(onDisk("test.big", big));

    defaults.setString(QStringLiteral("test.third"), QStringLiteral("room again"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(onDisk("test.big", big));
    EXPECT_TRUE(onDisk("test.second", QStringLiteral("also")));
    EXPECT_TRUE(onDisk("test.third", QStringLiteral("room again")));
    EXPECT_EQ(said.count(), 1);

    withFullDisk([&] {
        defaults.setString(QStringLiteral("test.big"), big + big);
        EXPECT_FALSE(defaults.synchronize());
    });
    EXPECT_EQ(said.count(), 2);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(onDisk("test.big", big + big));
}

TEST(StringTable, KnownKeyAnswersTextMissingKeyAnswersKey) {
    EXPECT_EQ(localizedString("mindmap_empty_map"), "Empty Map");
    EXPECT_EQ(localizedString("no_such_key_anywhere"), "no_such_key_anywhere");
    EXPECT_EQ(localizedString("cloud_quit_upload_failed_fmt"), "Not uploaded at the last quit: %@\n%@");
}

// Read ahead on a thread of its own (asked for twice), the table answers as when read by the first lookup.
TEST(StringTable, ReadAheadTheTableAnswersTheSame) {
    preloadLocalizedStrings();
    preloadLocalizedStrings();
    EXPECT_EQ(localizedString("mindmap_empty_map"), "Empty Map");
    EXPECT_EQ(localizedString("no_such_key_anywhere"), "no_such_key_anywhere");
    EXPECT_EQ(localizedString("cloud_quit_upload_failed_fmt"), "Not uploaded at the last quit: %@\n%@");
}

TEST(QuorvixError, DetailsFollowThePairRule) {
    const QuorvixError full = QuorvixErrorWithDetails(1, "desc", "why");
    EXPECT_EQ(full.domain, "QuorvixErrorDomain");
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.description, "desc");
    EXPECT_EQ(full.failureReason, "why");
    const QuorvixError noDescription = QuorvixErrorWithDetails(2, QString(), "why");
    EXPECT_TRUE(noDescription.description.isEmpty());
    EXPECT_TRUE(noDescription.failureReason.isEmpty());
}

TEST(RandomSource, Answers31Bits) {
    quint32 seenHigh = 0;
    for (int i = 0; i < 1000; ++i) {
        const quint32 v = randomValue31();
        EXPECT_LT(v, 0x80000000u);
        seenHigh |= v;
    }
    EXPECT_EQ(seenHigh & 0x40000000u, 0x40000000u);
}

TEST(ErrorCodes, TheProgramsOwnCodesAreUniqueAndContractCodesStaySmall) {
    QHash<int, QString> own;
    for (const QuorvixErrorCodeInfo &info : quorvixErrorCodes) {
        SCOPED_TRACE(info.name);
        if (info.perOperation) {
            EXPECT_LT(info.code, 1000);
            continue;
        }
        EXPECT_GE(info.code, 1000);
        EXPECT_FALSE(own.contains(info.code)) << "shares its number with " << own.value(info.code).toStdString();
        own.insert(info.code, QString::fromLatin1(info.name));
    }
    const QuorvixError error = localizedError(ArchiveErrorNotFound, "error_caption", QStringLiteral("x"),
                                              QStringLiteral("why"));
    EXPECT_EQ(error.domain, QuorvixErrorDomain);
    EXPECT_EQ(error.code, 4168);
    EXPECT_EQ(error.failureReason, QStringLiteral("why"));
    EXPECT_FALSE(error.description.isEmpty());
}

TEST(ResourceImages, ExistenceComesFromTheFoldersAndAgreesWithTheDrawing) {
    struct Case {
        const char *name;
        bool exists;
    };
    // The listing read when first asked, or read ahead on its own thread (a listing
    // still being read when the cache is cleared is dropped with it).
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "listed ahead" : "listed when asked");
        ResourceImages::listAhead();
        ResourceImages::clearCache();
        if (ahead)
            ResourceImages::listAhead();
        // A drawing in icons/, a picture in images/, unknown names and refused ones.
        for (const Case &c : {Case{"add", true}, Case{"trash", true}, Case{"no_such_picture", false},
                              Case{"add.svg", false}, Case{"../icons/add", false}, Case{".hidden", false},
                              Case{"", false}}) {
            SCOPED_TRACE(c.name);
            const QString name = QString::fromLatin1(c.name);
            EXPECT_EQ(ResourceImages::hasImage(name), c.exists);
            // Asked before and after the picture is read, the answer is the same.
            EXPECT_EQ(!ResourceImages::imageNamed(name, QSize(16, 16)).isNull(), c.exists);
            EXPECT_EQ(ResourceImages::hasImage(name), c.exists);
            EXPECT_EQ(!ResourceImages::filePath(name).isEmpty(), c.exists);
        }
        EXPECT_TRUE(ResourceImages::filePath(QStringLiteral("add")).endsWith(QLatin1String("icons/add.svg")));
    }
}

TEST(ResourceImages, PicturesPreparedAheadDrawAsPicturesReadWhenAsked) {
    // Drawings, a picture, a missing and a refused name; some asked for at once,
    // while they may still be on the preparing thread; read only, or drawn there too.
    const QStringList names = {QStringLiteral("add"), QStringLiteral("undo"), QStringLiteral("trash"),
                               QStringLiteral("no_such_picture"), QStringLiteral("../icons/add")};
    const QSize size(20, 20);
    QHash<QString, QImage> read;
    ResourceImages::clearCache();
    for (const QString &name : names)
        read.insert(name, ResourceImages::imageNamed(name, size));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ResourceImages::clearCache();
        for (const QString &name : names) {
            ResourceImages::prepare(name);
            if (round >= 2)
                ResourceImages::prepare(name, size); // the size comes with a second call
        }
        if (round % 2 == 1)
            QThread::msleep(50); // the thread is done with them
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(ResourceImages::imageNamed(name, size), read.value(name));
            EXPECT_EQ(ResourceImages::hasImage(name), !read.value(name).isNull());
        }
        // Drawn once each, wherever that was.
        EXPECT_EQ(ResourceImages::cachedRenderCount(), 3);
    }
    // The thread, done with its list, waits for more: pictures named one by one
    // with pauses between them, as a window names them while it is made, are read
    // and drawn all the same, and a clearing stops the waiting thread.
    ResourceImages::clearCache();
    for (const QString &name : names) {
        ResourceImages::prepare(name, size);
        QThread::msleep(20);
    }
    for (const QString &name : names)
        EXPECT_EQ(ResourceImages::imageNamed(name, size), read.value(name)) << name.toStdString();
    EXPECT_EQ(ResourceImages::cachedRenderCount(), 3);
    // Named to the waiting thread and at once asked for, before it may take it: the
    // asking reads it, and the thread, woken for nothing, stops when cleared.
    for (int round = 0; round < 20; ++round) {
        ResourceImages::clearCache();
        ResourceImages::prepare(QStringLiteral("add"), size);
        QThread::msleep(5);
        ResourceImages::prepare(QStringLiteral("undo"), size);
        EXPECT_EQ(ResourceImages::imageNamed(QStringLiteral("undo"), size), read.value(QStringLiteral("undo")));
    }
    // Cleared while the thread may be reading: nothing prepared survives the clearing.
    ResourceImages::clearCache();
    ResourceImages::prepare(QStringLiteral("redo"), size);
    ResourceImages::clearCache();
    EXPECT_EQ(ResourceImages::cachedRenderCount(), 0);
    EXPECT_FALSE(ResourceImages::imageNamed(QStringLiteral("redo"), QSize(16, 16)).isNull());
}

TEST(ResourceImages, AFileIsReadAsQImageReadsItWhateverItsNameSays) {
    QTemporaryDir dir;
    QImage picture(7, 5, QImage::Format_ARGB32);
    picture.fill(QColor(20, 140, 200, 180));
    struct Case {
        const char *name;
        const char *format; // what is really in the file
    };
    // A real PNG, a JPEG named ".png", a PNG under another name and a file that holds no picture.
    for (const Case &c : {Case{"real.png", "PNG"}, Case{"jpeg.png", "JPG"}, Case{"other.PNG.bmp", "BMP"},
                          Case{"empty.png", nullptr}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (c.format) {
            ASSERT_TRUE(picture.save(path, c.format));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const QImage expected(path);
        const QImage read = ResourceImages::readFile(path);
        EXPECT_EQ(read.isNull(), c.format == nullptr);
        EXPECT_EQ(read, expected);
    }
}
