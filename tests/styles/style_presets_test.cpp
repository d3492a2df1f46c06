// The four preset lists: their defaults, their files and their preview pictures.
#include <gtest/gtest.h>

#include "base/value_set_strings.h"
#include "model/feedback_center.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/qm_color_scheme.h"
#include "styles/relation_style.h"
#include "styles/rgb_normalization.h"
#include "styles/style_presets.h"
#include "styles/text_style.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace quorvix;

namespace {

QColor rgb(int r, int g, int b) {
    return QColor(r, g, b);
}

// The colour of the preview at a point given in points.
QColor pixelAt(const QImage &image, double x, double y) {
    // Points are multiplied by the image's device pixel ratio and then truncated, so at a ratio of
    // 2 the point (0.5, 0.5) reads pixel (1, 1). The point has to lie inside the picture, as
    // pixelColor gives an invalid colour outside it.
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(x * ratio), int(y * ratio));
}

// How many pixels, in points, of a column of the preview are near the colour.
double runLength(const QImage &image, double x, const QColor &color) {
    const qreal ratio = image.devicePixelRatio();
    // Matching pixels are added up wherever they lie in the column, so the result need not be one
    // unbroken run: two separate edges of 4 points each give 8. The tolerance of 40 lets slightly
    // blended edge pixels count too.
    return test::countPixelsNear(image, QRect(int(x * ratio), 0, 1, image.height()), color, 40) / ratio;
}

// GoogleTest builds a fresh fixture for each test, so every test starts with an empty folder of
// its own. Preset lists created on that folder within one test share its files.
class StylePresetsTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return QDir(folder.path()).filePath(name); }
    QTemporaryDir folder;
};

} // namespace

// The checks go by position, so the order of the defaults is tested too. Other tests here derive
// their numbers from these counts; a new default preset shifts those as well.
TEST_F(StylePresetsTest, EmptyFolderGivesTheDefaultsWithoutWritingThem) {
    TextStylePresets texts(folder.path());
    NodeStylePresets topics(folder.path());
    RelationStylePresets lines(folder.path());
    NodeGroupStylePresets groups(folder.path());
    EXPECT_EQ(texts.presets().size(), 16);
    EXPECT_EQ(topics.presets().size(), 12);
    EXPECT_EQ(lines.presets().size(), 1);
    EXPECT_EQ(groups.presets().size(), 12);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(texts.fileName(), file("text-style-presets.xml"));
    EXPECT_EQ(groups.fileName(), file("group-border-style-presets.xml"));

    const auto text = [&texts](int i) {
        return static_cast<TextStylePreset *>(texts.presets()[i].get())->textStyle();
    };
    EXPECT_EQ(text(0)->customizedProps(), TextStyle::FontBit);
    EXPECT_DOUBLE_EQ(text(0)->fontScale(), 8.0 / 14.0);
    EXPECT_EQ(text(3)->fontStyle(), 1);
    EXPECT_DOUBLE_EQ(text(3)->fontSize(), 20);
    EXPECT_EQ(text(4)->customizedProps(), TextStyle::TextColorBit);
    EXPECT_EQ(*text(4)->textColor(), normalizedGrayColor());
    EXPECT_EQ(*text(5)->fillColor(), Color::fromRgb255(252, 252, 173));
    EXPECT_EQ(text(12)->callOut(), CallOutLine);
    EXPECT_EQ(text(13)->customizedProps(), TextStyle::TextColorBit | TextStyle::FillColorBit);
    EXPECT_EQ(*text(13)->fillColor(), Color::fromRgb255(210, 0, 0));

    const auto topic = [&topics](int i) {
        return static_cast<NodeStylePreset *>(topics.presets()[i].get())->nodeStyle();
    };
    EXPECT_EQ(topic(0)->customizedProps(), NodeStyle::BorderWidthBit | NodeStyle::StrokeColorBit);
    EXPECT_DOUBLE_EQ(topic(0)->borderWidth(), 7);
    EXPECT_EQ(topic(3)->customizedProps(), 1 | 2 | 32 | 64 | 128);
    // 35 is 1 + 2 + 32: preset 4 customises three of the five properties that preset 3 does,
    // leaving out 64 and 128.
    EXPECT_EQ(topic(4)->customizedProps(), 35);
    EXPECT_EQ(*topic(4)->strokeColor(),
              QmColorScheme::getReducedLuminanceStrokeColor(Color::fromRgb255(255, 124, 66)));
    EXPECT_EQ(*topic(4)->textColor(), normalizedBlackColor());
    EXPECT_EQ(*topic(8)->strokeColor(), Color::fromRgb255(6, 230, 183));

    const auto *line = static_cast<RelationStylePreset *>(lines.presets()[0].get())->relationStyle();
    EXPECT_EQ(line->customizedProps(), RelationStyle::ColorBit);
    EXPECT_EQ(*line->color(), Color::fromRgb255(255, 0, 0));

    const auto group = [&groups](int i) {
        return static_cast<NodeGroupStylePreset *>(groups.presets()[i].get())->nodeGroupStyle();
    };
    EXPECT_TRUE(isNormalizedClearColor(group(0)->fillColor()));
    EXPECT_EQ(group(0)->strokeColor(), materialColor("Blue800"));
    EXPECT_EQ(group(4)->borderStyle(), GroupCloud);
    EXPECT_EQ(group(4)->strokeStyle(), StrokeDashM);
    EXPECT_DOUBLE_EQ(group(4)->borderWidth(), 6);
    EXPECT_EQ(group(6)->borderStyle(), GroupCloudHull);
    EXPECT_EQ(group(6)->strokeColor(), materialColor("AmberA700"));
    EXPECT_EQ(group(11)->fillColor(), materialColor("Brown100"));
    EXPECT_EQ(group(11)->borderStyle(), GroupRoundRect) << "unlisted properties keep their initial values";
}

