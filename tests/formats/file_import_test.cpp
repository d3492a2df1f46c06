// Files the user imports into the store (maps, outlines, PDFs) and pictures moved out of a map.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "conversion_fixtures.h"
#include "base/data_helpers.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/container/qvrx_data_extractor.h"
#include "formats/conversions/full_size_image_unembedder.h"
#include "formats/conversions/mind_map_importer.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_format.h"
#include "model/mind_map_image.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// The store as the importer sees it: maps by GUID, and a record of what was done.
class FakeStore : public MindMapImportStore {
public:
    // The GUIDs the importer may meet as already stored are the keys here, so a test sets up a
    // conflict by inserting an entry before the import.
    QHash<QString, QByteArray> maps; // GUID → data
    // One line per importMindMap, commitExternalData or moveItemToFolder call, in call order.
    // Tests compare the whole list, so an extra or missing call shows up as well as a wrong one.
    QStringList log;
    // Counts the calls of beginUpdate(), not the items imported, so a test can tell that an import
    // opened its batch.
    int batches = 0;
    // Stays null unless a test sets it.
    QString offeredGuid; // what unusedGuid() answers

    bool containsMindMapWithGuid(const QString &guid) override { return maps.contains(guid); }
    void beginUpdate() override { ++batches; }
    // An empty GUID stands for "give it a new one". The made-up id is numbered by the maps held
    // before the insert, so a store with one map answers "new-1" and an empty one "new-0". A GUID
    // that is given is used as it is, and an entry already under it would be replaced without
    // notice.
    QString importMindMap(const QByteArray &data, const QString &guid) override {
        const QString id = guid.isEmpty() ? QStringLiteral("new-%1").arg(maps.size()) : guid;
        maps.insert(id, data);
        log << QStringLiteral("import ") + id;
        return id;
    }
    // Only recorded: the fake has no folders, so the log is the one place where a test can see the
    // target folder.
    void moveItemToFolder(const QString &itemId, const QString &folderId) override {
        log << QStringLiteral("move ") + itemId + QStringLiteral(" to ") + folderId;
    }
    // Logs "replace" where importMindMap() logs "import", which lets a test tell an overwrite from
    // a second import even though both end in the same insert.
    QString commitExternalData(const QString &guid, const QByteArray &data) override {
        maps.insert(guid, data);
        log << QStringLiteral("replace ") + guid;
        return guid;
    }
    QString unusedGuid() override { return offeredGuid; }
};

// Returns the bare map document, not a zipped container. The GUID goes into the text unchanged,
// which lets a test find it there again and swap it in the bytes.
QByteArray mapWithGuid(const QString &guid) {
    MindMap map;
    map.newMindMap(guid, true, QStringLiteral("Stored"));
    return QvrxMindMapWriter::writeMindMap(&map);
}

// The map document the store received, read back.
QStringList outlineOfStored(const QByteArray &data) {
    // EXPECT and not ASSERT, because ASSERT macros return without a value and so cannot stand in a
    // function that returns one. After a failed read the caller still compares an outline and
    // reports a second failure.
    MindMap map;
    EXPECT_TRUE(map.readFromData(data, QString(), MindMapFormatXml));
    return test::outlineOf(map);
}

class ImportConflicts : public ::testing::Test {
protected:
    // The resolver is shared by the whole process, and the tests install lambdas that capture
    // their locals by reference. Clearing it here, which happens after a failed ASSERT too, keeps
    // a later test from calling into a dead stack frame.
    void TearDown() override { MindMapImporter::setConflictResolver(nullptr); }
};

} // namespace

