/*
 * Exercises the process-wide style manager: its built-in schemes and sheets, the options that
 * rebuild them, the rules for keys, the saved display order, the export and the global fonts. The
 * manager and the user defaults outlive a single test, so the fixture puts the colour mode, the
 * classic option and the order file back to a known state before each one. Registered sheets and
 * changed fonts are not reset there, so the tests that touch them restore them. A log object
 * counts the notifications posted within its scope, and external tools check written files when
 * they are installed.
 */
#include <gtest/gtest.h>

#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "styles/rgb_normalization.h"
#include "styles/style_manager.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace quorvix;

namespace {

// Counts the named notifications posted while it lives.
struct NotificationLog {
    // Filled together with the senders, so the same index in both lists belongs to one post, and
    // the order is the order of posting.
    QStringList names;
    QList<const void *> senders;
    QList<NotificationCenter::Token> tokens;
    // The callbacks capture this, so a log must stay at its address while it is registered.
    NotificationLog() {
        for (const QString &name :
             {styleSheetAddedNotification, styleSheetChangedNotification, styleSheetRemovedNotification,
              StyleSheetOptionsChangedNotification, QuorvixStyleFontsChangeNotification})
            tokens << NotificationCenter::defaultCenter().addObserver(name, nullptr,
                                                                      [this](const Notification &n) {
                                                                          names << n.name;
                                                                          senders << n.object;
                                                                      });
    }
    // An observer left behind would write into a destroyed log on the next post.
    ~NotificationLog() {
        for (auto token : tokens)
            NotificationCenter::defaultCenter().removeObserver(token);
    }
    int count(const QString &name) const { return int(names.count(name)); }
};

// Hands each test the shared manager with light colours, non-classic sheets and no saved order.
class StyleManagerTest : public ::testing::Test {
protected:
    // A data folder of this process's own (test programs may run side by side).
    static void SetUpTestSuite() {
        // Static, because QTemporaryDir deletes its folder when destroyed and the tests need it
        // until the process ends.
        static QTemporaryDir dataHome;
        // QStandardPaths reads this variable on Linux, so it has to be set before the manager is
        // first asked for a path.
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    }
    void SetUp() override {
        manager = StyleManager::styleManager();
        manager->options()->setColorMode(StyleColorModeLight);
        manager->options()->setUseClassicStyles(false);
        // The file goes first and the load follows: with nothing to read, the manager returns to
        // registration order, and an order left by an earlier test is forgotten.
        QFile::remove(manager->styleSheetsOrderFilePath());
        manager->loadStyleSheetOrder();
    }
    StyleManager *manager = nullptr;
};

// The sheet is only created here; a test that registers it must also unregister it, or the fixed
// counts of 17 elsewhere no longer hold.
std::shared_ptr<StyleSheet> customSheet(const QString &key) {
    return std::make_shared<StyleSheet>(key, "soft-palette");
}

} // namespace

TEST_F(StyleManagerTest, RegistersTheBuiltInSchemesAndSheets) {
    EXPECT_EQ(manager->colorSchemes().size(), 25);
    ASSERT_EQ(manager->styleSheets().size(), 17);
    EXPECT_EQ(manager->styleSheets().first()->styleKeyName(), "system.bright-palette");
    EXPECT_EQ(manager->styleSheets().last()->styleKeyName(), "system.soft-palette-left-right");
    EXPECT_EQ(manager->defaultStyle()->styleKeyName(), QuorvixDefaultStyleName);
    EXPECT_EQ(manager->defaultStyle()->styleDescription(), "Bright Colors");
    for (const auto &scheme : manager->colorSchemes()) {
        SCOPED_TRACE(scheme->colorSchemeKeyName().toStdString());
        // Names that already end in .dark are skipped, and so is the one scheme that is expected
        // to have no dark partner under that suffix.
        if (!scheme->colorSchemeKeyName().endsWith(".dark") &&
            scheme->colorSchemeKeyName() != "colors-on-black") {
            // The returned name is compared, not just the pointer, because a key that is not found
            // can yield bright-palette instead of null, as the Gray-Scale check below shows.
            EXPECT_EQ(
                manager->getColorSchemeOnKey(scheme->colorSchemeKeyName() + ".dark")->colorSchemeKeyName(),
                scheme->colorSchemeKeyName() + ".dark");
        }
    }

    // Sheet keys are matched without regard to case, while a scheme key spelled with other
    // capitals is not matched and gives bright-palette.
    EXPECT_EQ(manager->indexOfStyleKey("SYSTEM.GRAY-SCALE"), 7);
    EXPECT_EQ(manager->getColorSchemeOnKey("Gray-Scale")->colorSchemeKeyName(), "bright-palette");
    EXPECT_EQ(manager->indexOfStyleKey(QString()), -1);
    // The second argument chooses what an unknown key returns: null when false, the first sheet
    // when true.
    EXPECT_EQ(manager->getStyleOnKey("nope", false), nullptr);
    EXPECT_EQ(manager->getStyleOnKey("nope", true), manager->styleSheets().first());
}

