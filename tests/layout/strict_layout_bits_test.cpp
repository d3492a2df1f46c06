// The strict horizontal and vertical layouters, to the bit: maps of many shapes are laid out
// whole, theme by theme and branch by branch, and everything the layouts write is compared with
// a fingerprint of what they wrote when the values below were taken. Topics and free texts get
// their sizes directly (fractions that are not binary), so no font is measured.
#include "layout_fixture.h"

#include "layout/strict_node_layouter.h"
#include "model/mind_map_text.h"

#include <QRandomGenerator>

#include <cstring>

using namespace quorvix;
using namespace quorvix::testing;

namespace {

struct BitsCase {
    const char *name;
    // Seeds the one generator behind the tree shape, the topic sizes and the starting sides.
    // Adding, removing or moving a draw in BitsMap changes the map as much as another seed would,
    // and with it the fingerprint.
    quint32 seed;
    int mode;                  // LayoutStrictHorizontal or LayoutStrictVertical
    LayoutDirection direction; // of the themes
    ConnectionStyle connection;
    bool folded;    // collapsed and hidden topics
    bool styled;    // every kind of line, tapers, borderless topics, branch borders
    bool contained; // free texts beside some topics
    quint64 expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of a byte dump of the struct.
void PrintTo(const BitsCase &c, std::ostream *out) {
    *out << c.name;
}

// FNV-1a over the raw bits of the numbers.
class Fingerprint {
public:
    // Shifting takes the low byte first, so the result does not depend on the byte order of the
    // machine. Equal numbers with different bits still count as different: 0.0 and -0.0 do not
    // give the same hash, nor do two results one rounding step apart.
    void add(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            // The exclusive-or comes before the multiplication, and each byte works on the hash
            // left by the one before, so the order in which numbers are added matters as well as
            // their values.
            m_hash ^= (bits >> (8 * i)) & 0xff;
            m_hash *= 0x100000001b3ULL;
        }
    }
    void add(QPointF p) {
        add(p.x());
        add(p.y());
    }
    void add(QSizeF s) {
        add(s.width());
        add(s.height());
    }
    void add(const QRectF &r) {
        add(r.topLeft());
        add(r.size());
    }
    quint64 value() const { return m_hash; }

private:
    quint64 m_hash = 0xcbf29ce484222325ULL;
};

class BitsMap {
public:
    explicit BitsMap(const BitsCase &c) : m_case(c), m_random(c.seed) {
        map.newMindMap(QString(), false);
        map.style()->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
        map.style()->setConnectionStyle(c.connection);
        const bool vertical = c.mode == LayoutStrictVertical;
        for (int t = 0; t < 3; ++t) {
            MindMapNode *theme = topic(nullptr, QPointF(400.0 * t, 100.0 * t));
            theme->setLayout(c.mode, c.direction, FlowDefault);
            themes.append(theme);
            QList<MindMapNode *> topics{theme};
            // The count includes the theme itself, so the map holds 140 + 25 + 25 = 190 topics.
            const int count = t == 0 ? 140 : 25;
            for (int i = 1; i < count; ++i) {
                // Draws among the topics made so far, so a parent exists before its child. At i =
                // 1 the theme is the only choice; later draws can give deep chains as well as wide
                // families.
                MindMapNode *parent = topics.at(m_random.bounded(int(topics.size())));
                // Manual split: the children start on either side of their theme.
                const double side = m_random.bounded(2) ? 1 : -1;
                const QPointF at =
                    parent->location() + (vertical ? QPointF(0, side * 90) : QPointF(side * 90, 0));
                topics.append(topic(parent, at));
            }
            // A second pass, because childCount() is final only once the whole tree of this theme
            // stands. Index 0 is the theme, which stays undecorated.
            for (int i = 1; i < topics.size(); ++i) {
                MindMapNode *n = topics.at(i);
                if (c.folded && i % 11 == 3 && n->childCount() > 0)
                    n->setCollapsed(true);
                // Picks topics 7, 30, 53 and so on, with or without children; a theme of 25 topics
                // gets just number 7.
                if (c.folded && i % 23 == 7)
                    n->setIsHidden(true);
                if (c.styled) {
                    const RelationPathStyle paths[] = {PathBezier, PathOrtho, PathStraight, PathRounded};
                    n->parentRelation()->style()->changePathStyle(paths[i % 4]);
                    // Multiples of three taper: 3 and 9 are odd and get PenTapered, 6 and 12 are
                    // even and get PenReverseTapered.
                    if (i % 3 == 0)
                        n->parentRelation()->style()->changeLineStyle(i % 2 ? PenTapered : PenReverseTapered);
                    if (i % 5 == 2)
                        n->style()->changeBorderStyle(BorderNone);
                    if (i % 31 == 4)
                        n->assureHullStyle();
                }
                // The draws for free texts come after this theme's topics are built, so they leave
                // its tree alone but shift the random numbers used for the themes that follow.
                if (c.contained && i % 9 == 1) {
                    MindMapText *text = n->addText();
                    text->setSize(QSizeF(30 + m_random.bounded(90) / 7.0, 12 + m_random.bounded(30) / 3.0));
                    text->setLocation(n->location() + QPointF(m_random.bounded(80) / 3.0 - 13, 25.1));
                }
            }
            all += topics;
        }
    }

