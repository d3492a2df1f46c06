// A leaf added under, or a branch removed from, a strictly laid out branch: the next layout
// measures the topics it changed and their ancestors alone, and every topic ends where a layout
// that measures the whole branch puts it, to the last bit.
#include "layout_fixture.h"

#include "layout/branch_paint_extents.h"
#include "layout/strict_horizontal_node_layouter.h"

#include <QRandomGenerator>

#include <cstring>
#include <functional>

using namespace quorvix;
using namespace quorvix::testing;

namespace {

struct AddedLeafCase {
    const char *name;
    quint32 seed;
    ConnectionStyle connection;
    LayoutDirection direction;
    bool folded = false; // some topics with children collapsed
    bool styled = false; // lines of every kind, tapered lines, underlined and hidden topics
    bool offsets = false; // lines keeping custom offsets off any binary fraction
    LayoutMode mode = LayoutStrictHorizontal;
};

void PrintTo(const AddedLeafCase &c, std::ostream *out) { *out << c.name; }

class AddedLeafMap {
public:
    AddedLeafMap(const AddedLeafCase &c) : m_random(c.seed) {
        map.newMindMap(QString(), false);
        map.style()->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
        map.style()->setConnectionStyle(c.connection);
        MindMapNode *theme = map.addNode(nullptr, {0, 0});
        theme->setText(QStringLiteral("Theme"), TextFormatPlain);
        theme->setLayout(c.mode, c.direction, FlowDefault);
        QList<MindMapNode *> topics{theme};
        for (int i = 1; i < 160; ++i) {
            MindMapNode *node = map.addNode(topics.at(m_random.bounded(int(topics.size()))), {0, 0});
            node->setText(someText(), TextFormatPlain);
            topics.append(node);
        }
        if (c.offsets)
            for (int i = 2; i < topics.size(); i += 9)
                topics.at(i)->parentRelation()->relationPath().setCustomOffset(QPointF(0.1, 0.3));
        if (c.folded)
            for (int i = 3; i < topics.size(); i += 17)
                if (topics.at(i)->childCount() > 0)
                    topics.at(i)->setCollapsed(true);
        if (c.styled) {
            const RelationPathStyle paths[] = {PathBezier, PathOrtho, PathStraight, PathRounded};
            const RelationLineStyle pens[] = {PenTapered, PenReverseTapered};
            for (int i = 1; i < topics.size(); ++i) {
                MindMapNode *topic = topics.at(i);
                topic->parentRelation()->style()->changePathStyle(paths[i % 4]);
                if (i % 3 == 0)
                    topic->parentRelation()->style()->changeLineStyle(pens[i % 2]);
                if (i % 7 == 2)
                    topic->style()->changeBorderStyle(BorderNone);
                if (i % 29 == 5)
                    topic->setIsHidden(true);
            }
        }
        map.validateElementStates();
    }
    QString someText() {
        // Widths from the font's metrics: fractions that show any other order of the sums.
        return QStringLiteral("Wij").repeated(1 + m_random.bounded(7)) +
               (m_random.bounded(4) == 0 ? QStringLiteral("\nline two") : QString());
    }
    QList<MindMapNode *> tree() {
        QList<MindMapNode *> order;
        for (const MindMapNodePtr &theme : map.centralThemes())
            theme->collectNodeAndChildrenInArray(order);
        return order;
    }
    // Another line style for a topic picked at random.
    void restyleLine() {
        const QList<MindMapNode *> topics = tree();
        MindMapNode *topic = topics.at(1 + m_random.bounded(int(topics.size()) - 1));
        topic->parentRelation()->style()->changePathStyle(PathOrtho);
        topic->parentRelation()->style()->changeLineStyle(PenTapered);
    }
    // A topic picked at random moved by hand; the next layout puts it back.
    void nudge() {
        const QList<MindMapNode *> topics = tree();
        MindMapNode *topic = topics.at(1 + m_random.bounded(int(topics.size()) - 1));
        topic->setLocation(topic->location() + QPointF(0, 7.25));
    }
    // A new leaf under a topic picked at random, with a text half of the time.
    void addLeaf() {
        const QList<MindMapNode *> topics = tree();
        MindMapNode *parent = topics.at(m_random.bounded(int(topics.size())));
        MindMapNode *leaf = map.addMindMapNodeAsChild(parent, parent->location());
        if (m_random.bounded(2) == 0)
            leaf->setText(someText(), TextFormatPlain);
    }
    // Everything a layout writes, as raw numbers.
    QList<double> laidOut() {
        QList<double> out;
        auto put = [&out](QPointF p) { out << p.x() << p.y(); };
        for (MindMapNode *node : tree()) {
            const RelationPath &path = node->parentRelation()->relationPath();
            put(node->location());
            put(node->connectionPoint);
            for (QPointF p : {path.p0, path.p1, path.p2, path.p3, path.leadInPoint, path.leadOutPoint})
                put(p);
            out << double(path.hasLeadOut) << double(path.layoutDirection);
        }
        return out;
    }

