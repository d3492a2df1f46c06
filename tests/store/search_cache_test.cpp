#include <gtest/gtest.h>

#include <QHash>

#include "store/mind_map_provider.h"
#include "store/mind_map_search_cache.h"
#include "store_fixture.h"

using namespace quorvix;

namespace {

// A provider whose maps are texts in memory; it counts the reads.
class TextProvider : public MindMapProvider {
public:
    explicit TextProvider(bool caseSensitive)
        : MindMapProvider(ProviderType::Dropbox), m_caseSensitive(caseSensitive) {}
    bool hasCaseSensitiveIds() const override { return m_caseSensitive; }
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList found;
        for (const auto &info : cache.getSearchMatches(QString::fromUtf8(c.text), c.fullText))
            found << info->mindMapId();
        found.sort();
        EXPECT_EQ(found, c.expected);
    }
    EXPECT_EQ(provider.reads, 1) << "only the dated record's text was read, once";
    EXPECT_FALSE(undated->fullText().has_value());

    cache.resetNativeMatches();
    EXPECT_TRUE(cache.getSearchMatches(QStringLiteral("other map"), true).isEmpty());
}

TEST(MindMapSearchCache, KeysFollowTheProvidersIdRule) {
    TextProvider loose(false), strict(true);
    MindMapSearchCache looseCache(&loose), strictCache(&strict);
    looseCache.addSearchInfo(QStringLiteral("/Maps/Caf\u00e9.qvrx"));
    strictCache.addSearchInfo(QStringLiteral("/Maps/Plan.qvrx"));
    EXPECT_NE(looseCache.get(QStringLiteral("/maps/CAFE\u0301.QVRX")), nullptr);
    EXPECT_EQ(looseCache.get(QStringLiteral("/maps/CAFE\u0301.QVRX"))->mindMapId(),
              QStringLiteral("/Maps/Caf\u00e9.qvrx"));
    EXPECT_NE(strictCache.get(QStringLiteral("/Maps/Plan.qvrx")), nullptr);
    EXPECT_EQ(strictCache.get(QStringLiteral("/maps/plan.qvrx")), nullptr);

    // Taking over records only from another cache of the same provider.
    MindMapSearchCache other(&strict);
    other.addSearchInfo(QStringLiteral("a"));
    other.addSearchInfo(QStringLiteral("b"));
    looseCache.replaceItems(&other);
    EXPECT_EQ(looseCache.count(), 1);
    strictCache.replaceItems(&strictCache);
    EXPECT_EQ(strictCache.count(), 1);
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
    EXPECT_TRUE(cache.getSearchMatches(QStringLiteral("word"), true).isEmpty());
    EXPECT_TRUE(cache.getSearchMatches(QStringLiteral("word"), true).isEmpty());
    EXPECT_EQ(provider.reads, 1);
    EXPECT_EQ(info->fullText(), std::optional<QStringList>(QStringList()));

    provider.maps[QStringLiteral("missing")] =
        test::mapXml(QStringLiteral("M"), QStringLiteral("T"), {QStringLiteral("word")});
    info->clearFullText();
    EXPECT_EQ(cache.getSearchMatches(QStringLiteral("word"), true).size(), 1);
    EXPECT_EQ(provider.reads, 2);
}
