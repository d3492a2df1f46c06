/*
 * Checks how the style frames carry values between a style object and their controls, without a
 * dialog or a document. A test loads a style into a frame, may change controls as a user would,
 * commits the frame into the same or a fresh style and compares. A style holds a value apart from
 * the bit that marks it as customised, and the frames with check boxes show those bits as ticks.
 * Many checks therefore look at value and bit separately: an unticked box must not write its
 * property, and loading must never pass for an edit by the user.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "panels/frames/line_style_frames.h"
#include "panels/frames/text_style_frames.h"
#include "panels/style/color_well.h"
#include "platform/string_table.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/rgb_normalization.h"
#include "styles/text_style.h"
#include "window/kit/segmented_control.h"

namespace quorvix::test {
namespace {

// A frame inside a window of its own, so that the window's edited mark can be read.
template <class Frame> struct FramedWindow {
    // The frame is created as a child of the window, so the window deletes it and the raw frame
    // pointer is valid as long as this object lives.
    FramedWindow() : window(std::make_unique<QWidget>()) {
        frame = new Frame(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(frame);
        // Qt expects the [*] placeholder in the title of a window whose modified flag is used, and
        // prints a warning without it.
        window->setWindowTitle(QStringLiteral("frame[*]"));
    }
    bool edited() const { return window->isWindowModified(); }
    std::unique_ptr<QWidget> window;
    Frame *frame;
};

// These eight boxes stand for the bits 1, 2, 4, 8, 32, 64, 128 and 256 of a topic style.
QList<QCheckBox *> frameTopicChecks(NodeStyleFrame *f) {
    return {f->fillColorCheck(),  f->textColorCheck(),   f->alignmentCheck(),   f->fontCheck(),
            f->strokeColorCheck(), f->borderStyleCheck(), f->borderWidthCheck(), f->strokeStyleCheck()};
}

int frameFontSizeShown(BaseTextStyleFrame *frame) {
    // The number is taken from the entry's data, so the check does not depend on how the list
    // words its sizes.
    return frame->fontSizePopup()->currentData().toInt();
}

// Counts notifications, so a test can tell one combined change from one message for each property.
class CountingStyleListener : public ElementStyleListener {
public:
    void styleChanged(ElementStyle *) override { ++calls; }
    int calls = 0;
};

TEST(StyleFrames, LoadingTicksNothingAndMarksNothingEvenWhileTracking) {
    FramedWindow<NodeStyleFrame> topic;
    // Tracking is on before the load because that is the hard case: the load sets the very
    // controls whose changes would otherwise mark the window.
    topic.frame->setTrackDocumentChanges(true);
    NodeStyle plain;
    plain.setFillColor(Color::fromRgbHex(0x336699));
    plain.setBorderWidth(3);
    topic.frame->loadFromNodeStyle(&plain);
    // The style has values but no bits, so the boxes stay off even though the well and the width
    // label show values.
    for (QCheckBox *check : frameTopicChecks(topic.frame))
        EXPECT_FALSE(check->isChecked()) << check->objectName().toStdString();
    EXPECT_FALSE(topic.edited());
    EXPECT_EQ(topic.frame->fillColorWell()->color(), Color::fromRgbHex(0x336699));
    // The label starts with U+200E, the invisible left-to-right mark, which keeps the number in
    // order in right-to-left text. With two decimals, a width of 3 reads 3.00.
    EXPECT_EQ(topic.frame->borderWidthLabel()->text(),
              QString(QChar(0x200E)) + QString::number(plain.borderWidth(), 'f', 2));

    // Every bit customised: every box follows its bit, still without the mark.
    NodeStyle customised;
    // The bits add up to 495. The bit 16 is left out because none of the eight boxes stands for
    // it.
    customised.setCustomizedProps(1 | 2 | 4 | 8 | 32 | 64 | 128 | 256);
    topic.frame->loadFromNodeStyle(&customised);
    for (QCheckBox *check : frameTopicChecks(topic.frame))
        EXPECT_TRUE(check->isChecked()) << check->objectName().toStdString();
    EXPECT_FALSE(topic.edited());

    FramedWindow<RelationStyleFrame> line;
    line.frame->setTrackDocumentChanges(true);
    RelationStyle relation;
    relation.setLineWidth(2.5);
    line.frame->loadFromRelationStyle(&relation);
    for (QCheckBox *check : {line.frame->lineStyleCheck(), line.frame->lineWidthCheck(), line.frame->colorCheck(),
                             line.frame->pathStyleCheck(), line.frame->sourceArrowStyleCheck()})
        EXPECT_FALSE(check->isChecked());
    // Line widths show one decimal, unlike the two of the topic's border width.
    EXPECT_EQ(line.frame->lineWidthLabel()->text(),
              QString(QChar(0x200E)) + QString::number(relation.lineWidth(), 'f', 1));
    EXPECT_FALSE(line.edited());
}

TEST(StyleFrames, EachTopicBoxCommitsItsOwnBitOnly) {
    const struct {
        const char *name;
        CustomizedProps bit;
    } cases[] = {{"fillColorCheck", 2},  {"textColorCheck", 1},     {"alignmentCheck", 4},
                 {"fontCheck", 8},       {"strokeColorCheck", 32},  {"borderStyleCheck", 64},
                 {"borderWidthCheck", 128}, {"strokeStyleCheck", 256}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FramedWindow<NodeStyleFrame> topic;
        NodeStyle source;
        topic.frame->loadFromNodeStyle(&source);
        // The boxes are looked up by object name, so the names in the table must match those the
        // frame gives its boxes.
        topic.frame->findChild<QCheckBox *>(QString::fromLatin1(c.name))->click();
        NodeStyle target;
        topic.frame->commitToNodeStyle(&target);
        // The whole mask is compared, so a box that also set a neighbour's bit would fail.
        // Clicking fontCheck, for example, must give exactly 8.
        EXPECT_EQ(target.customizedProps(), c.bit);
    }
}

TEST(StyleFrames, ImplicitModeCustomisesTheAlwaysDefinedProperties) {
    FramedWindow<NodeStyleFrame> topic;
    // Switched on before loading, so the load already runs in this mode.
    topic.frame->makeImplicitCustomProps();
    NodeStyle topicSource;
    topicSource.setBorderStyle(BorderEllipse);
    topicSource.setStrokeStyle(StrokeDashM);
    topicSource.setAlignment(AlignRight);
    topic.frame->loadFromNodeStyle(&topicSource);
    NodeStyle topicTarget;
    topic.frame->commitToNodeStyle(&topicTarget);
    // The source has no bits set, yet the commit sets 4, 64 and 256 for alignment, border style
    // and stroke style. Fill, text colour, font, stroke colour and border width still need their
    // box ticked.
    EXPECT_EQ(topicTarget.customizedProps(), CustomizedProps(4 | 64 | 256));
    EXPECT_EQ(topicTarget.borderStyle(), BorderEllipse);
    EXPECT_EQ(topicTarget.strokeStyle(), StrokeDashM);
    EXPECT_EQ(topicTarget.alignment(), AlignRight);

    FramedWindow<TextStyleFrame> label;
    label.frame->makeImplicitCustomProps();
    TextStyle labelSource;
    labelSource.setCallOut(CallOutLine);
    label.frame->loadFromTextStyle(&labelSource);
    TextStyle labelTarget;
    label.frame->commitToTextStyle(&labelTarget);
    EXPECT_EQ(labelTarget.customizedProps(), CustomizedProps(4 | 16));
    EXPECT_EQ(labelTarget.callOut(), CallOutLine);

    FramedWindow<RelationStyleFrame> line;
    line.frame->makeImplicitCustomProps();
    RelationStyle lineSource;
    lineSource.setTargetArrowStyle(ArrowFilled);
    lineSource.setRelationPathStyle(PathOrtho);
    line.frame->loadFromRelationStyle(&lineSource);
    RelationStyle lineTarget;
    line.frame->commitToRelationStyle(&lineTarget);
    // Four properties come without a tick, giving 15. Width and colour keep their boxes, and the
    // two clicks below raise the mask to 63.
    EXPECT_EQ(lineTarget.customizedProps(), CustomizedProps(1 | 2 | 4 | 8));
    EXPECT_EQ(lineTarget.targetArrowStyle(), ArrowFilled);
    EXPECT_EQ(lineTarget.relationPathStyle(), PathOrtho);
    line.frame->lineWidthCheck()->click();
    line.frame->colorCheck()->click();
    line.frame->commitToRelationStyle(&lineTarget);
    EXPECT_EQ(lineTarget.customizedProps(), CustomizedProps(1 | 2 | 4 | 8 | 16 | 32));

    // A second switch adds no second set of labels.
    const QString caption = localizedString(QStringLiteral("node_style_text_alignment"));
    auto labelsWith = [&](QWidget *frame) {
        int n = 0;
        for (QLabel *l : frame->findChildren<QLabel *>())
            n += l->text() == caption;
        return n;
    };
    EXPECT_EQ(labelsWith(topic.frame), 1);
    topic.frame->makeImplicitCustomProps();
    EXPECT_EQ(labelsWith(topic.frame), 1);
    // In this mode the label takes the place of the box, which stays in the frame but is hidden.
    EXPECT_TRUE(topic.frame->alignmentCheck()->isHidden());
}

TEST(StyleFrames, BoxesOffLeaveValuesAsTheFrameFoundThem) {
    FramedWindow<NodeStyleFrame> topic;
    NodeStyle source;
    // The mask 14 customises fill, alignment and font, so their boxes are ticked after the load
    // and the clicks below turn them off.
    source.setCustomizedProps(2 | 4 | 8);
    source.setFillColor(Color::fromRgbHex(0xFF0000));
    source.setAlignment(AlignLeft);
    source.setFontStyle(3);
    source.setFontSize(20);
    topic.frame->loadFromNodeStyle(&source);
    topic.frame->fillColorCheck()->click();
    topic.frame->alignmentCheck()->click();
    topic.frame->fontCheck()->click();
    // Changed while the font box is off, so the commit must ignore it.
    topic.frame->boldFontCheck()->setChecked(false);
    topic.frame->commitToNodeStyle(&source);
    EXPECT_FALSE(source.isPropCustomized(NodeStyle::FillColorBit));
    // Turning the fill box off removes the colour itself, and the optional is empty.
    EXPECT_FALSE(source.fillColor().has_value());
    EXPECT_FALSE(source.isPropCustomized(NodeStyle::AlignmentBit));
    // For alignment and font the commit clears only the bit. With the bit set again, the style
    // must return the old value.
    source.setPropCustomized(NodeStyle::AlignmentBit, true);
    EXPECT_EQ(source.alignment(), AlignLeft) << "the stored alignment stays";
    source.setPropCustomized(NodeStyle::FontBit, true);
    // Still 3, so unticking bold had no effect while the font box was off.
    EXPECT_EQ(source.fontStyle(), FontStyle(3));
    EXPECT_DOUBLE_EQ(source.fontSize(), 20);
}

TEST(StyleFrames, TransparentButtonTicksTheFillBoxWithTheClearColour) {
    FramedWindow<NodeStyleFrame> topic;
    topic.frame->setTrackDocumentChanges(true);
    NodeStyle source;
    source.setFillColor(Color::fromRgbHex(0x00FF00));
    topic.frame->loadFromNodeStyle(&source);
    QTest::mouseClick(topic.frame->transparentButton(), Qt::LeftButton);
    EXPECT_TRUE(topic.frame->fillColorCheck()->isChecked());
    EXPECT_TRUE(topic.frame->fillColorWell()->color().isClear());
    EXPECT_TRUE(topic.edited());
    NodeStyle target;
    topic.frame->commitToNodeStyle(&target);
    // A transparent fill is a value in its own right: the optional holds a clear colour, whereas
    // an unticked box leaves it empty.
    ASSERT_TRUE(target.fillColor().has_value());
    EXPECT_TRUE(target.fillColor()->isClear());
}

TEST(StyleFrames, FontSizesOutsideTheListAreShownAndKept) {
    // The popup works with whole numbers: 7 is shown as 8 and 12.5 as 13, while 35 gets shown
    // although the list does not offer it. The commit must write the stored size and not the one
    // shown.
    const struct {
        double size;
        int shown;
    } cases[] = {{7, 8}, {12.5, 13}, {35, 35}, {14, 14}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        FramedWindow<TextStyleFrame> label;
        TextStyle style;
        style.setPropCustomized(TextStyle::FontBit, true);
        style.setFontSize(c.size);
        label.frame->loadFromTextStyle(&style);
        EXPECT_EQ(frameFontSizeShown(label.frame), c.shown);
        label.frame->commitToTextStyle(&style);
        // The text style stores its size as a factor of cTextBaseFontSize, so multiplying gives
        // the size back.
        EXPECT_DOUBLE_EQ(style.fontScale() * cTextBaseFontSize, c.size) << "an unchanged frame keeps the size";
    }
    // The map style dialog's frames hide the font controls; the size stays there too.
    FramedWindow<NodeStyleFrame> topic;
    topic.frame->hideFontControls();
    NodeStyle style;
    style.setPropCustomized(NodeStyle::FontBit, true);
    style.setFontSize(35);
    topic.frame->loadFromNodeStyle(&style);
    topic.frame->commitToNodeStyle(&style);
    EXPECT_DOUBLE_EQ(style.fontSize(), 35);
    // A size the user chooses is written.
    topic.frame->loadFromNodeStyle(&style);
    QComboBox *sizes = topic.frame->fontSizePopup();
    sizes->setCurrentIndex(sizes->findData(18));
    // Qt emits activated only when the user picks an entry, not for setCurrentIndex. It is emitted
    // by hand so that the frame takes 18 as the user's choice; otherwise the commit would keep 35.
    emit sizes->activated(sizes->currentIndex());
    topic.frame->commitToNodeStyle(&style);
    EXPECT_DOUBLE_EQ(style.fontSize(), 18);
}

TEST(StyleFrames, SlidersKeepStoredValuesOutsideTheirRange) {
    FramedWindow<NodeStyleFrame> topic;
    NodeStyle style;
    style.setCustomizedProps(NodeStyle::BorderWidthBit);
    // The slider cannot show this width. The frame has to remember it and write it back for as
    // long as the slider is not moved.
    style.setBorderWidth(40.125);
    topic.frame->loadFromNodeStyle(&style);
    topic.frame->commitToNodeStyle(&style);
    EXPECT_DOUBLE_EQ(style.borderWidth(), 40.125);
    // The slider counts in hundredths, so 250 becomes a width of 2.5 and replaces the remembered
    // 40.125.
    topic.frame->borderWidthSlider()->setValue(250);
    EXPECT_TRUE(topic.frame->borderWidthCheck()->isChecked());
    topic.frame->commitToNodeStyle(&style);
    EXPECT_DOUBLE_EQ(style.borderWidth(), 2.5);

    FramedWindow<NodeGroupStyleFrame> group;
    NodeGroupStyle border;
    border.setPadding(500);
    border.setBorderWidth(0.333);
    group.frame->loadFromNodeGroupStyle(&border);
    // A fresh style as target shows that both numbers travelled through the frame and were not
    // simply left in place.
    NodeGroupStyle back;
    group.frame->commitToNodeGroupStyle(&back);
    EXPECT_EQ(back.padding(), 500);
    EXPECT_DOUBLE_EQ(back.borderWidth(), 0.333);
}

TEST(StyleFrames, RelationColourBoxOffWritesNoColour) {
    FramedWindow<RelationStyleFrame> line;
    RelationStyle style;
    style.setCustomizedProps(RelationStyle::ColorBit);
    style.setColor(Color::fromRgbHex(0x112233));
    line.frame->loadFromRelationStyle(&style);
    EXPECT_TRUE(line.frame->colorCheck()->isChecked());
    line.frame->colorCheck()->click();
    line.frame->commitToRelationStyle(&style);
    EXPECT_FALSE(style.isPropCustomized(RelationStyle::ColorBit));
    // As with a topic's fill, switching the box off drops the colour along with its bit.
    EXPECT_FALSE(style.color().has_value());
    // Without a colour the well shows dark grey.
    line.frame->loadFromRelationStyle(&style);
    EXPECT_EQ(line.frame->colorWell()->color(), normalizedDarkGrayColor());
}

// Each customised line property goes through the frame into a new style with its bit and value;
// a property that is not customised writes neither.
TEST(StyleFrames, RelationFrameCarriesEachPropertyWithItsBit) {
    const struct {
        const char *name;
        CustomizedProps bit;
        // The set and same functions touch one property only, so a row fails only for the property
        // it names.
        void (*set)(RelationStyle &);
        bool (*same)(const RelationStyle &, const RelationStyle &);
    } cases[] = {
        {"line style", RelationStyle::LineStyleBit, [](RelationStyle &s) { s.setLineStyle(PenDashedThin); },
         [](const RelationStyle &a, const RelationStyle &b) { return a.lineStyle() == b.lineStyle(); }},
        {"path", RelationStyle::PathStyleBit, [](RelationStyle &s) { s.setRelationPathStyle(PathStraight); },
         [](const RelationStyle &a, const RelationStyle &b) { return a.relationPathStyle() == b.relationPathStyle(); }},
        {"source arrow", RelationStyle::SourceArrowBit,
         [](RelationStyle &s) { s.setSourceArrowStyle(ArrowOpenDiamond); },
         [](const RelationStyle &a, const RelationStyle &b) { return a.sourceArrowStyle() == b.sourceArrowStyle(); }},
        {"target arrow", RelationStyle::TargetArrowBit,
         [](RelationStyle &s) { s.setTargetArrowStyle(ArrowFilledCircle); },
         [](const RelationStyle &a, const RelationStyle &b) { return a.targetArrowStyle() == b.targetArrowStyle(); }},
        {"width", RelationStyle::LineWidthBit, [](RelationStyle &s) { s.setLineWidth(7.3); },
         [](const RelationStyle &a, const RelationStyle &b) { return a.lineWidth() == b.lineWidth(); }},
        {"colour", RelationStyle::ColorBit, [](RelationStyle &s) { s.setColor(Color::fromRgbHex(0x336699)); },
         [](const RelationStyle &a, const RelationStyle &b) { return a.color() == b.color(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FramedWindow<RelationStyleFrame> line;
        RelationStyle source;
        c.set(source);
        // Assigns the whole mask, so after the setter exactly this one bit is set, whatever the
        // row changed.
        source.setCustomizedProps(c.bit);
        line.frame->loadFromRelationStyle(&source);
        RelationStyle target;
        line.frame->commitToRelationStyle(&target);
        EXPECT_EQ(target.customizedProps(), c.bit);
        EXPECT_TRUE(c.same(source, target));

        // The same value without its bit. The frame still holds the customised load from above, so
        // this also shows that a new load replaces it completely.
        RelationStyle uncustomised;
        c.set(uncustomised);
        line.frame->loadFromRelationStyle(&uncustomised);
        RelationStyle untouched;
        line.frame->commitToRelationStyle(&untouched);
        EXPECT_EQ(untouched.customizedProps(), CustomizedProps(0));
        // Compared with a default style: a value whose bit is off must not reach the target.
        EXPECT_EQ(c.same(untouched, RelationStyle()), true);
    }
}

TEST(StyleFrames, GroupFrameRoundTripsATransparentFillAndChangesOnce) {
    FramedWindow<NodeGroupStyleFrame> group;
    NodeGroupStyle border;
    border.setFillColor(normalizedClearColor());
    border.setStrokeColor(Color::fromRgbHex(0x445566));
    border.setBorderStyle(GroupCloud);
    group.frame->loadFromNodeGroupStyle(&border);
    EXPECT_TRUE(group.frame->fillColorWell()->color().isClear());

    NodeGroupStyle target;
    // The target starts out opaque white, so a commit that skipped a transparent fill would be
    // noticed.
    target.setFillColor(Color::fromRgbHex(0xFFFFFF));
    CountingStyleListener listener;
    target.setListener(&listener);
    group.frame->commitToNodeGroupStyle(&target);
    // Fill, stroke and border style are all written, but the listener hears of them as one change,
    // so whatever follows the style updates once.
    EXPECT_EQ(listener.calls, 1);
    EXPECT_TRUE(target.fillColor().isClear());
    EXPECT_EQ(target.strokeColor(), Color::fromRgbHex(0x445566));
    EXPECT_EQ(target.borderStyle(), GroupCloud);
    // The listener is declared after the target and so is destroyed first. Detaching it keeps the
    // target from holding a dead pointer.
    target.setListener(nullptr);

    // The transparent button clears the fill and leaves the stroke.
    border.setFillColor(Color::fromRgbHex(0xABCDEF));
    group.frame->loadFromNodeGroupStyle(&border);
    QTest::mouseClick(group.frame->transparentButton(), Qt::LeftButton);
    EXPECT_TRUE(group.frame->fillColorWell()->color().isClear());
    EXPECT_EQ(group.frame->strokeColorWell()->color(), Color::fromRgbHex(0x445566));
}

TEST(StyleFrames, UserChangesTickTheirBoxAndMarkTheWindow) {
    FramedWindow<NodeStyleFrame> topic;
    topic.frame->setTrackDocumentChanges(true);
    NodeStyle style;
    topic.frame->loadFromNodeStyle(&style);
    // A simulated click, unlike a load, counts as an edit by the user: it ticks the matching box
    // and, with tracking on, marks the window.
    QTest::mouseClick(topic.frame->borderStyleSegments()->segmentButton(BorderCircle), Qt::LeftButton);
    EXPECT_TRUE(topic.frame->borderStyleCheck()->isChecked());
    EXPECT_TRUE(topic.edited());
    topic.frame->commitToNodeStyle(&style);
    EXPECT_EQ(style.borderStyle(), BorderCircle);
    // Just the one bit is set, so the click has not customised any other property.
    EXPECT_EQ(style.customizedProps(), CustomizedProps(NodeStyle::BorderStyleBit));

    // Without tracking nothing marks the window.
    FramedWindow<TextStyleFrame> label;
    TextStyle text;
    label.frame->loadFromTextStyle(&text);
    QTest::mouseClick(label.frame->callOutSegments()->segmentButton(CallOutTapered), Qt::LeftButton);
    // Ticking the box does not depend on tracking; only the mark on the window does.
    EXPECT_TRUE(label.frame->callOutCheck()->isChecked());
    EXPECT_FALSE(label.edited());
}

} // namespace
} // namespace quorvix::test