    MindMap map;

private:
    QRandomGenerator m_random;
};

// One step on both copies: the same leaf added; the second measures its whole branch, as any
// change of the structure makes it, and places every topic from its styles read afresh.
void addLeafToBoth(AddedLeafMap &added, AddedLeafMap &whole) {
    added.addLeaf();
    whole.addLeaf();
    whole.map.requestLayout();
    for (MindMapNode *node : whole.tree())
        node->strictPlacementInputs.valid = false;
    added.map.validateElementStates();
    whole.map.validateElementStates();
}

bool sameBits(const QList<double> &a, const QList<double> &b) {
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), sizeof(double) * a.size()) == 0;
}

// The branch extents the layout left, counted as current, and those a walk of the whole map
// measures afresh, as raw numbers.
QList<double> extentsOf(AddedLeafMap &built) {
    QList<double> out;
    for (MindMapNode *node : built.tree()) {
        const QRectF r = node->branchPaintBounds();
        out << r.x() << r.y() << r.width() << r.height();
    }
    return out;
}

void expectExtentsAsMeasuredAfresh(AddedLeafMap &built) {
    MindMap &map = built.map;
    ASSERT_EQ(map.paintExtentsGeneration(), map.geometryGeneration());
    const QList<double> laidOut = extentsOf(built);
    const bool anyBorder = map.anyBranchBorder();
    map.setPaintExtents(0, false);
    BranchPaintExtents::update(&map);
    EXPECT_TRUE(sameBits(laidOut, extentsOf(built)));
    EXPECT_EQ(anyBorder, map.anyBranchBorder());
}

// A table of maps, each laid out by the default layout services.
template <class Case> class LaidOutCases : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { installDefaultLayoutServices(); }
    void TearDown() override { MapLayoutServices::setInstance(nullptr); }
};

using AddedLeafLayout = LaidOutCases<AddedLeafCase>;

TEST_P(AddedLeafLayout, PlacesEveryTopicAsTheWholeBranchMeasuredAfresh) {
    // Two copies built alike take the same steps; the second measures its whole branch each
    // time, as any change of the structure makes it.
    AddedLeafMap added(GetParam()), whole(GetParam());
    ASSERT_TRUE(sameBits(added.laidOut(), whole.laidOut()));
    const quint64 movedBefore = StrictHorizontalNodeLayouter::branchesMovedWhole();
    for (int step = 0; step < 24; ++step) {
        SCOPED_TRACE(step);
        addLeafToBoth(added, whole);
        ASSERT_TRUE(sameBits(added.laidOut(), whole.laidOut()));
        expectExtentsAsMeasuredAfresh(added);
        expectExtentsAsMeasuredAfresh(whole);
        // Several leaves before one layout.
        if (step % 5 == 4) {
            added.addLeaf();
            whole.addLeaf();
        }
        // A topic moved by hand before the next leaf.
        if (step % 6 == 2) {
            added.nudge();
            whole.nudge();
        }
        // A restyled line before the next leaf: the layout reads the styles again.
        if (step % 7 == 3) {
            added.restyleLine();
            whole.restyleLine();
        }
    }
    // With centred lines, the branches beside the new leaves were moved whole.
    EXPECT_EQ(StrictHorizontalNodeLayouter::branchesMovedWhole() > movedBefore,
              GetParam().connection == ConnectionCentered && !GetParam().offsets);
}

const AddedLeafCase kAddedLeafCases[] = {
    {"right_centred", 1, ConnectionCentered, DirectionRight},
    {"both_sides_centred", 2, ConnectionCentered, DirectionAuto},
    {"both_sides_left_right", 3, ConnectionLeftRight, DirectionAuto},
    {"right_baseline", 4, ConnectionBaseline, DirectionRight},
    {"both_sides_folded", 5, ConnectionCentered, DirectionAuto, true},
    {"styled_both_sides_baseline", 6, ConnectionBaseline, DirectionAuto, false, true},
    {"styled_folded_right_centred", 8, ConnectionCentered, DirectionRight, true, true},
    {"styled_left_left_right", 9, ConnectionLeftRight, DirectionLeft, false, true},
    {"styled_offsets_both_sides_centred", 10, ConnectionCentered, DirectionAuto, false, true, true},
};

