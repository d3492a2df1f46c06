// Diagram links: validity, titles and icons of every kind, cloud paths, file
// links, the local-store look-up and turning link text into an address.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "editing_fixture.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/node_icon.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// The store's look-up for one test: known GUIDs (compared ignoring case) and their titles.
struct LocalMaps {
    // Keys must be stored in upper case, because the look-up converts the GUID before it searches:
    // "map1" finds "MAP1", but an entry "map1" could not be found.
    QHash<QString, QString> titles;
    LocalMaps() {
        // The look-up is one shared function, not a part of a link, and it holds a pointer to this
        // object. One instance per test is enough, and it must outlive the links that ask it.
        DiagramLink::setLocalMapTitleLookup([this](const QString &guid) -> std::optional<QString> {
            const auto found = titles.constFind(guid.toUpper());
            return found == titles.cend() ? std::nullopt : std::optional<QString>(found.value());
        });
    }
    // Removes the look-up before titles is gone; otherwise a later test would call into a
    // destroyed object.
    ~LocalMaps() { DiagramLink::setLocalMapTitleLookup(nullptr); }
};

} // namespace

TEST(DiagramLinks, ValidityTitleAndIconOfEachKind) {
    LocalMaps store;
    store.titles.insert("MAP1", "Plans");
    struct Case {
        const char *what;
        std::function<void(DiagramLink &)> set;
        DiagramLinkType type;
        bool valid;
        const char *title;
        const char *icon; // link icon picture, or "custom" for a contact picture
        QSizeF iconSize;
    };
    const Case cases[] = {
        {"local map found",
         [](DiagramLink &l) { l.linkToLocalMap("map1", "el", true); },
         LinkLocalMap,
         true,
         "Plans",
         "link_32",
         {16, 16}},
        {"local map missing",
         [](DiagramLink &l) { l.linkToLocalMap("gone", QString(), false); },
         LinkLocalMap,
         false,
         "gone",
         "link_invalid_32",
         {16, 16}},
        {"web address",
         [](DiagramLink &l) { l.linkToURL("https://example.org"); },
         LinkURL,
         true,
         "",
         "link_32",
         {16, 16}},
        {"empty address",
         [](DiagramLink &l) { l.linkToURL(""); },
         LinkURL,
         false,
         "",
         "link_invalid_32",
         {16, 16}},
        {"cloud map",
         [](DiagramLink &l) { l.linkToCloudMap("a/b.qvrx", QString(), "x"); },
         LinkCloudMap,
         true,
         "",
         "link_32",
         {16, 16}},
        {"cloud document, native id only",
         [](DiagramLink &l) { l.linkToCloudDocument("", "id-7"); },
         LinkCloudDocument,
         true,
         "",
         "link_32",
         {16, 16}},
        {"cloud document, nothing",
         [](DiagramLink &l) { l.linkToCloudDocument("", ""); },
         LinkCloudDocument,
         false,
         "",
         "link_invalid_32",
         {16, 16}},
        {"phone without picture",
         [](DiagramLink &l) { l.linkToPhoneContact("+41 1", QString()); },
         LinkPhoneContact,
         true,
         "",
         "ic8_96_id_card",
         {48, 48}},
        {"e-mail without address",
         [](DiagramLink &l) { l.linkToEmailContact("", QString()); },
         LinkEmailContact,
         false,
         "",
         "link_invalid_32",
         {16, 16}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DiagramLink link;
        c.set(link);
        EXPECT_EQ(link.linkType(), c.type);
        EXPECT_EQ(link.isValid(), c.valid);
        // Expects the link ID when an invalid link lists no title, so the rows for empty links
        // need no text of their own. Valid links are compared with the listed title as it stands:
        // the phone contact expects an empty title although it has a number.
        EXPECT_EQ(link.title(), QString::fromUtf8(c.title).isEmpty() && !c.valid ? link.linkID() : c.title);
        ASSERT_NE(link.icon(), nullptr);
        EXPECT_EQ(link.icon()->imageName(), c.icon);
        EXPECT_EQ(link.icon()->size(), c.iconSize);
        EXPECT_FALSE(link.icon()->image().isNull());
    }
}

TEST(DiagramLinks, SettingAKindResetsTheFieldsItDoesNotUse) {
    DiagramLink link;
    // Fills the fields that a web address does not use, so the empty values after linkToURL show
    // that they were reset on the same object.
    link.linkToCloudMap("maps/a.qvrx", "native", "element");
    link.setEncodedBookmark("bm");
    link.linkToURL("https://example.org");
    EXPECT_TRUE(link.nativeLink().isEmpty());
    EXPECT_TRUE(link.element().isEmpty());
    EXPECT_TRUE(link.encodedBookmark().isEmpty());
    link.linkToLocalMap("G", "E", true);
    EXPECT_TRUE(link.isHotLink());
    link.clearLink();
    // A cleared link has the kind of a local map with an empty ID. The kind alone therefore does
    // not tell whether a link is set; isValid does.
    EXPECT_EQ(link.linkType(), LinkLocalMap);
    EXPECT_FALSE(link.isValid());
    EXPECT_FALSE(link.isHotLink());
    EXPECT_EQ(link.linkID(), "");
}

TEST(DiagramLinks, CloudPathsAreNormalised) {
    // Backslashes become slashes, and a plain relative path gets a leading slash. Paths that start
    // with a dot, a slash or a drive letter are left without one, and a null string gives an empty
    // one.
    const QList<QPair<QString, QString>> cases = {
        {QString(), ""},           {"folder\\map.qvrx", "/folder/map.qvrx"},
        {"./a\\b", "./a/b"},       {"../a", "../a"},
        {"/abs/x", "/abs/x"},      {"C:\\docs\\x.pdf", "C:/docs/x.pdf"},
        {"file.pdf", "/file.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        EXPECT_EQ(DiagramLink::normalizeCloudLink(c.first), c.second);
    }
}

TEST(DiagramLinks, FileLinksTakeTheirKindFromThePathExtension) {
    DiagramLink link;
    // The URL names a PDF and the path a map: the path wins, and the element is kept. The document
    // link below is given the same element but does not keep it.
    link.linkToFileURL(QUrl("file:///ignored.pdf"), "maps/Plan.qvrx", "E1");
    EXPECT_EQ(link.linkType(), LinkCloudMap);
    EXPECT_EQ(link.linkID(), "/maps/Plan.qvrx");
    EXPECT_EQ(link.element(), "E1");
    link.linkToFileURL(QUrl("file:///x.qvrx"), "maps/Plan.QVRX", "E1");
    EXPECT_EQ(link.linkType(), LinkCloudDocument) << "the extension test is exact";
    EXPECT_TRUE(link.element().isEmpty());
}

TEST(DiagramLinks, HotLinkFollowsTheMapOnceItExists) {
    LocalMaps store;
    SmallMap m;
    m.map.validateElementStates();
    m.a->linkToLocalMap("abc", QString(), true);
    // This pointer is read again after the refresh, so refreshDiagramLink has to update the link
    // in place.
    DiagramLink *link = m.a->diagramLink();
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->isValid());
    EXPECT_EQ(link->title(), "abc");
    // The link is hot, but while the map is missing the topic keeps its own text and is not
    // renamed to the GUID.
    EXPECT_EQ(m.a->text(), "A");

    // Adding the map to the look-up does not notify the topic; the refresh is what carries the
    // title into the topic's text.
    store.titles.insert("ABC", "Budget 2025");
    m.a->refreshDiagramLink();
    EXPECT_TRUE(link->isValid());
    EXPECT_EQ(link->title(), "Budget 2025");
    EXPECT_EQ(m.a->text(), "Budget 2025");
    EXPECT_EQ(m.a->textFormat(), TextFormatPlain);
}

TEST(DiagramLinks, AssignedContactShowsItsPictureWithMargins) {
    SmallMap m;
    QTemporaryDir dir;
    auto store = std::make_shared<CustomImageStore>(dir.path());
    m.map.setImageStore(store);
    QImage face(96, 96, QImage::Format_ARGB32);
    face.fill(Qt::blue);
    const QString key = store->storeImage(face);
    DiagramLink source;
    // The contact picture is named by its store key with a leading #; collectReferencedImages
    // reports the key without it.
    source.linkToEmailContact("ann@example.org", "#" + key);
    // Gives the topic a link object to assign into; its address is replaced.
    m.a->linkToURL("placeholder");
    m.a->diagramLink()->assign(&source);
    NodeIcon *icon = m.a->diagramLink()->icon();
    ASSERT_TRUE(icon->isCustomIcon());
    EXPECT_EQ(icon->hMargin(), 3.0);
    EXPECT_EQ(icon->vMargin(), 0.0);
    // The 96 x 96 picture is shown 60 high and wide, and the margin of 3 on both sides makes the
    // width 66.
    EXPECT_EQ(icon->size(), QSizeF(60 + 6, 60));
    EXPECT_EQ(m.a->diagramLinkIconSize(), icon->size());
    EXPECT_TRUE(m.a->containsImages());
    QSet<QString> keys;
    m.a->collectReferencedImages(keys);
    EXPECT_TRUE(keys.contains(key));
}

TEST(DiagramLinks, LinkTextBecomesAnAddress) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("notes.txt");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString text;
        QString expected; // empty: no address
    };
    const Case cases[] = {
        {existing, QUrl::fromLocalFile(existing).toString()},
        {QUrl::fromLocalFile(existing).toString(), QUrl::fromLocalFile(existing).toString()},
        {dir.filePath("missing.txt"), ""},
        {"example.org", ""}, // no scheme, so no host: tried as a file path
        {"https://example.org/a b#c d", "https://example.org/a%20b#c%20d"},
        {"https://example.org/path?q=1", "https://example.org/path?q=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QUrl url = DiagramLink::resolveURLString(c.text);
        // Compared in encoded form, because a plain toString may show the spaces decoded. The #
        // stays the separator, and the space behind it is encoded within the fragment.
        EXPECT_EQ(url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded), c.expected);
    }
}