TEST_F(StyleManagerTest, BrightPaletteSheetColours) {
    auto sheet = manager->getStyleOnKey("system.bright-palette", false);
    auto scheme = std::dynamic_pointer_cast<PalletizedColorScheme>(sheet->colorScheme());
    ASSERT_TRUE(scheme);
    EXPECT_EQ(scheme->colorSchemeKeyName(), "bright-palette");
    const QStringList fills{"#C1CCFF", "#FFC0B4", "#FFD595", "#FFF6A9",
                            "#ACFF97", "#B9F1FF", "#E3B9FF", "#FFC1E0"};
    const QStringList strokes{"#0033FF", "#FF0000", "#FF9900", "#FBC02D",
                              "#33FF00", "#00CCFF", "#9900FF", "#FF80C0"};
    ASSERT_EQ(scheme->paletteCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(scheme->fillColorAtIndex(i).hexName(), fills[i]);
        EXPECT_EQ(scheme->strokeColorAtIndex(i).hexName(), strokes[i]);
    }
    EXPECT_EQ(sheet->backgroundColor(), normalizedWhiteColor());
    EXPECT_EQ(sheet->textStyle()->textColor(), OptionalColor(matteBlack()));
    EXPECT_EQ(sheet->nodeStyle()->borderStyle(), BorderHalfRound);
    EXPECT_DOUBLE_EQ(sheet->nodeStyle()->borderWidth(), 0.25);
    // Two entries serve all depths: level 0 reads the tapered one, and level 3 lies past the end
    // and reads the last one, index 1.
    ASSERT_EQ(sheet->leveledRelationStyle()->numberOfLevels(), 2);
    EXPECT_EQ(sheet->leveledRelationStyle()->getLineStyle(0), PenTapered);
    EXPECT_EQ(sheet->leveledRelationStyle()->getLineStyle(3), PenSolidThick);

    // a map's default style takes the sheet over with assign
    auto defaults = LeveledMindMapStyle::initDefault();
    defaults->assign(sheet.get());
    EXPECT_EQ(defaults->backgroundColor(), normalizedWhiteColor());
    EXPECT_EQ(defaults->leveledRelationStyle()->getLineStyle(1), PenSolidThick);

    auto dark =
        std::dynamic_pointer_cast<PalletizedColorScheme>(manager->getColorSchemeOnKey("bright-palette.dark"));
    // The first dark fill is a colour of its own, while the second is computed from #FF0000, the
    // light scheme's stroke at the same index.
    EXPECT_EQ(dark->fillColorAtIndex(0).hexName(), "#177AE9");
    EXPECT_EQ(dark->fillColorAtIndex(1),
              QmColorScheme::getReducedLuminanceStrokeColor(Color::fromRgbHex(0xFF0000)));
}