INSTANTIATE_TEST_SUITE_P(Maps, AddedLeafLayout, ::testing::ValuesIn(kAddedLeafCases),
                         [](const ::testing::TestParamInfo<AddedLeafCase> &info) { return info.param.name; });

// Which changes still measure the whole branch: a topic away from the new leaf is given a
// wider measure by hand, and a layout that measures it again takes that back.
TEST(AddedLeafMeasures, OnlyALeafAddedAloneKeepsTheOtherMeasures) {
    installDefaultLayoutServices();
    struct Step {
        const char *name;
        std::function<void(MindMap &, MindMapNode *parent, MindMapNode *away)> change;
        bool kept;
    };
    const Step steps[] = {
        {"a leaf alone", [](MindMap &map, MindMapNode *parent, MindMapNode *) {
             map.addMindMapNodeAsChild(parent, parent->location());
         }, true},
        {"a leaf and another topic's text", [](MindMap &map, MindMapNode *parent, MindMapNode *away) {
             map.addMindMapNodeAsChild(parent, parent->location());
             away->setText(QStringLiteral("a longer text than before"), TextFormatPlain);
         }, false},
        {"a leaf under a collapsed topic", [](MindMap &map, MindMapNode *parent, MindMapNode *) {
             parent->setCollapsed(true);
             map.validateElementStates();
             map.addMindMapNodeAsChild(parent, parent->location());
         }, false},
        {"numbers below the topics", [](MindMap &map, MindMapNode *parent, MindMapNode *) {
             map.setAutoNumberStyle(AutoNumberBelow);
             map.validateElementStates();
             map.addMindMapNodeAsChild(parent, parent->location());
         }, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        AddedLeafMap built({"", 7, ConnectionCentered, DirectionRight});
        const QList<MindMapNode *> topics = built.tree();
        MindMapNode *parent = topics.at(1);
        MindMapNode *away = topics.last();
        for (MindMapNode *up = away; up; up = up->parent())
            ASSERT_NE(up, parent);
        step.change(built.map, parent, away);
        const double widened = away->measuredSize.width() + 100;
        away->measuredSize.setWidth(widened);
        built.map.validateElementStates();
        EXPECT_EQ(away->measuredSize.width() == widened, step.kept);
    }
    MapLayoutServices::setInstance(nullptr);
}

} // namespace

namespace {

// The validation after an added leaf visits the leaf and its parent's branch alone: numbered
// topics and their boxes come out as after a validation of the whole map.
TEST(AddedLeafValidation, NumbersAndBoxesAsAfterAWholeValidation) {
    installDefaultLayoutServices();
    for (AutoNumberStyle numbers : {AutoNumberOff, AutoNumberInside, AutoNumberBelow}) {
        SCOPED_TRACE(int(numbers));
        const AddedLeafCase c{"numbered", 11, ConnectionCentered, DirectionAuto};
        AddedLeafMap added(c), whole(c);
        for (AddedLeafMap *built : {&added, &whole}) {
            built->map.setAutoNumberStyle(numbers);
            built->map.validateElementStates();
        }
        for (int step = 0; step < 12; ++step) {
            SCOPED_TRACE(step);
            addLeafToBoth(added, whole);
            const QList<MindMapNode *> a = added.tree(), b = whole.tree();
            ASSERT_EQ(a.size(), b.size());
            for (qsizetype i = 0; i < a.size(); ++i) {
                ASSERT_FALSE(a.at(i)->needsValidation());
                ASSERT_EQ(a.at(i)->validatedAutoNumberPath(), b.at(i)->validatedAutoNumberPath());
                ASSERT_EQ(a.at(i)->size(), b.at(i)->size());
            }
            ASSERT_TRUE(sameBits(added.laidOut(), whole.laidOut()));
        }
    }
    MapLayoutServices::setInstance(nullptr);
}

} // namespace

