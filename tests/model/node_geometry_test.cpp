// Topic geometry: the stack of picture, text row and date line, the adornment
// origins, hit info, hit tests by border shape, markers and sets of topics.
#include <gtest/gtest.h>

#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_icon.h"
#include "node_test_measurer.h"
#include "styles/node_style.h"

using namespace quorvix;
using quorvix::test::FixedTextMeasurer;

namespace {

class NodeGeometry : public ::testing::Test {
protected:
    void SetUp() override { map.newMindMap(QString(), false); }
    MindMapNode *topic(const QString &text, const QPointF &at = QPointF(0, 0),
                       MindMapNode *parent = nullptr) {
        MindMapNode *node = map.addNode(parent, at);
        node->setText(text, TextFormatPlain);
        map.validateElementStates();
        return node;
    }
    void setBorderStyle(MindMapNode *node, NodeBorderStyle style) {
        node->style()->setPropCustomized(NodeStyle::BorderStyleBit, true);
        node->style()->setBorderStyle(style);
        map.validateElementStates();
    }
    FixedTextMeasurer metrics;
    MindMap map;
};

} // namespace

TEST_F(NodeGeometry, TextOnlyIsCentredOnTheLocation) {
    MindMapNode *node = topic(QStringLiteral("abcd"), QPointF(50, 20));
    EXPECT_EQ(node->textBounds(), QRectF(34, 11.5, 32, 17));
    EXPECT_EQ(node->textOrigin(), QPointF(34, 11.5));
    EXPECT_EQ(node->bounds().center(), QPointF(50, 20));
    EXPECT_EQ(node->embeddedImageOrigin(), node->textOrigin());
    EXPECT_TRUE(node->embeddedImageBounds().isNull());
}

