// Custom style-sheet files: the ".qvrstyle" document, loading a folder of them, sheets carried
// inside maps and the export of the system sheets.
#include <gtest/gtest.h>

#include "model/feedback_center.h"
#include "platform/notification_center.h"
#include "platform/xml_document.h"
#include "styles/custom_style_sheet.h"
#include "styles/rgb_normalization.h"
#include "styles/style_manager.h"
#include "styles/style_sheet_options.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace quorvix;

namespace {

// A file that cannot be opened gives an empty array, so the result alone does not tell a missing
// file from an empty one.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves by a plain return; a failure therefore ends this helper
// but not the calling test. The QFile closes on return, so the data is written out before the
// caller goes on.
void writeFile(const QString &path, const QByteArray &data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A sheet file with the given description and palette items (fill, optional stroke).
QByteArray sheetFile(const QString &description, const QList<QByteArray> &items,
                     const QByteArray &timestamp = QByteArray()) {
    // The description is inserted without escaping, so it must not contain quotes, ampersands or
    // angle brackets. An empty timestamp leaves the attribute out altogether, which makes the
    // loader fall back to the file's date.
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mindmap-colorscheme>\n<general description=\"" +
        description.toUtf8() + "\"" +
        (timestamp.isEmpty() ? QByteArray() : " timestamp=\"" + timestamp + "\"") + "/>\n<palette>\n";
    // Items go in as raw markup, so one item can carry a fill alone or a fill with its stroke.
    for (const QByteArray &item : items)
        xml += "<item>" + item + "</item>\n";
    return xml + "</palette>\n</mindmap-colorscheme>\n";
}

const QByteArray kRed = "<fill-color r=\"255\" g=\"0\" b=\"0\"/><stroke-color r=\"128\" g=\"0\" b=\"0\"/>";
// Has no stroke on purpose, so a sheet using it goes through the derivation of the border colour.
const QByteArray kBlue = "<fill-color r=\"0\" g=\"0\" b=\"255\"/>";

// A sheet whose every colour has 8-bit components, so that it survives the file exactly.
std::shared_ptr<CustomStyleSheet> sampleSheet() {
    auto sheet = CustomStyleSheet::initDefault();
    // The default sheet starts with no palette entries of its own, so these calls make exactly
    // three. The tests rely on that count, and on the clear fill being at index 1.
    sheet->customColors()->addFillColor(Color::fromRgb255(250, 200, 10), Color::fromRgb255(120, 90, 0));
    sheet->customColors()->addFillColor(normalizedClearColor(), Color::fromRgb255(0, 0, 0));
    sheet->customColors()->addFillColor(Color::fromRgb255(10, 20, 30), Color::fromRgb255(40, 50, 60));
    sheet->customColors()->setIsLevelBased(true);
    sheet->customColors()->setBackgroundColor(Color::fromRgb255(30, 30, 30));
    sheet->customColors()->setFontColor(Color::fromRgb255(240, 240, 240));
    auto topics = sheet->leveledNodeStyle();
    // The number of levels has to be set before the loop, which indexes one style per level.
    topics->setNumberOfLevels(3);
    for (int i = 0; i < 3; ++i) {
        // The levels get border widths 1.5, 2.5 and 3.5 and font scales 1.5, 1.25 and 1. They
        // differ from level to level, so mixed-up levels show in a comparison, and these values
        // have short exact decimal forms.
        const auto &level = topics->styles()[i];
        level->changeBorderStyle(i == 0 ? BorderEllipse : BorderRectangle);
        level->changeBorderWidth(1.5 + i);
        level->setFontScale(1.5 - 0.25 * i);
        level->setPropCustomized(NodeStyle::FontBit, true);
    }
    auto lines = sheet->leveledRelationStyle();
    // Two levels here against three for topics: the two counts are independent and must be stored
    // separately.
    lines->setNumberOfLevels(2);
    lines->styles()[0]->changeLineStyle(PenTapered);
    lines->styles()[1]->changeLineStyle(PenDashedThin);
    lines->styles()[1]->changePathStyle(PathOrtho);
    sheet->crossLinkStyle()->changeTargetArrow(ArrowFilled);
    sheet->textStyle()->changeCallOutStyle(CallOutLine);
    sheet->setPropCustomized(MindMapStyleBase::CheckboxColorBit, true);
    sheet->setCheckboxColor(Color::fromRgb255(0, 128, 255));
    return sheet;
}

// The feedback centre is shared by the whole process and may already hold errors from elsewhere,
// so callers compare against a count taken beforehand instead of expecting an absolute number.
int feedbackErrors() {
    int count = 0;
    for (const auto &item : FeedbackCenter::feedbackCenter().items())
        count += item->state() == FeedbackStateError;
    return count;
}

// Gives each test an empty temporary folder as the custom style directory, so that sheets are
// stored and deleted there. The style manager and its options are shared between tests, which is
// why SetUp remembers the options and TearDown puts them back.
class CustomStyleSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // that could not be created.
        ASSERT_TRUE(folder.isValid());
        StyleSheetOptions *options = StyleManager::styleManager()->options();
        colorMode = options->colorMode();
        classicStyles = options->useClassicStyles();
        // Besides loading sheets, this makes the folder the current custom style directory.
        // Imported inline sheets are stored there, and it marks which files unregistering may
        // delete.
        CustomStyleSheet::loadCustomStylesFromDirectory(folder.path());
    }
    // The sheets a test registers stay with the shared registry, and the options are kept in the
    // user's settings: the next test, of any suite, starts with the options as they were and a
    // fresh registry that knows only the system's sheets.
    void TearDown() override {
        // The options are restored while the old manager still exists; after the release below,
        // styleManager() would hand out another instance.
        StyleSheetOptions *options = StyleManager::styleManager()->options();
        options->setColorMode(colorMode);
        options->setUseClassicStyles(classicStyles);
        StyleManager::releaseStyleManagerInstance();
    }
    quint64 colorMode = 0;
    bool classicStyles = false;
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
    // Gives null for a key that is not registered, which the tests use to prove absence.
    static std::shared_ptr<StyleSheet> registered(const QString &key) {
        return StyleManager::styleManager()->getStyleOnKey(key, false);
    }