    // The location is set again after the size, so the topic stands exactly at the given point
    // when it is returned.
    MindMapNode *topic(MindMapNode *parent, QPointF at) {
        MindMapNode *node = map.addNode(parent, at);
        node->setSize(QSizeF(24 + m_random.bounded(300) / 3.0, 14 + m_random.bounded(80) / 7.0));
        node->setLocation(at);
        return node;
    }

    // Everything a strict layout writes on the topics and their lines.
    void fingerprint(Fingerprint &f) const {
        for (MindMapNode *node : all) {
            f.add(node->location());
            f.add(node->measuredSize);
            f.add(node->measuredColumnHeight);
            f.add(node->connectionPoint);
            f.add(node->branchPaintBounds());
            // A theme has no parent relation, so it contributes its own values but no line.
            if (!node->parent())
                continue;
            const RelationPath &path = node->parentRelation()->relationPath();
            for (QPointF p : {path.p0, path.p1, path.p2, path.p3, path.leadInPoint, path.leadOutPoint})
                f.add(p);
            // Packs three facts into one number: the lead-out flag counts 1, the direction 2 for
            // each step and a custom path 64. They stay distinct while the direction's value is
            // below 32; a direction of 2 with a lead-out and no custom path gives 5.
            f.add(double(path.hasLeadOut) + 2.0 * double(path.layoutDirection) +
                  64.0 * double(node->parentRelation()->hasCustomPath()));
        }
    }

    // Some topics with children, each with a direction of its own.
    QList<MindMapNode *> branchRoots() const {
        // Although const, this method changes the map: it sets a layout on each topic it returns.
        // The changes stay in place for the layouts that follow.
        const bool vertical = m_case.mode == LayoutStrictVertical;
        const LayoutDirection directions[] = {vertical ? DirectionTop : DirectionRight,
                                              vertical ? DirectionBottom : DirectionLeft, DirectionManual,
                                              DirectionAuto};
        QList<MindMapNode *> roots;
        // Tries 27 of the 190 topics (1, 8, 15 up to 183) and keeps those that have children.
        for (int i = 1; i < all.size(); i += 7) {
            MindMapNode *n = all.at(i);
            if (n->parent() && n->childCount() > 0) {
                // The size is read before the append, so the first root takes the first direction
                // and the fifth starts the cycle again.
                n->setLayout(m_case.mode, directions[roots.size() % 4], FlowDefault);
                roots.append(n);
            }
        }
        return roots;
    }

