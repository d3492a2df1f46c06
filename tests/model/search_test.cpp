// Search and filter by text, checkbox, icon and date.
#include <gtest/gtest.h>

#include "editing_fixture.h"
#include "model/cross_link.h"
#include "model/mind_map_text.h"
#include "recording_editor.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// Counts notifications without looking at the matches, which is enough to tell a repeated search
// from a skipped one.
class CountingSearchBar : public SearchMatchListener {
public:
    int changes = 0;
    void searchMatchesChanged() override { ++changes; }
};

// Holds a central theme with the topics design and build, and under build the topics deep and
// test. Expected match lists follow this tree depth first, so the order in which SetUp adds the
// topics matters to the tests.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        map.newMindMap(QString(), false);
        theme = add(nullptr, "Project Plan");
        design = add(theme, "Design review");
        build = add(theme, "Build");
        deep = add(build, "Café opening");
        test = add(build, "Testing");
        build->setCollapsed(true); // hides Café opening and Testing
        map.setSearchListener(&bar);
        map.setHierarchyListener(&outline);
    }
    // Members are destroyed in reverse order, so both listeners go before the map. They are
    // unhooked here so that the map never holds a pointer to a destroyed listener.
    void TearDown() override {
        map.setSearchListener(nullptr);
        map.setHierarchyListener(nullptr);
    }
    MindMapNode *add(MindMapNode *parent, const QString &text) {
        MindMapNode *node = map.addNode(parent, QPointF(0, 100 * map.nodes().size()));
        node->setText(text, TextFormatPlain);
        return node;
    }
    // The checkbox mode is set on each call but takes effect only when extraScope contains the
    // checkbox scope. The criteria are a local object, so the map has to take its own copy during
    // the call.
    void searchText(const QString &text, quint64 extraScope = 0) {
        MindMapSearchData data(text);
        data.setScope(SearchScopeText | extraScope);
        data.setCheckboxMode(SearchCheckboxChecked);
        map.setSearchData(&data);
    }
    // Keeps the order of the map's matches and marks free texts with "text:", so that a topic and
    // a label with equal words stay distinct. An element of another kind would be left out of the
    // list silently.
    QStringList matches() const {
        QStringList names;
        for (MindMapElement *element : map.searchMatches()) {
            if (auto *node = dynamic_cast<MindMapNode *>(element))
                names << node->text();
            else if (auto *text = dynamic_cast<MindMapText *>(element))
                names << "text:" + text->text();
        }
        return names;
    }

    MindMap map;
    CountingSearchBar bar;
    test::RecordingHierarchy outline;
    MindMapNode *theme, *design, *build, *deep, *test;
};

} // namespace

TEST_F(SearchTest, TextFindsTopicsAndNotesWithoutRegardToCaseButWithAccents) {
    design->setNote("Ask the TEAM about the schedule", TextFormatPlain);
    struct Case {
        const char *typed;
        QStringList expected;
    } cases[] = {
        {"PLAN", {"Project Plan"}},
        {"view", {"Design review"}}, // inside a longer word
        {"team", {"Design review"}}, // in the note
        {"café", {"Café opening"}},  // in a collapsed branch
        {"CAFÉ", {"Café opening"}},  // capitals of accented letters
        {"cafe", {}},                // an accent is not ignored
        {"in", {"Building", "Café opening", "Testing"}},
        {"", {}}, // an empty text is found nowhere
    };
    // Renamed so that "in" occurs in three topics: in "Building", near the end of "opening" and in
    // "Testing".
    build->setText("Building", TextFormatPlain);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        searchText(QString::fromUtf8(c.typed));
        EXPECT_EQ(matches(), c.expected);
        // The map holds the search text in lower case, so the typed "CAFÉ" reads back as "café".
        EXPECT_EQ(map.searchData().searchText(), QString::fromUtf8(c.typed).toLower());
    }
    searchText("team");
    // A hit in the note sets both flags: the general one and the one for notes.
    EXPECT_TRUE(design->searchMatch);
    EXPECT_TRUE(design->noteSearchMatch);
    // The next search must also reset flags: the note flag was true for "team" and has to fall
    // back to false here.
    searchText("design");
    EXPECT_TRUE(design->searchMatch);
    EXPECT_FALSE(design->noteSearchMatch) << "found in the text, not the note";
    EXPECT_FALSE(theme->searchMatch);
}