TEST_F(NodeGeometry, RowAdornmentsShiftTheText) {
    MindMapNode *node = topic(QStringLiteral("abcd"));
    // Checkbox and voice memo: right by 11.5, left by 10.5.
    node->setCheckboxMode(CheckboxCheck);
    node->setVoiceMemo(QStringLiteral("memo"));
    map.validateElementStates();
    const QRectF text = node->textBounds();
    EXPECT_DOUBLE_EQ(text.x(), -16 + 1);
    EXPECT_EQ(node->checkboxOrigin(), QPointF(text.x() - 23, -8));
    EXPECT_EQ(node->voiceMemoOrigin(), QPointF(text.right() + 5, -8));

    // Icon (20 x 20) left of the checkbox, link right of the text before the memo.
    node->setIconName(QStringLiteral("ic_flag"));
    node->linkToURL(QStringLiteral("https://example.org"));
    map.validateElementStates();
    const QRectF moved = node->textBounds();
    EXPECT_DOUBLE_EQ(moved.x(), -16 + 11.5 + 12.5 - 10.5 - 10.5);
    EXPECT_EQ(node->iconOrigin(), QPointF(moved.x() - 23 - 25, -10));
    EXPECT_EQ(node->diagramLinkOrigin(), QPointF(moved.right() + 5, -8));
    EXPECT_EQ(node->voiceMemoOrigin(), QPointF(moved.right() + 5 + 21, -8));

    // The whole row is centred: its left and right ends are equally far out.
    const double left = node->iconOrigin().x();
    const double right = node->voiceMemoOrigin().x() + 16;
    EXPECT_DOUBLE_EQ(left + right, 0 - 5 + 5); // the icon's gap of 5 sits left, the memo's right

    // Hit info: each part answers for itself; the checkbox wins over nothing else.
    struct Case {
        const char *name;
        QPointF point;
        NodeHitTestInfo info;
    } cases[] = {
        {"checkbox", node->checkboxOrigin() + QPointF(8, 8), NodeHitCheckbox},
        {"icon", node->iconOrigin() + QPointF(10, 10), NodeHitIcon},
        {"link", node->diagramLinkOrigin() + QPointF(8, 8), NodeHitHyperlink},
        {"memo", node->voiceMemoOrigin() + QPointF(8, 8), NodeHitVoiceMemo},
        {"text", moved.center(), NodeHitOther},
        {"outside", node->bounds().bottomRight() + QPointF(1, 1), NodeHitNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(node->getHitTestInfo(c.point), c.info);
    }
}

TEST_F(NodeGeometry, PictureTextAndDateStack) {
    // Picture 40 high, text row 20 high (icon), date line 14 high, at (0, 0).
    MindMapNode *node = topic(QStringLiteral("abcd"));
    node->setIconName(QStringLiteral("ic_flag"));
    node->setEmbeddedImageName(QString(40, QLatin1Char('a')));
    node->embeddedImage()->setSize(QSizeF(60, 40));
    node->setDate(QDateTime(QDate(2024, 1, 2), QTime(12, 0)));
    map.validateElementStates();
    ASSERT_EQ(node->calculateTextContentSize().height(), 20);
    ASSERT_EQ(node->dateTextSize().height(), 17);
    // With fixed metrics the date line is 17 high: picture top -(40 + 24 + 21) / 2.
    EXPECT_DOUBLE_EQ(node->embeddedImageOrigin().y(), -42.5);
    EXPECT_EQ(node->embeddedImageBounds(), QRectF(-30, -42.5, 60, 40));
    EXPECT_DOUBLE_EQ(node->dateTextOrigin().y(), -8.5 + 12 + 22);
    // The text row sits between: 4 below the picture, 4 above the date line.
    EXPECT_DOUBLE_EQ(node->textBounds().center().y(), -42.5 + 40 + 4 + 10);

    const QRectF date = node->dateTextBounds();
    EXPECT_EQ(node->getHitTestInfo(date.topLeft() + QPointF(3, 3)), NodeHitCalendarIcon);
    EXPECT_EQ(node->getHitTestInfo(date.topLeft() + QPointF(30, 3)), NodeHitDateText);
    EXPECT_EQ(node->getHitTestInfo(node->embeddedImageBounds().center()), NodeHitEmbeddedImage);
}

TEST_F(NodeGeometry, HitTestFollowsTheBorderShape) {
    MindMapNode *node = topic(QStringLiteral("abcd"));
    struct Case {
        NodeBorderStyle style;
        bool cornerHits;
    } cases[] = {{BorderRectangle, true},
                 {BorderCircle, false},
                 {BorderEllipse, false},
                 {BorderDiamond, false},
                 {BorderRoundRect, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.style));
        setBorderStyle(node, c.style);
        const QRectF b = node->bounds();
        EXPECT_EQ(node->hitTest(b.topLeft() + QPointF(0.5, 0.5)), c.cornerHits);
        EXPECT_TRUE(node->hitTest(b.center()));
        EXPECT_FALSE(node->hitTest(b.topLeft() - QPointF(1, 1)));
    }
    // The outline-number badge drawn below counts as the topic when it has a number.
    MindMapNode *child = topic(QStringLiteral("c"), QPointF(200, 0), node);
    map.setAutoNumberStyle(AutoNumberBelow);
    map.validateElementStates();
    child->belowAutoNumberIcon = QRectF(190, 30, 20, 16);
    EXPECT_TRUE(child->hitTest(QPointF(200, 38)));
    node->belowAutoNumberIcon = QRectF(-10, 60, 20, 16);
    EXPECT_FALSE(node->hitTest(QPointF(0, 68))); // the only central theme has no number
    // Invisible topics are never hit.
    node->setCollapsed(true);
    EXPECT_FALSE(child->hitTest(child->bounds().center()));
}

TEST_F(NodeGeometry, PerformHitTestSearchesChildrenFirstAndSkipsOnlyTheExcluded) {
    MindMapNode *root = topic(QStringLiteral("root"));
    MindMapNode *child = topic(QStringLiteral("child"), QPointF(0, 0), root); // on top of its parent
    MindMapNode *far = topic(QStringLiteral("far"), QPointF(300, 0), root);
    EXPECT_EQ(root->performHitTest(QPointF(0, 0), nullptr, false), child);
    EXPECT_EQ(root->performHitTest(QPointF(300, 0), root, false), far);
    EXPECT_EQ(root->performHitTest(QPointF(0, 0), child, false), root);
    EXPECT_EQ(root->performHitTest(QPointF(0, 500), nullptr, false), nullptr);

    // A free text above the child is found before the child itself.
    MindMapText *label = child->addText();
    ASSERT_NE(label, nullptr);
    label->setText(QStringLiteral("label"), TextFormatPlain);
    const QPointF labelPoint = label->location();
    EXPECT_EQ(root->performHitTest(labelPoint, nullptr, true), label);
    EXPECT_NE(root->performHitTest(labelPoint, nullptr, false), label);

    // A collapsed branch hides its children from the test.
    root->setCollapsed(true);
    EXPECT_EQ(root->performHitTest(QPointF(300, 0), nullptr, false), nullptr);
}

