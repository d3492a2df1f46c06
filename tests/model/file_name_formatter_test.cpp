/*
 * Checks how file names are cleaned, at two levels of strictness. The check made while typing
 * refuses invalid characters and offers a replacement, but lets spaces and dots at the end stand,
 * since more text may follow. The final conversion also trims the ends and reports an error if it
 * had to change something. The full cleaning is covered by a table, the other two by single calls.
 */
#include <gtest/gtest.h>

#include "base/file_name_formatter.h"

using namespace quorvix;

namespace {

struct FileNameCleaningCase {
    const char *name;
    QString input;
    QString cleaned;
};

} // namespace

TEST(FileNameFormatter, NormalizeStringTable) {
    const QString hundred = QString(100, QLatin1Char('x'));
    // The last row fixes the order of steps: 69 letters plus ".z" are 71 units, the cut to 70
    // leaves a dot at the end, and trimming after the cut removes it. Names made only of dots or
    // spaces become empty. A run of line breaks turns into one space, while other control
    // characters vanish. The literal "\x01" is split from "b" because b would be read as another
    // hex digit.
    const FileNameCleaningCase cases[] = {
        {"invalid characters go", QStringLiteral("a/b:c?d"), QStringLiteral("abcd")},
        {"every invalid character", QStringLiteral("<a>:\"b/\\|?*"), QStringLiteral("ab")},
        {"cut to seventy units", hundred, hundred.left(70)},
        {"spaces and dots at the ends", QStringLiteral(" .word. "), QStringLiteral("word")},
        {"only dots", QStringLiteral("..."), QString()},
        {"only spaces", QStringLiteral("   "), QString()},
        {"dot space dot", QStringLiteral(". ."), QString()},
        {"parent folder", QStringLiteral(".."), QString()},
        {"tabs and line breaks inside", QStringLiteral("a\tb\n\nc\r\nd"), QStringLiteral("a b c d")},
        {"control characters", QStringLiteral("a\x01" "b\x7f" "c"), QStringLiteral("abc")},
        {"right-to-left override", QStringLiteral("evil\u202Exrvq.exe"), QStringLiteral("evilxrvq.exe")},
        {"inner dots kept", QStringLiteral("plan v1.2"), QStringLiteral("plan v1.2")},
        {"letters of other scripts", QStringLiteral("Карта 地図"), QStringLiteral("Карта 地図")},
        {"dots after the cut trimmed", QString(69, QLatin1Char('y')) + QStringLiteral(".z"),
         QString(69, QLatin1Char('y'))},
    };
    for (const FileNameCleaningCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileNameFormatter::normalizeString(c.input), c.cleaned);
    }
}

TEST(FileNameFormatter, PartialCheckRefusesAndReplaces) {
    FileNameFormatter formatter;
    QString replacement;
    QString error;
    EXPECT_TRUE(formatter.isPartialStringValid(QString(), &replacement, &error));
    // Trailing spaces and dots are allowed while typing.
    EXPECT_TRUE(formatter.isPartialStringValid(QStringLiteral("my map. "), &replacement, &error));
    EXPECT_TRUE(error.isEmpty());

    EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("a/b:c"), &replacement, &error));
    EXPECT_EQ(replacement, QStringLiteral("abc"));
    EXPECT_EQ(error, QStringLiteral("Invalid file name characters"));

    // Full stops stay, spaces at the ends go.
    EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral(" v1.? "), &replacement, &error));
    // The question mark and the outer spaces go but the dot stays, whereas the full cleaning would
    // trim it as well.
    EXPECT_EQ(replacement, QStringLiteral("v1."));

    // A direction override or a line break is refused while typing too.
    EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("a\u202Eb"), &replacement, &error));
    EXPECT_EQ(replacement, QStringLiteral("ab"));
    EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("a\nb"), &replacement, &error));
    // A line break separates words, so it becomes a space; the direction override above is simply
    // removed.
    EXPECT_EQ(replacement, QStringLiteral("a b"));
}

TEST(FileNameFormatter, ObjectValueAndEditingString) {
    FileNameFormatter formatter;
    QString error;
    EXPECT_EQ(formatter.getObjectValue(QStringLiteral("plan"), &error), QStringLiteral("plan"));
    EXPECT_TRUE(error.isEmpty());
    // A dot and a space at the end pass while typing, but the final conversion removes them and
    // reports the error along with the usable name.
    EXPECT_EQ(formatter.getObjectValue(QStringLiteral(" plan. "), &error), QStringLiteral("plan"));
    EXPECT_EQ(error, QStringLiteral("Invalid file name characters"));

    EXPECT_EQ(formatter.editingStringForObjectValue(QStringLiteral("plan.qvrx")), QStringLiteral("plan.qvrx"));
    formatter.setSuppressExtension(true);
    EXPECT_EQ(formatter.editingStringForObjectValue(QStringLiteral("plan.qvrx")), QStringLiteral("plan"));
    // Only the last extension is cut, so the dot inside "v1.2" survives.
    EXPECT_EQ(formatter.editingStringForObjectValue(QStringLiteral("v1.2 plan.qvrx")), QStringLiteral("v1.2 plan"));
    // A leading dot is no extension.
    EXPECT_EQ(formatter.editingStringForObjectValue(QStringLiteral(".hidden")), QStringLiteral("hidden"));
}
