// The user's emoji list and the history of recently picked icons: their
// changes, their files (read back by plistlib and checked by xmllint) and the
// drawing of emoji in the colour emoji font.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "model/emoji_icon_store.h"
#include "model/feedback_center.h"
#include "model/icon_history_store.h"
#include "model/icon_provider.h"
#include "platform/notification_center.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Points both stores at a temporary folder and counts notifications by name. A test that prepares
// its own file calls write() and then reload(), because SetUp has already loaded the stores from
// the still empty folder.
class UserListsTest : public ::testing::Test {
protected:
    // The stores are process-wide: each test starts them from its own folder, whatever ran before.
    void SetUp() override {
        // Set before reload(), so that the stores load from this test's folder and not from the
        // usual one.
        qputenv("QUORVIX_DATA_ROOT", folder.path().toUtf8());
        reload();
    }
    static void reload() {
        EmojiIconStore::instance().loadEmojiIcons();
        IconHistoryStore::instance().loadHistory();
    }
    // The notification centre outlives the test, so each observer added through count() is removed
    // here; otherwise it would go on counting during later tests.
    void TearDown() override {
        qunsetenv("QUORVIX_DATA_ROOT");
        for (auto token : tokens)
            NotificationCenter::defaultCenter().removeObserver(token);
    }
    // Starts counting one notification from now on and returns an index for heard(). The callback
    // shares ownership of its number, so the number stays valid when the list of counters grows.
    int count(const QString &name) {
        auto counter = std::make_shared<int>(0);
        counters.append(counter);
        tokens.append(NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [counter](const Notification &) { ++*counter; }));
        return int(counters.size() - 1);
    }
    int heard(int index) const { return *counters.at(index); }
    // A failed ASSERT leaves only this helper: the failure is recorded and the calling test runs
    // on. The file is closed when the function returns, so a reload() that follows sees the
    // complete data.
    void write(const QString &name, const QByteArray &data) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    QTemporaryDir folder;
    QList<NotificationCenter::Token> tokens;
    QList<std::shared_ptr<int>> counters;
};