    // The folder and its files are removed when the fixture object is destroyed, which happens
    // after TearDown.
    QTemporaryDir folder;
};

} // namespace

TEST_F(CustomStyleSheetTest, FileIsValidXmlWithMarkAndDoctypeAndReadsBackEqual) {
    auto sheet = sampleSheet();
    // Registering does three things at once: it writes the file, takes the key from the file's
    // base name, here Evening, and adds the sheet to the registry.
    ASSERT_TRUE(CustomStyleSheet::registerWithFileName(sheet, path("Evening.qvrstyle")));
    EXPECT_EQ(sheet->styleKeyName(), "Evening");
    // The lookup ignores case, and it returns the same object that was registered, not a copy.
    EXPECT_EQ(registered("evening"), sheet);

    const QByteArray data = readAll(path("Evening.qvrstyle"));
    // The three bytes are the UTF-8 byte order mark, and the XML declaration must follow it
    // directly.
    EXPECT_TRUE(data.startsWith("\xEF\xBB\xBF<?xml")) << data.left(20).toHex().constData();
    EXPECT_TRUE(data.contains("<!DOCTYPE mindmap-colorscheme>"));
    // The independent check of the XML needs an external tool; without it the rest of the test
    // still runs.
    if (test::toolAvailable("xmllint")) {
        EXPECT_EQ(test::runTool("xmllint", {"--noout", path("Evening.qvrstyle")}).exitCode, 0);
        const auto xpath = [this](const QString &expression) {
            return test::runTool("xmllint", {"--xpath", expression, path("Evening.qvrstyle")}).out.trimmed();
        };
        EXPECT_EQ(xpath("name(/*)"), "mindmap-colorscheme");
        EXPECT_EQ(xpath("string(/*/general/@description)"), "Evening");
        EXPECT_EQ(xpath("string(/*/general/@levelbased)"), "true");
        EXPECT_EQ(xpath("count(/*/style/topics/levels/level)"), "3");
        EXPECT_EQ(xpath("count(/*/palette/item)"), "3");
        // XPath counts from 1, so item 2 is the entry at index 1, the one with the clear fill. It
        // is stored as a flag instead of colour components.
        EXPECT_EQ(xpath("string(/*/palette/item[2]/fill-color/@none)"), "true");
        // The timestamp is UTC with its marker.
        EXPECT_TRUE(xpath("string(/*/general/@timestamp)").endsWith("Z"));
    }

    const auto copy = CustomStyleSheet::initFromFile(path("Evening.qvrstyle"));
    EXPECT_EQ(copy->fileName(), path("Evening.qvrstyle"));
    // The file keeps whole seconds, so this equality also requires that the sheet in memory holds
    // no fraction of a second after registering.
    EXPECT_EQ(copy->timestamp(), sheet->timestamp());
    EXPECT_TRUE(copy->hasEqualContent(*sheet));
    EXPECT_TRUE(isNormalizedClearColor(copy->customColors()->fillColorAtIndex(1)));
    EXPECT_EQ(copy->leveledNodeStyle()->styles()[1]->borderStyle(), BorderRectangle);
    EXPECT_EQ(copy->leveledRelationStyle()->getRelationPathStyle(1), PathOrtho);
    EXPECT_EQ(copy->backgroundColor(), Color::fromRgb255(30, 30, 30));

    // A new sheet may not take the place of an existing file.
    auto other = sampleSheet();
    EXPECT_FALSE(CustomStyleSheet::registerWithFileName(other, path("Evening.qvrstyle")));
    // The refused sheet must stay without a file name, or a later save of it would overwrite the
    // file it was refused.
    EXPECT_FALSE(other->hasFileName());
    EXPECT_EQ(readAll(path("Evening.qvrstyle")), data);
}