TEST_F(SearchTest, CheckboxIconAndDateCriteria) {
    build->setText("Build task", TextFormatPlain);
    test->setText("Test task", TextFormatPlain);
    design->setText("Design task", TextFormatPlain);
    for (MindMapNode *node : {build, test, design})
        node->setCheckboxMode(CheckboxCheck);
    // Only Build is checked. Design and Test have a checkbox that is still empty, which separates
    // them from a topic without any checkbox.
    build->setCheckedState(1);
    MindMapText *label = theme->addText();
    label->setText("task label", TextFormatPlain);

    searchText("task", SearchScopeCheckbox);
    EXPECT_EQ(matches(), QStringList({"Build task"}))
        << "only checked topics; free texts never with a checkbox";
    MindMapSearchData unchecked("task");
    unchecked.setScope(SearchScopeText | SearchScopeCheckbox);
    unchecked.setCheckboxMode(SearchCheckboxUnchecked);
    map.setSearchData(&unchecked);
    EXPECT_EQ(matches(), QStringList({"Design task", "Test task"}));
    // Without the checkbox scope the checked mode inside the criteria is ignored, so checked,
    // unchecked and free-text matches all return. The label comes first because it belongs to the
    // theme.
    searchText("task");
    EXPECT_EQ(matches(), QStringList({"text:task label", "Design task", "Build task", "Test task"}));

    design->setIconName("flag");
    test->setIconName("star");
    MindMapSearchData icon;
    icon.setScope(SearchScopeIcon);
    // The topic's icon is named "flag", so the search for an icon ignores case.
    icon.setIcon("FLAG");
    map.setSearchData(&icon);
    EXPECT_EQ(matches(), QStringList({"Design task"}));
    // The name "FLAG" is still set, but this mode accepts any icon, so the star is found too. The
    // same object can be changed and passed again because the map compares it with its own copy.
    icon.setIconMode(SearchIconAny);
    map.setSearchData(&icon);
    EXPECT_EQ(matches(), QStringList({"Design task", "Test task"}));

    const QDate day(2024, 5, 17);
    design->setDate(QDateTime(day, QTime(13, 0)));
    test->setDate(QDateTime(day, QTime(9, 30)));
    MindMapSearchData date;
    date.setScope(SearchScopeDate);
    // The time of day counts, not just the date: with noon as the limit, 9:30 passes and 13:00
    // does not.
    date.setDate(QDateTime(day, QTime(12, 0)));
    date.setDateMode(SearchDateOnOrBefore);
    map.setSearchData(&date);
    EXPECT_EQ(matches(), QStringList({"Test task"})) << "13:00 is after noon on the same day";
    date.setDateMode(SearchDateOnOrAfter);
    map.setSearchData(&date);
    EXPECT_EQ(matches(), QStringList({"Design task"}));
    date.setDate(QDateTime(day, QTime(13, 0)));
    map.setSearchData(&date);
    EXPECT_EQ(matches(), QStringList({"Design task"})) << "the same moment counts";
    // The limit of 13:00 stays in the criteria but no longer matters; having a date is enough.
    date.setDateMode(SearchDateAny);
    map.setSearchData(&date);
    EXPECT_EQ(matches(), QStringList({"Design task", "Test task"}));

    // All active criteria must hold.
    MindMapSearchData both("task");
    // Build also contains "task" but has neither an icon nor a date, so it drops out.
    both.setScope(SearchScopeText | SearchScopeIcon | SearchScopeDate);
    both.setIconMode(SearchIconAny);
    both.setDateMode(SearchDateAny);
    map.setSearchData(&both);
    EXPECT_EQ(matches(), QStringList({"Design task", "Test task"}));
}