namespace {

// ---- branches removed ----

// Everything a validation and a layout derive for each topic, as raw numbers: its box, its line's
// tapers, its number; the places as laidOut() gives them.
QList<double> derived(AddedLeafMap &built) {
    QList<double> out = built.laidOut();
    for (MindMapNode *node : built.tree()) {
        const RelationPath &path = node->parentRelation()->relationPath();
        out << node->size().width() << node->size().height() << double(path.taperWidth) << path.leadOutWidth
            << double(node->needsValidation());
    }
    return out;
}

QStringList numbersOf(AddedLeafMap &built) {
    QStringList out;
    for (MindMapNode *node : built.tree())
        out << node->validatedAutoNumberPath();
    return out;
}

// The topic at `index` (tree order) removed from both copies as Delete removes it; the second then
// validates, tapers, measures and places its whole map afresh.
void removeFromBoth(AddedLeafMap &kept, AddedLeafMap &whole, qsizetype index) {
    kept.map.removeMindMapNode(kept.tree().at(index));
    whole.map.removeMindMapNode(whole.tree().at(index));
    whole.map.noteGeometryChanged();
    for (MindMapNode *node : whole.tree())
        node->strictPlacementInputs.valid = false;
}

void expectAsDerivedAfresh(AddedLeafMap &kept, AddedLeafMap &whole) {
    kept.map.validateElementStates();
    whole.map.validateElementStates();
    ASSERT_EQ(kept.tree().size(), whole.tree().size());
    EXPECT_EQ(numbersOf(kept), numbersOf(whole));
    EXPECT_TRUE(sameBits(derived(kept), derived(whole)));
    // The tapers stay current through the layout for the next pass.
    EXPECT_TRUE(kept.map.tapersCurrent());
    if (kept.map.paintExtentsGeneration() == kept.map.geometryGeneration())
        expectExtentsAsMeasuredAfresh(kept);
}

bool isLeaf(const MindMapNode *n) { return n->childCount() == 0 && n->parent()->parent(); }

struct RemovedCase {
    const char *name;
    AddedLeafCase map;
    AutoNumberStyle numbers;
    // The topic removed: the first in tree order that fits.
    bool (*fits)(const MindMapNode *);
    // Whether the next layout measures only the parent and its ancestors (a free-form map measures
    // nothing at all).
    bool measuresKept;
};

void PrintTo(const RemovedCase &c, std::ostream *out) { *out << c.name; }

using RemovedBranch = LaidOutCases<RemovedCase>;

TEST_P(RemovedBranch, EveryTopicAsAfterAWholeValidationAndLayout) {
    const RemovedCase &c = GetParam();
    AddedLeafMap kept(c.map), whole(c.map), probe(c.map);
    for (AddedLeafMap *built : {&kept, &whole, &probe}) {
        built->map.setAutoNumberStyle(c.numbers);
        built->map.validateElementStates();
    }
    const QList<MindMapNode *> topics = kept.tree();
    const auto picked = std::find_if(topics.cbegin(), topics.cend(),
                                     [&c](const MindMapNode *n) { return n->parent() && c.fits(n); });
    ASSERT_NE(picked, topics.cend());
    const qsizetype index = picked - topics.cbegin();
    removeFromBoth(kept, whole, index);
    expectAsDerivedAfresh(kept, whole);

    // The third copy: a topic beside the removed branch, given a wider measure by hand, keeps it
    // when the layout measures only the parent and its ancestors.
    MindMapNode *removed = probe.tree().at(index);
    MindMapNode *parent = removed->parent();
    MindMapNode *away = nullptr;
    for (MindMapNode *n : probe.tree()) {
        bool related = false;
        for (const MindMapNode *up = n; up && !related; up = up->parent())
            related = up == removed;
        for (const MindMapNode *up = parent; up && !related; up = up->parent())
            related = up == n;
        if (!related)
            away = n;
    }
    ASSERT_NE(away, nullptr);
    probe.map.removeMindMapNode(removed);
    const double widened = away->measuredSize.width() + 100;
    away->measuredSize.setWidth(widened);
    probe.map.validateElementStates();
    EXPECT_EQ(away->measuredSize.width() == widened, c.measuresKept);
}

const RemovedCase kRemovedCases[] = {
    {"leaf", {"", 21, ConnectionCentered, DirectionRight}, AutoNumberOff, isLeaf, true},
    {"last_child_leaves_a_leaf", {"", 22, ConnectionCentered, DirectionAuto}, AutoNumberOff,
     [](const MindMapNode *n) { return isLeaf(n) && n->parent()->childCount() == 1; }, true},
    {"small_branch", {"", 23, ConnectionCentered, DirectionAuto}, AutoNumberOff,
     [](const MindMapNode *n) { return n->childCount() >= 2 && n->parent()->parent(); }, true},
    {"branch_from_theme", {"", 24, ConnectionCentered, DirectionAuto}, AutoNumberOff,
     [](const MindMapNode *n) { return n->childCount() > 0 && !n->parent()->parent(); }, true},
    // The later siblings' numbers change, and with them their boxes: everything is measured again.
    {"first_of_numbered_siblings", {"", 25, ConnectionCentered, DirectionAuto}, AutoNumberInside,
     [](const MindMapNode *n) { return n->parent()->childCount() >= 3 && n->parent()->childAtIndex(0) == n; },
     false},
    {"last_of_numbered_siblings", {"", 25, ConnectionCentered, DirectionAuto}, AutoNumberInside,
     [](const MindMapNode *n) { return isLeaf(n) && n->parent()->childAtIndex(n->parent()->childCount() - 1) == n; },
     true},
    {"numbers_below", {"", 26, ConnectionCentered, DirectionRight}, AutoNumberBelow, isLeaf, false},
    {"in_a_collapsed_branch", {"", 27, ConnectionCentered, DirectionAuto, true}, AutoNumberOff,
     [](const MindMapNode *n) { return n->parent()->collapsed(); }, false},
    {"styled_baseline_both_sides", {"", 28, ConnectionBaseline, DirectionAuto, false, true}, AutoNumberOff,
     [](const MindMapNode *n) { return n->childCount() > 0 && n->parent()->parent() && n->isVisible(); }, true},
    {"styled_offsets_left_right", {"", 29, ConnectionLeftRight, DirectionLeft, false, true, true}, AutoNumberOff,
     isLeaf, true},
    {"hidden_topic", {"", 30, ConnectionCentered, DirectionRight, false, true}, AutoNumberOff,
     [](const MindMapNode *n) { return n->isHidden(); }, true},
    {"mode_free", {"", 31, ConnectionCentered, DirectionAuto, false, false, false, LayoutFree}, AutoNumberInside,
     isLeaf, true},
    {"mode_vertical", {"", 32, ConnectionCentered, DirectionAuto, false, false, false, LayoutStrictVertical},
     AutoNumberInside, isLeaf, false},
    {"mode_list", {"", 33, ConnectionCentered, DirectionAuto, false, false, false, LayoutList}, AutoNumberInside,
     isLeaf, false},
    {"mode_top_down", {"", 34, ConnectionCentered, DirectionAuto, false, false, false, LayoutTopDown},
     AutoNumberInside, isLeaf, false},
    {"mode_linear", {"", 35, ConnectionCentered, DirectionAuto, false, false, false, LayoutHLinear},
     AutoNumberInside, isLeaf, false},
    {"mode_radial", {"", 36, ConnectionCentered, DirectionAuto, false, false, false, LayoutRadial},
     AutoNumberInside, isLeaf, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemovedBranch, ::testing::ValuesIn(kRemovedCases),
                         [](const ::testing::TestParamInfo<RemovedCase> &info) { return info.param.name; });

// Removals and added leaves one after the other, now and then two before one validation, in every
// layout mode: each validation leaves every topic as a whole validation and layout would.
TEST(RemovedBranches, StepsInEveryModeAsAfterWholePasses) {
    installDefaultLayoutServices();
    auto run = [](LayoutMode mode, bool styled) {
        const AddedLeafCase c{"", quint32(40 + mode), styled ? ConnectionBaseline : ConnectionCentered,
                              DirectionAuto, styled, styled, false, mode};
        AddedLeafMap kept(c), whole(c);
        QRandomGenerator random(c.seed);
        auto removeOne = [&]() {
            if (kept.tree().size() < 2)
                return;
            removeFromBoth(kept, whole, 1 + random.bounded(int(kept.tree().size()) - 1));
        };
        for (int step = 0; step < 16; ++step) {
            SCOPED_TRACE(step);
            removeOne();
            if (step % 4 == 1) {
                kept.addLeaf();
                whole.addLeaf();
            }
            if (step % 5 == 3)
                removeOne();
            expectAsDerivedAfresh(kept, whole);
            if (::testing::Test::HasFailure())
                return;
        }
    };
    for (int mode = LayoutFree; mode <= highLayoutMode; ++mode)
        for (const bool styled : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << (styled ? " styled" : ""));
            run(LayoutMode(mode), styled);
        }
    MapLayoutServices::setInstance(nullptr);
}

} // namespace
