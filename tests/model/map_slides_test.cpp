/*
 * Checks how a slide records which topics of a map are collapsed or hidden, how it puts that state
 * back, and how the list of slides reports its changes. Capture, comparison and restore go down
 * the topic tree and stop at a folded topic, so whatever lies below one is neither recorded nor
 * touched. The list tests attach one recorder as both delegate and presenter, which makes the
 * order between the two visible, and use the document's change counter to see whether the map was
 * marked modified. Apart from the deep chain test, each test builds its own nine-topic map; the
 * auto focus handler is static and has to be cleared by the test that installs it.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QThread>

#include "counting_document.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "platform/undo_manager.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {


// Records the listener calls of a slide list, in order.
class Recorder : public MapSlidesDelegate, public MapSlidesPresenter {
public:
    // Both roles write to the same list, so its order shows which of them was told first.
    QStringList calls;
    // For comparing addresses only: a slide may already be destroyed when a test reads this list.
    QList<MapSlide *> deleted;
    void slidesChanged(MapSlides *) override { calls << QStringLiteral("changed"); }
    void slideDeleted(MapSlide *slide) override {
        calls << QStringLiteral("deleted");
        deleted << slide;
        EXPECT_NE(slide->mindMap(), nullptr); // still alive while the presenter is told
    }
    void allSlidesDeleted() override { calls << QStringLiteral("allDeleted"); }
};

// root ─┬─ a ─┬─ a1 ── a1x
//       │     └─ a2
//       └─ b ─── b1
// second ── s1
struct SlideMap {
    // Declared before the map, which is given its address, so the document is built first and
    // destroyed last.
    test::CountingDocument document;
    MindMap map{&document};
    MindMapNode *root, *a, *a1, *a1x, *a2, *b, *b1, *second, *s1;
    SlideMap() {
        map.newMindMap(QString(), true);
        root = map.centralThemes().first().get();
        a = map.addNode(root, {});
        a1 = map.addNode(a, {});
        a1x = map.addNode(a1, {});
        a2 = map.addNode(a, {});
        b = map.addNode(root, {});
        b1 = map.addNode(b, {});
        // Without a parent the topic starts a tree of its own, so a walk that visits only the
        // first central theme would miss second and s1.
        second = map.addNode(nullptr, {500, 0});
        s1 = map.addNode(second, {});
        // Building the map may count as changes; the tests should see only their own.
        document.changes = 0;
    }
    QList<MindMapNode *> all() const { return {root, a, a1, a1x, a2, b, b1, second, s1}; }
    // "C" collapsed, "H" hidden, "-" neither, for every topic in all() order.
    QString states() const {
        // With a collapsed and b1 hidden the result is "-C----H--". A topic that is both shows as
        // "H", since hidden is asked first.
        QString s;
        for (MindMapNode *n : all())
            s += n->isHidden() ? u'H' : n->collapsed() ? u'C' : u'-';
        return s;
    }
};

// Labels each slide by its position in names, so a reordered list reads as, for example, s1, s2,
// s0. A slide that is not in names would show as s-1.
QStringList order(const MapSlides &slides, const QList<MapSlide *> &names) {
    QStringList out;
    for (const MapSlidePtr &slide : slides.slides())
        out << QStringLiteral("s%1").arg(names.indexOf(slide.get()));
    return out;
}

} // namespace

TEST(MapSlide, CaptureRecordsFoldedTopicsButNotWhatLiesBelowThem) {
    SlideMap m;
    m.a->setCollapsed(true);
    m.a1->setIsHidden(true); // below a collapsed topic: not recorded
    m.b1->setIsHidden(true);
    m.second->setCollapsed(true);

    MapSlide slide(&m.map);
    // The slide's own topics keep the order in which they are passed, here b before a, while the
    // folding lists follow the tree.
    slide.captureState({m.b, m.a});
    EXPECT_EQ(slide.guids(), (QStringList{m.b->guid(), m.a->guid()}));
    EXPECT_EQ(slide.collapsed(), (QStringList{m.a->guid(), m.second->guid()}));
    EXPECT_EQ(slide.hidden(), QStringList{m.b1->guid()});

    // Capturing without topics clears the earlier ones instead of keeping them, while the folding
    // is read from the map again.
    slide.captureState();
    EXPECT_TRUE(slide.guids().isEmpty());
    EXPECT_EQ(slide.collapsed().size(), 2);
}

TEST(MapSlide, RestoreBringsBackTheFoldingStateOfEachSlide) {
    SlideMap m;
    MapSlides slides(&m.map);
    // Slide 0: everything open. Slide 1: a collapsed, b1 hidden. Slide 2: root collapsed.
    MapSlide *open = slides.add();
    open->captureState({m.root});
    m.a->setCollapsed(true);
    m.b1->setIsHidden(true);
    MapSlide *folded = slides.add();
    folded->captureState({m.a, m.b});
    const QString foldedStates = m.states();
    m.root->setCollapsed(true);
    m.a1x->setIsHidden(true);
    MapSlide *closed = slides.add();
    closed->captureState({m.root});
    EXPECT_EQ(closed->collapsed(), QStringList{m.root->guid()}); // nothing below root
    m.a1x->setIsHidden(false);

    // Nothing was folded when this slide was captured, so restoring has to clear flags as well as
    // set them: root and a open up and b1 is shown.
    open->restoreState();
    EXPECT_EQ(m.states(), QStringLiteral("---------"));
    for (MindMapNode *n : m.all())
        EXPECT_TRUE(n->isVisible());

    folded->restoreState();
    EXPECT_EQ(m.states(), foldedStates);
    // a1 carries no flag of its own and is out of sight because a is collapsed; b1 is hidden
    // itself, and its parent b stays visible.
    EXPECT_FALSE(m.a1->isVisible());
    EXPECT_FALSE(m.b1->isVisible());
    EXPECT_TRUE(m.b->isVisible());

    // Topics below a folded topic keep whatever state they have.
    m.a1->setCollapsed(true);
    // Only root is recorded, and the walk stops there. The flags of a, a1 and b1 stay as they
    // were, giving "CCC---H--".
    closed->restoreState();
    EXPECT_TRUE(m.root->collapsed());
    EXPECT_TRUE(m.a->collapsed());
    EXPECT_TRUE(m.a1->collapsed());
    EXPECT_TRUE(m.b1->isHidden());

    // A slide that recorded nothing unfolds and shows every topic of the map.
    MapSlide empty(&m.map);
    empty.restoreState();
    EXPECT_EQ(m.states(), QStringLiteral("---------"));
    for (MindMapNode *n : m.all())
        EXPECT_TRUE(n->isVisible());
    // No restore above may leave the map inside an update batch.
    EXPECT_FALSE(m.map.isUpdating());
}

TEST(MapSlide, FoldingMatchesTheMapOnlyWhenACaptureWouldRecordTheSameLists) {
    SlideMap m;
    m.a->setCollapsed(true);
    m.b1->setIsHidden(true);
    MapSlide slide(&m.map);
    slide.captureState({m.root});
    EXPECT_TRUE(slide.foldingMatchesMap());

    struct Case {
        const char *name;
        std::function<void(SlideMap &)> change;
        bool matches;
    } cases[] = {
        {"below a collapsed topic", [](SlideMap &s) { s.a1->setIsHidden(true); }, true},
        {"another topic collapsed", [](SlideMap &s) { s.second->setCollapsed(true); }, false},
        {"another topic hidden", [](SlideMap &s) { s.s1->setIsHidden(true); }, false},
        {"a topic unfolded", [](SlideMap &s) { s.a->setCollapsed(false); }, false},
        {"hidden and collapsed swapped",
         [](SlideMap &s) {
             // The number and place of the folded topics stay the same, but a moves from the
             // collapsed list to the hidden one. Comparing only which topics are folded would miss
             // this.
             s.a->setCollapsed(false);
             s.a->setIsHidden(true);
         },
         false},
    };
    const QString before = m.states();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        slide.restoreState();
        // The first case hides a1, which lies below the collapsed a, so the restore does not reach
        // it. It has to be shown by hand before the next case starts.
        m.a1->setIsHidden(false);
        ASSERT_EQ(m.states(), before);
        c.change(m);
        EXPECT_EQ(slide.foldingMatchesMap(), c.matches);
        // The same answer as comparing a fresh capture, which the check stands in for.
        MapSlide fresh(&m.map);
        fresh.captureState();
        EXPECT_EQ(fresh.collapsed() == slide.collapsed() && fresh.hidden() == slide.hidden(), c.matches);
    }
    // A slide without a map has nothing to compare and reports a match.
    MapSlide none(nullptr);
    EXPECT_TRUE(none.foldingMatchesMap());
}

// A chain as deep as a map may be: every walk of a slide (capture with and without
// GUIDs, the check against the map, the restore) runs on a thread whose stack a
// recursive walk of the chain would overrun.
TEST(MapSlide, WalksOfAChainAsDeepAsAMapAllowsNeedNoDeepStack) {
    constexpr int depth = 20000;
    MindMap map;
    map.newMindMap(QString(), false);
    map.beginUpdate();
    QList<MindMapNode *> chain{map.addNode(nullptr, {}, true)};
    for (int i = 0; i < depth; ++i)
        chain.append(map.addNode(chain.last(), {}, true));
    for (const MindMapNodePtr &each : map.nodes())
        each->loaded();
    map.rethinkCentralThemes();
    map.endUpdate();
    // The chain holds 20001 topics, at indices 0 to 20000. hidden sits at 19998 and folded is its
    // child at 19999, with one topic left below it, so each walk must go almost the whole way
    // down.
    MindMapNode *hidden = chain.at(depth - 2), *folded = chain.at(depth - 1);
    hidden->setIsHidden(true);

    MapSlide named(&map), unnamed(&map);
    bool matchedHidden = false, matchedFolded = false;
    QThread *walker = QThread::create([&] {
        // Has to run before captureState, which names the topics it records; after that, hidden
        // could be found by GUID and the case by reference would go untested.
        unnamed.captureFolding(); // the chain's topics have no GUID yet: remembered by reference
        named.captureState({chain.first()});
        matchedHidden = named.foldingMatchesMap();
        // The map now differs from the capture in both lists: the hidden entry is gone and a
        // collapsed one has appeared. The restore then hides the topic again and stops above
        // folded.
        hidden->setIsHidden(false);
        folded->setCollapsed(true);
        matchedFolded = named.foldingMatchesMap();
        named.restoreState();
    });
    // 256 KiB spread over 20001 levels is about 13 bytes a level, far less than a call needs, so a
    // walk that recursed once per topic could not finish.
    walker->setStackSize(256 * 1024);
    walker->start();
    // The lambda works on locals of this test by reference, so they may be read only after the
    // thread has ended.
    ASSERT_TRUE(walker->wait());
    delete walker;

    EXPECT_TRUE(matchedHidden);
    EXPECT_FALSE(matchedFolded);
    EXPECT_EQ(named.hidden(), QStringList{hidden->guid()});
    EXPECT_TRUE(named.collapsed().isEmpty());
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_TRUE(folded->collapsed()); // below the hidden topic: left as it is
    // Undone so that the unnamed slide has to hide the topic itself. hidden has received a GUID
    // since that capture, and the entry held by reference must still find it.
    hidden->setIsHidden(false);
    unnamed.restoreState();
    EXPECT_TRUE(hidden->isHidden());
}

TEST(MapSlide, RestoringDoesNotMakeGuidsOrMarkTheMapModified) {
    SlideMap m;
    m.a->setCollapsed(true);
    MapSlide slide(&m.map);
    slide.captureState();
    // Capturing may name topics and count as a change, so counting starts after it. The unfolding
    // that follows falls inside the measured part and must not count either.
    m.document.changes = 0;
    m.a->setCollapsed(false);
    slide.restoreState();
    EXPECT_TRUE(m.a->collapsed());
    // b1 was never recorded, so a GUID on it could only come from a restore that asked every topic
    // for one.
    EXPECT_FALSE(m.b1->hasGuid());
    EXPECT_EQ(m.document.changes, 0);
}

TEST(MapSlide, DeletedTopicsAreSkippedAndValidatedAway) {
    SlideMap m;
    m.b->setCollapsed(true);
    m.s1->setIsHidden(true);
    MapSlide slide(&m.map);
    slide.captureState({m.s1, m.a2});
    const QString a2 = m.a2->guid();

    // The lists are the slide's topics, the collapsed ones and the hidden ones, each mixing a real
    // GUID with some that match no topic.
    slide.setStateGuids({QStringLiteral("gone-1"), a2, QStringLiteral("gone-2")},
                        {QStringLiteral("gone-3"), m.b->guid()}, {m.s1->guid(), QStringLiteral("gone-4")});
    EXPECT_EQ(slide.getNodes(), QList<MindMapNode *>{m.a2});
    // getNodes only leaves out what it cannot find; validate removes those entries from all three
    // lists.
    slide.validate();
    EXPECT_EQ(slide.guids(), QStringList{a2});
    EXPECT_EQ(slide.collapsed(), QStringList{m.b->guid()});
    EXPECT_EQ(slide.hidden(), QStringList{m.s1->guid()});

    // Every recorded topic gone: no topics, no auto focus, folding of the rest still restored.
    slide.setStateGuids({QStringLiteral("gone-1")}, {m.b->guid()}, {});
    // b is opened so that the restore has to collapse it. s1 is still hidden from the start of the
    // test and is missing from the new lists, so the restore has to show it.
    m.b->setCollapsed(false);
    slide.restoreState();
    EXPECT_TRUE(m.b->collapsed());
    EXPECT_FALSE(m.s1->isHidden());
    EXPECT_TRUE(slide.getNodes().isEmpty());
    EXPECT_FALSE(slide.updateAutoFocus());
}

// A folded topic without a GUID deleted while a capture is kept, others added: the map holds as
// many topics as were captured, but it was not read anew, so the fold is not moved to the topic now in
// the deleted one's place.
TEST(MapSlide, AFoldKnownByReferenceGoesWithItsDeletedTopic) {
    SlideMap m;
    m.a1->setCollapsed(true);
    ASSERT_TRUE(m.a1->collapsed());
    // The test depends on this: with a GUID the fold would be looked up by name and not by
    // reference.
    ASSERT_TRUE(m.a1->storedGuid().isEmpty());
    MapSlide slide(&m.map);
    slide.captureFolding();
    m.map.removeMindMapNode(m.a1); // a1 and a1x
    m.map.addNode(m.a2, {});
    m.map.addNode(m.a2, {});
    // Nine topics less a1 and a1x plus two new ones make nine again, so the count alone cannot
    // reveal that the captured positions are out of date.
    ASSERT_EQ(m.map.nodes().size(), 9);
    slide.restoreState();
    EXPECT_FALSE(m.a2->collapsed()) << "now in a1's place";
}

TEST(MapSlide, AutoFocusGoesThroughTheInstalledHandler) {
    SlideMap m;
    MapSlide slide(&m.map);
    slide.captureState({m.b, m.a});
    EXPECT_TRUE(slide.updateAutoFocus()); // no handler: nothing to mark, still a slide with topics

    QList<MindMapNode *> marked;
    MapSlide::setAutoFocusHandler([&](MindMap *map, const QList<MindMapNode *> &nodes) {
        EXPECT_EQ(map, &m.map);
        marked = nodes;
    });
    EXPECT_TRUE(slide.updateAutoFocus());
    // The handler is static and holds references to locals of this test, so it must be gone before
    // they are.
    MapSlide::setAutoFocusHandler({});
    EXPECT_EQ(marked, (QList<MindMapNode *>{m.b, m.a}));
}

TEST(MapSlides, BatchesAndLoadingControlChangeReports) {
    SlideMap m;
    MapSlides slides(&m.map);
    Recorder rec;
    slides.add(); // no delegate: not reported and the map stays unmodified
    EXPECT_EQ(m.document.changes, 0);
    slides.setDelegate(&rec);
    slides.setPresenter(&rec);

    slides.beginUpdate();
    // Batches nest: the inner endUpdate reports nothing, and the add after it still belongs to the
    // outer batch. Three additions end in one report and one change, and with the earlier slide
    // the list holds four.
    slides.beginUpdate();
    slides.add();
    slides.insertAtIndex(0);
    slides.endUpdate();
    slides.add();
    EXPECT_TRUE(rec.calls.isEmpty());
    slides.endUpdate();
    EXPECT_EQ(rec.calls, QStringList{QStringLiteral("changed")});
    EXPECT_EQ(m.document.changes, 1);
    EXPECT_EQ(slides.count(), 4);

    rec.calls.clear();
    slides.beginUpdate();
    slides.endUpdate(); // a batch without changes reports nothing
    EXPECT_TRUE(rec.calls.isEmpty());

    // Loading starts by emptying the list, so the presenter hears allDeleted before the delegate
    // hears of any change, and the count afterwards covers only the two loaded slides.
    slides.beginLoading();
    EXPECT_EQ(slides.count(), 0);
    slides.add();
    slides.add();
    slides.endLoading();
    EXPECT_EQ(rec.calls, (QStringList{QStringLiteral("allDeleted"), QStringLiteral("changed"),
                                      QStringLiteral("changed")}));
    EXPECT_EQ(m.document.changes, 1); // loading never marks the map modified
    EXPECT_EQ(slides.count(), 2);
}

TEST(MapSlides, RemovalTellsThePresenterBeforeTheDelegate) {
    SlideMap m;
    MapSlides slides(&m.map);
    MapSlide *first = slides.add();
    MapSlide *second = slides.add();
    Recorder rec;
    slides.setDelegate(&rec);
    slides.setPresenter(&rec);

    // The presenter comes first so that it can let go of the slide while the slide still exists.
    slides.removeAtIndex(0);
    EXPECT_EQ(rec.calls, (QStringList{QStringLiteral("deleted"), QStringLiteral("changed")}));
    EXPECT_EQ(rec.deleted, QList<MapSlide *>{first});
    EXPECT_EQ(slides.slideAtIndex(0), second);

    rec.calls.clear();
    // Clearing the list gives a single allDeleted call and no slideDeleted for the separate
    // slides.
    slides.removeAll();
    EXPECT_EQ(rec.calls, (QStringList{QStringLiteral("allDeleted"), QStringLiteral("changed")}));
    EXPECT_EQ(slides.count(), 0);
}

TEST(MapSlides, MovesToDropPositionsAndExchanges) {
    struct Case {
        // to is a gap in the list as it stands before the move. Moving 0 to 3 puts s0 in front of
        // s3, which is index 2 once its old place has closed. Values past the ends are clamped, 99
        // to 4 and -5 to 0, whereas a from outside the list cancels the move.
        qsizetype from, to;
        QStringList expected;
        // Kept apart from the order because the two can differ: moving 1 to 2 lands in the gap
        // right behind the slide and changes nothing, yet it is reported, while 2 to 2 is silent.
        bool reported;
    };
    const QList<Case> cases = {
        {0, 3, {"s1", "s2", "s0", "s3"}, true},  {0, 4, {"s1", "s2", "s3", "s0"}, true},
        {0, 99, {"s1", "s2", "s3", "s0"}, true}, {3, 1, {"s0", "s3", "s1", "s2"}, true},
        {2, -5, {"s2", "s0", "s1", "s3"}, true}, {1, 2, {"s0", "s1", "s2", "s3"}, true},
        {2, 2, {"s0", "s1", "s2", "s3"}, false}, {7, 1, {"s0", "s1", "s2", "s3"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("from %1 to %2").arg(c.from).arg(c.to).toStdString());
        SlideMap m;
        MapSlides slides(&m.map);
        QList<MapSlide *> names;
        for (int i = 0; i < 4; ++i)
            names << slides.add();
        // Attached after the slides are added, so it sees only the move.
        Recorder rec;
        slides.setDelegate(&rec);
        slides.moveFromIndex(c.from, c.to);
        EXPECT_EQ(order(slides, names), c.expected);
        EXPECT_EQ(rec.calls.size(), c.reported ? 1 : 0);
    }

    SlideMap m;
    MapSlides slides(&m.map);
    // A braced list is evaluated from left to right, so names follows the order of the slides.
    QList<MapSlide *> names{slides.add(), slides.add(), slides.add()};
    slides.exchangeIndex(0, 2);
    EXPECT_EQ(order(slides, names), (QStringList{"s2", "s1", "s0"}));
}

TEST(MapSlides, IndicesOutsideTheListChangeNothing) {
    SlideMap m;
    MapSlides slides(&m.map);
    slides.add();
    Recorder rec;
    slides.setDelegate(&rec);
    slides.setPresenter(&rec);
    // With one slide, insertion accepts 0 and 1. Other indices are refused with a null result, not
    // clamped as the target of a move is.
    EXPECT_EQ(slides.insertAtIndex(5), nullptr);
    EXPECT_EQ(slides.insertAtIndex(-1), nullptr);
    // Index 1 is one past the end: no slide to remove there, but a valid place to insert, as the
    // last check shows.
    slides.removeAtIndex(1);
    slides.removeAtIndex(-1);
    slides.exchangeIndex(0, 3);
    EXPECT_EQ(slides.count(), 1);
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_NE(slides.insertAtIndex(1), nullptr);
}