TEST_F(ImportConflicts, AStoredGuidAsksAndEachAnswerDoesWhatItSays) {
    const QString guid = QStringLiteral("Known-GUID_1");
    struct Case {
        ImportConflictChoice choice;
        QString answer;
        QStringList log;
    };
    // Overwrite replaces the data under the known GUID and leaves the map in its place, so no move
    // is logged. ImportNew drops the GUID, gets "new-1" because the store already holds one map,
    // and then moves the new map to the requested folder. Cancel touches nothing and answers an
    // empty id.
    const QList<Case> cases = {
        {ImportConflictChoice::Overwrite, guid, {"replace Known-GUID_1"}},
        {ImportConflictChoice::ImportNew, QStringLiteral("new-1"), {"import new-1", "move new-1 to folder"}},
        {ImportConflictChoice::Cancel, QString(), {}},
    };
    for (const Case &c : cases) {
        // A fresh store per case, since the expected "new-1" holds only while exactly one map is
        // stored.
        FakeStore store;
        store.maps.insert(guid, "old");
        QStringList asked;
        MindMapImporter::setConflictResolver([&](const QString &g) {
            asked << g;
            return c.choice;
        });
        EXPECT_EQ(MindMapImporter::importMindMapFromData(mapWithGuid(guid), QStringLiteral("/in/map.qvrx"),
                                                         QStringLiteral("folder"), &store),
                  c.answer);
        // Compared as a list, so this also checks that the question came exactly once.
        EXPECT_EQ(asked, QStringList{guid});
        EXPECT_EQ(store.log, c.log);
    }
}

TEST_F(ImportConflicts, GuidsAreKeptOnlyWhenNewAndInTheGuidAlphabet) {
    // None of the GUIDs below is in the store beforehand, so any question is a failure. The answer
    // after ADD_FAILURE is needed only because the lambda must return something.
    MindMapImporter::setConflictResolver([](const QString &) {
        ADD_FAILURE() << "nothing to ask";
        return ImportConflictChoice::Cancel;
    });
    // Kept for the whole test, as the count of batches at the end adds up over all the imports.
    FakeStore store;
    EXPECT_EQ(MindMapImporter::importMindMapFromData(mapWithGuid(QStringLiteral("Fresh-1")),
                                                     QStringLiteral("a.qvrx"), QString(), &store),
              QStringLiteral("Fresh-1"));
    // A GUID that could name a path elsewhere, or is too long, is never taken over.
    for (const QString &hostile : {QStringLiteral("../../etc/passwd"), QStringLiteral(".."),
                                   QString(65, u'a'), QStringLiteral("a/b"), QStringLiteral("caf\u00e9")}) {
        SCOPED_TRACE(hostile.toStdString());
        // The GUID is swapped in the finished bytes, so that the writer has no chance to reject or
        // change it. None of the values holds a character that needs escaping in XML, so the
        // document stays well formed and only its GUID is out of line.
        QByteArray data = mapWithGuid(QStringLiteral("PLACEHOLDER"));
        data.replace("PLACEHOLDER", hostile.toUtf8());
        QvrxDataExtractor scan;
        // The map must still read: a GUID outside the alphabet is dropped, but it does not make
        // the file unreadable.
        ASSERT_TRUE(scan.readFromData(data));
        // The extractor never answers a GUID outside the alphabet.
        EXPECT_TRUE(scan.loadedGuid().isEmpty());
        const QString item =
            MindMapImporter::importMindMapFromData(data, QStringLiteral("b.qvrx"), QString(), &store);
        // The prefix comes from FakeStore and shows that the importer passed on an empty GUID; had
        // it handed over the one in the file, the id would be that text.
        EXPECT_TRUE(item.startsWith(QStringLiteral("new-"))) << item.toStdString();
    }
    // One accepted GUID and five dropped ones make six imports, each opening one batch.
    EXPECT_EQ(store.batches, 6);
}

