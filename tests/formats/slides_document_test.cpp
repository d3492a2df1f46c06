/*
 * Checks how a list of slides is written to its XML document and read back, and which documents or
 * GUIDs are turned away. A fixture builds a small map of five topics with a slide list on it;
 * small helpers assemble slide documents from text. Slides refer to topics by GUID, so a list can
 * only be read against a map that has those topics. Loading inside beginLoading and endLoading
 * replaces the list, while the tests that read without that bracket show that the old slides stay.
 */
#include <gtest/gtest.h>

#include "formats/document/slides_filer.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "platform/undo_manager.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

using namespace quorvix;

namespace {

class CountingDocument : public MindMapDocument {
public:
    int changes = 0;
    UndoManager undo;
    // Every kind of change counts the same, so a test can tell that nothing at all was reported by
    // finding zero.
    void updateChangeCount(ChangeKind) override { ++changes; }
    bool isDocumentEdited() const override { return changes > 0; }
    UndoManager *undoManager() override { return &undo; }
};

class CountingDelegate : public MapSlidesDelegate {
public:
    int calls = 0;
    void slidesChanged(MapSlides *) override { ++calls; }
};

// root ─┬─ a ── a1
//       └─ b ── b1
struct SlidesFixture {
    // The order of the members matters: the map takes the document's address and the slides take
    // the map's. Members are built from top to bottom and destroyed in reverse, so each outlives
    // what points at it.
    CountingDocument document;
    MindMap map{&document};
    MapSlides slides{&map};
    // These are plain pointers into the map, which keeps the topics; they are valid as long as the
    // fixture is.
    MindMapNode *root, *a, *a1, *b, *b1;
    SlidesFixture() {
        map.newMindMap(QString(), true);
        root = map.centralThemes().first().get();
        a = map.addNode(root, {});
        a1 = map.addNode(a, {});
        b = map.addNode(root, {});
        b1 = map.addNode(b, {});
        // Every topic gets its GUID here, before the counter is reset, so that `changes` counts
        // only what a test does afterwards.
        for (MindMapNode *n : {root, a, a1, b, b1})
            n->guid();
        document.changes = 0;
    }
    // Loads a document the way the editor document does.
    bool load(const QByteArray &xml) {
        // The bracket is closed after a failed read too, so the list is never left in its loading
        // state.
        slides.beginLoading();
        const bool read = SlidesFiler::loadSlidesFromData(&slides, xml);
        slides.endLoading();
        return read;
    }
};

// Wraps slide elements in the frame the reader expects: a root, one slide show and its slides.
QByteArray document(const QByteArray &slidesBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<slide-shows><slide-show><slides>" + slidesBody +
           "</slides></slide-show></slide-shows>";
}

// Builds a list element such as "topics" or "collapsed" with one topic per GUID. The GUIDs go in
// unescaped, so they must not contain XML special characters.
QByteArray topics(const QByteArray &list, const QStringList &guids) {
    QByteArray out = "<" + list + ">";
    for (const QString &g : guids)
        out += "<topic guid=\"" + g.toUtf8() + "\"/>";
    return out + "</" + list + ">";
}

// The skip returns from this helper only: without xmllint the calling test carries on with its
// other checks and is reported as skipped unless one fails. The macro returns without a value, so
// the function has to be void.
void expectWellFormed(const QByteArray &xml) {
    if (!test::toolAvailable(QStringLiteral("xmllint")))
        GTEST_SKIP() << "xmllint missing";
    // The "-" makes xmllint read the document from standard input, where `xml` is sent.
    const test::ToolResult r =
        test::runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, xml);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData() << "\n" << xml.constData();
}

} // namespace

