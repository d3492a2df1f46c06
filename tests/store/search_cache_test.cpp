/*
 * Exercises a search cache of mind map records against a provider whose map texts live in memory.
 * The tests add records, set titles, timestamps or flags on the record objects the cache hands
 * out, then search or list them, so a change made through a record has to reach the cache holding
 * it. Map texts are fetched only when a full-text search needs them, and the provider's read
 * counter shows whether a text was fetched or remembered. Records are dropped by filling a second
 * cache of the same provider and letting it replace the first one's content.
 */
#include <gtest/gtest.h>

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <functional>

#include "store/cloud/file_list_item.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_search_cache.h"
#include "store_fixture.h"

using namespace quorvix;

namespace {

// A provider whose maps are texts in memory; it counts the reads.
class TextProvider : public MindMapProvider {
public:
    // The provider type stays the same in all tests; only the case rule for ids varies, since the
    // cache builds its keys by it.
    explicit TextProvider(bool caseSensitive)
        : MindMapProvider(ProviderType::Dropbox), m_caseSensitive(caseSensitive) {}
    bool hasCaseSensitiveIds() const override { return m_caseSensitive; }
    // An id without a map gives an empty byte array, because QHash::value falls back to a default
    // value. That is how a failed read is staged, and it still counts as a read.
    QByteArray getMindMapXmlScanData(const QString &id) override {
        ++reads;
        return maps.value(id);
    }
    QHash<QString, QByteArray> maps;
    int reads = 0;

private:
    bool m_caseSensitive;
};

} // namespace

TEST(MindMapSearchCache, MatchesTitlesAndTextsIgnoringCaseAndAccents) {
    TextProvider provider(false);
    provider.maps[QStringLiteral("school")] =
        test::mapXml(QStringLiteral("S1"), QStringLiteral("Plans"), {QStringLiteral("Über den Fluss")});
    MindMapSearchCache cache(&provider);
    // The three records differ in what can make them match: "school" has a timestamp and a text,
    // "undated" has only a title, and "native" carries a flag that makes it match even though its
    // title never holds the searched text.
    const auto school = cache.addSearchInfo(QStringLiteral("school"));
    school->setTitle(QStringLiteral("École"));
    school->setTimestamp(QDateTime::currentDateTimeUtc());
    const auto undated = cache.addSearchInfo(QStringLiteral("undated"));
    undated->setTitle(QStringLiteral("Fluss ohne Datum"));
    const auto native = cache.addSearchInfo(QStringLiteral("native"));
    native->setTitle(QStringLiteral("Other"));
    native->setNativeMatch(true);

    struct Case {
        const char *text;
        bool fullText;
        QStringList expected;
    } cases[] = {
        {"ecole", false, {QStringLiteral("native"), QStringLiteral("school")}},
        {"ÉCOLE", false, {QStringLiteral("native"), QStringLiteral("school")}},
        {"uber", false, {QStringLiteral("native")}},
        {"uber den", true, {QStringLiteral("native"), QStringLiteral("school")}},
        {"fluss", true, {QStringLiteral("native"), QStringLiteral("school"), QStringLiteral("undated")}},
        {"", true, {}},
    };
    // All rows share one cache, so the text fetched for "uber den" has to serve "fluss" as well.
    // The title-only row "uber" must miss "school", whose title lacks the word. The flagged record
    // joins each non-empty search, but an empty search matches nothing at all.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList found;
        for (const auto &info : cache.getSearchMatches(QString::fromUtf8(c.text), c.fullText))
            found << info->mindMapId();
        // Matches come back in title order, so the ids are sorted to compare them with a fixed
        // list.
        found.sort();
        EXPECT_EQ(found, c.expected);
    }
    EXPECT_EQ(provider.reads, 1) << "only the dated record's text was read, once";
    EXPECT_FALSE(undated->fullText().has_value());

    // Without its flag the record has to match by its own title, and "other map" is longer than
    // "Other", so nothing is left.
    cache.resetNativeMatches();
    EXPECT_TRUE(cache.getSearchMatches(QStringLiteral("other map"), true).isEmpty());
}

