/*
 * Checks the helper functions for digests, hexadecimal and base64url text, random identifiers,
 * file names, paths, dates, bookmarks, stored fonts and property lists. Where a standard
 * command-line tool or Python can compute the same answer, the test feeds both sides the same
 * bytes and compares; a missing tool skips the test or just that comparison. Other expectations
 * are fixed values, written as tables where many inputs share one check. Files are written below
 * temporary directories, while environment variables and user defaults are shared by the process
 * and are put back or removed by the test that changes them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPoint>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <QTemporaryDir>
#include <QTimeZone>

#include "base/data_helpers.h"
#include "base/date_helpers.h"
#include "base/file_helpers.h"
#include "platform/property_list_helpers.h"
#include "base/string_helpers.h"
#include "model/user_defaults_helpers.h"
#include "platform/user_defaults.h"
#include "support/test_support.h"

using namespace quorvix;
using quorvix::test::runTool;
using quorvix::test::toolAvailable;

namespace {

// Builds a repeatable pattern, so a failure can be reproduced. The bytes start 11, 48, 85, and
// because 37 is odd, the 256 byte values all occur once before the pattern repeats.
QByteArray sampleBytes(int n) {
    QByteArray data;
    for (int i = 0; i < n; ++i)
        data.append(char((i * 37 + 11) & 0xFF));
    return data;
}

// The hex digest printed by a coreutils *sum tool for the bytes on stdin.
QString toolDigest(const QString &tool, const QByteArray &input) {
    // The tools print the digest, a space and then a name for the input, so the part before the
    // first space is the digest. It is put in upper case because stringByHexEncoding writes
    // upper-case digits. A failed run is recorded but does not stop the caller, which then
    // compares against whatever was printed.
    const auto result = runTool(tool, {}, input);
    EXPECT_EQ(result.exitCode, 0) << tool.toStdString();
    return QString::fromLatin1(result.out.split(' ').value(0)).toUpper();
}

} // namespace

// ---- digests and hexadecimal text -------------------------------------------------------------

TEST(DataHelpers, DigestsMatchCoreutils) {
    // The tools are checked before any digest is compared, since GTEST_SKIP leaves the test at
    // once. One missing tool therefore skips all four digests.
    for (const QString tool : {"md5sum", "sha1sum", "sha256sum", "sha512sum"})
        if (!toolAvailable(tool))
            GTEST_SKIP() << tool.toStdString() << " missing";
    // The sizes sit around the padding edge of the digests that work in 64-byte blocks (MD5, SHA-1
    // and SHA-256). Padding needs one marker byte and an 8-byte length, so 55 bytes still fit in
    // one block (55 + 1 + 8 = 64), 56 bytes spill into a second, and 64 fill a block before
    // padding begins.
    for (const int size : {0, 1, 55, 56, 64, 1000}) {
        SCOPED_TRACE(size);
        const QByteArray data = sampleBytes(size);
        EXPECT_EQ(stringByHexEncoding(MD5(data)), toolDigest("md5sum", data));
        EXPECT_EQ(stringByHexEncoding(SHA1(data)), toolDigest("sha1sum", data));
        EXPECT_EQ(stringByHexEncoding(SHA256(data)), toolDigest("sha256sum", data));
        EXPECT_EQ(stringByHexEncoding(SHA512(data)), toolDigest("sha512sum", data));
    }
    // The functions return raw digest bytes, not text: 128 bits are 16 bytes and 512 bits are 64.
    // Empty input still has a full-length digest.
    EXPECT_EQ(MD5(QByteArray()).size(), 16);
    EXPECT_EQ(SHA512(QByteArray()).size(), 64);
}

TEST(DataHelpers, HexEncodingIsUpperCaseTwoDigitsPerByte) {
    EXPECT_EQ(stringByHexEncoding(QByteArray("\x0A\xFF", 2)), "0AFF");
    // The explicit length is needed because the first byte is zero; without it QByteArray would
    // stop there and hold nothing. The result also shows that leading zeros are kept, two digits
    // for a byte.
    EXPECT_EQ(stringByHexEncoding(QByteArray("\x00\x01", 2)), "0001");
    EXPECT_TRUE(stringByHexEncoding(QByteArray()).isEmpty());
}

TEST(StringHelpers, TextDigestsUseUtf8AndRefuseUnpairedSurrogates) {
    // The text mixes one-, two- and four-byte UTF-8 sequences. It has 7 UTF-16 units but 10 bytes
    // in UTF-8, so a digest taken over the UTF-16 data would differ from the one over toUtf8().
    const QString text = QStringLiteral("Caf\u00E9 \U0001F600");
    EXPECT_EQ(SHA1(text), SHA1(text.toUtf8()));
    EXPECT_EQ(SHA256(text), SHA256(text.toUtf8()));
    EXPECT_EQ(SHA512(text), SHA512(text.toUtf8()));
    // A high surrogate followed by an ordinary letter has no UTF-8 form. The text overloads answer
    // with a null array here, where toUtf8() alone would put in a replacement and yield a digest
    // of different text.
    const QString broken = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    EXPECT_TRUE(SHA1(broken).isNull());
    // A low surrogate on its own is refused in the same way as the unpaired high one.
    EXPECT_TRUE(SHA256(QString(QChar(0xDE00))).isNull());
}

TEST(DataHelpers, Md5OfFileMatchesMd5sumAndFailsOnUnreadable) {
    QTemporaryDir dir;
    const QString path = dir.filePath("map.bin");
    const QByteArray data = sampleBytes(200000);
    ASSERT_TRUE(test::writeFile(path, data));
    if (toolAvailable("md5sum")) {
        const auto result = runTool("md5sum", {path});
        // Given a path, md5sum prints the digest first and the file name after it, so the first 32
        // characters are the digest.
        EXPECT_EQ(md5HexStringOfFile(path), QString::fromLatin1(result.out.left(32)).toUpper());
    }
    const QString empty = dir.filePath("empty");
    ASSERT_TRUE(test::writeFile(empty, QByteArray()));
    // This is the well-known MD5 of no bytes. An empty file is thus a success with a real digest,
    // which callers can tell from the null string returned for a missing file or a directory.
    EXPECT_EQ(md5HexStringOfFile(empty), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_TRUE(md5HexStringOfFile(dir.filePath("missing")).isNull());
    EXPECT_TRUE(md5HexStringOfFile(dir.path()).isNull());
}

// ---- random bytes and identifiers --------------------------------------------------------------

TEST(DataHelpers, RandomBytesComeInGroupsOfOne31BitValue) {
    char buffer[4] = {0, 0, 0, 0};
    // The value is written with its highest byte first, and the count says how many bytes are
    // wanted. Asking for 2 gives 12 34 and asking for 9 is limited to the 4 bytes the value has;
    // the return value is the number written.
    EXPECT_EQ(writeLong(0x12345678u, buffer, 2), 2);
    EXPECT_EQ(QByteArray(buffer, 2), QByteArray("\x12\x34"));
    EXPECT_EQ(writeLong(0x12345678u, buffer, 9), 4);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("\x12\x34\x56\x78"));

    EXPECT_TRUE(randomDataWithLength(0).isEmpty());
    bool sawHighBitInside = false;
    for (int round = 0; round < 200; ++round) {
        // A length of 13 is not a multiple of four, so the data is three whole groups and one byte
        // of a fourth. That checks that the last group is cut to the requested length.
        const QByteArray data = randomDataWithLength(13);
        ASSERT_EQ(data.size(), 13);
        for (int i = 0; i < data.size(); ++i) {
            // Each group holds a 31-bit value with its highest byte first, so the top bit of the
            // bytes at 0, 4, 8 and 12 is clear. The other positions may have it set.
            if (i % 4 == 0)
                ASSERT_LT(static_cast<unsigned char>(data.at(i)), 0x80) << i;
            else if (static_cast<unsigned char>(data.at(i)) >= 0x80)
                sawHighBitInside = true;
        }
    }
    // Guards against a generator that keeps all bytes below 0x80, which the check on group starts
    // alone would accept. With 9 inner bytes in each of 200 rounds, 1800 bytes had a chance to
    // show a high bit.
    EXPECT_TRUE(sawHighBitInside);
}

TEST(DataHelpers, GuidFormats) {
    // The identifier is 24 hexadecimal digits, or 12 bytes in three groups of four. Each group
    // starts with a digit from 0 to 7 because its value has 31 bits.
    const QRegularExpression hexGuid("^[0-7][0-9A-F]{7}[0-7][0-9A-F]{7}[0-7][0-9A-F]{7}$");
    // 16 bytes are 128 bits, and 22 characters of 6 bits carry 132, so 22 characters are enough
    // once padding is left off.
    const QRegularExpression base64Guid("^[A-Za-z0-9_-]{22}$");
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString guid = createGUIDString();
        ASSERT_TRUE(hexGuid.match(guid).hasMatch()) << guid.toStdString();
        const QString element = createBase64GUIDString();
        ASSERT_TRUE(base64Guid.match(element).hasMatch()) << element.toStdString();
        EXPECT_EQ(dataByBase64UrlSafeDecoding(element).size(), 16);
        seen << guid << element;
    }
    // The set drops duplicates, so 500 rounds with two strings each reach 1000 only if no string
    // came twice. The two kinds cannot equal each other, being 24 and 22 characters long.
    EXPECT_EQ(seen.size(), 1000);
}

TEST(DataHelpers, DefaultFileNames) {
    const QRegularExpression stamp("^\\d{8}_\\d{6}$");
    const QString bare = defaultFileNameGuidLength(0);
    // With a GUID length of 0 the name is just the stamp, without a trailing underscore.
    EXPECT_TRUE(stamp.match(bare).hasMatch()) << bare.toStdString();
    const QDateTime parsed = QDateTime::fromString(bare, "yyyyMMdd_HHmmss");
    ASSERT_TRUE(parsed.isValid());
    // The stamp has no zone and is parsed as local time, so it is compared with the local clock. A
    // few seconds are allowed for the time between making the name and checking it.
    EXPECT_LT(qAbs(parsed.secsTo(QDateTime::currentDateTime())), 5);

    const QRegularExpression withGuid("^\\d{8}_\\d{6}_([0-9A-F]+)$");
    const auto eight = withGuid.match(defaultFileNameGuid());
    ASSERT_TRUE(eight.hasMatch());
    EXPECT_EQ(eight.captured(1).size(), 8);
    // The default length adds 8 digits: 15 characters of stamp, one underscore and 8 digits make
    // 24.
    EXPECT_EQ(defaultFileNameGuid().size(), 24);
    // A request beyond the identifier's own length is limited to its 24 digits instead of being
    // padded or repeated.
    const auto all = withGuid.match(defaultFileNameGuidLength(100));
    ASSERT_TRUE(all.hasMatch());
    EXPECT_EQ(all.captured(1).size(), 24);
}

// ---- base64url and the archive text wrapper -----------------------------------------------------

TEST(DataHelpers, Base64UrlMatchesBase64ToolWithUrlAlphabetAndNoPadding) {
    if (!toolAvailable("base64"))
        GTEST_SKIP() << "base64 missing";
    // Consecutive sizes cover the three possible remainders modulo 3, which decide whether the
    // standard form ends in no, two or one "=".
    for (int size = 0; size <= 40; ++size) {
        SCOPED_TRACE(size);
        QByteArray data;
        for (int i = 0; i < size; ++i)
            data.append(char(0xFB + i * 3)); // bytes that give "+" and "/" in the standard alphabet
        QByteArray expected = runTool("base64", {"-w0"}, data).out.trimmed();
        // Turns the tool's standard alphabet into the URL-safe one and drops the padding, which is
        // the form the helper has to produce.
        expected.replace('+', '-').replace('/', '_').replace("=", "");
        const QString encoded = stringByBase64UrlSafeEncoding(data);
        EXPECT_EQ(encoded, QString::fromLatin1(expected));
        // Size 0 is not decoded back here, because the decoder treats empty text as undecodable;
        // the table in Base64UrlDecodingCases covers that.
        if (size > 0) {
            EXPECT_EQ(dataByBase64UrlSafeDecoding(encoded), data);
        }
    }
    // One byte needs two characters (8 bits in 2 x 6), two bytes need three, and three bytes fill
    // four exactly.
    EXPECT_EQ(stringByBase64UrlSafeEncoding("f").size(), 2);
    EXPECT_EQ(stringByBase64UrlSafeEncoding("fo").size(), 3);
    EXPECT_EQ(stringByBase64UrlSafeEncoding("foo"), "Zm9v");
}

TEST(DataHelpers, Base64UrlDecodingCases) {
    struct Case {
        const char *text;
        const char *bytes; // nullptr: must not decode
    };
    // Padding may be missing, but if present it must be exactly what the length calls for: "Zg"
    // and "Zg==" both give "f", while "Zg=" and "Zg===" fail. Five characters fail because the
    // fifth brings 6 bits, too few for a byte. In "-_-_" the values are 62, 63, 62, 63, whose 24
    // bits read FB FF BF.
    const Case cases[] = {
        {"Zm9v", "foo"},
        {"Zg", "f"},
        {"Zm8", "fo"},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9vYg", "foob"},
        {"-_-_", "\xFB\xFF\xBF"},
        {"", nullptr},
        {"Zm9vY", nullptr}, // 4k + 1 characters
        {"Zg===", nullptr}, // three "="
        {"Zm9v=", nullptr}, // padding the text does not need
        {"Zg=", nullptr},   // too little padding
        {"====", nullptr},
        {"+/+/", nullptr}, // standard alphabet, not URL-safe
        {"Zm+v", nullptr},
        {"Zm/v", nullptr},
        {"Zm 9v", nullptr}, // white space
        {"Zm9v\n", nullptr},
        {"Zg=g", nullptr}, // "=" inside the text
        {"Zm\xC3\xA9v", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Decoding the literal as UTF-8 first makes the two bytes C3 A9 a single non-ASCII
        // character, so the helper sees it as real text would deliver it.
        const QByteArray decoded = dataByBase64UrlSafeDecoding(QString::fromUtf8(c.text));
        if (c.bytes)
            EXPECT_EQ(decoded, QByteArray(c.bytes));
        else
            EXPECT_TRUE(decoded.isNull()) << decoded.toHex().constData();
    }
}

TEST(DataHelpers, ZipSignatureAndArchiveWrapper) {
    // The signature is the four bytes that open a local file entry. An archive that starts with
    // the end record "PK\x05\x06", as an empty one does, is not accepted, and neither are three
    // bytes that merely begin correctly.
    EXPECT_TRUE(hasPKZIPSignature(QByteArray("PK\x03\x04rest", 8)));
    EXPECT_FALSE(hasPKZIPSignature(QByteArray("PK\x05\x06", 4)));
    EXPECT_FALSE(hasPKZIPSignature(QByteArray("PK\x03", 3)));

    QTemporaryDir dir;
    const QString shortFile = dir.filePath("short");
    // A file shorter than the signature must give false, just as a missing file does, rather than
    // compare bytes that were never read.
    ASSERT_TRUE(test::writeFile(shortFile, QByteArray("PK\x03", 3)));
    EXPECT_FALSE(isZipFile(shortFile));
    EXPECT_FALSE(isZipFile(dir.filePath("missing.zip")));
    if (toolAvailable("zip")) {
        const QString text = dir.filePath("a.txt");
        ASSERT_TRUE(test::writeFile(text, "hello"));
        const QString zipPath = dir.filePath("a.zip");
        ASSERT_EQ(runTool("zip", {"-j", "-q", zipPath, text}).exitCode, 0);
        EXPECT_TRUE(isZipFile(zipPath));
        EXPECT_FALSE(isZipFile(text));
    }

    // The payload begins with a real zip signature and is 305 bytes long, two more than a multiple
    // of three, so the round trip also covers a last group that is not full.
    const QByteArray payload = QByteArray("PK\x03\x04", 4) + sampleBytes(301);
    const QByteArray wrapped = encodeAsArchive(payload);
    EXPECT_TRUE(isEncodedArchive(wrapped));
    EXPECT_TRUE(wrapped.startsWith("PK--"));
    EXPECT_EQ(decodeEncodedArchive(wrapped), payload);
    // The marker counts only at the very start. Data without it there, even after spaces, is
    // returned unchanged, so callers can pass in plain or wrapped data alike.
    EXPECT_EQ(decodeEncodedArchive("  PK--x"), QByteArray("  PK--x"));
    EXPECT_EQ(decodeEncodedArchive(payload), payload);
    // Line ends and spaces after the wrapped text are tolerated here, although
    // dataByBase64UrlSafeDecoding itself rejects white space.
    EXPECT_EQ(decodeEncodedArchive(wrapped + "\r\n  \n"), payload);
    // The marker with nothing after it decodes to an empty but non-null array, while text that
    // cannot be decoded gives a null one. Callers have to test isNull() rather than isEmpty() to
    // recognise a failure.
    const QByteArray bare = decodeEncodedArchive("PK--");
    EXPECT_TRUE(bare.isEmpty());
    EXPECT_FALSE(bare.isNull());
    EXPECT_TRUE(decodeEncodedArchive("PK--Zm+v").isNull());
}

TEST(DataHelpers, Utf8ByteOrderMark) {
    // The mark is added only where there is content: null stays null and empty stays empty.
    EXPECT_TRUE(prefixUTF8BOM(QByteArray()).isNull());
    EXPECT_EQ(prefixUTF8BOM(QByteArray("")), QByteArray(""));
    EXPECT_EQ(prefixUTF8BOM("<a/>"), QByteArray("\xEF\xBB\xBF<a/>"));
}

// ---- strings and paths ------------------------------------------------------------------------------

TEST(StringHelpers, CleaningFileNamesAndPaths) {
    // With isPath set, "/" and "\\" are kept as separators; otherwise they are dropped like other
    // invalid characters. With allowSpaces off, white space is removed entirely instead of being
    // reduced to single spaces.
    struct Case {
        QString text;
        bool isPath;
        bool allowSpaces;
        QString expected;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    const QString combining = QStringLiteral("e\u0301te\u0301");
    // Runs of tabs, spaces and line ends become one space, and spaces at the ends are trimmed. The
    // emoji and the control character vanish without leaving a space, while combining marks and
    // symbols such as the euro sign stay. The colon is dropped even in a path.
    const Case cases[] = {
        {"two\t  words", false, true, "two words"},
        {"two\t  words", false, false, "twowords"},
        {"a/b:c", false, true, "abc"},
        {"a/b:c", true, true, "a/bc"},
        {"a\\b", true, true, "a\\b"},
        {"a\\b", false, true, "ab"},
        {"  padded name  ", false, true, "padded name"},
        {"<x>|\"y\"?*", false, true, "xy"},
        {"line\nbreak\r\nend", false, true, "line break end"},
        {"a / b", false, true, "a b"}, // a dropped character keeps the run of white space one space
        {"smile" + emoji + "face", false, true, "smileface"},
        {combining, false, true, combining},
        {QStringLiteral("\u00A9 2024 \u20AC\u2603"), false, true, QStringLiteral("\u00A9 2024 \u20AC\u2603")},
        {QStringLiteral("bell\u0007char"), false, true, "bellchar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(stringByRemovingInvalidChars(c.text, c.isPath, c.allowSpaces), c.expected);
    }
    EXPECT_EQ(stringByRemovingInvalidPathCharsAllowSpaces("a/b:c", true), "a/bc");
    EXPECT_EQ(stringByRemovingInvalidFileNameCharsAllowSpaces("a/b:c", true), "abc");
    EXPECT_TRUE(containsInvalidFilenameChars("a?b"));
    EXPECT_TRUE(containsInvalidFilenameChars("a\\b"));
    EXPECT_FALSE(containsInvalidFilenameChars("a-b.txt"));
}

TEST(StringHelpers, SaneFileNameLengthCutsOnCharacterBoundaries) {
    // The limit is 70 UTF-16 units, which is what QString::size() counts. A name of exactly that
    // length passes unchanged.
    const QString a70(70, 'a');
    EXPECT_EQ(stringWithSaneFileNameLength(a70), a70);
    EXPECT_EQ(stringWithSaneFileNameLength(a70 + "b"), a70);
    EXPECT_EQ(stringWithSaneFileNameLength(""), "");

    // A surrogate pair across the limit is left out whole.
    const QString pairAcross = QString(69, 'a') + QStringLiteral("\U0001F600") + "zz";
    // The pair would take units 70 and 71, so the cut moves back to 69 instead of leaving half a
    // character.
    EXPECT_EQ(stringWithSaneFileNameLength(pairAcross), QString(69, 'a'));
    // A pair that ends exactly at the limit stays.
    const QString pairInside = QString(68, 'a') + QStringLiteral("\U0001F600") + "zz";
    // Here 68 letters and the two units of the pair add up to exactly 70, so just the "zz" is
    // lost.
    EXPECT_EQ(stringWithSaneFileNameLength(pairInside), QString(68, 'a') + QStringLiteral("\U0001F600"));
    // A base letter and its combining marks stay together.
    const QString cluster = QString(68, 'a') + QStringLiteral("e\u0301\u0302") + "zz";
    // The letter and its two marks need three units, 68 + 3 = 71. Cutting at 70 would drop one
    // mark and change the visible character, so the cluster goes as a whole.
    EXPECT_EQ(stringWithSaneFileNameLength(cluster), QString(68, 'a'));
    // A flag (two regional indicators, four units) across the limit.
    const QString flag = QString(67, 'a') + QStringLiteral("\U0001F1E9\U0001F1EA") + "zz";
    // 67 + 4 = 71. Cutting between the two indicators at 69 would be valid UTF-16 but would leave
    // half a flag.
    EXPECT_EQ(stringWithSaneFileNameLength(flag), QString(67, 'a'));
    // One cluster longer than the limit still gives a name, cut between code points.
    const QString marks = "e" + QString(80, QChar(0x0301));
    // Moving back to the start of the cluster would leave nothing, so in this case the cut goes
    // through it: 81 units become 70.
    EXPECT_EQ(stringWithSaneFileNameLength(marks).size(), 70);
}

TEST(StringHelpers, SeparatorsCaseAndCanonicalForm) {
    // Empty text stays empty; adding a separator would turn "no path" into the root directory.
    EXPECT_EQ(includeTrailingPathSeparator(""), "");
    EXPECT_EQ(includeTrailingPathSeparator("/a/"), "/a/");
    EXPECT_EQ(includeTrailingPathSeparator("/a"), "/a/");
    // Runs of either separator, mixed runs included, become a single "/".
    EXPECT_EQ(stringByNormalizingPathSeparators("a\\\\b///c\\/d"), "a/b/c/d");
    // The drive letter and colon have to be the first two characters, so a lone letter or a colon
    // further in does not count.
    EXPECT_TRUE(containsWinDriveSpec("f:/x"));
    EXPECT_FALSE(containsWinDriveSpec("f"));
    EXPECT_FALSE(containsWinDriveSpec("/f:"));
    EXPECT_TRUE(caseInsensitiveEqual("Map", "mAP"));
    EXPECT_FALSE(caseInsensitiveEqual("Map", "Maps"));

    const QString composed = QStringLiteral("Caf\u00E9 \u00C5");
    const QString decomposed = QStringLiteral("Cafe\u0301 A\u030A");
    // The canonical form is the decomposed one, with a base letter followed by its combining mark.
    // Text already in that form comes back the same, so applying the helper twice does no harm.
    EXPECT_EQ(canonicalForFileSystem(composed), decomposed);
    EXPECT_EQ(canonicalForFileSystem(decomposed), decomposed);
}

struct RelativePathCase {
    const char *path;
    const char *directory;
    bool caseSensitive;
    const char *expected;
};

// googletest finds this overload through the argument's type, so it has to stay in the same
// namespace as RelativePathCase. Failures then show the path and directory instead of raw bytes.
void PrintTo(const RelativePathCase &c, std::ostream *os) {
    *os << c.path << " in " << c.directory << (c.caseSensitive ? "" : " (any case)");
}

class RelativePathTest : public ::testing::TestWithParam<RelativePathCase> {};

TEST_P(RelativePathTest, MakesFileRelativeToDirectory) {
    const RelativePathCase &c = GetParam();
    EXPECT_EQ(makeFileRelativeToDirectory(c.path, c.directory, c.caseSensitive), QString(c.expected));
}

// The result climbs one "../" for each directory level not shared and then descends to the file:
// from "/a/b/d" to "/a/b/c/test.txt" the shared part is "/a/b", giving "../c/test.txt". With
// nothing to climb it starts with "./". A trailing slash on the directory makes no difference. A
// path with a drive and an empty path come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    StringHelpers, RelativePathTest,
    ::testing::Values(RelativePathCase{"/a/b/c/test.txt", "/a/b/c", true, "./test.txt"},
                      RelativePathCase{"/a/b/c/test.txt", "/a/b/c/", true, "./test.txt"},
                      RelativePathCase{"/a/b/c/test.txt", "/a/b/d", true, "../c/test.txt"},
                      RelativePathCase{"/a/b/c/test.txt", "/a/r/", true, "../b/c/test.txt"},
                      RelativePathCase{"/a/b/c/test.txt", "/", true, "./a/b/c/test.txt"},
                      RelativePathCase{"/a/b/c/test.txt", "/a", true, "./b/c/test.txt"},
                      RelativePathCase{"/a/b/c/test.txt", "/d", true, "../a/b/c/test.txt"},
                      RelativePathCase{"/test.txt", "/a", true, "../test.txt"},
                      RelativePathCase{"/test.txt", "/", true, "./test.txt"},
                      RelativePathCase{"/test.txt", "/a/b", true, "../../test.txt"},
                      RelativePathCase{"/test.txt", "/a/b/c", true, "../../../test.txt"},
                      RelativePathCase{"/test.txt", "/a/b/c/", true, "../../../test.txt"},
                      RelativePathCase{"/a/test.txt", "/A", true, "../a/test.txt"},
                      RelativePathCase{"/a/test.txt", "/A", false, "./test.txt"},
                      RelativePathCase{"/a/b/test.txt", "/a/B", true, "../b/test.txt"},
                      RelativePathCase{"/a/b/test.txt", "/a/B", false, "./test.txt"},
                      RelativePathCase{"f:/a/b/test.txt", "/a/b", false, "f:/a/b/test.txt"},
                      RelativePathCase{"", "/a", true, ""}));

// ---- dates and files ------------------------------------------------------------------------------

TEST(DateHelpers, NearlyEqualDates) {
    // The tolerance is one thousandth of a second and excludes the limit itself. Both argument
    // orders are tried, so the difference must be taken without its sign.
    EXPECT_TRUE(isPracticallyEqualToDate(0.0, 0.0009));
    EXPECT_TRUE(isPracticallyEqualToDate(0.0009, 0.0));
    EXPECT_FALSE(isPracticallyEqualToDate(0.0, 0.001));
    EXPECT_FALSE(isPracticallyEqualToDate(0.001, 0.0));
    EXPECT_TRUE(isEqualToDate(10.0, 12.5, 3.0));
    // The given tolerance is exclusive too: a difference of 3.0 is not within 3.0.
    EXPECT_FALSE(isEqualToDate(10.0, 13.0, 3.0));

    const QDateTime base = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc());
    EXPECT_TRUE(isPracticallyEqualToDate(base, base));
    // Two dates are compared as moments, so the same instant in another time zone is equal.
    EXPECT_TRUE(isPracticallyEqualToDate(base, base.toTimeZone(QTimeZone("Europe/Berlin"))));
    // One millisecond is exactly the tolerance of 0.001 seconds and therefore already counts as
    // different.
    EXPECT_FALSE(isPracticallyEqualToDate(base, base.addMSecs(1)));
    EXPECT_TRUE(isEqualToDate(base.addSecs(2), base, 2.5));
    EXPECT_FALSE(isEqualToDate(base, QDateTime(), 10.0));
}

TEST(FileHelpers, ItemDatesAndUserFolders) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    ASSERT_TRUE(test::writeFile(path, "x"));
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1600000000, QTimeZone::utc());
    {
        // QFile can set the time only while the file is open. The inner block closes it before the
        // date is read back by path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // Whole seconds are compared, because file systems differ in how finely they store times.
    EXPECT_EQ(getDateOfItemAtPath(path).toSecsSinceEpoch(), stamp.toSecsSinceEpoch());
    EXPECT_TRUE(getDateOfItemAtPath(dir.path()).isValid());
    EXPECT_FALSE(getDateOfItemAtPath(dir.filePath("missing")).isValid());

    // The variable belongs to the whole process, so its old value is kept for the end. The checks
    // in between are EXPECTs, which do not leave the test, so the restore is reached even when one
    // fails.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data-home")));
    const QString appData = getUserDocumentsDirectory(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(appData, dir.filePath("data-home"));
    // The test never creates this folder, so its existence shows that the helper makes it.
    EXPECT_TRUE(QFileInfo(appData).isDir());
    // A null value means the variable was not set before; it is removed again rather than left
    // behind as an empty one.
    if (oldHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldHome);
}

TEST(FileHelpers, BookmarksAreTheAbsolutePathAsBase64) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kart\u00E9 map.qvr"));
    ASSERT_TRUE(test::writeFile(path, "x"));
    const QString bookmark = base64EncodedBookmark(QUrl::fromLocalFile(path));
    ASSERT_FALSE(bookmark.isEmpty());
    EXPECT_FALSE(bookmark.contains('\n'));
    if (toolAvailable("base64")) {
        // The bookmark is plain base64 of the path's UTF-8 bytes, in the standard alphabet and on
        // one line. The accented letter in the name would expose another encoding.
        EXPECT_EQ(bookmark.toLatin1(), runTool("base64", {"-w0"}, path.toUtf8()).out.trimmed());
    }
    EXPECT_EQ(URLFromBase64EncodedBookmark(bookmark), QUrl::fromLocalFile(path));
    // Characters outside the alphabet are skipped.
    const QString folded = bookmark.left(8) + "\n  " + bookmark.mid(8);
    EXPECT_EQ(URLFromBase64EncodedBookmark(folded), QUrl::fromLocalFile(path));

    // Making a bookmark needs a local file that exists; a web address or a missing file gives a
    // null string.
    EXPECT_TRUE(base64EncodedBookmark(QUrl("https://example.org/a")).isNull());
    EXPECT_TRUE(base64EncodedBookmark(QUrl::fromLocalFile(dir.filePath("missing"))).isNull());
    EXPECT_TRUE(URLFromBase64EncodedBookmark(QString()).isEmpty());
    EXPECT_TRUE(URLFromBase64EncodedBookmark("!!!!").isEmpty());
    // Encodes a path directly, without the checks in base64EncodedBookmark, so that paths it would
    // not produce can be given to the decoder.
    const auto encode = [](const QString &p) { return QString::fromLatin1(p.toUtf8().toBase64()); };
    EXPECT_TRUE(URLFromBase64EncodedBookmark(encode("relative/file")).isEmpty());
    EXPECT_TRUE(URLFromBase64EncodedBookmark(encode(dir.path() + "/../x")).isEmpty());
    ASSERT_TRUE(QFile::remove(path));
    // The same text resolved above while the file existed. Existence is therefore checked when a
    // bookmark is read, and callers must expect an empty URL for an old one.
    EXPECT_TRUE(URLFromBase64EncodedBookmark(bookmark).isEmpty());
}

TEST(UserDefaultsHelpers, FontsAreStoredAsDescriptionText) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The defaults object is shared, so the test uses a key of its own, expects it to be unset at
    // the start and removes it at the end.
    const QString key = "HelpersTestFontKeyName";
    EXPECT_FALSE(fontForKey(defaults, key).has_value());

    QFont font("DejaVu Sans", 17);
    font.setBold(true);
    font.setItalic(true);
    setFont(defaults, font, key);
    // The stored value has to be a string, not a QFont variant, which is the form fontForKey reads
    // back.
    EXPECT_EQ(defaults.objectForKey(key).typeId(), QMetaType::QString);
    defaults.synchronize();
    const auto stored = fontForKey(defaults, key);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->family(), "DejaVu Sans");
    EXPECT_EQ(stored->pointSize(), 17);
    EXPECT_TRUE(stored->bold());
    EXPECT_TRUE(stored->italic());

    // A value of another type under the key counts as no font, so the caller gets an empty
    // optional.
    defaults.setObject(key, QByteArray("\x04\x0bstreamtyped", 13)); // an archived object from elsewhere
    EXPECT_FALSE(fontForKey(defaults, key).has_value());
    defaults.removeObjectForKey(key);
}

// ---- property lists --------------------------------------------------------------------------------

namespace {

// Covers the value types a property list can hold, with the awkward cases: markup characters, a
// number beyond 32 bits, bytes containing zero, empty containers and a QStringList in place of a
// QVariantList.
QVariantMap samplePropertyList() {
    return QVariantMap{
        {"name", QStringLiteral("Caf\u00E9 <&> \U0001F600")},
        {"count", 42},
        {"negative", -7},
        {"big", qint64(1) << 40},
        {"ratio", 0.25},
        {"on", true},
        {"off", false},
        {"blob", QByteArray("\x00\x01\xFF", 3)},
        {"when", QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc())},
        {"list", QVariantList{1, "two", QVariantList{}, QVariantMap{}}},
        {"nested", QVariantMap{{"k", QStringList{"a", "b"}}}},
    };
}

// Python's reading of the property list, printed as JSON with bytes and dates spelled out.
const char *kPythonDump = R"(
import json, plistlib, sys, datetime
def conv(v):
    if isinstance(v, bytes): return {'bytes': v.hex()}
    if isinstance(v, datetime.datetime): return {'date': v.replace(tzinfo=datetime.timezone.utc).timestamp()}
    if isinstance(v, dict): return {k: conv(x) for k, x in v.items()}
    if isinstance(v, list): return [conv(x) for x in v]
    return v
print(json.dumps(conv(plistlib.loads(sys.stdin.buffer.read()))))
)";

} // namespace

TEST(PropertyListHelpers, PythonPlistlibReadsOurXmlAndBinary) {
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 missing";
    // The same values as in samplePropertyList, in the form the Python script prints them: bytes
    // become an object with hexadecimal text, and the date an object with seconds since 1970.
    const QVariantMap expected{
        {"name", QStringLiteral("Caf\u00E9 <&> \U0001F600")},
        {"count", 42},
        {"negative", -7},
        {"big", qint64(1) << 40},
        {"ratio", 0.25},
        {"on", true},
        {"off", false},
        {"blob", QVariantMap{{"bytes", "0001ff"}}},
        {"when", QVariantMap{{"date", 1700000000.0}}},
        {"list", QVariantList{1, "two", QVariantList{}, QVariantMap{}}},
        {"nested", QVariantMap{{"k", QVariantList{"a", "b"}}}},
    };
    for (const auto format : {PropertyListXMLFormat, PropertyListBinaryFormat}) {
        SCOPED_TRACE(int(format));
        QuorvixError error;
        const QByteArray data = dataWithPropertyList(samplePropertyList(), format, &error);
        ASSERT_FALSE(data.isEmpty());
        EXPECT_TRUE(error.isNull());
        // Binary property lists open with "bplist00", so this shows that the requested format was
        // really used and not just one that Python can read.
        EXPECT_EQ(data.startsWith("bplist00"), format == PropertyListBinaryFormat);
        const auto result = runTool("python3", {"-c", kPythonDump}, data);
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
        const QVariant read = QJsonDocument::fromJson(result.out).toVariant();
        // Both sides go through compact JSON text. That evens out number types, such as int
        // against double, and the order of keys, which QVariant comparison or Python's output
        // could otherwise bring in.
        EXPECT_EQ(QJsonDocument::fromVariant(read).toJson(QJsonDocument::Compact),
                  QJsonDocument::fromVariant(expected).toJson(QJsonDocument::Compact));
    }
}

TEST(PropertyListHelpers, ReadsWhatPythonWritesAndRoundTrips) {
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 missing";
    // In the raw string the backslash sequences reach Python untouched and are interpreted there.
    // With "-c", sys.argv[1] is the first argument after the script, here the name of the format.
    const char *writer = R"(
import plistlib, sys, datetime
value = {'name': 'Caf\u00e9', 'n': -3, 'r': 1.5, 'b': True, 'd': b'\x00\xff',
         'when': datetime.datetime(2024, 1, 31, 9, 30, 5), 'a': [1, 'x', {'k': []}]}
fmt = plistlib.FMT_BINARY if sys.argv[1] == 'bin' else plistlib.FMT_XML
sys.stdout.buffer.write(plistlib.dumps(value, fmt=fmt))
)";
    // The Python date has no zone, and plistlib writes it as UTC, so the expected value is built
    // in UTC as well.
    const QVariantMap expected{
        {"name", QStringLiteral("Caf\u00E9")},
        {"n", qint64(-3)},
        {"r", 1.5},
        {"b", true},
        {"d", QByteArray("\x00\xFF", 2)},
        {"when", QDateTime(QDate(2024, 1, 31), QTime(9, 30, 5), QTimeZone::utc())},
        {"a", QVariantList{qint64(1), "x", QVariantMap{{"k", QVariantList{}}}}},
    };
    for (const QString kind : {"xml", "bin"}) {
        SCOPED_TRACE(kind.toStdString());
        const auto result = runTool("python3", {"-c", writer, kind});
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
        QuorvixError error;
        const QVariant read = propertyListWithData(result.out, &error);
        EXPECT_TRUE(error.isNull());
        EXPECT_EQ(read.toMap(), expected);
        // And back again through both formats.
        for (const auto format : {PropertyListXMLFormat, PropertyListBinaryFormat})
            EXPECT_EQ(propertyListWithData(dataWithPropertyList(read, format)).toMap(), expected);
    }
}

TEST(PropertyListHelpers, ErrorsAreReported) {
    // The four inputs fail at different points: no data, text in neither format, a binary header
    // without the rest, and XML that ends inside a dictionary.
    for (const QByteArray &bad : {QByteArray(), QByteArray("not a plist"), QByteArray("bplist00\x01\x02", 10),
                                  QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>")}) {
        SCOPED_TRACE(bad.constData());
        QuorvixError error;
        EXPECT_FALSE(propertyListWithData(bad, &error).isValid());
        EXPECT_EQ(error.domain, QuorvixErrorDomain);
        EXPECT_EQ(error.code, PropertyListReadCorruptError);
        EXPECT_FALSE(error.description.isEmpty());
    }
    // Neither an invalid value nor a type such as QSize has a property list form. Two of the cases
    // hide the bad value inside a list or a map, so nested values must be checked too.
    for (const QVariant &bad : {QVariant(), QVariant(QVariantList{QVariant()}), QVariant(QSize(1, 2)),
                                QVariant(QVariantMap{{"k", QVariant::fromValue(QPoint())}})}) {
        // A new error object in each round keeps a code left by the previous input from satisfying
        // the check.
        QuorvixError error;
        EXPECT_TRUE(dataWithPropertyList(bad, PropertyListXMLFormat, &error).isNull());
        EXPECT_EQ(error.code, PropertyListWriteInvalidError);
    }
    // The format value 1 gives null even for an empty map, and the error argument may be left out.
    EXPECT_TRUE(dataWithPropertyList(QVariantMap{}, PropertyListFormat(1)).isNull());
}