TEST_F(StyleManagerTest, OptionsSwitchRebuildAndNotify) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    {
        NotificationLog log;
        // The fixture has already set this value, and setting it again must neither rebuild nor
        // post.
        manager->options()->setUseClassicStyles(false); // unchanged
        EXPECT_TRUE(log.names.isEmpty());
    }
    {
        NotificationLog log;
        manager->options()->setUseClassicStyles(true);
        // One post for each of the 17 sheets, and the options post comes last, so its listeners
        // find the sheets already rebuilt.
        EXPECT_EQ(log.count(styleSheetChangedNotification), 17);
        EXPECT_EQ(log.names.last(), StyleSheetOptionsChangedNotification);
        EXPECT_TRUE(defaults.boolForKey(StyleSheetOptionsUseClassicStylesKey));
    }
    // These pointers are fetched once and read again after later switches, which shows that a
    // rebuild changes the existing sheet objects and does not replace them.
    auto bright = manager->getStyleOnKey("system.bright-palette", false);
    auto pastel = manager->getStyleOnKey("system.pastel-palette", false);
    auto aqua = manager->getStyleOnKey("system.aqua-levels", false);
    // In classic form the sheet has a single level, so one line style serves the whole tree; the
    // non-classic form has two.
    EXPECT_EQ(bright->leveledNodeStyle()->numberOfLevels(), 1);
    EXPECT_EQ(bright->leveledRelationStyle()->numberOfLevels(), 1);
    EXPECT_EQ(bright->lineStyle(), PenCable);
    EXPECT_EQ(pastel->lineStyle(), PenDouble);
    EXPECT_EQ(pastel->crossLinkStyle()->lineStyle(), PenDashedDouble);
    EXPECT_FALSE(aqua->nodeStyle()->fillColor().has_value());

    manager->options()->setUseClassicStyles(false);
    EXPECT_EQ(bright->leveledRelationStyle()->numberOfLevels(), 2);
    EXPECT_EQ(bright->lineStyle(), PenTapered);
    EXPECT_EQ(aqua->nodeStyle()->fillColor(), OptionalColor(Color::fromRgbHex(0x186792)));

    {
        NotificationLog log;
        manager->options()->setColorMode(StyleColorModeDark);
        EXPECT_EQ(log.count(styleSheetChangedNotification), 17);
        EXPECT_EQ(log.count(StyleSheetOptionsChangedNotification), 1);
    }
    EXPECT_TRUE(manager->options()->useDarkMode());
    // The mode is stored as an integer, and dark is 2.
    EXPECT_EQ(defaults.integerForKey(StyleSheetOptionsColorModeKey), 2);
    for (const auto &sheet : manager->styleSheets()) {
        SCOPED_TRACE(sheet->styleKeyName().toStdString());
        const QString key = sheet->colorScheme()->colorSchemeKeyName();
        // This sheet keeps its one scheme in dark mode too; the others switch to a scheme ending
        // in .dark.
        if (sheet->styleKeyName() == "system.colors-on-black-palette")
            EXPECT_EQ(key, "colors-on-black");
        else
            EXPECT_TRUE(key.endsWith(".dark"));
    }
    EXPECT_EQ(manager->getStyleOnKey("system.soft-palette", false)->nodeStyle()->borderWidth(), 1.5);

    // automatic mode follows the (light) application palette
    {
        NotificationLog log;
        // Automatic mode resolves to light here, so the effective mode goes from dark to light and
        // the sheets are rebuilt once more.
        manager->options()->setColorMode(StyleColorModeAuto);
        EXPECT_FALSE(manager->options()->useDarkMode());
        EXPECT_EQ(log.count(styleSheetChangedNotification), 17);
        EXPECT_EQ(log.count(StyleSheetOptionsChangedNotification), 1);
    }
    EXPECT_EQ(bright->colorScheme()->colorSchemeKeyName(), "bright-palette");
}

TEST_F(StyleManagerTest, KeysAreUniqueIgnoringCaseAndSystemPrefixIsReserved) {
    NotificationLog log;
    auto mine = customSheet("My Style");
    ASSERT_TRUE(manager->registerStyle(mine));
    QuorvixError error;
    EXPECT_FALSE(manager->registerStyle(customSheet("MY STYLE"), &error));
    EXPECT_FALSE(error.isNull());
    // This key clashes with a built-in sheet as well, whereas system.mine below is not taken, so
    // there only the reserved prefix can cause the refusal.
    EXPECT_FALSE(manager->registerStyle(customSheet("System.bright-palette"), &error));
    EXPECT_FALSE(manager->registerStyle(customSheet("system.mine"), &error));
    EXPECT_FALSE(manager->registerStyle(customSheet(QString()), &error));
    EXPECT_EQ(manager->styleSheets().size(), 18);
    // Five registrations were tried and one succeeded, so a refused one posts nothing.
    EXPECT_EQ(log.count(styleSheetAddedNotification), 1);

    manager->setDefaultStyle(mine);
    EXPECT_EQ(manager->defaultStyle(), mine);
    // The sheet is the default at this moment, so removing it must also put the built-in default
    // back.
    manager->unregisterStyle(mine);
    EXPECT_EQ(log.count(styleSheetRemovedNotification), 1);
    EXPECT_EQ(manager->defaultStyle()->styleKeyName(), QuorvixDefaultStyleName);
    EXPECT_EQ(manager->styleSheets().size(), 17);
    EXPECT_EQ(manager->orderedStyleSheets().size(), 17);
}