TEST_F(StylePresetsTest, ChangesRewriteTheFileWhichReadsBack) {
    {
        NodeStylePresets topics(folder.path());
        NodeStyle added;
        added.changeBorderStyle(BorderDiamond);
        added.changeBorderWidth(3);
        added.setFillColor(Color::fromRgb255(1, 2, 3));
        added.setPropCustomized(NodeStyle::FillColorBit, true);
        topics.addPreset(&added);
        // 12 defaults plus one. New presets go in front, so the added one is read at index 0 and
        // the defaults move up by one.
        ASSERT_EQ(topics.presets().size(), 13);
        EXPECT_TRUE(static_cast<NodeStylePreset *>(topics.presets()[0].get())->nodeStyle()->equals(&added));
        EXPECT_TRUE(QFileInfo::exists(file("node-style-presets.xml")));
        RelationStyle wrongKind;
        topics.addPreset(&wrongKind); // another kind adds a preset that customises nothing
        EXPECT_EQ(topics.presets()[0]->style()->customizedProps(), 0u);
    }
    if (test::toolAvailable("xmllint")) {
        const QString path = file("node-style-presets.xml");
        EXPECT_EQ(test::runTool("xmllint", {"--noout", path}).exitCode, 0);
        const auto xpath = [&path](const QString &expression) {
            return test::runTool("xmllint", {"--xpath", expression, path}).out.trimmed();
        };
        EXPECT_EQ(xpath("count(/style-presets/preset)"), "14");
        // XPath counts from 1, so preset[1] is list index 0, the one added from the wrong kind,
        // and preset[2] is the diamond that it pushed to index 1.
        EXPECT_EQ(xpath("count(/style-presets/preset[1]/*)"), "0") << "nothing customised, no style";
        EXPECT_EQ(xpath("string(/style-presets/preset[2]/style/@borderstyle)"),
                  nodeBorderStyleToString(BorderDiamond));
        EXPECT_EQ(xpath("count(/style-presets/preset[2]/style/@textcolor)"), "0") << "only customised values";
    }
    NodeStylePresets reread(folder.path());
    ASSERT_EQ(reread.presets().size(), 14);
    const NodeStyle *diamond = static_cast<NodeStylePreset *>(reread.presets()[1].get())->nodeStyle();
    EXPECT_EQ(diamond->borderStyle(), BorderDiamond);
    EXPECT_DOUBLE_EQ(diamond->borderWidth(), 3);
    EXPECT_EQ(*diamond->fillColor(), Color::fromRgb255(1, 2, 3));
    EXPECT_EQ(reread.presets()[0]->style()->customizedProps(), 0u);

    // Group borders always write their whole style.
    {
        // Deleting from a list that still shows its 12 defaults saves the remaining 11, so the
        // next list reads those from the file and the former second default comes first.
        NodeGroupStylePresets groups(folder.path());
        groups.deletePresetAtIndex(0);
    }
    NodeGroupStylePresets groups(folder.path());
    ASSERT_EQ(groups.presets().size(), 11);
    EXPECT_EQ(static_cast<NodeGroupStylePreset *>(groups.presets()[0].get())->nodeGroupStyle()->strokeColor(),
              materialColor("Amber700"));
}