TEST(FileImport, OutlinesAndOtherFormatsAreConvertedOrTakenAsTheyAre) {
    FakeStore store;
    struct Case {
        const char *what;
        QString fileName;
        QByteArray data;
        QStringList storedOutline; // empty: stored as it is
    };
    // A tab in a text file becomes one level, so "a\n\tb\n" gives "a" and "  b". The legacy text
    // holds the single bytes E9 and E8, which are not valid UTF-8 where they stand, and must still
    // come out as accented letters. The binary map contains zero bytes, so its length is given;
    // without it the array would end at the first of them.
    const QList<Case> cases = {
        {"a text file by its extension in capitals", "/in/List.TXT", "a\n\tb\n", {"a", "  b"}},
        {"legacy text",
         "/in/old.text",
         "caf\xe9\n\tcr\xe8me",
         {QStringLiteral("caf\u00e9"), QStringLiteral("  cr\u00e8me")}},
        {"OPML converted", "/in/x.opml", "<opml><body><outline text=\"o\"/></body></opml>", {"o"}},
        {"FreeMind converted",
         "/in/x.mm",
         "<map><node TEXT=\"f\"><node TEXT=\"g\"/></node></map>",
         {"f", "  g"}},
        {"FreeMind found by its content", "/in/export.xml", "<map><node TEXT=\"h\"/></map>", {"h"}},
        {"an outline whose root the scan does not know, by its extension",
         "/in/y.opml",
         "<outlines><body><outline text=\"p\"/></body></outlines>",
         {"p"}},
        {"an older map as it is", "/in/x.qvr", "<plist version=\"1.0\"><dict/></plist>", {}},
        {"a binary older map as it is",
         "/in/y.qvr",
         QByteArray("bplist00\xd0\x08\x00\x00\x00\x00\x00\x00\x01\x01"
                    "\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00"
                    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x09",
                    42),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString item = MindMapImporter::importMindMapFromData(c.data, c.fileName, QString(), &store);
        ASSERT_FALSE(item.isEmpty());
        // Older maps must reach the store byte for byte, whereas a converted file is compared by
        // its topics, because the document written for it is not fixed here.
        if (c.storedOutline.isEmpty())
            EXPECT_EQ(store.maps.value(item), c.data);
        else
            EXPECT_EQ(outlineOfStored(store.maps.value(item)), c.storedOutline);
    }
    // The store still holds the maps of the cases above, so the refused files are checked by an
    // unchanged count instead of an empty store.
    const qsizetype before = store.maps.size();
    QuorvixError error;
    // Neither the content nor the extension names a known format. The two calls after this one
    // pass no error object, which a caller may leave out.
    EXPECT_TRUE(MindMapImporter::importMindMapFromData("<html/>", QStringLiteral("/in/page.html"), QString(),
                                                       &store, &error)
                    .isEmpty());
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(MindMapImporter::importMindMapFromData("%PDF-1.4 broken", QStringLiteral("/in/x.pdf"),
                                                       QString(), &store)
                    .isEmpty());
    EXPECT_TRUE(
        MindMapImporter::importMindMapFromData(QByteArray(), QStringLiteral("/in/x.txt"), QString(), &store)
            .isEmpty());
    EXPECT_EQ(store.maps.size(), before);
}

// A map another program put a control character into opens in the editor without it: its scan
// (the Import command, the lists' titles and the full-text search) reads it the same way, where
// the import said the file was no map.
TEST(FileImport, AMapHoldingCharactersXmlCannotCarryIsScannedAndImportedAsItOpens) {
    // One control character stands raw in the title and one is written as a character reference in
    // the topic; XML 1.0 allows neither form. The literal is split after \x01 because a hex escape
    // takes in every hex digit that follows, and the "a" of "an" is one.
    const QByteArray map = "<quorvix-mindmaps doc-version=\"3\"><mindmap><meta>"
                           "<guid guid=\"controlGuid_0123456789\"/><title text=\"Pl\x01" "an\" customized=\"true\"/>"
                           "</meta><topics><topic id=\"0\" parent=\"-1\" text=\"Th&#1;eme\"/></topics>"
                           "</mindmap></quorvix-mindmaps>";
    // The container form makes the scan find the document inside a zip first, and both forms must
    // give the same answers.
    for (const QByteArray &data : {map, MindMapImporter::containerOfMapDocument(map)}) {
        SCOPED_TRACE(hasPKZIPSignature(data) ? "in a container" : "as a document");
        QvrxDataExtractor scan;
        // The topic texts are asked for explicitly, as the check of fullText() below depends on
        // them.
        ASSERT_TRUE(scan.readFromData(data, QvrxDataExtractorOption::CollectTexts));
        EXPECT_EQ(scan.format(), MindMapFormatXml);
        EXPECT_EQ(scan.title(), QStringLiteral("Plan"));
        EXPECT_EQ(scan.loadedGuid(), QStringLiteral("controlGuid_0123456789"));
        EXPECT_TRUE(scan.fullText().contains(QStringLiteral("Theme")));

        FakeStore store;
        QuorvixError error;
        const QString item =
            MindMapImporter::importMindMapFromData(data, QStringLiteral("/in/plan.qvrx"), QString(), &store, &error);
        EXPECT_EQ(item, QStringLiteral("controlGuid_0123456789")) << error.failureReason.toStdString();
        // Reading past the characters does not rewrite the file: the store receives the same
        // bytes, control characters included.
        EXPECT_EQ(store.maps.value(item), data);
    }
}

// A file is read as what its content shows, whatever it is named: an outline or a map renamed, or
// sent under another name, comes in as what it is, into the store and as the container of an
// outline's new map. Content without a signature is taken for what its name says, and fails saying
// why when it is not that, instead of becoming a map of its raw lines.
TEST(FileImport, ContentDecidesTheFormatWhereItHasASignature) {
    // All the readable samples describe the same outline, "f" with one child "g", so a single
    // expected value serves every format.
    const QByteArray freeMind = "<map version=\"1.0.1\"><node TEXT=\"f\"><node TEXT=\"g\"/></node></map>";
    const QByteArray opml = "<?xml version=\"1.0\"?><opml version=\"2.0\"><head/><body>"
                            "<outline text=\"f\"><outline text=\"g\"/></outline></body></opml>";
    MindMap ours;
    ours.newMindMap(createGUIDString(), true, QStringLiteral("f"));
    // The child is added by hand to match the outline of the samples above; its position has no
    // part in the comparison.
    ours.addNode(ours.centralThemes().first().get(), QPointF(200, 40))->setText(QStringLiteral("g"), TextFormatPlain);
    const QByteArray document = QvrxMindMapWriter::writeMindMap(&ours);
    QvrxArchiveWriter zip;
    zip.addMindMapDocumentData(document);
    const QByteArray zipped = zip.getArchiveData();
    ASSERT_FALSE(zipped.isEmpty());
    // The topics of a map document or of a zipped map.
    const auto outlineOfMap = [](const QByteArray &data) {
        // Serves both results below: the store may hold a bare document, while
        // outlineFileContainer() answers a zip. The first two bytes tell them apart.
        const QByteArray xml = data.startsWith("PK") ? QvrxArchiveReader(data).extractMindMapDocument() : data;
        MindMap map;
        // A failed read gives an empty list, which cannot equal the expected two topics, so it
        // fails the comparison without a check of its own.
        return map.readFromData(xml, QString(), MindMapFormatXml) ? test::outlineOf(map) : QStringList();
    };
    const struct {
        const char *what;
        QString fileName;
        QByteArray data;
        bool read; // else refused with a reason
    } cases[] = {
        {"FreeMind named as OPML", "/in/x.opml", freeMind, true},
        {"FreeMind named as text", "/in/x.txt", freeMind, true},
        {"OPML named as FreeMind", "/in/x.mm", opml, true},
        {"OPML named as text", "/in/x.txt", opml, true},
        {"a map document named as text", "/in/x.txt", document, true},
        {"a zipped map named as OPML", "/in/x.opml", zipped, true},
        {"a zipped map named as text", "/in/x.TXT", zipped, true},
        {"text named as text", "/in/x.txt", "f\n\tg\n", true},
        {"text named as OPML", "/in/x.opml", "f\n\tg\n", false},
        {"text named as FreeMind", "/in/x.mm", "f\n\tg\n", false},
        {"a PDF named as text", "/in/x.txt", "%PDF-1.4 broken", false},
        {"a zip that holds no map named as text", "/in/x.txt", QByteArray("PK\x03\x04", 4) + QByteArray(40, '\0'),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, so that the refused ones can demand a store with nothing in it.
        FakeStore store;
        QuorvixError imported;
        const QString item = MindMapImporter::importMindMapFromData(c.data, c.fileName, QString(), &store, &imported);
        QuorvixError converted;
        // The second way in for the same bytes and name, which must decide on the format as the
        // import does. It gets its own error object, so that a reason left by the import cannot
        // hide a missing one here.
        const QByteArray container = MindMapImporter::outlineFileContainer(c.data, c.fileName, &converted);
        if (c.read) {
            EXPECT_EQ(outlineOfMap(store.maps.value(item)), (QStringList{"f", "  g"}));
            EXPECT_EQ(outlineOfMap(container), (QStringList{"f", "  g"}));
            continue;
        }
        EXPECT_TRUE(item.isEmpty());
        EXPECT_TRUE(store.maps.isEmpty());
        EXPECT_FALSE(imported.description.isEmpty());
        EXPECT_TRUE(container.isEmpty());
        EXPECT_FALSE(converted.description.isEmpty());
    }
}

// A converted outline is written under the GUID the store will give it, so that the store takes
// the document as it is instead of reading and writing it again to give it its GUID.
TEST(FileImport, AConvertedOutlineCarriesTheGuidTheStoreOffers) {
    FakeStore store;
    const struct {
        const char *fileName;
        QByteArray data;
    } cases[] = {
        {"/in/x.mm", "<map><node TEXT=\"f\"><node TEXT=\"g\"/></node></map>"},
        {"/in/x.opml", "<opml><body><outline text=\"f\"><outline text=\"g\"/></outline></body></opml>"},
    };
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName);
        // The two cases offer GUIDs that differ in the last digit, 0 and 1, so the second import
        // does not meet the first map as a conflict in the shared store.
        store.offeredGuid = QStringLiteral("0123456789ABCDEF0123456%1").arg(made++);
        const QString item = MindMapImporter::importMindMapFromData(c.data, QString::fromLatin1(c.fileName),
                                                                    QString(), &store);
        // Had the importer left the GUID empty, FakeStore would have answered an id starting with
        // "new-".
        EXPECT_EQ(item, store.offeredGuid);
        QvrxDataExtractor scan;
        ASSERT_TRUE(scan.readFromData(store.maps.value(item)));
        // The id above shows only what the store was told; this reads the GUID written inside the
        // document, and the two must agree.
        EXPECT_EQ(scan.loadedGuid(), store.offeredGuid);
        EXPECT_EQ(outlineOfStored(store.maps.value(item)), (QStringList{"f", "  g"}));
    }
}