TEST_F(NodeGeometry, DefaultPlaceOfAFreeText) {
    MindMapNode *node = topic(QStringLiteral("abcd"));
    node->setSize(QSizeF(80, 40));
    MindMapText *text = node->addText();
    text->setSize(QSizeF(50, 20));
    node->assignDefaultLocation(text);
    EXPECT_EQ(text->relLocation(), QPointF(0, -35));
}

TEST_F(NodeGeometry, CollapseAndUnhideMarkers) {
    MindMapNode *root = topic(QStringLiteral("root"));
    MindMapNode *right = topic(QStringLiteral("right"), QPointF(200, 0), root);
    MindMapNode *leaf = topic(QStringLiteral("leaf"), QPointF(300, 0), right);
    MindMapNode *left = topic(QStringLiteral("left"), QPointF(-200, 0), root);
    topic(QStringLiteral("leaf2"), QPointF(-300, 0), left);
    (void)leaf;
    // Free layout: the side comes from the parent's position; the tools flip it.
    EXPECT_EQ(right->collapseMarkerDirection(), 1);
    EXPECT_EQ(left->collapseMarkerDirection(), -1);
    MindMapNode::setTopicHasCollapseHideTools(true);
    EXPECT_EQ(right->collapseMarkerDirection(), -1);
    const QRectF flipped = right->getCollapseMarkerBounds();
    EXPECT_DOUBLE_EQ(flipped.center().x(), 200 + right->size().width() / 2 + 8);
    MindMapNode::setTopicHasCollapseHideTools(false);
    const QRectF marker = right->getCollapseMarkerBounds();
    EXPECT_EQ(marker.size(), QSizeF(16, 16));
    EXPECT_DOUBLE_EQ(marker.center().x(), 200 - right->size().width() / 2 - 8);

    // A list layout running right to left puts the marker on the other side.
    root->setLayout(LayoutList, DirectionAuto, FlowRtl);
    EXPECT_EQ(right->collapseMarkerDirection(), -1);
    root->setLayout(LayoutStrictVertical, DirectionAuto, FlowRtl);
    EXPECT_EQ(right->collapseMarkerDirection(), 1);
    root->setLayout(LayoutFree, DirectionAuto, FlowDefault);

    // Only collapsed topics answer with their collapse marker, and not while selected.
    EXPECT_EQ(root->performMarkerHitTest(marker.center()), nullptr);
    right->setCollapsed(true);
    EXPECT_EQ(root->performMarkerHitTest(marker.center()), right);
    right->setIsSelected(true);
    EXPECT_EQ(root->performMarkerHitTest(marker.center()), nullptr);
    right->setIsSelected(false);

    // A hidden topic answers at the end of its parent line.
    left->setIsHidden(true);
    left->parentRelation()->relationPath().setStraightLine(QPointF(0, 0), QPointF(-190, 5));
    EXPECT_EQ(left->getUnhideMarkerBounds(), QRectF(-198, -3, 16, 16));
    EXPECT_EQ(root->performMarkerHitTest(QPointF(-190, 5)), left);
    left->parentRelation()->setIsSelected(true);
    EXPECT_EQ(root->performMarkerHitTest(QPointF(-190, 5)), nullptr);
}

TEST_F(NodeGeometry, BoundsOfSetsAndTranslation) {
    EXPECT_TRUE(MindMapNode::boundsOfMindMapNodes({}, false, false).isEmpty());
    MindMapNode *root = topic(QStringLiteral("root"));
    MindMapNode *a = topic(QStringLiteral("a"), QPointF(200, 100), root);
    const QList<MindMapNodePtr> all{root->sharedNode(), a->sharedNode()};
    EXPECT_EQ(MindMapNode::boundsOfMindMapNodes(all, false, false), root->bounds().united(a->bounds()));

    a->setIsHidden(true);
    EXPECT_TRUE(MindMapNode::boundsOfMindMapNodes({a->sharedNode()}, false, true).isEmpty());
    EXPECT_EQ(MindMapNode::boundsOfMindMapNodes({a->sharedNode()}, true, false), a->bounds());

    MindMapNode::translateMindMapNodes({root, a}, 10, -5);
    EXPECT_EQ(root->location(), QPointF(10, -5));
    EXPECT_EQ(a->location(), QPointF(210, 95));
}