TEST_F(StylePresetsTest, MovingAndDeletingFollowTheInsertionPoint) {
    RelationStylePresets lines(folder.path());
    // Each preset goes in at the front, so adding width 3 and then width 2 leaves 2 before 3, with
    // the default red line last.
    for (int width : {3, 2}) {
        RelationStyle style;
        style.changeLineWidth(width);
        lines.addPreset(&style);
    }
    // Now: width 2, width 3, red.
    const auto order = [&lines] {
        QStringList names;
        for (const auto &preset : lines.presets()) {
            const auto *style = static_cast<RelationStylePreset *>(preset.get())->relationStyle();
            names << (style->isPropCustomized(RelationStyle::ColorBit) ? QString("red")
                                                                       : QString::number(style->lineWidth()));
        }
        return names;
    };
    ASSERT_EQ(order(), QStringList({"2", "3", "red"}));
    // The target is a gap between presets, counted before the moved one is taken out: 0 is before
    // the first and 3 is after the last of three. Moving index 0 to gap 3 therefore turns 2, 3,
    // red into 3, red, 2.
    lines.movePresetFromIndex(0, 3);
    EXPECT_EQ(order(), QStringList({"3", "red", "2"}));
    lines.movePresetFromIndex(2, 0);
    EXPECT_EQ(order(), QStringList({"2", "3", "red"}));

    QFile::remove(lines.fileName());
    lines.movePresetFromIndex(1, 1);
    EXPECT_FALSE(QFileInfo::exists(lines.fileName())) << "equal indexes save nothing";
    // Gap 1 lies directly behind index 0, so the preset lands where it was. Unlike equal indexes,
    // this still goes through the save.
    lines.movePresetFromIndex(0, 1);
    EXPECT_EQ(order(), QStringList({"2", "3", "red"}));
    EXPECT_TRUE(QFileInfo::exists(lines.fileName())) << "a move that changes nothing still saves";
    // A target past the end counts as the end: 99 acts here like 3.
    lines.movePresetFromIndex(0, 99);
    EXPECT_EQ(order(), QStringList({"3", "red", "2"}));

    // Deleting every preset writes a file without presets; the defaults come back at the next start.
    while (!lines.presets().isEmpty())
        lines.deletePresetAtIndex(0);
    lines.deletePresetAtIndex(0); // outside the list: nothing
    RelationStylePresets restarted(folder.path());
    EXPECT_EQ(restarted.presets().size(), 1);

    // A foreign or broken file gives the defaults too.
    QFile foreign(file("text-style-presets.xml"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // Well-formed XML, but the root is not the style-presets element that the saved files have, so
    // the one preset inside is not taken over.
    foreign.write("<presets><preset/></presets>");
    foreign.close();
    EXPECT_EQ(TextStylePresets(folder.path()).presets().size(), 16);
}

TEST_F(StylePresetsTest, AFailedSaveIsReportedAndTheListKeepsTheChange) {
    // A regular file stands where a folder would be needed, so nothing can be created below it,
    // whatever rights the user running the tests has.
    const QString blocker = file("blocker");
    QFile plain(blocker);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    TextStylePresets texts(blocker + "/presets");
    // The feedback centre is shared by the whole process and may hold items from earlier tests, so
    // the check is on the increase by one. The ASSERT also guarantees that first() has an item to
    // return.
    const int before = FeedbackCenter::feedbackCenter().count();
    texts.deletePresetAtIndex(0);
    EXPECT_EQ(texts.presets().size(), 15);
    ASSERT_EQ(FeedbackCenter::feedbackCenter().count(), before + 1);
    EXPECT_EQ(FeedbackCenter::feedbackCenter().items().first()->state(), FeedbackStateError);
    QuorvixError error;
    EXPECT_FALSE(texts.saveToFile(&error));
    EXPECT_EQ(error.code, StylePresetsWriteError);
}

TEST_F(StylePresetsTest, PreviewsShowThePresetOverTheReferenceStyle) {
    // The pictures go outside the fixture's folder, so they are still there to look at after the
    // run. The checks read the images in memory.
    QDir out(QDir::temp().filePath("quorvix-preset-previews"));
    out.mkpath(".");

    TextStylePresets texts(folder.path());
    TextStyle reference;
    // Near black rather than black: the letter check below accepts a distance of 30, and pure
    // black is 60 away, so a letter drawn in plain black instead of the reference colour would not
    // be counted.
    reference.setTextColor(Color::fromRgb255(20, 20, 20));
    for (int i = 0; i < texts.presets().size(); ++i) {
        texts.presets()[i]->updateImage(&reference);
        texts.presets()[i]->image().save(out.filePath(QString("text-%1.png").arg(i + 1)));
    }
    const QImage &plain = texts.presets()[0]->image();
    EXPECT_EQ(plain.size(), QSize(80, 80));
    EXPECT_TRUE(test::colorsNear(pixelAt(plain, 2, 2), Qt::white, 3)) << "no fill shows white";
    EXPECT_TRUE(test::colorsNear(pixelAt(texts.presets()[5]->image(), 2, 2), rgb(252, 252, 173), 3));
    // The call-out mark sits in the lower right corner.
    const QImage &callOut = texts.presets()[11]->image();
    // These boxes are in device pixels, unlike the points passed to pixelAt: 44 to 75 in both
    // directions, out of 80. The plain preview must count 0 there, which shows that the dark
    // pixels do not come from the letter.
    EXPECT_GT(test::countPixelsNear(callOut, QRect(44, 44, 32, 32), rgb(60, 60, 60), 60), 20);
    EXPECT_EQ(test::countPixelsNear(plain, QRect(44, 44, 32, 32), rgb(60, 60, 60), 60), 0);
    // The sample letter is drawn in the resolved text colour: the reference's, or the preset's white.
    EXPECT_GT(test::countPixelsNear(plain, QRect(20, 20, 40, 40), rgb(20, 20, 20), 30), 10);
    EXPECT_GT(test::countPixelsNear(texts.presets()[13]->image(), QRect(20, 20, 40, 40), Qt::white, 30), 10);

    // A topic preset with only a border width shows a rounded rectangle although the reference
    // has no border.
    NodeStylePresets topics(folder.path());
    NodeStyle noBorder;
    noBorder.setBorderStyle(BorderNone);
    noBorder.setFillColor(normalizedClearColor());
    noBorder.setTextColor(Color::fromRgb255(0, 0, 0));
    for (int i = 0; i < topics.presets().size(); ++i) {
        topics.presets()[i]->updateImage(&noBorder);
        topics.presets()[i]->image().save(out.filePath(QString("topic-%1.png").arg(i + 1)));
    }
    const QImage &green = topics.presets()[0]->image();
    EXPECT_TRUE(test::colorsNear(pixelAt(green, 4, 20), rgb(0, 160, 0), 10));
    EXPECT_EQ(pixelAt(green, 0.5, 0.5).alpha(), 0) << "outside the outline";
    EXPECT_TRUE(test::colorsNear(pixelAt(topics.presets()[4]->image(), 8, 30), rgb(255, 124, 66), 3));

    RelationStylePresets lines(folder.path());
    // The preset customises only its colour, so path, line style and width come from this
    // reference; a straight line is then expected to pass through (20, 20).
    RelationStyle straight;
    straight.setRelationPathStyle(PathStraight);
    straight.setLineStyle(PenSolidThick);
    straight.setLineWidth(2);
    lines.presets()[0]->updateImage(&straight);
    lines.presets()[0]->image().save(out.filePath("line-1.png"));
    EXPECT_TRUE(test::colorsNear(pixelAt(lines.presets()[0]->image(), 20, 20), rgb(255, 0, 0), 10));

    // Group border previews use their own style: a width of 10 draws 4 points, 2 draws 2.
    NodeGroupStylePresets groups(folder.path());
    for (int i = 0; i < groups.presets().size(); ++i) {
        groups.presets()[i]->updateImage(nullptr);
        groups.presets()[i]->image().save(out.filePath(QString("group-%1.png").arg(i + 1)));
    }
    NodeGroupStylePreset box;
    box.nodeGroupStyle()->setBorderStyle(GroupRectangle);
    // With a clear fill, the column at 20 meets the stroke colour only at the top and bottom
    // edges. A border width of 10 should give 2 * 4 = 8 points there and a width of 2 should give
    // 2 * 2 = 4, each within 1 point for soft edges.
    box.nodeGroupStyle()->setFillColor(normalizedClearColor());
    box.nodeGroupStyle()->setStrokeColor(Color::fromRgb255(0, 0, 200));
    box.nodeGroupStyle()->setBorderWidth(10);
    box.updateImage(nullptr);
    EXPECT_NEAR(runLength(box.image(), 20, rgb(0, 0, 200)), 2 * 4.0, 1.0) << "top and bottom edges";
    box.nodeGroupStyle()->setBorderWidth(2);
    // The picture is stored, so it has to be drawn again after the style changes; otherwise
    // runLength would measure the one for width 10.
    box.updateImage(nullptr);
    EXPECT_NEAR(runLength(box.image(), 20, rgb(0, 0, 200)), 2 * 2.0, 1.0);
}