TEST_F(CustomStyleSheetTest, TimestampsWrittenInUtcAndReadInBothForms) {
    // Without a time zone argument Qt takes this as local time, so the test gives the same verdict
    // in whatever zone it runs.
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QString written = CustomStyleSheet::timestampToString(local);
    // Local time and UTC name the same instant here, so both must give the same text.
    EXPECT_EQ(written, CustomStyleSheet::timestampToString(local.toUTC()));
    EXPECT_TRUE(written.endsWith("Z"));
    EXPECT_EQ(CustomStyleSheet::timestampFromString(written), local.toUTC());
    const QDateTime utc(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
    EXPECT_EQ(CustomStyleSheet::timestampToString(utc), "2024-03-05+14:07:09Z");

    // An empty optional stands for a text that must be rejected. QDateTime compares instants, so
    // the same digits with and without the Z differ by the offset of the local zone.
    struct Case {
        const char *text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2024-03-05+14:07:09", local.toUTC()}, // the older local form
        {"2024-03-05+14:07:09Z", utc},
        {"2024- 3- 5+14: 7: 9", local.toUTC()}, // leading blanks in a part
        {"2024-03-05 14:07:09", std::nullopt},  // a blank for the plus sign
        {"2024-03-05+14:07", std::nullopt},
        {"2024-03+14:07:09", std::nullopt},
        {"2024-02-30+14:07:09", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CustomStyleSheet::timestampFromString(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST_F(CustomStyleSheetTest, FolderLoadingKeysByFileNameAndSkipsWhatIsNoSheet) {
    QTemporaryDir other;
    const auto in = [&other](const QString &name) { return QDir(other.path()).filePath(name); };
    // File name and description differ here so that the lookups below show which of them becomes
    // the key.
    writeFile(in("Holiday.qvrstyle"), sheetFile("Trip", {kRed, kBlue}));
    // From here on each file fails for a different reason: a palette with a single entry, a
    // foreign root element, XML that breaks off, and a valid sheet under the wrong suffix.
    writeFile(in("Lonely.qvrstyle"), sheetFile("Lonely", {kRed}));
    writeFile(in("Foreign.qvrstyle"), "<?xml version=\"1.0\"?><map/>");
    writeFile(in("Broken.qvrstyle"), "<mindmap-colorscheme><general");
    writeFile(in("Notes.txt"), sheetFile("Notes", {kRed, kBlue}));
    const int before = int(StyleManager::styleManager()->styleSheets().size());

    CustomStyleSheet::loadCustomStylesFromDirectory(other.path());
    EXPECT_EQ(CustomStyleSheet::customStyleDirectory(), other.path());
    // Five files were written and one counts as a sheet, so the registry grows by one. A bad file
    // is skipped without stopping the load of the others.
    EXPECT_EQ(StyleManager::styleManager()->styleSheets().size(), before + 1);
    const auto holiday = std::dynamic_pointer_cast<CustomStyleSheet>(registered("Holiday"));
    ASSERT_TRUE(holiday);
    EXPECT_EQ(registered("Trip"), nullptr);
    // A fill without a border colour gets the one derived from it; no timestamp gives the file's date.
    EXPECT_EQ(holiday->customColors()->strokeColorAtIndex(1),
              QmColorScheme::getReducedLuminanceStrokeColor(Color::fromRgb255(0, 0, 255)));
    ASSERT_TRUE(holiday->timestamp());
    // Compared in seconds, because a file system may keep finer fractions than the sheet does.
    EXPECT_EQ(holiday->timestamp()->toSecsSinceEpoch(),
              QFileInfo(in("Holiday.qvrstyle")).lastModified().toSecsSinceEpoch());

    const auto white = CustomStyleSheet::initDefault();
    const XmlDocument document =
        XmlDocument::fromData(sheetFile("White", {"<fill-color r=\"255\" g=\"255\" b=\"255\"/>"}));
    white->loadFromXmlElement(document.rootElement());
    // White has lightness 1, halved to 0.5; 0.5 times 255 is 127.5, which rounds to 128, or 80 in
    // hex.
    EXPECT_EQ(white->customColors()->strokeColorAtIndex(0).hexName(), "#808080");

    // A registered sheet reloading a file with one entry stays registered, its palette padded.
    QList<QString> changed;
    // The observer is bound to this one sheet, so notifications from other sheets are not counted.
    const auto token = NotificationCenter::defaultCenter().addObserver(
        styleSheetChangedNotification, holiday.get(),
        [&changed](const Notification &n) { changed << n.name; });
    writeFile(in("Holiday.qvrstyle"), sheetFile("Holiday", {kRed}));
    holiday->reloadFromFile();
    // The callback holds a reference to a local list, so it has to be removed before the test
    // returns.
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(registered("Holiday"), holiday);
    // The same single-entry palette that kept Lonely out of the registry is accepted on reload:
    // the entry is repeated until there are two, so index 1 is red as well.
    EXPECT_EQ(holiday->customColors()->paletteCount(), 2);
    EXPECT_EQ(holiday->customColors()->fillColorAtIndex(1), Color::fromRgb255(255, 0, 0));
}

TEST_F(CustomStyleSheetTest, UnregisteringDeletesOnlyFilesInsideTheFolder) {
    auto inside = sampleSheet();
    ASSERT_TRUE(CustomStyleSheet::registerWithFileName(inside, path("Inside.qvrstyle")));
    QTemporaryDir elsewhere;
    const QString outsidePath = QDir(elsewhere.path()).filePath("Outside.qvrstyle");
    writeFile(outsidePath, sheetFile("Outside", {kRed, kBlue}));
    // Loading from a file does not register the sheet, hence the separate call below.
    auto outside = CustomStyleSheet::initFromFile(outsidePath);
    ASSERT_TRUE(StyleManager::styleManager()->registerStyle(outside));
    // A path that walks out of the folder counts as outside too.
    auto sneaky = CustomStyleSheet::initFromFile(
        QDir(folder.path()).filePath("../" + QFileInfo(elsewhere.path()).fileName() + "/Outside.qvrstyle"));
    // The path begins with the folder's own path and then leaves it through the parent, so
    // comparing prefixes alone would take it for inside. The check makes sure the file was really
    // loaded, as a sheet without a file name would have nothing to delete and prove nothing.
    ASSERT_TRUE(sneaky->hasFileName());

    CustomStyleSheet::unregister(inside);
    EXPECT_FALSE(QFileInfo::exists(path("Inside.qvrstyle")));
    EXPECT_EQ(registered("Inside"), nullptr);
    CustomStyleSheet::unregister(outside);
    // This sheet was never registered itself, and its path still must not lead to the file being
    // deleted.
    CustomStyleSheet::unregister(sneaky);
    EXPECT_TRUE(QFileInfo::exists(outsidePath));
    // Leaving the registry and deleting the file are separate outcomes: the outside sheet is gone
    // from the first while its file remains.
    EXPECT_EQ(registered("Outside"), nullptr);
}

TEST_F(CustomStyleSheetTest, FailedSavesAreReportedThroughTheFeedbackCentre) {
    auto sheet = sampleSheet();
    ASSERT_TRUE(CustomStyleSheet::registerWithFileName(sheet, path("Kept.qvrstyle")));
    const QByteArray saved = readAll(path("Kept.qvrstyle"));
    // The sheet's file becomes unwritable: its folder is replaced by a plain file.
    QTemporaryDir other;
    // A plain file standing where a folder is needed makes writes below it fail even for a user
    // whom permission bits would not stop.
    const QString blocker = QDir(other.path()).filePath("blocker");
    writeFile(blocker, "x");
    auto stranded = sampleSheet();
    QuorvixError error;
    EXPECT_FALSE(CustomStyleSheet::registerWithFileName(stranded, blocker + "/Stranded.qvrstyle", &error));
    EXPECT_EQ(error.code, StyleSheetFileWriteError);
    // A sheet whose file could not be written must not enter the registry, or it would appear
    // available and vanish at the next start.
    EXPECT_EQ(registered("Stranded"), nullptr);

    // The editor's commit ignores the result, so the failure must reach the user another way.
    const int before = feedbackErrors();
    auto edited = sampleSheet();
    edited->customColors()->addFillColor(Color::fromRgb255(1, 2, 3), Color::fromRgb255(4, 5, 6));
    // Redirects the registered sheet to a path that cannot be written, while its good file stays
    // where it was for the comparison at the end.
    sheet->setFileName(blocker + "/Kept.qvrstyle");
    sheet->commitStyleSheet(*edited);
    EXPECT_EQ(feedbackErrors(), before + 1);
    // The sample's three entries plus the one added to the edited copy make four.
    EXPECT_EQ(sheet->customColors()->paletteCount(), 4) << "memory keeps the edit";
    EXPECT_EQ(readAll(path("Kept.qvrstyle")), saved);

    // The display order file likewise.
    qputenv("XDG_DATA_HOME", (blocker + "/data").toUtf8());
    QuorvixError orderError;
    // The move returns true although saving fails, so the result speaks for the order in memory. A
    // caller who needs to know about the file has to look at the error.
    EXPECT_TRUE(StyleManager::styleManager()->moveStyleSheetFromIndex(0, 3, &orderError));
    EXPECT_EQ(orderError.code, StyleOrderWriteError);
    EXPECT_EQ(feedbackErrors(), before + 2);
}

// ---- sheets carried inside maps ----

TEST_F(CustomStyleSheetTest, InlineSheetOfAnUnknownKeyIsStoredAndRegistered) {
    // Key and timestamp are set by hand to imitate a sheet that arrived inside a map. It has no
    // file name yet; the import gives it one built from the key.
    auto carried = sampleSheet();
    carried->setStyleKeyName("Travel");
    carried->setTimestamp(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    const auto used = CustomStyleSheet::registerInlineStyleSheet(carried);
    EXPECT_EQ(used, carried);
    EXPECT_EQ(registered("Travel"), carried);
    EXPECT_EQ(carried->fileName(), path("Travel.qvrstyle"));
    const auto stored = CustomStyleSheet::initFromFile(path("Travel.qvrstyle"));
    EXPECT_TRUE(stored->hasEqualContent(*carried));
    // Storing must keep the carried timestamp instead of setting the current time, because later
    // imports compare timestamps to decide which sheet is newer.
    EXPECT_EQ(stored->timestamp(), carried->timestamp());
}

TEST_F(CustomStyleSheetTest, InlineSheetNeverReplacesTheUsersSheetOfItsKey) {
    auto own = sampleSheet();
    // Registering also gives the sheet a timestamp, which is read below and serves as the
    // reference for the copies.
    ASSERT_TRUE(CustomStyleSheet::registerWithFileName(own, path("Work.qvrstyle")));
    const QByteArray ownFile = readAll(path("Work.qvrstyle"));
    const QDateTime ownTime = *own->timestamp();

    // Builds a fresh sheet on each call, so comparing pointers shows whether the user's sheet or
    // the carried one was chosen. A differing copy gets a fourth palette entry; otherwise the
    // content equals the user's sheet.
    auto copyOf = [&](int secondsLater, bool differs) {
        auto copy = sampleSheet();
        copy->setStyleKeyName("Work");
        copy->setTimestamp(ownTime.addSecs(secondsLater));
        if (differs)
            copy->customColors()->addFillColor(Color::fromRgb255(9, 9, 9), Color::fromRgb255(0, 0, 0));
        return copy;
    };
    // As new as the user's sheet or older: the user's sheet is used.
    EXPECT_EQ(CustomStyleSheet::registerInlineStyleSheet(copyOf(0, true)), own);
    EXPECT_EQ(CustomStyleSheet::registerInlineStyleSheet(copyOf(-60, true)), own);
    // Newer but the same content: nothing to import.
    EXPECT_EQ(CustomStyleSheet::registerInlineStyleSheet(copyOf(60, false)), own);
    // Newer and different: imported beside it under a new key.
    const auto newer = copyOf(60, true);
    const auto used = CustomStyleSheet::registerInlineStyleSheet(newer);
    EXPECT_EQ(used, newer);
    // The plain key is taken, so the import gets the number 2 appended to both key and file name.
    EXPECT_EQ(used->styleKeyName(), "Work-2");
    EXPECT_EQ(registered("Work-2"), used);
    EXPECT_TRUE(QFileInfo::exists(path("Work-2.qvrstyle")));
    // Neither the user's file nor the sheet in memory, still with three entries, may change
    // through the import.
    EXPECT_EQ(readAll(path("Work.qvrstyle")), ownFile);
    EXPECT_EQ(own->customColors()->paletteCount(), 3);
    // The same map opened again finds its earlier import instead of making another.
    EXPECT_EQ(CustomStyleSheet::registerInlineStyleSheet(copyOf(60, true)), used);
    // The last copy differs from the user's sheet but matches Work-2 in content and timestamp.
    // Without the comparison against earlier imports, each opening of the map would add another
    // numbered file.
    EXPECT_FALSE(QFileInfo::exists(path("Work-3.qvrstyle")));
}

TEST_F(CustomStyleSheetTest, InlineSheetKeysThatNameNoPlainFileServeTheirMapAlone) {
    // The keys fail in different ways: path separators, a name for the parent folder, a leading
    // dot, a control character, and 300 characters, which is more than the 255 that common file
    // systems allow for a name.
    const QStringList unsafe{"../Escape", "a/b", "..", ".hidden", QString("tab\tkey"), QString(300, 'k')};
    for (const QString &key : unsafe) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(CustomStyleSheet::isPlainFileNameKey(key));
        auto carried = sampleSheet();
        carried->setStyleKeyName(key);
        carried->setTimestamp(QDateTime::currentDateTimeUtc());
        // The map still gets its sheet back and can be drawn with it, but nothing is written or
        // registered.
        EXPECT_EQ(CustomStyleSheet::registerInlineStyleSheet(carried), carried);
        EXPECT_FALSE(carried->hasFileName());
        EXPECT_EQ(registered(key), nullptr);
    }
    // Checks the folder itself first and then the place beside it where the first key would have
    // led.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder.path()).filePath("../Escape.qvrstyle")));
    // Blanks, digits and parentheses are fine, so ordinary names given by users are not turned
    // away.
    EXPECT_TRUE(CustomStyleSheet::isPlainFileNameKey("Ferien Sommer 2024 (blau)"));

    // A system key is looked up by the map's key instead; no folder at all serves the map alone.
    auto system = sampleSheet();
    system->setStyleKeyName("system.bright-palette");
    EXPECT_EQ(CustomStyleSheet::registerInlineStyleSheet(system), nullptr);
    // An empty path switches off the custom folder, so an otherwise good key has nowhere to be
    // stored and the sheet stays unregistered.
    CustomStyleSheet::loadCustomStylesFromDirectory(QString());
    auto homeless = sampleSheet();
    homeless->setStyleKeyName("Homeless");
    EXPECT_EQ(CustomStyleSheet::registerInlineStyleSheet(homeless), homeless);
    EXPECT_EQ(registered("Homeless"), nullptr);
}

// ---- export of the system sheets ----

TEST_F(CustomStyleSheetTest, ExportWritesEveryFullSheetThatReadsBackTheSame) {
    StyleManager *manager = StyleManager::styleManager();
    const QString file = path("styles.xml");
    ASSERT_TRUE(manager->exportSystemStyleSheets(file));
    if (test::toolAvailable("xmllint")) {
        EXPECT_EQ(test::runTool("xmllint", {"--noout", file}).exitCode, 0);
        const auto xpath = [&file](const QString &expression) {
            return test::runTool("xmllint", {"--xpath", expression, file}).out.trimmed();
        };
        EXPECT_EQ(xpath("count(/styles/style[general and style and palette])"), "17");
        EXPECT_EQ(xpath("count(/styles/style[@dark-mode='true'])"), "17");
        // No export time is written, so the text does not depend on when the export ran.
        EXPECT_EQ(xpath("count(//general[@timestamp])"), "0");
        // Border and line styles are written out in every level.
        EXPECT_EQ(xpath("count(/styles/style/style/topics[not(@borderstyle)])"), "0");
        EXPECT_EQ(xpath("count(//topics/levels/level[not(@borderstyle)])"), "0");
        EXPECT_EQ(xpath("count(//hierarchical-relations[not(@line-style)])"), "0");
        EXPECT_EQ(xpath("count(//hierarchical-relations/levels/level[not(@line-style)])"), "0");
        EXPECT_EQ(xpath("string(/styles/style[1]/@name)"), "Bright Colors");
    }

    const XmlDocument document = XmlDocument::fromData(readAll(file), nullptr, XmlParseOptions{true});
    const QList<XmlElement> exported = document.rootElement().childElements("style");
    // Has to stop the test on a mismatch, because the loop indexes the list up to 16.
    ASSERT_EQ(exported.size(), 17);
    // The exported elements are marked as classic and dark, and the system sheets answer according
    // to the current options. Both options must be set before the comparison, or the sheets would
    // be compared in different modes; the fixture restores them afterwards.
    manager->options()->setUseClassicStyles(true);
    manager->options()->setColorMode(StyleColorModeDark);
    for (int i = 0; i < 17; ++i) {
        // Pairs the sheets by position, which holds as long as the export follows the manager's
        // order and the full sheets come first.
        const auto &system = manager->styleSheets()[i];
        SCOPED_TRACE(system->styleKeyName().toStdString());
        const auto readBack = CustomStyleSheet::initDefault();
        readBack->loadFromXmlElement(exported[i]);
        // The same look as the system sheet in that mode ...
        EXPECT_EQ(readBack->leveledNodeStyle()->numberOfLevels(),
                  system->leveledNodeStyle()->numberOfLevels());
        EXPECT_EQ(readBack->leveledRelationStyle()->numberOfLevels(),
                  system->leveledRelationStyle()->numberOfLevels());
        // Asks for levels 0 to 3 whatever the sheet's own number of levels, so for a sheet with
        // fewer the answers beyond its last level are compared as well.
        for (int level = 0; level < 4; ++level) {
            EXPECT_EQ(readBack->leveledNodeStyle()->getBorderStyle(level),
                      system->leveledNodeStyle()->getBorderStyle(level));
            EXPECT_EQ(readBack->leveledRelationStyle()->getLineStyle(level),
                      system->leveledRelationStyle()->getLineStyle(level));
        }
        // Equal counts are needed before the loop, which uses one index for both palettes.
        ASSERT_EQ(readBack->customColors()->paletteCount(), system->colorScheme()->paletteCount());
        for (int p = 0; p < system->colorScheme()->paletteCount(); ++p)
            EXPECT_TRUE(test::colorsNear(readBack->customColors()->fillColorAtIndex(p).toQColor(),
                                         system->colorScheme()->fillColorAtIndex(p).toQColor(), 3));
        EXPECT_EQ(readBack->customColors()->isLevelBased(), system->colorScheme()->isLevelBased());
        // A small tolerance is allowed because colours pass through 8-bit components in the file,
        // while the system sheets compute theirs in floating point.
        EXPECT_TRUE(test::colorsNear(readBack->backgroundColor().toQColor(),
                                     system->backgroundColor().toQColor(), 3));
        // ... and written again it gives the very same element.
        XmlDocument again("style");
        // The name and the two mode attributes are set by hand so that the new element carries the
        // same ones as the exported element; the texts are compared as a whole.
        again.rootElement().setAttribute("name", exported[i].attribute("name"));
        again.rootElement().setAttribute("classic-styles", u"true");
        again.rootElement().setAttribute("dark-mode", u"true");
        readBack->saveToXmlElement(again.rootElement());
        // No tolerance here: the rounding happened in the first export, so writing the values once
        // more must not shift them further.
        EXPECT_EQ(again.rootElement().toXml(), exported[i].toXml());
    }
}
