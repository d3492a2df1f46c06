// Every input kept for the fuzz targets, the seed corpus and each crash file
// found so far, goes through the same entry function the fuzzers call, in the
// ordinary build: none may crash or hang.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "fuzz/fuzz_entries.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

QStringList corpusFiles(const char *target) {
    QDir folder(test::dataPath(QStringLiteral("fuzz/") + QLatin1String(target)));
    QStringList files;
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files, QDir::Name))
        files << info.absoluteFilePath();
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<const char *> {};

TEST_P(FuzzReplay, EveryKeptInputGoesThroughWithoutCrashing) {
    fuzz::setUpProcess();
    const fuzz::EntryFunction entry = fuzz::fuzzTargetNamed(GetParam());
    ASSERT_TRUE(entry);
    const QStringList files = corpusFiles(GetParam());
    // Seeds of every target, and crash files where the fuzzers found any.
    ASSERT_GE(files.size(), 3) << "no corpus for " << GetParam();
    for (const QString &path : files) {
        // Named before it runs: a crash shows which file caused it.
        std::fprintf(stderr, "replaying %s\n", qPrintable(QFileInfo(path).fileName()));
        std::fflush(stderr);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray data = file.readAll();
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size())),
                  0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values("map_reader", "container_reader", "pasteboard_parcel"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

TEST(FuzzTargets, EveryTargetIsReplayedAndHasACorpusFolder) {
    std::size_t count = 0;
    const fuzz::FuzzTarget *targets = fuzz::fuzzTargets(&count);
    EXPECT_EQ(count, 3u);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_TRUE(
            QFileInfo(test::dataPath(QStringLiteral("fuzz/") + QLatin1String(targets[i].name))).isDir())
            << targets[i].name;
    EXPECT_EQ(fuzz::fuzzTargetNamed("no such target"), nullptr);
}

} // namespace
