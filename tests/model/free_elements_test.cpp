/*
 * Checks the pictures and text labels that hang on a topic or on the line between two topics.
 * Pictures are stored first and then referred to by key, so their tests cover size, scale, links
 * and what happens when the store reports a change. Labels collect pending updates that
 * validateState() works off, and the tests call it before they read a derived font or size. For
 * line wrapping, a label with preset measurements replaces the real font, so the expected widths
 * can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "model/custom_image_store.h"
#include "model/image_source.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "platform/string_table.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"

using namespace quorvix;

namespace {

// Filled with one colour because a new QImage has undefined contents.
QImage picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(40, 120, 200));
    return image;
}

// Gives each test a map with one topic at (100, 100) and an image store in a temporary folder.
// Members are destroyed in reverse order, so the map goes before the store and the store before
// its folder.
class FreeElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = std::make_shared<CustomImageStore>(dir.path());
        map.setImageStore(store);
        map.newMindMap(QString(), false);
        theme = map.addNode(nullptr, QPointF(100, 100));
    }

    // Stores the picture and adds it by its key, with no thumbnail, so the full picture is what is
    // shown.
    MindMapImage *imageOf(int w, int h) {
        return theme->addCustomImage(store->storeImage(picture(w, h)), {});
    }

    QTemporaryDir dir;
    std::shared_ptr<CustomImageStore> store;
    MindMap map;
    MindMapNode *theme = nullptr;
};

// A label whose text measures as given, recording the wrap widths it is passed.
class MeasuredText : public MindMapText {
public:
    using MindMapText::MindMapText;
    // Set by the test before the text is laid out; it stands for the size of the whole text,
    // whatever the font.
    QSizeF measured{0, 0};
    QList<qint64> wrapWidths;
    QSizeF calcAttributedStringSize(const AttributedString &) const override { return measured; }
    QSizeF calcTextSize(const QString &text) override { return QSizeF(10.0 * text.size(), 20); }
    // Records the width and passes it on, so the label still behaves as usual.
    void setWrapWidth(qint64 width) override {
        wrapWidths.append(width);
        MindMapText::setWrapWidth(width);
    }
};

} // namespace

TEST_F(FreeElementTest, PictureSizeFollowsPixelsScaleAndMinimumSide) {
    struct Case {
        const char *name;
        int w, h;
        double deviceW, deviceH, scale;
    };
    // One pixel is 8/15 of a point: 100 x 60 pixels give 53.33 x 32. For 30 x 20 that is 16 x
    // 10.67, whose short side is under 24, so the scale becomes 24 / 10.67 = 2.25 and the size 36
    // x 24.
    const Case cases[] = {
        {"large enough", 100, 60, 53.333333333333, 32, 1.0},
        {"short side raised to 24", 30, 20, 36, 24, 2.25},
        {"square", 240, 240, 128, 128, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MindMapImage *image = imageOf(c.w, c.h);
        EXPECT_EQ(image->getImageSize(), QSizeF(c.w, c.h));
        EXPECT_NEAR(image->deviceSize().width(), c.deviceW, 1e-9);
        EXPECT_NEAR(image->deviceSize().height(), c.deviceH, 1e-9);
        EXPECT_NEAR(image->scale(), c.scale, 1e-12);
    }
}

TEST_F(FreeElementTest, PictureIsPlacedByOffsetAndMovesWithItsTopic) {
    MindMapImage *image = imageOf(100, 60);
    image->setRelLocation(QPointF(10, -40));
    // The offset counts from the topic's location: 100 + 10 and 100 - 40. The result is the middle
    // of the picture, so with a height of 32 its top is at 60 - 16 = 44.
    EXPECT_EQ(image->location(), QPointF(110, 60));
    EXPECT_NEAR(image->bounds().center().x(), 110, 1e-9);
    EXPECT_NEAR(image->bounds().top(), 44, 1e-9);
    theme->setLocation(QPointF(300, 300));
    EXPECT_EQ(image->location(), QPointF(310, 260));
    EXPECT_EQ(theme->hitTestContainedElements(QPointF(310, 260)), image);
    // An absolute location is turned into an offset from the topic, now at (300, 300).
    image->setAbsLocation(QPointF(0, 0));
    EXPECT_EQ(image->relLocation(), QPointF(-300, -300));

    // A picture on a line follows the middle of the line.
    MindMapNode *child = map.addNode(theme, QPointF(500, 300));
    MindMapText *label = child->parentRelation()->addText();
    // The label has no offset, so it sits halfway between the topics at x = 300 and x = 500.
    EXPECT_EQ(label->location(), QPointF(400, 300));
}

TEST_F(FreeElementTest, ScalesAreClamped) {
    MindMapImage *image = theme->addCustomImage(QString(), QString()); // no picture: 32 x 32
    EXPECT_EQ(image->deviceSize(), QSizeF(32, 32));
    // setScale() keeps to the range 0.1 to 10. setDesignScale() is wider: it lets 20 through and
    // stops at 0.05 at the lower end.
    image->setScale(20);
    EXPECT_EQ(image->scale(), 10);
    image->setDesignScale(20);
    EXPECT_EQ(image->scale(), 20);
    image->setDesignScale(0.01);
    EXPECT_EQ(image->scale(), 0.05);
    image->setScale(0.01);
    EXPECT_EQ(image->scale(), 0.1);

    MindMapImage *shown = imageOf(200, 200);
    shown->setScale(2);
    // At about 213 points the picture is far above the minimum side, so only the scale and the
    // pixel factor count.
    EXPECT_NEAR(shown->deviceSize().width(), 200 * 2 * MindMapImage::cPointsPerPixel, 1e-9);
}

TEST_F(FreeElementTest, KeysLinksAndStoreChanges) {
    const QString key = store->storeImage(picture(100, 60));
    MindMapImage *image = theme->addCustomImage(key, QString());
    ASSERT_FALSE(image->image().isNull());
    image->setImageLink("C:\\Pictures\\full size.png");
    EXPECT_EQ(image->imageLink(), "C:/Pictures/full size.png");

    // The link belongs to the picture, so it survives as long as the keys stay the same. Case is
    // ignored in that comparison, and the key is kept in its first spelling.
    image->setImageHash(key, QString()); // same keys: nothing changes
    EXPECT_EQ(image->imageLink(), "C:/Pictures/full size.png");
    image->setImageHash(key.toUpper(), QString()); // the same picture in another case
    EXPECT_EQ(image->imageHash(), key);
    EXPECT_EQ(image->imageLink(), "C:/Pictures/full size.png");
    EXPECT_TRUE(image->isEqualImageHash(key));
    // A missing thumbnail counts as equal to an empty key.
    EXPECT_TRUE(image->isEqualThumbnailHash(""));

    image->setImageLink("");
    EXPECT_TRUE(image->imageLink().isNull());

    // The thumbnail is shown when the store has it.
    const QString thumb = store->storeImage(picture(40, 40));
    image->setImageLink("x.png");
    // Adding a thumbnail key is a real change, so the link is dropped. The size now comes from the
    // 40 x 40 thumbnail.
    image->setImageHash(key, thumb);
    EXPECT_TRUE(image->imageLink().isNull());
    EXPECT_EQ(image->getImageSize(), QSizeF(40, 40));
    QSet<QString> keys;
    image->collectReferencedImages(keys);
    // Both keys count as in use, although only the thumbnail is shown.
    EXPECT_EQ(keys, (QSet<QString>{key, thumb}));

    // Store reports: deleting the full picture drops what is shown; storing reloads.
    image->setImageHash(key, QString());
    // Only the report is sent; the store still holds the picture, which is why the "stored" report
    // below can load it again.
    theme->customImagesChanged(key, int(CustomImageOperation::Deleted));
    EXPECT_TRUE(image->image().isNull());
    EXPECT_EQ(image->deviceSize(), QSizeF(32, 32));
    theme->customImagesChanged(key, int(CustomImageOperation::Stored));
    EXPECT_FALSE(image->image().isNull());
    // An empty key matches no picture, so this report must leave the image alone.
    theme->customImagesChanged(QString(), int(CustomImageOperation::Deleted));
    EXPECT_FALSE(image->image().isNull());

    // An unknown key: no picture, the keys are kept.
    MindMapImage *missing = theme->addCustomImage(QString(40, QLatin1Char('a')), QString());
    EXPECT_TRUE(missing->image().isNull());
    EXPECT_EQ(missing->deviceSize(), QSizeF(32, 32));
    EXPECT_EQ(missing->imageHash(), QString(40, QLatin1Char('a')));
}

TEST_F(FreeElementTest, LockToolTooltipAndSource) {
    // 360 pixels x 8/15 = 192 points. The tool appears for a picture this wide, or for a small one
    // once its position is locked.
    MindMapImage *wide = imageOf(360, 100); // 192 points wide
    EXPECT_NEAR(wide->deviceSize().width(), 192, 1e-9);
    EXPECT_TRUE(wide->shouldShowUnlockTool());
    MindMapImage *small = imageOf(100, 60);
    EXPECT_FALSE(small->shouldShowUnlockTool());
    small->setPositionLocked(true);
    EXPECT_TRUE(small->shouldShowUnlockTool());

    MindMapImage *image = imageOf(200, 200);
    image->setScale(0.5);
    const QString tip = image->toolTip(QPointF());
    EXPECT_TRUE(tip.startsWith(localizedString("double_click_to_open_image") + "\n\n")) << qPrintable(tip);
    EXPECT_TRUE(tip.contains("200")) << qPrintable(tip);
    EXPECT_TRUE(tip.contains("0.50")) << qPrintable(tip);
    // The resolution is 300 divided by the scale: 600 dpi at 0.5 and 150 dpi at 2.
    EXPECT_TRUE(tip.endsWith("\n600 dpi")) << qPrintable(tip);
    image->setScale(2);
    EXPECT_TRUE(image->toolTip(QPointF()).endsWith("\n150 dpi"));
    EXPECT_EQ(theme->addCustomImage({}, {})->toolTip(QPointF()), "Image");

    ImageSource source(ImageSourceType::Drawing, "drawing-1");
    image->setImageSource(&source);
    ASSERT_NE(image->imageSource(), nullptr);
    // The element keeps its own copy, so it does not depend on the local object; passing null
    // removes it.
    EXPECT_NE(image->imageSource(), &source); // a copy
    EXPECT_EQ(image->imageSource()->sourceId(), "drawing-1");
    image->setImageSource(nullptr);
    EXPECT_EQ(image->imageSource(), nullptr);
}

TEST_F(FreeElementTest, LabelTextIsTrimmedAndOnlyRealChangesInvalidate) {
    MindMapText *label = theme->addText();
    EXPECT_EQ(label->updateState(), 3u);
    // A new label has updates pending. They are cleared here and before later checks, so that each
    // check sees only what the call before it caused.
    label->validateState();
    EXPECT_EQ(label->updateState(), 0u);
    label->setText("  word \n", TextFormatMarkdown);
    EXPECT_EQ(label->text(), "word");
    EXPECT_EQ(label->updateState(), quint64(MindMapText::UpdateText));
    label->validateState();
    // The earlier text was trimmed to "word", so this is the same text and nothing is pending. The
    // same text in another format does count as a change.
    label->setText("word", TextFormatMarkdown);
    EXPECT_EQ(label->updateState(), 0u);
    label->setText("word", TextFormatPlain);
    EXPECT_EQ(label->updateState(), quint64(MindMapText::UpdateText));
    label->setText(QString(), TextFormatPlain);
    EXPECT_EQ(label->text(), "");
    label->setText("a\r\nb\tc", TextFormatPlain);
    // Line breaks are reduced to a single newline and a tab becomes a space.
    EXPECT_EQ(label->text(), "a\nb c");
}

TEST_F(FreeElementTest, LabelBoxesAndFormats) {
    MindMapText *label = theme->addText();
    label->validateState();
    const QSizeF min = label->minTextSize();
    ASSERT_GT(min.height(), 0);
    EXPECT_TRUE(label->isEmpty());
    EXPECT_EQ(label->textSize(), min);
    // The width adds a quarter of the text height and 6 points to the text, the height adds 6
    // points, and neither side falls below 24.
    EXPECT_EQ(label->size(),
              QSizeF(qMax(24.0, min.width() + min.height() / 4 + 6), qMax(24.0, min.height() + 6)));
    EXPECT_EQ(label->bounds().center(), label->location());

    label->setText("*bold* words", TextFormatPlain);
    label->validateState();
    EXPECT_EQ(label->displayText().string(), "*bold* words");
    // The text is the same and only the format changes; the stars now mark bold and disappear from
    // the display text.
    label->setText("*bold* words", TextFormatMarkdown);
    label->validateState();
    EXPECT_EQ(label->displayText().string(), "bold words");
    EXPECT_GE(label->textSize().width(), min.width());
    EXPECT_DOUBLE_EQ(label->size().height(), qMax(24.0, label->textSize().height() + 6));
    EXPECT_EQ(label->textBounds().center(), label->location());
    EXPECT_FALSE(label->isEditing());
    label->setEditingState(3);
    EXPECT_TRUE(label->isEditing());
}

TEST_F(FreeElementTest, LabelStyleColoursAndFont) {
    MindMapText *label = theme->addText();
    label->validateState();
    EXPECT_EQ(label->getFontSize(), label->font()->pointSizeF());
    label->setColor(Color::fromRgbHex(0xFFEE00));
    EXPECT_TRUE(label->style()->isPropCustomized(TextStyle::FillColorBit));
    EXPECT_EQ(label->resolvedFillColor(), Color::fromRgbHex(0xFFEE00));
    // A new colour leaves the text alone, so only the font update is pending.
    EXPECT_EQ(label->updateState(), quint64(MindMapText::UpdateFont)); // the style change re-derives the font

    TextStyle copy;
    label->assignToStyle(&copy);
    EXPECT_EQ(copy.textColor(), std::optional<Color>(label->resolvedTextColor()));
    // The style receives a whole number of points, so the expected value is rounded too.
    EXPECT_EQ(copy.fontSize(), std::round(label->font()->pointSizeF()));

    label->style()->setPropCustomized(TextStyle::FontBit, true);
    label->style()->setFontScale(2.0);
    label->style()->setFontStyle(FontStyleItalic);
    // The style changes reach the font only here. A scale of 2 gives the 28 points expected below.
    label->validateState();
    EXPECT_EQ(label->font()->family(), StyleSheet::textFont().family());
    EXPECT_DOUBLE_EQ(label->font()->pointSizeF(), 28);
    EXPECT_TRUE(label->font()->italic());
    EXPECT_EQ(label->getFontSize(), 28);

    label->clearStyleCustomization();
    EXPECT_EQ(label->style()->customizedProps(), 0u);
    label->validateState();
    EXPECT_EQ(*label->font(), StyleSheet::textFont());
}

TEST_F(FreeElementTest, DefaultWrapOfLongSingleLines) {
    auto label = std::make_shared<MeasuredText>(theme);
    theme->appendContainedElement(label);
    label->validateState();
    // A very small minimum size, so that the preset measurements decide the result. It also
    // matters for the forced case at the end.
    label->setMinSize(QSizeF(5, 5));

    struct Case {
        const char *name;
        QString text;
        QSizeF measured;
        bool force;
        QList<qint64> widths;
    };
    const QString longLine = QStringLiteral("many words on one long line of text");
    // A wrap needs a long single line with spaces. The width is 1.2 / (n / 30 + 2) of the line's
    // width, where n is width over height and n / 30 is a whole number. For 600 x 20, n is 30 and
    // 1.2 / 3 x 600 = 240; for 220 x 20, n is 11 and 1.2 / 2 x 220 = 132. Forcing does not help a
    // text without spaces.
    const Case cases[] = {
        {"two words, short", "two words", {60, 20}, false, {}},
        {"long line", longLine, {600, 20}, false, {240}},
        {"ratio 11", longLine, {220, 20}, false, {132}},
        {"long line with a break", "many words\non two lines", {600, 20}, false, {}},
        {"no space, not forced", "averyveryverylongword", {600, 20}, false, {}},
        {"no space, forced, no break", "averyveryverylongword", {600, 20}, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        label->measured = c.measured;
        label->setText(c.text, TextFormatPlain);
        // Setting the text may pass widths of its own, so the list is cleared right before the
        // call under test.
        label->wrapWidths.clear();
        label->applyDefaultWrap(c.force);
        EXPECT_EQ(label->wrapWidths, c.widths);
        // Choosing a width must not leave the label in wrapping mode.
        EXPECT_FALSE(label->isWordWrapping());
    }

    // Forced: from the widest wrap width, r = widest / max(minimum height, 6).
    label->measured = QSizeF(600, 20);
    label->setText(longLine, TextFormatPlain);
    label->validateState();
    // The widest width is read while a wrapping session is open, and the session is closed again
    // before the default wrap is applied.
    label->wordWrappingStarted();
    const qint64 widest = label->maxWrapWidth();
    label->wordWrappingEnded();
    ASSERT_GT(widest, 0);
    // The minimum height was set to 5, so the lower limit of 6 applies. If the widest width were
    // 600, n would be 100, 100 / 30 gives 3, and the result would be 1.2 / 5 x 600 = 144.
    const qint64 n = std::llround(double(widest) / 6.0);
    label->wrapWidths.clear();
    label->applyDefaultWrap(true);
    EXPECT_EQ(label->wrapWidths, QList<qint64>{std::llround(1.2 / double(n / 30 + 2) * double(widest))});
}

TEST_F(FreeElementTest, WrapWidthsWithoutAWrapState) {
    auto label = std::make_shared<MeasuredText>(theme);
    theme->appendContainedElement(label);
    label->validateState();
    label->setMinSize(QSizeF(5, 5));
    label->measured = QSizeF(100.5, 20);
    label->setText("some text", TextFormatPlain);
    label->validateState();
    // With no wrapping session, both limits are the width of the text itself. 100.5 becomes 101,
    // so the text still fits.
    EXPECT_EQ(label->maxWrapWidth(), 101);
    EXPECT_EQ(label->minWrapWidth(), 101);
}