    MindMap map;
    QList<MindMapNode *> themes;
    QList<MindMapNode *> all;

private:
    BitsCase m_case;
    QRandomGenerator m_random;
};

class StrictLayoutBits : public ::testing::TestWithParam<BitsCase> {
protected:
    void SetUp() override { installDefaultLayoutServices(); }
    // The edge setting and the services instance live outside the fixture, so they are put back
    // here. This also runs when an ASSERT ends the test early while the setting is still true.
    void TearDown() override {
        setConnectCTAtEgdes(false);
        MapLayoutServices::setInstance(nullptr);
    }
};

// One fingerprint runs through four stages for each edge setting, eight in all. The stages build
// on each other's positions, so reordering them changes the expected values.
TEST_P(StrictLayoutBits, PlacesEveryTopicAsBefore) {
    const BitsCase &c = GetParam();
    Fingerprint f;
    // The lines of central themes from their edges and from their centres.
    for (bool atEdges : {false, true}) {
        setConnectCTAtEgdes(atEdges);
        // Built anew from the same seed, so both edge settings start from the same tree and not
        // from positions the first round left behind.
        BitsMap built(c);
        // Each theme where it stands, then the whole map stacked, then branches on their own.
        for (MindMapNode *theme : built.themes)
            StrictNodeLayouter::layoutBranch(theme, c.mode);
        built.fingerprint(f);
        StrictNodeLayouter::newLayouter(&built.map, c.mode)->doLayoutMindMap();
        built.fingerprint(f);
        const QList<MindMapNode *> roots = built.branchRoots();
        // Eight roots mean that each of the four directions in branchRoots() is used at least
        // twice.
        ASSERT_GE(roots.size(), 8);
        for (MindMapNode *root : roots)
            StrictNodeLayouter::layoutBranch(root, c.mode);
        built.fingerprint(f);
        // Numbers below the topics widen their blocks.
        built.map.setAutoNumberStyle(AutoNumberBelow);
        for (MindMapNode *theme : built.themes)
            StrictNodeLayouter::layoutBranch(theme, c.mode);
        built.fingerprint(f);
        // The layout calls must not leave an update open on the map.
        ASSERT_FALSE(built.map.isUpdating());
    }
    // The hexadecimal output matches the notation of the table below, while EXPECT_EQ alone prints
    // decimal numbers.
    EXPECT_EQ(f.value(), c.expected) << "0x" << std::hex << f.value();
}

// name, seed, mode, direction, lines, folded, styled, free texts, fingerprint
const BitsCase kBitsCases[] = {
    {"horizontal_both_sides", 1, LayoutStrictHorizontal, DirectionAuto, ConnectionCentered, false, false,
     false, 0x40e2806a3953eacdULL},
    {"horizontal_right", 2, LayoutStrictHorizontal, DirectionRight, ConnectionCentered, false, false, false,
     0xd560725c89f2ee88ULL},
    {"horizontal_left_sides", 3, LayoutStrictHorizontal, DirectionLeft, ConnectionLeftRight, false, false,
     false, 0x8e48b5df7fbe20a3ULL},
    {"horizontal_manual_baseline", 4, LayoutStrictHorizontal, DirectionManual, ConnectionBaseline, false,
     false, false, 0x72c280587f697e55ULL},
    {"horizontal_folded", 5, LayoutStrictHorizontal, DirectionAuto, ConnectionCentered, true, false, false,
     0xaa5433c56b285547ULL},
    {"horizontal_styled_baseline", 6, LayoutStrictHorizontal, DirectionAuto, ConnectionBaseline, false, true,
     false, 0xf19db1ba3f9c5a0aULL},
    {"horizontal_styled_folded_free_texts", 7, LayoutStrictHorizontal, DirectionRight, ConnectionCentered,
     true, true, true, 0x564e8a11d2a06456ULL},
    {"vertical_both_sides", 11, LayoutStrictVertical, DirectionAuto, ConnectionCentered, false, false, false,
     0xe9ff1dc222c8173dULL},
    {"vertical_up", 12, LayoutStrictVertical, DirectionTop, ConnectionCentered, false, false, false,
     0xd242f2e737622385ULL},
    {"vertical_down_sides", 13, LayoutStrictVertical, DirectionBottom, ConnectionLeftRight, false, false,
     false, 0xb93a10e714760c2dULL},
    {"vertical_manual_baseline", 14, LayoutStrictVertical, DirectionManual, ConnectionBaseline, false, false,
     false, 0xad522d102e8ec1f1ULL},
    {"vertical_folded", 15, LayoutStrictVertical, DirectionAuto, ConnectionCentered, true, false, false,
     0xaaee71de78e709ddULL},
    {"vertical_styled_baseline", 16, LayoutStrictVertical, DirectionAuto, ConnectionBaseline, false, true,
     false, 0xd7df705df5e3fe0dULL},
    {"vertical_styled_folded_free_texts", 17, LayoutStrictVertical, DirectionBottom, ConnectionCentered, true,
     true, true, 0x4f186091a4fd4e5dULL},
};

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Maps, StrictLayoutBits, ::testing::ValuesIn(kBitsCases),
                         [](const ::testing::TestParamInfo<BitsCase> &info) { return info.param.name; });

} // namespace
