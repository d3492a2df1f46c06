// Every input kept for the fuzz targets, the seed corpus and each crash file
// found so far, goes through the same entry function the fuzzers call, in the
// ordinary build: none may crash or hang.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_cloud_entries.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_ui_entries.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// Every target of both libraries.
QList<fuzz::FuzzTarget> allTargets() {
    QList<fuzz::FuzzTarget> all;
    // One counter serves all three lists: each call overwrites it, so every loop must run before
    // the next call.
    std::size_t count = 0;
    const fuzz::FuzzTarget *core = fuzz::fuzzTargets(&count);
    for (std::size_t i = 0; i < count; ++i)
        all.append(core[i]);
    const fuzz::FuzzTarget *ui = fuzz::uiFuzzTargets(&count);
    for (std::size_t i = 0; i < count; ++i)
        all.append(ui[i]);
    const fuzz::FuzzTarget *cloud = fuzz::cloudFuzzTargets(&count);
    for (std::size_t i = 0; i < count; ++i)
        all.append(cloud[i]);
    return all;
}

// Compares names by content and returns a copy of the function pointer, which stays usable after
// the temporary list is gone. An unknown name gives null, which the replay test checks before
// calling.
fuzz::EntryFunction entryNamed(const char *name) {
    for (const fuzz::FuzzTarget &target : allTargets())
        if (std::strcmp(target.name, name) == 0)
            return target.entry;
    return nullptr;
}

// Takes only the files directly in the target's folder, sorted by name so that runs replay them in
// the same order. A missing folder gives an empty list, which then fails the minimum of three
// files.
QStringList corpusFiles(const char *target) {
    QDir folder(test::dataPath(QStringLiteral("fuzz/") + QLatin1String(target)));
    QStringList files;
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files, QDir::Name))
        files << info.absoluteFilePath();
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<const char *> {};

TEST_P(FuzzReplay, EveryKeptInputGoesThroughWithoutCrashing) {
    fuzz::setUpWidgetsProcess();
    const fuzz::EntryFunction entry = entryNamed(GetParam());
    ASSERT_TRUE(entry);
    const QStringList files = corpusFiles(GetParam());
    // Seeds of every target, and crash files where the fuzzers found any.
    ASSERT_GE(files.size(), 3) << "no corpus for " << GetParam();
    for (const QString &path : files) {
        // Named before it runs: a crash shows which file caused it.
        std::fprintf(stderr, "replaying %s\n", qPrintable(QFileInfo(path).fileName()));
        // Text still in a buffer would be lost if the entry brought the process down.
        std::fflush(stderr);
        QFile file(path);
        // A file that can't be opened ends the test for this target, while a nonzero result below
        // is recorded and the remaining files still run.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray data = file.readAll();
        QElapsedTimer clock;
        clock.start();
        // The entry gets a pointer into `data`, which must outlive the call; an empty file arrives
        // with size 0.
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size())),
                  0);
        std::fprintf(stderr, "  %lld ms\n", static_cast<long long>(clock.elapsed()));
    }
}

// Each string has to equal both a target's name and its corpus folder's name.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values("map_reader", "container_reader", "pasteboard_parcel",
                                           "older_map_reader", "opml_import", "freemind_import",
                                           "text_outline", "html_to_text", "pdf_outline", "store_archive",
                                           "contacts_and_calendars", "canvas_drop", "hand_over_message",
                                           "webdav_answers", "dropbox_answers", "gdrive_answers",
                                           "onedrive_answers", "sign_in_request", "cloud_caches"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // Becomes the last part of the test's name, as in
                             // `Targets/FuzzReplay.EveryKeptInputGoesThroughWithoutCrashing/map_reader`,
                             // so it must be unique and hold only letters, digits and underscores.
                             return std::string(info.param);
                         });

TEST(FuzzTargets, EveryTargetIsReplayedAndHasACorpusFolder) {
    const QList<fuzz::FuzzTarget> targets = allTargets();
    // Equals the number of names instantiated above, so a target added to a library fails here
    // until this count is raised; add its name to that list too.
    EXPECT_EQ(targets.size(), 19);
    for (const fuzz::FuzzTarget &target : targets)
        EXPECT_TRUE(QFileInfo(test::dataPath(QStringLiteral("fuzz/") + QLatin1String(target.name))).isDir())
            << target.name;
    EXPECT_EQ(fuzz::fuzzTargetNamed("no such target"), nullptr);
}

} // namespace