TEST(MindMapSearchCache, KeysFollowTheProvidersIdRule) {
    TextProvider loose(false), strict(true);
    MindMapSearchCache looseCache(&loose), strictCache(&strict);
    looseCache.addSearchInfo(QStringLiteral("/Maps/Caf\u00e9.qvrx"));
    strictCache.addSearchInfo(QStringLiteral("/Maps/Plan.qvrx"));
    // The stored id spells the accented letter as one character, the requested one as E plus a
    // combining accent, and the case differs too. Both differences must vanish in the key, while
    // the record keeps the id as it was added.
    EXPECT_NE(looseCache.get(QStringLiteral("/maps/CAFE\u0301.QVRX")), nullptr);
    EXPECT_EQ(looseCache.get(QStringLiteral("/maps/CAFE\u0301.QVRX"))->mindMapId(),
              QStringLiteral("/Maps/Caf\u00e9.qvrx"));
    EXPECT_NE(strictCache.get(QStringLiteral("/Maps/Plan.qvrx")), nullptr);
    EXPECT_EQ(strictCache.get(QStringLiteral("/maps/plan.qvrx")), nullptr);

    // Taking over records only from another cache of the same provider.
    MindMapSearchCache other(&strict);
    other.addSearchInfo(QStringLiteral("a"));
    other.addSearchInfo(QStringLiteral("b"));
    // The two caches have different providers, so the call is ignored and the single record stays.
    looseCache.replaceItems(&other);
    EXPECT_EQ(looseCache.count(), 1);
    // Replacing a cache with itself must keep its content; clearing first and copying afterwards
    // would lose the record.
    strictCache.replaceItems(&strictCache);
    EXPECT_EQ(strictCache.count(), 1);
    // The old content is replaced, not merged: two records remain and the earlier path is gone.
    strictCache.replaceItems(&other);
    EXPECT_EQ(strictCache.count(), 2);
    EXPECT_EQ(strictCache.get(QStringLiteral("/Maps/Plan.qvrx")), nullptr);
}

TEST(MindMapSearchCache, AFailedReadIsNotRepeatedUntilTheTextIsCleared) {
    TextProvider provider(true);
    MindMapSearchCache cache(&provider);
    const auto info = cache.addSearchInfo(QStringLiteral("missing"));
    info->setTitle(QStringLiteral("Title"));
    info->setTimestamp(QDateTime::currentDateTimeUtc());
    // The title lacks the word, so the answer depends on the text. The first search asks the
    // provider and gets nothing; the second must settle for that.
    EXPECT_TRUE(cache.getSearchMatches(QStringLiteral("word"), true).isEmpty());
    EXPECT_TRUE(cache.getSearchMatches(QStringLiteral("word"), true).isEmpty());
    EXPECT_EQ(provider.reads, 1);
    // An optional holding an empty list means "read, nothing found", while an empty optional means
    // "not read yet". Only this difference keeps the second search from reading again.
    EXPECT_EQ(info->fullText(), std::optional<QStringList>(QStringList()));

    provider.maps[QStringLiteral("missing")] =
        test::mapXml(QStringLiteral("M"), QStringLiteral("T"), {QStringLiteral("word")});
    // Adding the map to the provider is not enough, because the remembered empty list would go on
    // answering. Clearing it makes the next search read once more.
    info->clearFullText();
    EXPECT_EQ(cache.getSearchMatches(QStringLiteral("word"), true).size(), 1);
    EXPECT_EQ(provider.reads, 2);
}