TEST(FileImport, AnOutlineThatDoesNotConvertSaysWhyAndAddsNothing) {
    struct Case {
        const char *what;
        QString fileName;
        QByteArray data;
        QString reason; // what the error's description holds
    };
    // An empty reason leaves the wording open, as for the file cut short, and the general checks
    // on the description below still apply. The entity case is refused for declaring one at all,
    // with its own message, although the rest of the file is a plain FreeMind map.
    const QList<Case> cases = {
        {"a FreeMind file cut short", "/in/cut.mm", "<map version=\"0.9.0\"><node TEXT=\"a\"><node",
         QString()},
        {"a FreeMind file of another root", "/in/caps.mm", "<MAP><node TEXT=\"a\"/></MAP>",
         QStringLiteral("FreeMind")},
        {"an OPML file without a body", "/in/nobody.opml", "<opml version=\"1.0\"><head/></opml>",
         QStringLiteral("OPML")},
        {"a FreeMind file declaring entities", "/in/hostile.mm",
         "<!DOCTYPE map [<!ENTITY a \"aaaaaaaaaa\">]><map><node TEXT=\"&a;&a;\"/></map>",
         localizedString(QStringLiteral("conversion_error_entities"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeStore store;
        QuorvixError error;
        EXPECT_TRUE(
            MindMapImporter::importMindMapFromData(c.data, c.fileName, QString(), &store, &error).isEmpty());
        EXPECT_TRUE(store.maps.isEmpty());
        ASSERT_FALSE(error.isNull());
        // The conversion's own reason, not the scan's "not a map in a known format".
        EXPECT_NE(error.description, localizedString(QStringLiteral("conversion_error_not_a_map")));
        EXPECT_FALSE(error.description.isEmpty());
        if (!c.reason.isEmpty())
            EXPECT_TRUE(error.description.contains(c.reason)) << error.description.toStdString();
    }
}

// ---- pictures moved beside the map file -----------------------------------------------------

namespace {

// The least a map needs from its document: changes are counted instead of saved, and undo goes to
// a real manager that lives as long as the document.
class EditedDocument : public MindMapDocument {
public:
    int changes = 0;
    UndoManager undo;
    void updateChangeCount(ChangeKind) override { ++changes; }
    bool isDocumentEdited() const override { return changes > 0; }
    UndoManager *undoManager() override { return &undo; }
};

// Keeps the editor notifications the feedback centre shows.
class NotificationLog : public FeedbackProgressDelegate {
public:
    QStringList shown;
    // The feedback centre is a single shared object and holds one delegate, so two logs alive at
    // once would take it from each other. The destructor clears it, as the log is a local of the
    // test.
    NotificationLog() { FeedbackCenter::feedbackCenter().setDelegate(this); }
    ~NotificationLog() override { FeedbackCenter::feedbackCenter().setDelegate(nullptr); }
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override {
        // Title and message are joined so that one string comparison covers both, as in "Extract
        // Pictures: Pictures extracted: 1."
        shown << item->title() + QStringLiteral(": ") + item->message();
    }
};

// The order of the members matters. The store is built from the path of images, the map from
// document and store, and mapFile from folder; destruction runs the other way, so the map goes
// before the document and the store it uses.
struct MapWithPictures {
    QTemporaryDir images;
    QTemporaryDir folder; // where the map file lies
    std::shared_ptr<CustomImageStore> store = std::make_shared<CustomImageStore>(images.path());
    EditedDocument document;
    MindMap map{&document, store};
    // Only a path: nothing here writes the map file, which is why it does not appear in
    // folderFiles().
    QString mapFile = folder.filePath(QStringLiteral("trip.qvrx"));

    // The map needs a central theme before the first call, so newMindMap() must have run. Without
    // a parent the topic goes under the first theme.
    MindMapImage *addPicture(const QString &topicText, int seed, MindMapNode *parent = nullptr) {
        MindMapNode *topic = map.addNode(parent ? parent : map.centralThemes().first().get(), QPointF());
        topic->setText(topicText, TextFormatPlain);
        return addPictureTo(topic, seed);
    }
    // The seed sets the width and the hue, so pictures of different seeds differ: seed 1 gives 65
    // by 64 pixels at hue 40, seed 2 gives 66 by 64 at hue 80. The thumbnail is stored as a
    // picture with its own key.
    MindMapImage *addPictureTo(MindMapNode *topic, int seed) {
        QImage full(64 + seed, 64, QImage::Format_RGB32);
        full.fill(QColor::fromHsv(seed * 40 % 360, 200, 200));
        const QString key = store->storeImage(full);
        const QString thumb = store->storeImage(full.scaled(16, 16));
        return topic->addCustomImage(key, thumb);
    }
    // QDir::System is needed to list a link whose target does not exist, such as the "Shared.png"
    // of the test below.
    QStringList folderFiles() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }
};

} // namespace

TEST(ImageUnembedding, PicturesAreCopiedBesideTheMapUnderCleanUniqueNames) {
    MapWithPictures m;
    m.map.newMindMap(QString(), true, QStringLiteral("Trip"));
    // The names come from the topic texts. Here the colon, the slash and the final dot are
    // dropped, giving "Day 1 ParisLyon". A text with nothing usable left becomes "image", a tab
    // becomes a space, and 90 letters are cut to 70.
    MindMapImage *colon = m.addPicture(QStringLiteral("Day 1: Paris/Lyon."), 1);
    MindMapImage *empty = m.addPicture(QString(), 2);
    MindMapImage *emptyToo = m.addPicture(QStringLiteral(" . "), 3);
    MindMapImage *escape = m.addPicture(QStringLiteral("../../outside"), 4);
    MindMapImage *longText = m.addPicture(QString(90, u'x'), 5);
    MindMapImage *control = m.addPicture(QStringLiteral("tab\there\x01"), 6);
    // The same full-size picture twice: one file, both converted.
    MindMapImage *shared = m.addPicture(QStringLiteral("Shared"), 7);
    MindMapNode *other = m.map.addNode(m.map.centralThemes().first().get(), QPointF());
    other->setText(QStringLiteral("Other"), TextFormatPlain);
    MindMapImage *sharedToo = other->addCustomImage(shared->imageHash(), shared->thumbnailHash());
    // Not embedded: already linked, or without a thumbnail.
    MindMapImage *linked = m.addPicture(QStringLiteral("Linked"), 8);
    linked->setImageLink(QStringLiteral("cloud://./elsewhere.png"));
    // A file that is already there, and a link placed where a name would go.
    ASSERT_TRUE(test::writeBytes(QDir(m.folder.path()).filePath(QStringLiteral("image.png")), "taken"));
    QTemporaryDir outside;
    // The target is never created, so a check that follows the link would find the name free and
    // the copy would land in the other folder. The link itself must count as a taken name.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("target.png")),
                            QDir(m.folder.path()).filePath(QStringLiteral("Shared.png"))));

    FullSizeImageUnembedder unembedder(&m.map, m.mapFile);
    // The six topics with texts of their own kind and the two that share a picture; the linked one
    // is left out.
    EXPECT_EQ(unembedder.collectEmbeddedFullSizeImages().size(), 8);
    // Both keys are taken before the conversion, which puts the thumbnail's key in place of the
    // picture's and clears the thumbnail.
    const QString fullKey = colon->imageHash();
    const QString thumbKey = colon->thumbnailHash();
    EXPECT_EQ(unembedder.runConversion(), 8);
    EXPECT_TRUE(m.map.modified());

    const QString tooLong = QString(70, u'x') + QStringLiteral(".png");
    // Eight pictures give seven new files, since two share one, and the file and the link placed
    // beforehand make nine. The two topics without a usable name move on to "image(1)" and
    // "image(2)" because "image.png" is taken.
    EXPECT_EQ(m.folderFiles(),
              (QStringList{"Day 1 ParisLyon.png", "Shared(1).png", "Shared.png", "image(1).png",
                           "image(2).png", "image.png", "outside.png", "tab here.png", tooLong}));
    EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("target.png"))))
        << "the link is not written through";
    EXPECT_EQ(test::readBytes(QDir(m.folder.path()).filePath(QStringLiteral("image.png"))),
              QByteArray("taken"));
    EXPECT_EQ(test::readBytes(QDir(m.folder.path()).filePath(QStringLiteral("Day 1 ParisLyon.png"))),
              test::readBytes(m.store->customImageFilePath(fullKey)));

    // The map keeps the small picture as its image and reaches the full one through the link,
    // which is relative to the map's folder.
    EXPECT_EQ(colon->imageHash(), thumbKey);
    EXPECT_TRUE(colon->thumbnailHash().isEmpty());
    EXPECT_EQ(colon->imageLink(), QStringLiteral("cloud://./Day 1 ParisLyon.png"));
    EXPECT_EQ(empty->imageLink(), QStringLiteral("cloud://./image(1).png"));
    EXPECT_EQ(emptyToo->imageLink(), QStringLiteral("cloud://./image(2).png"));
    EXPECT_EQ(escape->imageLink(), QStringLiteral("cloud://./outside.png"));
    EXPECT_EQ(longText->imageLink(), QStringLiteral("cloud://./") + tooLong);
    EXPECT_EQ(control->imageLink(), QStringLiteral("cloud://./tab here.png"));
    EXPECT_EQ(shared->imageLink(), QStringLiteral("cloud://./Shared(1).png"));
    EXPECT_EQ(sharedToo->imageLink(), shared->imageLink());
    EXPECT_EQ(linked->imageLink(), QStringLiteral("cloud://./elsewhere.png"));
    EXPECT_TRUE(QFileInfo::exists(m.store->customImageFilePath(fullKey))) << "copied, not moved";
}