QString u(const char *utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

TEST_F(UserListsTest, EmptyEmojiFileGivesTheDefaults) {
    write("emoji-icons.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    reload();
    const QStringList emojis = EmojiIconStore::instance().emojis();
    ASSERT_EQ(emojis.size(), 6);
    EXPECT_EQ(emojis.first(), u("\U0001F600"));
    // The sun is followed by a variation selector: two code points that must stay together as one
    // entry.
    EXPECT_EQ(emojis.at(2), u("\u2600\uFE0F"));
    EXPECT_EQ(emojis.last(), u("\u221E"));
    QFile file(folder.filePath("emoji-icons.plist"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<array/>")) << "defaults are not written";
}

TEST_F(UserListsTest, EmojiTextSplitsIntoCharactersAndSavesOnce) {
    EmojiIconStore &store = EmojiIconStore::instance();
    const int changes = count(EmojiIconsChangedNotification);
    // Two flags (regional-indicator pairs) and a family joined by zero-width joiners.
    const QString text =
        u("\U0001F1E8\U0001F1ED\U0001F1EF\U0001F1F5\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // The text has nine code points: four regional indicators, three people and two joiners. They
    // form three characters, which go in from index 1, so the six defaults become nine entries.
    store.addEmojis(text, 1);
    EXPECT_EQ(heard(changes), 1);
    ASSERT_EQ(store.emojis().size(), 9);
    EXPECT_EQ(store.emojis().at(1), u("\U0001F1E8\U0001F1ED"));
    EXPECT_EQ(store.emojis().at(2), u("\U0001F1EF\U0001F1F5"));
    EXPECT_EQ(store.emojis().at(3), u("\U0001F468\u200D\U0001F469\u200D\U0001F467"));

    // Without Python the test ends here as passed, with only the list in memory checked.
    if (!toolAvailable("python3"))
        return;
    // A separate plist parser reads the saved file. The script writes UTF-8 bytes straight to the
    // output buffer, so the console's encoding cannot alter the emoji, and the newlines let the
    // output be split back into a list.
    const ToolResult read =
        runTool("python3", {"-c",
                            "import plistlib,sys; a=plistlib.load(open(sys.argv[1],'rb')); "
                            "sys.stdout.buffer.write('\\n'.join(a).encode('utf-8'))",
                            EmojiIconStore::emojiFilePath()});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(read.out).split('\n'), store.emojis());
}

TEST_F(UserListsTest, MovingEmoji) {
    EmojiIconStore &store = EmojiIconStore::instance();
    struct Case {
        int from, to;
        const char *result;
        bool answer;
    };
    // The target index counts positions before the moved entry is taken out. For 0 to 3, "a" goes
    // in front of "d" and gives "bcad"; for 3 to 0, "d" goes to the front. A target past the end,
    // such as 9, means the end, and a move onto itself is refused.
    const Case cases[] = {
        {0, 3, "bcad", true}, {3, 0, "dabc", true},
        {1, 2, "abcd", true}, // forward by one: same order, still saved
        {0, 9, "bcda", true}, {2, 2, "abcd", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.from).arg(c.to).toStdString());
        // The list is rebuilt as "abcd" for each case inside one update, and the counter is added
        // only after endUpdate(), so the rebuild is not counted with the move.
        store.beginUpdate();
        while (!store.emojis().isEmpty())
            store.deleteEmojiAtIndex(0);
        for (const char *e : {"a", "b", "c", "d"})
            store.addEmoji(QString::fromLatin1(e));
        store.endUpdate();
        const int changes = count(EmojiIconsChangedNotification);
        EXPECT_EQ(store.moveEmojiFromIndex(c.from, c.to), c.answer);
        EXPECT_EQ(store.emojis().join(QString()), QString::fromLatin1(c.result));
        // The answer and the notification go together: one for each accepted move, even for 1 to 2
        // where the order stays the same, and none for a refused one.
        EXPECT_EQ(heard(changes), c.answer ? 1 : 0);
    }
}

TEST_F(UserListsTest, EmojiAreDrawnInColour) {
    const QString grinning = u("\U0001F600");
    const QImage image = EmojiIconStore::instance().unscaledEmojiImage(grinning, 48);
    ASSERT_EQ(image.size(), QSize(48, 48));
    int coloured = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts nearly opaque pixels with strong red, fair green and little blue. A glyph
            // drawn in black, grey or white has no such pixels, so a plain outline font fails the
            // test.
            if (c.alpha() > 200 && c.red() > 200 && c.green() > 120 && c.blue() < 100)
                ++coloured; // the yellow face
        }
    // 300 of the 2304 pixels is a low bar, about 13 percent, which leaves room for differences in
    // how the face is drawn.
    EXPECT_GT(coloured, 300) << "the colour emoji font draws the face (fonts-noto-color-emoji)";
    EXPECT_EQ(EmojiIconStore::instance().emojiImage(grinning, 32).size(), QSize(32, 32));
}

TEST_F(UserListsTest, HistoryKeepsTheNewestThirtySix) {
    IconHistoryStore &history = IconHistoryStore::instance();
    const int changes = count(IconHistoryStoreChangedNotification);
    // Picks #0 to #36, one more than the list holds. The newest goes to the front, so #0 is the
    // one that falls out.
    for (int i = 0; i < 37; ++i)
        history.iconPicked(&CustomIconProvider::instance(), QStringLiteral("#%1").arg(i));
    ASSERT_EQ(history.items().size(), 36);
    EXPECT_EQ(history.items().first().name(), "#36");
    EXPECT_EQ(history.items().last().name(), "#1") << "the 37th pick dropped the oldest";
    EXPECT_EQ(heard(changes), 37);

    // Picking the front icon again changes and writes nothing.
    const QString path = IconHistoryStore::historyFilePath();
    // Removing the file makes a write visible: had the repeated pick been saved, the file would
    // exist again.
    QFile::remove(path);
    history.iconPicked(&CustomIconProvider::instance(), "#36");
    EXPECT_EQ(heard(changes), 37);
    EXPECT_FALSE(QFile::exists(path));

    // A stock icon's twin moves the entry and keeps its name.
    history.iconPicked(&StockIconProvider::instance(), "ic8_48_ok");
    history.iconPicked(&EmojiIconProvider::instance(), u("\U0001F600"));
    // Matches the ic8_48_ok entry although the size in the name differs. That entry returns to the
    // front under its old name, and the emoji slips to index 1.
    history.iconPicked(&StockIconProvider::instance(), "ic8_96_ok");
    EXPECT_EQ(history.items().first().name(), "ic8_48_ok");
    EXPECT_EQ(history.items().at(1).provider(), &EmojiIconProvider::instance());
    // Only two of the three picks added an entry, and each pushed out an old one, so the size
    // stays at the limit.
    EXPECT_EQ(history.items().size(), 36);

    if (!toolAvailable("xmllint"))
        return;
    // The file was removed above, so what is read here was written by the later picks. First it
    // must be well-formed XML, then all 36 entries must carry both attributes, newest first.
    const ToolResult lint = runTool("xmllint", {"--noout", path});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.toStdString();
    const ToolResult names =
        runTool("xmllint", {"--xpath", "count(/icon-history/icon[@provider and @name])", path});
    EXPECT_EQ(names.out.trimmed(), "36");
    const ToolResult first = runTool("xmllint", {"--xpath", "string(/icon-history/icon[1]/@name)", path});
    EXPECT_EQ(first.out.trimmed(), "ic8_48_ok");
}

TEST_F(UserListsTest, HistoryFileEntriesThatNameNoIconAreSkipped) {
    // The root element is in capitals, while the saved file uses lower case, so its case must not
    // matter. Of the four entries, the custom one with an empty name and the one with the provider
    // "plugin" are dropped; the other two keep their order.
    write("icon-history.xml", "<?xml version=\"1.0\"?>\n<ICON-HISTORY>"
                              "<icon provider=\"stock\" name=\"ic8_48_cat\"/>"
                              "<icon provider=\"custom\" name=\"\"/>"
                              "<icon provider=\"plugin\" name=\"x\"/>"
                              "<icon provider=\"emoji\" name=\"&#x1F600;\"/>"
                              "</ICON-HISTORY>");
    reload();
    const QList<IconHistoryEntry> &items = IconHistoryStore::instance().items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).provider(), &StockIconProvider::instance());
    EXPECT_EQ(items.at(1).name(), u("\U0001F600"));
}

TEST_F(UserListsTest, FailedSavesAreReported) {
    QFile blocker(folder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The data root is now an ordinary file, so nothing can be created beneath it and both saves
    // fail. The stores are not reloaded.
    qputenv("QUORVIX_DATA_ROOT", blocker.fileName().toUtf8());
    FeedbackCenter &feedback = FeedbackCenter::feedbackCenter();
    // The shared centre may already hold items from earlier tests, so the check is for two more
    // than before.
    const int before = feedback.count();
    EmojiIconStore::instance().addEmoji(u("\U0001F352"));
    IconHistoryStore::instance().iconPicked(&StockIconProvider::instance(), "ic8_48_ok");
    ASSERT_EQ(feedback.count(), before + 2);
    // The log is newest first: the history was saved second, so its report is at index 0.
    EXPECT_TRUE(feedback.items().at(0)->message().contains("icon-history.xml"));
    EXPECT_TRUE(feedback.items().at(1)->message().contains("emoji-icons.plist"));
    EXPECT_EQ(feedback.items().at(0)->state(), quint64(FeedbackStateError));
}