TEST_F(StyleManagerTest, OrderFileRoundTripThroughPlistlib) {
    EXPECT_EQ(manager->orderedStyleSheets(), manager->styleSheets());
    const auto original = manager->orderedStyleSheets();
    // Each row works on the order the row before it left. Both indexes are clamped to the last
    // position: a target of 40 lands at 16, and a source of 99 moves the sheet at 16 to 3.
    struct Move {
        int from, to, landsAt;
    } moves[] = {{2, 5, 5}, {2, 40, 16}, {16, 0, 0}, {99, 3, 3}};
    for (const Move &m : moves) {
        SCOPED_TRACE(m.from);
        // Taken before the move, with the same clamp the manager applies, to know which sheet
        // should turn up at landsAt.
        const auto moved = manager->orderedStyleSheets()[qMin(m.from, 16)];
        QuorvixError error;
        ASSERT_TRUE(manager->moveStyleSheetFromIndex(m.from, m.to, &error));
        EXPECT_TRUE(error.isNull());
        EXPECT_EQ(manager->orderedStyleSheets()[m.landsAt], moved);
    }
    // The moves above wrote the file, so it is deleted first; otherwise its presence would say
    // nothing about the next call.
    QFile::remove(manager->styleSheetsOrderFilePath());
    EXPECT_FALSE(manager->moveStyleSheetFromIndex(3, 3));
    EXPECT_FALSE(QFile::exists(manager->styleSheetsOrderFilePath())) << "nothing moved, nothing written";
    // A real move writes the file again, and the checks below need it on disk.
    ASSERT_TRUE(manager->moveStyleSheetFromIndex(0, 1));

    QStringList expected;
    for (const auto &sheet : manager->orderedStyleSheets())
        expected << sheet->styleKeyName();
    if (test::toolAvailable("python3")) {
        // Python's plistlib reads the file independently of the manager's own loader: it must be a
        // property list whose array holds the sheet keys in display order.
        const auto result = test::runTool(
            "python3", {"-c", "import plistlib,sys; print('\\n'.join(plistlib.load(open(sys.argv[1],'rb'))))",
                        manager->styleSheetsOrderFilePath()});
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
        EXPECT_EQ(QString::fromUtf8(result.out).trimmed().split('\n'), expected);
    }

    // read back, with a file written by plistlib that names a removed sheet first
    manager->loadStyleSheetOrder();
    QStringList loaded;
    for (const auto &sheet : manager->orderedStyleSheets())
        loaded << sheet->styleKeyName();
    EXPECT_EQ(loaded, expected);
    if (test::toolAvailable("python3")) {
        const auto result = test::runTool(
            "python3",
            {"-c",
             "import plistlib,sys; plistlib.dump(['gone', 'SYSTEM.black-and-white'], open(sys.argv[1],'wb'))",
             manager->styleSheetsOrderFilePath()});
        ASSERT_EQ(result.exitCode, 0);
        manager->loadStyleSheetOrder();
        // The unknown key is skipped and the other matches despite its capitals. Sheets the file
        // does not name follow in registration order, so bright-palette comes second and the count
        // stays 17.
        EXPECT_EQ(manager->orderedStyleSheets().first()->styleKeyName(), "system.black-and-white");
        EXPECT_EQ(manager->orderedStyleSheets()[1]->styleKeyName(), "system.bright-palette");
        EXPECT_EQ(manager->orderedStyleSheets().size(), 17);
    }
    QFile::remove(manager->styleSheetsOrderFilePath());
    // The temporary QFile closes at the end of the statement and leaves a file of zero bytes,
    // which the load must treat like no saved order.
    QFile(manager->styleSheetsOrderFilePath()).open(QIODevice::WriteOnly); // empty, not a property list
    manager->loadStyleSheetOrder();
    EXPECT_EQ(manager->orderedStyleSheets(), manager->styleSheets());
}