// The number goes, without a space, before the suffix as QFileInfo finds it.
TEST(ImageUnembedding, ATakenNameIsNumberedBeforeItsSuffix) {
    QTemporaryDir folder;
    // Creates the file first and then asks for a free name, so each call tests one collision. The
    // numbered name is not created, so the answers stay at "(1)".
    auto freeNameFor = [&](const char *taken) {
        const QString name = QString::fromUtf8(taken);
        EXPECT_TRUE(test::writeBytes(QDir(folder.path()).filePath(name), "taken"));
        return FullSizeImageUnembedder::uniqueFileName(name, folder.path());
    };
    // Only the last suffix is split off. A name that is all suffix has an empty base, and a final
    // dot with nothing after it is lost. The last case holds "%1" and "%2", which must survive as
    // text and not be filled in as placeholders.
    EXPECT_EQ(freeNameFor("a.tar.png"), QStringLiteral("a.tar(1).png"));
    EXPECT_EQ(freeNameFor(".png"), QStringLiteral("(1).png"));
    EXPECT_EQ(freeNameFor("image."), QStringLiteral("image(1)"));
    EXPECT_EQ(freeNameFor("50%1 off%2.png"), QStringLiteral("50%1 off%2(1).png"));
}

TEST(ImageUnembedding, TheCommandWorksOnlyOnFilesOnDiskAndAsksFirst) {
    NotificationLog log;
    MapWithPictures m;
    m.map.newMindMap(QString(), true, QStringLiteral("Trip"));
    int asked = 0;
    bool answer = false;
    // The answer is captured by reference, so the test can switch from declining to agreeing
    // without installing it again.
    FullSizeImageUnembedder::setConfirmation([&](const QString &, const QString &, const QString &) {
        ++asked;
        return answer;
    });
    // No pictures: told so, not asked.
    FullSizeImageUnembedder::unembedFullSizeImages(&m.map, m.mapFile, true);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(log.shown, QStringList{"Extract Pictures: The map holds no full-size pictures to extract."});

    MindMapImage *picture = m.addPicture(QStringLiteral("Photo"), 1);
    FullSizeImageUnembedder::unembedFullSizeImages(&m.map, m.mapFile, false);
    EXPECT_EQ(asked, 0) << "a map from the store or a cloud gets no reaction";
    FullSizeImageUnembedder::unembedFullSizeImages(&m.map, m.mapFile, true);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(picture->imageLink().isEmpty()) << "declined";
    answer = true;
    FullSizeImageUnembedder::unembedFullSizeImages(&m.map, m.mapFile, true);
    EXPECT_EQ(picture->imageLink(), QStringLiteral("cloud://./Photo.png"));
    EXPECT_EQ(m.folderFiles(), QStringList{"Photo.png"});
    // Only the last entry is compared, because the log still holds the message from the map
    // without pictures.
    EXPECT_EQ(log.shown.last(), QStringLiteral("Extract Pictures: Pictures extracted: 1."));
    // The confirmation outlives the test while its captures do not, so it must be cleared. No
    // ASSERT stands above this line; one that failed would return early and leave the lambda
    // installed.
    FullSizeImageUnembedder::setConfirmation(nullptr);
}