TEST(SlidesDocument, SlidesSurviveAWriteAndReadThroughAFile) {
    SlidesFixture f;
    // One folded and one hidden topic give the first slide something to store in both of its state
    // lists.
    f.a->setCollapsed(true);
    f.b1->setIsHidden(true);
    MapSlide *first = f.slides.add();
    // The topics are passed as b before a, against their order in the map, so the test notices if
    // the order is not kept.
    first->captureState({f.b, f.a});
    f.slides.add()->captureState(); // no topics: not stored
    // Folding and hiding are undone after the capture. The third slide therefore has no such
    // state, and restoring the first one later has something to change.
    f.a->setCollapsed(false);
    f.b1->setIsHidden(false);
    f.slides.add()->captureState({f.a1});

    QTemporaryDir dir;
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("slides.xml")));
    ASSERT_TRUE(SlidesFiler::saveSlides(&f.slides, url));
    QFile file(url.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(xml.contains("<slide-shows>")); // no version attribute on the root
    // Three slides were added and two are stored. Only the first has folded or hidden topics, so
    // the counts of one below show that an empty list is left out.
    EXPECT_EQ(xml.count("<slide>"), 2);
    EXPECT_EQ(xml.count("<collapsed>"), 1);
    EXPECT_EQ(xml.count("<hidden>"), 1);
    expectWellFormed(xml);
    if (test::toolAvailable(QStringLiteral("xmllint"))) {
        // A tool outside the program reads the first topic of the first slide, so the layout of
        // the file is checked without the program's own reader. The output ends with a line break,
        // hence the trim.
        const test::ToolResult r = test::runTool(
            QStringLiteral("xmllint"),
            {QStringLiteral("--xpath"),
             QStringLiteral("string(/slide-shows/slide-show/slides/slide[1]/topics/topic[1]/@guid)"),
             url.toLocalFile()});
        EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), f.b->guid());
    }

    // A second list on the same map is loaded, so the GUIDs in the file are found and the slides
    // can be compared with the originals, which are still in the fixture.
    MapSlides loaded(&f.map);
    CountingDelegate delegate;
    loaded.setDelegate(&delegate);
    loaded.beginLoading();
    EXPECT_TRUE(SlidesFiler::loadSlides(&loaded, url));
    loaded.endLoading();
    // The count runs from the end of the fixture's constructor, so neither the capturing and
    // folding above nor the load may report a change.
    EXPECT_EQ(f.document.changes, 0);
    ASSERT_EQ(loaded.count(), 2);
    const MapSlide *back = loaded.slideAtIndex(0);
    EXPECT_EQ(back->guids(), first->guids());
    EXPECT_EQ(back->collapsed(), first->collapsed());
    EXPECT_EQ(back->hidden(), first->hidden());
    EXPECT_EQ(loaded.slideAtIndex(1)->guids(), QStringList{f.a1->guid()});
    EXPECT_TRUE(loaded.slideAtIndex(1)->collapsed().isEmpty());

    // The read slide puts the map back into the captured folding state.
    loaded.slideAtIndex(0)->restoreState();
    // The map was unfolded and shown again before the file was written, so these states can only
    // come from the slide that was read.
    EXPECT_TRUE(f.a->collapsed());
    EXPECT_TRUE(f.b1->isHidden());
}

TEST(SlidesDocument, UnknownEmptyAndMalformedGuidsAreDropped) {
    SlidesFixture f;
    const QString a = f.a->guid(), b = f.b->guid();
    const QByteArray xml = document(
        // unknown, empty, path-like and over-long GUIDs around two real ones
        "<slide>" + topics("topics", {"AAAAAAAAAAAAAAAAAAAAAA", a, "", "../../etc", QString(65, u'x'), b}) +
        topics("collapsed", {"zzzzzzzzzzzzzzzzzzzzzz", b}) + topics("hidden", {"", a}) + "</slide>" +
        // every topic gone: still added, with empty lists
        "<slide>" + topics("topics", {"AAAAAAAAAAAAAAAAAAAAAA"}) +
        topics("hidden", {"BBBBBBBBBBBBBBBBBBBBBB"}) + "</slide>" +
        // only empty or malformed GUIDs: skipped
        "<slide>" + topics("topics", {"", "a b"}) + "</slide>" +
        // no topics list: skipped even with collapsed and hidden topics
        "<slide>" + topics("collapsed", {a}) + topics("hidden", {b}) + "</slide>");
    // The input itself has to be well formed, so that whatever is missing after the load was
    // dropped because of its GUID and not lost to a parse error.
    expectWellFormed(xml);
    ASSERT_TRUE(f.load(xml));
    // Four slides go in and two are kept. What decides is whether the topics list has at least one
    // GUID of valid form, even if the map has no such topic.
    ASSERT_EQ(f.slides.count(), 2);
    const MapSlide *s = f.slides.slideAtIndex(0);
    // The real GUIDs keep their order once the four around them are gone; the collapsed and hidden
    // lists are filtered in the same way.
    EXPECT_EQ(s->guids(), (QStringList{a, b}));
    EXPECT_EQ(s->collapsed(), QStringList{b});
    EXPECT_EQ(s->hidden(), QStringList{a});
    const MapSlide *gone = f.slides.slideAtIndex(1);
    EXPECT_TRUE(gone->guids().isEmpty());
    EXPECT_TRUE(gone->hidden().isEmpty());
    EXPECT_TRUE(gone->getNodes().isEmpty());
}

