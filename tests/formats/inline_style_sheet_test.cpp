// A map whose style sheet is the user's own carries a copy of it, so that it opens with its look
// where that sheet is not installed and keeps it when saved again.
#include <gtest/gtest.h>

#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/xml_document.h"
#include "styles/custom_style_sheet.h"
#include "styles/rgb_normalization.h"
#include "styles/style_manager.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace quorvix;

namespace {

// Follows a custom style sheet inside the map documents that use it. The fixture installs the
// sheet built here as "Ocean" in one folder and saves a map with it; the tests then take the sheet
// away, switch to another folder or none, and read the saved bytes again. The style manager and
// the current custom-style folder are shared by the whole process, so the order of unregistering,
// switching and reading matters. The colours, the two levels and their different borders set here
// are what the tests later recognise the sheet by.
std::shared_ptr<CustomStyleSheet> oceanSheet() {
    auto sheet = CustomStyleSheet::initDefault();
    auto colors = sheet->customColors();
    colors->addFillColor(Color::fromRgb255(0, 60, 120), Color::fromRgb255(0, 30, 60));
    colors->addFillColor(Color::fromRgb255(0, 150, 200), Color::fromRgb255(0, 75, 100));
    colors->addFillColor(Color::fromRgb255(120, 200, 230), Color::fromRgb255(60, 100, 115));
    colors->setBackgroundColor(Color::fromRgb255(230, 245, 250));
    sheet->leveledNodeStyle()->setNumberOfLevels(2);
    sheet->leveledNodeStyle()->styles()[0]->changeBorderStyle(BorderEllipse);
    sheet->leveledNodeStyle()->styles()[1]->changeBorderStyle(BorderRectangle);
    sheet->parentRelationStyle()->changeLineStyle(PenSolidThin);
    return sheet;
}

// Makes a central theme with one subtopic, so that both levels of the sheet are in use, and
// returns the map as XML. The sheet may be a custom one or the built-in default.
QByteArray mapWithSheet(const std::shared_ptr<StyleSheet> &sheet) {
    MindMap map;
    map.newMindMap(QString(), false);
    MindMapNode *theme = map.addNode(nullptr, QPointF(0, 0));
    theme->setText("Sea", TextFormatPlain);
    map.addNode(theme, QPointF(200, 0))->setText("Waves", TextFormatPlain);
    map.assignStyleSheet(sheet);
    return map.dataOfType(MindMapFormatXml);
}

// Returns what xmllint prints for the expression, without the line end. Counts therefore come back
// as text, such as "3".
QString xpath(const QString &file, const QString &expression) {
    return test::runTool("xmllint", {"--xpath", expression, file}).out.trimmed();
}

// Plays two machines in one process: each has its own custom-style folder, and what is installed
// is whatever the style manager holds at the time.
class InlineStyleSheetTest : public ::testing::Test {
protected:
    // The folder is set first and the sheet registered in it next. oceanSheet() sets no name, so
    // the key "Ocean" comes from the file name given here. The map is saved last, when the sheet
    // has its key.
    void SetUp() override {
        CustomStyleSheet::loadCustomStylesFromDirectory(machineA.path());
        sheet = oceanSheet();
        ASSERT_TRUE(
            CustomStyleSheet::registerWithFileName(sheet, QDir(machineA.path()).filePath("Ocean.qvrstyle")));
        data = mapWithSheet(sheet);
    }
    // Reading a map may have registered another sheet object under the same key, so this goes on
    // until none is found. Otherwise the next test would start with Ocean already installed.
    void TearDown() override {
        while (const auto left = StyleManager::styleManager()->getStyleOnKey("Ocean", false))
            StyleManager::styleManager()->unregisterStyle(left);
    }
    // Another machine: the sheet is not installed and its custom-style folder is empty.
    void moveToMachineB() {
        // Both steps are needed: the registered sheet would still be found by its key after a mere
        // change of folder.
        StyleManager::styleManager()->unregisterStyle(sheet);
        CustomStyleSheet::loadCustomStylesFromDirectory(machineB.path());
    }
    // The file is closed when the function returns, so its content is complete before another
    // program reads it.
    QString saved(const QByteArray &bytes, const QString &name) {
        const QString path = QDir(output.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir machineA, machineB, output;
    std::shared_ptr<CustomStyleSheet> sheet;
    QByteArray data;
};

} // namespace

TEST_F(InlineStyleSheetTest, TheMapCarriesItsCustomSheetAndNoSystemOne) {
    if (!test::toolAvailable("xmllint"))
        return;
    const QString path = saved(data, "ocean.xml");
    EXPECT_EQ(xpath(path, "string(/quorvix-mindmaps/mindmap/meta/style/@key)"), "Ocean");
    // The sheet is the last child of the mindmap element, after the map's own content.
    EXPECT_EQ(xpath(path, "name(/quorvix-mindmaps/mindmap/*[last()])"), "stylesheet");
    EXPECT_EQ(xpath(path, "string(//mindmap/stylesheet/general/@description)"), "Ocean");
    // One item for each of the three fill colours that oceanSheet() adds.
    EXPECT_EQ(xpath(path, "count(//mindmap/stylesheet/palette/item)"), "3");
    EXPECT_EQ(xpath(path, "count(//mindmap/stylesheet/style/topics/levels/level)"), "2");
    // A map with the built-in default sheet carries no copy.
    const QString plain = saved(mapWithSheet(StyleManager::styleManager()->defaultStyle()), "plain.xml");
    EXPECT_EQ(xpath(plain, "count(//stylesheet)"), "0");
}

TEST_F(InlineStyleSheetTest, OpensWithItsSheetWhereItIsMissingAndKeepsItWhenSavedAgain) {
    moveToMachineB();
    // Makes sure that the sheet found below can only come from the document.
    ASSERT_EQ(StyleManager::styleManager()->getStyleOnKey("Ocean", false), nullptr);

    MindMap map;
    ASSERT_TRUE(map.readFromData(data, QString(), MindMapFormatXml));
    const auto used = std::dynamic_pointer_cast<CustomStyleSheet>(map.styleSheet());
    ASSERT_TRUE(used);
    EXPECT_EQ(used->styleKeyName(), "Ocean");
    // Compared by content, because the sheet read from the document is a new object.
    EXPECT_TRUE(used->hasEqualContent(*sheet));
    EXPECT_EQ(used->timestamp(), sheet->timestamp());
    // It is now installed here too.
    EXPECT_EQ(StyleManager::styleManager()->getStyleOnKey("Ocean", false), used);
    EXPECT_TRUE(QFileInfo::exists(QDir(machineB.path()).filePath("Ocean.qvrstyle")));
    // The topics take its look.
    MindMapNode *theme = map.centralThemes().first().get();
    // The theme takes the first level's border and its subtopic the second's, so both levels were
    // read and applied.
    EXPECT_EQ(theme->style()->borderStyle(), BorderEllipse);
    EXPECT_EQ(theme->children().first()->style()->borderStyle(), BorderRectangle);
    EXPECT_EQ(map.styleSheet()->backgroundColor(), Color::fromRgb255(230, 245, 250));

    // Saved again, the sheet goes with it; read once more, the same sheet is used.
    const QByteArray again = map.dataOfType(MindMapFormatXml);
    const XmlDocument document = XmlDocument::fromData(again);
    const XmlElement carried =
        document.rootElement().firstChildElement("mindmap").firstChildElement("stylesheet");
    ASSERT_FALSE(carried.isNull());
    // Reads the carried element by itself, without the manager, so that an installed sheet cannot
    // stand in for a faulty copy.
    const auto reread = CustomStyleSheet::initDefault();
    reread->loadFromXmlElement(carried);
    EXPECT_TRUE(reread->hasEqualContent(*sheet));
    MindMap second;
    ASSERT_TRUE(second.readFromData(again, QString(), MindMapFormatXml));
    // The same object, not just an equal one: the installed sheet is used again instead of
    // registering a second.
    EXPECT_EQ(second.styleSheet(), used);
}

TEST_F(InlineStyleSheetTest, WithoutACustomStyleFolderTheSheetServesTheMapAndIsKept) {
    StyleManager::styleManager()->unregisterStyle(sheet);
    // An empty path means that there is no folder to install sheets in. The map then uses its
    // sheet without registering it.
    CustomStyleSheet::loadCustomStylesFromDirectory(QString()); // e.g. the thumbnail plug-in
    MindMap map;
    ASSERT_TRUE(map.readFromData(data, QString(), MindMapFormatXml));
    ASSERT_TRUE(map.styleSheet()->isCustomStyle());
    EXPECT_EQ(map.styleSheet()->styleKeyName(), "Ocean");
    EXPECT_EQ(StyleManager::styleManager()->getStyleOnKey("Ocean", false), nullptr);
    EXPECT_EQ(map.centralThemes().first()->style()->borderStyle(), BorderEllipse);

    MindMap second;
    // Saving must work from the sheet that only this map holds, as the manager has none under the
    // key.
    ASSERT_TRUE(second.readFromData(map.dataOfType(MindMapFormatXml), QString(), MindMapFormatXml));
    const auto kept = std::dynamic_pointer_cast<CustomStyleSheet>(second.styleSheet());
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->hasEqualContent(*sheet));
}

TEST_F(InlineStyleSheetTest, AMapCannotPlaceAFileOutsideTheFolder) {
    moveToMachineB();
    QByteArray hostile = data;
    // The name is in the document twice, as the sheet's description and as the map's style key, so
    // both are changed to a path that leads out of the folder.
    hostile.replace("description=\"Ocean\"", "description=\"../../Ocean\"");
    hostile.replace("key=\"Ocean\"", "key=\"../../Ocean\"");
    MindMap map;
    ASSERT_TRUE(map.readFromData(hostile, QString(), MindMapFormatXml));
    ASSERT_TRUE(map.styleSheet()->isCustomStyle());
    EXPECT_EQ(map.centralThemes().first()->style()->borderStyle(), BorderEllipse) << "the map keeps its look";
    // Nothing is written into the folder either, not even under a shortened name.
    EXPECT_TRUE(QDir(machineB.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(machineB.path()).filePath("../../Ocean.qvrstyle")));
    // The sheet serves this map only and is not registered under the path as its key.
    EXPECT_EQ(StyleManager::styleManager()->getStyleOnKey("../../Ocean", false), nullptr);
}