TEST_F(SearchTest, EqualCriteriaDoNotSearchAgainAndClearingTellsTheViews) {
    test->setDate(QDateTime(QDate(2024, 5, 17), QTime(9, 0)));
    MindMapSearchData first;
    first.setScope(SearchScopeDate);
    first.setDateMode(SearchDateOnOrBefore);
    first.setDate(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    // Building the map may already have notified the bar, so the checks below are relative to this
    // count.
    const int start = bar.changes;
    map.setSearchData(&first);
    ASSERT_EQ(bar.changes, start + 1);
    MindMapSearchData same;
    same.assign(first);
    EXPECT_TRUE(same.isEqual(first));
    map.setSearchData(&same);
    EXPECT_EQ(bar.changes, start + 1) << "equal criteria: no new search";
    // Of the two searches that follow, the first differs from the last criteria by its mode. The
    // second has the same content as the first and still runs, so the count goes from 1 to 3.
    same.setDateMode(SearchDateAny);
    MindMapSearchData any;
    any.assign(same);
    map.setSearchData(&same);
    map.setSearchData(&any);
    EXPECT_EQ(bar.changes, start + 3) << "in date mode 0 criteria are never equal";

    MindMapSearchData icons;
    icons.setScope(SearchScopeIcon);
    icons.setIcon("Flag");
    MindMapSearchData otherCase;
    otherCase.assign(icons);
    otherCase.setIcon("flag");
    // Equality is stricter than matching: a search for "FLAG" finds the icon "flag", yet the two
    // spellings count as different criteria and so lead to a new search.
    EXPECT_FALSE(icons.isEqual(otherCase)) << "names compare with case here";
    otherCase.setIconMode(SearchIconAny);
    icons.setIconMode(SearchIconAny);
    EXPECT_TRUE(icons.isEqual(otherCase)) << "names do not matter in mode 1";

    const int outlineBefore = outline.changes;
    // A null pointer ends the search: the matches are emptied and both the search bar and the
    // outline are told. Doing it twice must not notify the bar again.
    map.setSearchData(nullptr);
    EXPECT_FALSE(map.searching());
    EXPECT_TRUE(map.searchMatches().isEmpty());
    EXPECT_EQ(bar.changes, start + 4);
    EXPECT_GT(outline.changes, outlineBefore);
    map.setSearchData(nullptr);
    EXPECT_EQ(bar.changes, start + 4) << "nothing to clear";
}

TEST_F(SearchTest, OrderIsDepthFirstWithFreeTextsAndChangesSearchOnceAfterABatch) {
    MindMapText *onTheme = theme->addText();
    onTheme->setText("plan notes", TextFormatPlain);
    // This text sits on the line that leads to build, so it is expected before the topics under
    // build. Build itself does not match, so the list leaves open which of the two would come
    // first.
    MindMapText *onLine = build->parentRelation()->addText();
    onLine->setText("plan line", TextFormatPlain);
    // The link joins two topics in the middle of the tree, but its text is expected after all the
    // topics' matches.
    CrossLink *link = map.addCrossLinkFromSource(design, test);
    MindMapText *onLink = link->addText();
    onLink->setText("plan link", TextFormatPlain);
    deep->setText("plan B", TextFormatPlain);
    searchText("plan");
    EXPECT_EQ(matches(),
              QStringList({"Project Plan", "text:plan notes", "text:plan line", "plan B", "text:plan link"}));
    EXPECT_TRUE(onLine->searchMatch);

    // Inside a command the matches go stale and are searched once when the batch closes.
    test::RecordingEditor view;
    map.setNodeEditor(&view);
    const int before = bar.changes;
    map.beginUpdate();
    test->setText("plan C", TextFormatPlain);
    design->setText("plan D", TextFormatPlain);
    // Both edits change what matches, yet no search runs while the batch is open.
    EXPECT_EQ(bar.changes, before);
    map.endUpdate();
    // The view is a local object that dies before the map, so it is unhooked as soon as the batch
    // has closed.
    map.setNodeEditor(nullptr);
    EXPECT_EQ(bar.changes, before + 1);
    EXPECT_TRUE(matches().contains("plan C"));
    EXPECT_TRUE(matches().contains("plan D"));
    EXPECT_TRUE(map.searchMatches().contains(test));
}

TEST_F(SearchTest, TypingAndDeletingLetterByLetterGivesWhatAFullSearchGives) {
    design->setNote("Ask the team", TextFormatPlain);
    theme->addText()->setText("Team text", TextFormatPlain);
    // Records both match flags per topic, so that stale flags are noticed even when the match list
    // is right.
    const auto flags = [this] {
        QStringList state;
        for (const MindMapNodePtr &node : map.nodes())
            state << QString("%1:%2%3").arg(node->text()).arg(node->searchMatch).arg(node->noteSearchMatch);
        return state;
    };
    // Two checked topics give the second pass, which adds the checkbox scope, something to find.
    design->setCheckboxMode(CheckboxCheck);
    design->setCheckedState(1);
    test->setCheckboxMode(CheckboxCheck);
    test->setCheckedState(1);
    // Covers adding one letter, deleting one, adding several at once ("tes" to "testing"),
    // emptying the text and starting over with another letter.
    const QStringList typed{"t", "te", "tea", "team", "tea", "t", "te", "tes", "testing", "", "b", "bu"};
    for (const quint64 extra : {quint64(0), quint64(SearchScopeCheckbox)})
        for (const QString &text : typed) {
            SCOPED_TRACE(text.toStdString() + (extra ? " with checkbox" : ""));
            searchText(text, extra);
            // Match list and flags are saved first, because the full search below overwrites both.
            const QStringList incremental = matches();
            const QStringList incrementalFlags = flags();
            map.updateSearchMatches(); // the whole map searched again
            EXPECT_EQ(incremental, matches());
            EXPECT_EQ(incrementalFlags, flags());
            // "Testing" does not match "tea", but the new text "Team test" matches the next entry,
            // "team". Narrowing down the old matches alone would miss it. The second pass uses
            // another text so that it is a real change again.
            if (text == "tea")
                test->setText(extra ? "Team test 2" : "Team test",
                              TextFormatPlain); // a change between two letters
        }
}

// An accented letter is one letter whether a text holds it composed ("é") or as a letter and a
// combining accent ("e" U+0301, as some systems and files write it): typed either way, it finds
// both, letter by letter as in one search, and a plain "e" finds neither.
TEST_F(SearchTest, ComposedAndDecomposedAccentsAreTheSameLetter) {
    // Put together from a base letter and a combining mark, so the string is certain to hold two
    // characters.
    const QString decomposedE = QStringLiteral("e") + QChar(0x0301);
    design->setText(QStringLiteral("Cr") + QStringLiteral("e") + QChar(0x0300) + QStringLiteral("me br") +
                        QStringLiteral("u") + QChar(0x0302) + QStringLiteral("l") + decomposedE + QStringLiteral("e"),
                    TextFormatPlain);
    // The decomposed word is in the note, so the topic is found under its own text, "Testing".
    test->setNote(QStringLiteral("Menu: caf") + decomposedE, TextFormatPlain);
    // The stored and the typed forms are crossed: one topic holds a composed letter, the others
    // hold decomposed ones, and the typed text comes in both forms.
    struct Case {
        QString typed;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("caf\u00e9"), {"Caf\u00e9 opening", "Testing"}},
        {QStringLiteral("CAF") + QStringLiteral("E") + QChar(0x0301), {"Caf\u00e9 opening", "Testing"}},
        {QStringLiteral("cr\u00e8me"), {design->text()}},
        {QStringLiteral("br\u00fbl\u00e9e"), {design->text()}},
        {QStringLiteral("cafe"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Letter by letter, then the whole map searched again: the same matches.
        for (qsizetype length = 1; length <= c.typed.size(); ++length)
            searchText(c.typed.left(length));
        // More letters can bring more matches: "CAF" finds both topics, "CAFE" finds neither, and
        // the combining accent typed next finds both again. Filtering the matches of the previous
        // step would end with an empty list.
        EXPECT_EQ(matches(), c.expected);
        map.updateSearchMatches();
        EXPECT_EQ(matches(), c.expected);
    }
}