TEST(SlidesDocument, DocumentsOfAnotherShapeLoadNothing) {
    const QByteArray oneSlide = "<slide><topics><topic guid=\"X\"/></topics></slide>";
    const struct {
        const char *name;
        QByteArray xml;
        bool read;
    } cases[] = {
        {"other root", "<slide-show><slide-show><slides>" + oneSlide + "</slides></slide-show></slide-show>",
         false},
        {"no slide-show", "<slide-shows><slides>" + oneSlide + "</slides></slide-shows>", false},
        {"no slides", "<slide-shows><slide-show>" + oneSlide + "</slide-show></slide-shows>", false},
        {"not XML", "<slide-shows><slide-show><slides>", false},
        {"empty", "", false},
        {"entity",
         "<!DOCTYPE slide-shows [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
         "<slide-shows><slide-show><slides><slide><topics><topic guid=\"&e;\"/></topics></slide>"
         "</slides></slide-show></slide-shows>",
         false}, // an outside entity in an attribute is refused, never read
        {"second slide-show ignored",
         "<slide-shows><slide-show><slides/></slide-show><slide-show><slides>" + oneSlide +
             "</slides></slide-show></slide-shows>",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh map with one slide, so a case cannot hide or cause a failure in
        // the next.
        SlidesFixture f;
        f.slides.add()->captureState({f.a});
        // Without a loading bracket: a failed read must leave the list untouched.
        EXPECT_EQ(SlidesFiler::loadSlidesFromData(&f.slides, c.xml), c.read);
        // The count is one in every case, also in the one that reads successfully: only the first
        // slide show is looked at, and it has no slides to add.
        ASSERT_EQ(f.slides.count(), 1);
        EXPECT_EQ(f.slides.slideAtIndex(0)->guids(), QStringList{f.a->guid()});
    }
}

TEST(SlidesDocument, MissingFilesAndEmptyUrlsDoNothing) {
    SlidesFixture f;
    f.slides.add()->captureState({f.a});
    QTemporaryDir dir;
    // An empty URL and a file that does not exist both return false and leave the one slide in
    // place.
    EXPECT_FALSE(SlidesFiler::loadSlides(&f.slides, QUrl()));
    EXPECT_FALSE(SlidesFiler::loadSlides(&f.slides, QUrl::fromLocalFile(dir.filePath("none.xml"))));
    EXPECT_FALSE(SlidesFiler::saveSlides(&f.slides, QUrl()));
    EXPECT_EQ(f.slides.count(), 1);

    // A write into a folder that does not exist fails and leaves nothing behind.
    const QString badPath = dir.filePath(QStringLiteral("missing/slides.xml"));
    EXPECT_FALSE(SlidesFiler::saveSlides(&f.slides, QUrl::fromLocalFile(badPath)));
    EXPECT_FALSE(QFile::exists(badPath));

    // A list without stored slides writes the bare frame, which reads back as no slides.
    MapSlides empty(&f.map);
    // The added slide has no topics, so it is in the list but is not written.
    empty.add();
    const QByteArray xml = SlidesFiler::slidesDocumentData(&empty);
    expectWellFormed(xml);
    EXPECT_TRUE(xml.contains("<slides/>"));
    EXPECT_TRUE(f.load(xml));
    // The fixture held one slide until here. Loading the empty frame inside the bracket removes
    // it, so a successful load replaces the list even when there is nothing to read.
    EXPECT_EQ(f.slides.count(), 0);
}