// The cache's name order is kept up to date as records come, are renamed and
// go; after every change it is the order a fresh sort of the titles gives,
// and a title search answers its matches in it.
TEST(MindMapSearchCache, KeepsItsRecordsInNameOrderAsTheyChange) {
    TextProvider provider(false);
    MindMapSearchCache cache(&provider);
    // The title is set after the record has entered the cache, so each addition also passes
    // through a title change.
    const auto add = [&cache](const QString &id, const QString &title) {
        cache.addSearchInfo(id)->setTitle(title);
    };
    // What providers do to drop records: a fresh cache takes over the rest.
    const auto keepOnly = [&cache, &provider](const std::function<bool(const MindMapSearchInfoPtr &)> &keep) {
        // The fresh cache must use the same provider, because a cache takes over nothing from one
        // with another provider.
        MindMapSearchCache fresh(&provider);
        for (const MindMapSearchInfoPtr &info : cache.recordsInNameOrder())
            if (keep(info))
                fresh.mergeSearchInfo(info);
        cache.replaceItems(&fresh);
    };
    // The steps build on each other: each starts from the records the previous one left, so their
    // order must not change.
    struct Change {
        const char *what;
        std::function<void()> apply;
    } changes[] = {
        {"first records", [&] {
             add(QStringLiteral("b"), QStringLiteral("beta"));
             add(QStringLiteral("a"), QStringLiteral("Alpha"));
             add(QStringLiteral("g"), QStringLiteral("gamma"));
         }},
        {"accented and numbered titles", [&] {
             add(QStringLiteral("a2"), QStringLiteral("\u00c4lpha 2"));
             // As 31 is prime, i * 7 % 31 gives each number from 1 to 30 once but out of order: i
             // = 1, 2 and 5 give 7, 14 and 4. The titles are thus distinct and do not arrive
             // sorted.
             for (int i = 1; i <= 30; ++i)
                 add(QStringLiteral("m%1").arg(i), QStringLiteral("Map %1 alpha").arg(i * 7 % 31));
         }},
        {"a rename to the front", [&] { cache.get(QStringLiteral("g"))->setTitle(QStringLiteral("aardvark")); }},
        {"a rename to the end", [&] { cache.get(QStringLiteral("m3"))->setTitle(QStringLiteral("zulu alpha")); }},
        {"an unchanged title", [&] { cache.get(QStringLiteral("b"))->setTitle(QStringLiteral("beta")); }},
        {"equal titles", [&] {
             // Together with record "b" there are now three titles that are equal or differ only
             // in case.
             add(QStringLiteral("d1"), QStringLiteral("beta"));
             add(QStringLiteral("d2"), QStringLiteral("Beta"));
         }},
        {"a record replaced under its id", [&] { add(QStringLiteral("a"), QStringLiteral("omega")); }},
        {"records removed", [&] {
             keepOnly([](const MindMapSearchInfoPtr &info) { return !info->mindMapId().startsWith(u'm'); });
         }},
        {"renames and removals at once", [&] {
             // No check runs between the rename and the removal, so the resulting order has to
             // account for both.
             cache.get(QStringLiteral("b"))->setTitle(QStringLiteral("yankee"));
             keepOnly([](const MindMapSearchInfoPtr &info) { return info->mindMapId() != QStringLiteral("d1"); });
         }},
        {"all removed", [&] { keepOnly([](const MindMapSearchInfoPtr &) { return false; }); }},
    };
    const QCollator &collator = fileBrowserCollator();
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        const QList<MindMapSearchInfoPtr> ordered = cache.recordsInNameOrder();
        ASSERT_EQ(ordered.size(), cache.count());
        QStringList titles, ids;
        for (const MindMapSearchInfoPtr &info : ordered) {
            titles << info->title();
            ids << info->mindMapId();
            // The listed record must be the very one its id leads to; a replaced record left
            // behind in the order would fail here.
            EXPECT_EQ(cache.get(info->mindMapId()), info);
        }
        // The sort starts from the cache's own order and is stable, so titles that compare equal
        // stay as listed. The comparison fails only where a title stands before one that sorts
        // lower.
        QStringList sorted = titles;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        EXPECT_EQ(titles, sorted);
        // A title search: the records holding the text, in that order.
        QStringList expected;
        // Folding removes accents and case, so "Älpha 2" counts as holding "alpha". The search
        // below passes capitals and must fold its text the same way.
        for (const MindMapSearchInfoPtr &info : ordered)
            if (MindMapSearchInfo::foldForSearch(info->title()).contains(QStringLiteral("alpha")))
                expected << info->mindMapId();
        QStringList found;
        for (const MindMapSearchInfoPtr &info : cache.getSearchMatches(QStringLiteral("ALPHA"), false))
            found << info->mindMapId();
        EXPECT_EQ(found, expected);
    }
}

// A title search finds a text inside one title, never across two titles
// that lie side by side in the cache, and finds every title holding it.
TEST(MindMapSearchCache, TitleSearchesStayInsideOneTitle) {
    TextProvider provider(true);
    MindMapSearchCache cache(&provider);
    // The titles are added in name order and double as ids, so it is known which ones are
    // neighbours.
    for (const char *title : {"ab", "cd", "cdcd", "d", "xcd"})
        cache.addSearchInfo(QString::fromLatin1(title))->setTitle(QString::fromLatin1(title));
    const auto ids = [&cache](const QString &text) {
        QStringList found;
        for (const MindMapSearchInfoPtr &info : cache.getSearchMatches(text, false))
            found << info->mindMapId();
        return found;
    };
    // "bc" occurs only where "ab" meets "cd", so a hit would mean that the search ran across a
    // boundary.
    EXPECT_EQ(ids(QStringLiteral("bc")), QStringList());
    EXPECT_EQ(ids(QStringLiteral("dc")), QStringList{QStringLiteral("cdcd")});
    // "cdcd" holds the text twice but is listed once.
    EXPECT_EQ(ids(QStringLiteral("cd")),
              (QStringList{QStringLiteral("cd"), QStringLiteral("cdcd"), QStringLiteral("xcd")}));
    EXPECT_EQ(ids(QStringLiteral("d")), (QStringList{QStringLiteral("cd"), QStringLiteral("cdcd"),
                                                     QStringLiteral("d"), QStringLiteral("xcd")}));
    EXPECT_EQ(ids(QStringLiteral("abcd")), QStringList());
    // U+FFFF is no character and stands in no title, so even a text made of such a code unit must
    // not match something between titles.
    EXPECT_EQ(ids(QString(QChar(0xFFFF))), QStringList());
}