TEST_F(StyleManagerTest, FailedOrderSaveIsReported) {
    const QString path = manager->styleSheetsOrderFilePath();
    QFile::remove(path);
    // The path must be free before the folder can be made, hence the removal above; a folder in
    // this place makes the save fail.
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be
    QuorvixError error;
    // The result tells whether the sheet moved, which it did in memory; the failed save shows only
    // in the error.
    EXPECT_TRUE(manager->moveStyleSheetFromIndex(0, 2, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(manager->saveStyleSheetOrder());
    // Once the folder is gone the same save works, so the earlier failure leaves no lasting state
    // behind.
    QDir(path).removeRecursively();
    EXPECT_TRUE(manager->saveStyleSheetOrder());
}

TEST_F(StyleManagerTest, ExportKeepsTheUsersOptionsAndReportsFailures) {
    QTemporaryDir dir;
    const QString path = dir.filePath("styles.xml");
    ASSERT_TRUE(manager->exportSystemStyleSheets(path));
    // The exported file holds classic sheets although the user's option is off. The option, its
    // stored value and the live sheets must therefore all read as before once the export returns.
    EXPECT_FALSE(manager->options()->useClassicStyles());
    EXPECT_FALSE(manager->options()->useDarkMode());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(StyleSheetOptionsUseClassicStylesKey));
    EXPECT_EQ(manager->getStyleOnKey("system.bright-palette", false)->lineStyle(), PenTapered);
    if (test::toolAvailable("xmllint")) {
        const auto result =
            test::runTool("xmllint", {"--xpath", "count(/styles/style[@classic-styles='true'])", path});
        EXPECT_EQ(result.out.trimmed(), "17");
    }

    QuorvixError error;
    // The export does not create missing parent folders; it fails and fills in the error.
    EXPECT_FALSE(manager->exportSystemStyleSheets(dir.filePath("missing/folder/styles.xml"), &error));
    EXPECT_FALSE(error.isNull());
}

TEST_F(StyleManagerTest, GlobalFontsStoredAsDescriptions) {
    // Called before the log exists, so a post it may cause is not counted.
    StyleSheet::restoreDefaultFonts();
    NotificationLog log;
    // An empty optional leaves that font alone, and passing the current font is no change either,
    // so nothing is posted.
    StyleSheet::changeStyleSheetFonts(StyleSheet::centralThemeFont(), std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt);
    EXPECT_TRUE(log.names.isEmpty());
    // Starts from the current font and alters only the size, so the bold weight must survive
    // storing and reading back.
    QFont bigger = StyleSheet::mainBranchFont();
    bigger.setPointSizeF(30);
    StyleSheet::changeStyleSheetFonts(std::nullopt, bigger, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(log.count(QuorvixStyleFontsChangeNotification), 1);
    const QString stored =
        UserDefaults::standardUserDefaults().stringForKey(MainBranchNormalizedUserFontKeyName);
    QFont readBack;
    ASSERT_TRUE(readBack.fromString(stored));
    EXPECT_EQ(readBack.pointSizeF(), 30);
    EXPECT_TRUE(readBack.bold());
    EXPECT_EQ(StyleSheet::centralThemeFont().pointSizeF(), 20);
    EXPECT_EQ(StyleSheet::outlineFont().pointSizeF(), 9);

    StyleSheet::restoreDefaultFonts();
    // Written directly after the restore, so the stored text and the fonts in memory differ, and
    // only the load can bring the 30 points back.
    UserDefaults::standardUserDefaults().setString(MainBranchNormalizedUserFontKeyName, stored);
    StyleSheet::loadStyleSheetUserDefaults();
    EXPECT_EQ(StyleSheet::mainBranchFont().pointSizeF(), 30);
    // The two posts come from the font change and from restoreDefaultFonts.
    EXPECT_EQ(log.count(QuorvixStyleFontsChangeNotification), 2) << "loading posts nothing";
    // The fonts are global and the fixture does not reset them, so the test leaves the defaults
    // behind.
    StyleSheet::restoreDefaultFonts();
}
