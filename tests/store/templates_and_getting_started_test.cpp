// The templates folder with its built-in and user templates, and the
// getting-started map imported on the first run.
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>

#include <functional>

#include "formats/container/qvrx_archive_writer.h"
#include "layout/default_map_layout_services.h"
#include "model/composite_element.h"
#include "model/contained_element.h"
#include "model/custom_image_store.h"
#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_text.h"
#include "platform/string_table.h"
#include "store/getting_started_mind_map_creator.h"
#include "store/mind_map_info_item.h"
#include "store/open_map_thumbnails.h"
#include "store/store_fixture.h"
#include "store/templates_manager.h"
#include "support/large_map_document.h"
#include "support/test_support.h"

namespace quorvix::test {
namespace {

// Works on a templates folder inside a sandbox of its own for each test. The folder is one level
// down, which leaves room beside it for files that are not templates yet, such as one to import.
class TemplatesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sandbox.isValid()); }
    QString folder() const { return sandbox.filePath(QStringLiteral("templates")); }
    QString file(const QString &name) const { return QDir(folder()).filePath(name); }
    // Hidden files must be asked for, since the names of the built-ins start with a dot and would
    // otherwise be left out.
    QStringList installed() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // The picker's entry of that title, null when none is listed.
    static TemplateInfoPtr listed(TemplatesManager &manager, const QString &title) {
        // The list is fetched anew on each call, so it reflects templates added or deleted since
        // the last one. The returned pointer keeps the entry alive after the list is gone.
        for (const TemplateInfoPtr &info : manager.getTemplates(false))
            if (info->title() == title)
                return info;
        return nullptr;
    }
    QTemporaryDir sandbox;
};

TEST_F(TemplatesTest, FirstStartInstallsTheBuiltInsAndLaterStartsUpgradeAndRepairThem) {
    {
        // Constructing the manager is what installs the built-ins. The block ends its life before
        // the files are tampered with, so the second manager below stands for a later start.
        TemplatesManager manager(folder());
        ASSERT_EQ(installed().size(), 11) << installed().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(installed().contains(QStringLiteral(".system.mind_map_6.qvrx")));
        EXPECT_TRUE(installed().contains(QStringLiteral(".system.flowchart_7.qvrx")));
        EXPECT_TRUE(installed().contains(QStringLiteral(".system.organogram_6.qvrx")));
    }
    // An earlier version, a name no definition knows, a damaged copy and a user template.
    writeAll(file(QStringLiteral(".system.flowchart_6.qvrx")), "old");
    writeAll(file(QStringLiteral(".system.custom_1.qvrx")), "unknown");
    // The name is the current one, so a check for the file's existence alone would not notice this
    // damage.
    writeAll(file(QStringLiteral(".system.mind_map_6.qvrx")), "damaged");
    writeAll(file(QStringLiteral("Mine.qvrx")), "mine");
    TemplatesManager manager(folder());
    EXPECT_FALSE(QFile::exists(file(QStringLiteral(".system.flowchart_6.qvrx"))));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral(".system.custom_1.qvrx"))));
    EXPECT_EQ(readAll(file(QStringLiteral(".system.mind_map_6.qvrx"))),
              TemplatesManager::resourceData(QStringLiteral("template_mind_map")));
    EXPECT_EQ(readAll(file(QStringLiteral("Mine.qvrx"))), "mine");
    // The 11 built-ins plus Mine: the old flowchart and the unknown system file are gone, and the
    // damaged copy was replaced under its own name.
    EXPECT_EQ(installed().size(), 12);
}

TEST_F(TemplatesTest, PickerListsBlankThenBuiltInsThenUserTemplatesAndOnlyUserTemplatesAreDeleted) {
    TemplatesManager manager(folder());
    // A built-in's bytes serve as the content of the user templates, so that the thumbnails
    // checked below have a real map to show.
    const QByteArray data = readAll(file(QStringLiteral(".system.mind_map_6.qvrx")));
    // The four titles cover how file names are made. The slash is dropped, a name already taken
    // gets " (1)", an empty title becomes "Template", and a leading dot is dropped, so
    // ".system.x_1" is stored as "system.x_1.qvrx" and does not look like a built-in.
    ASSERT_TRUE(manager.addTemplate(data, QStringLiteral("plan/2024")));
    ASSERT_TRUE(manager.addTemplate(data, QStringLiteral("plan/2024")));
    ASSERT_TRUE(manager.addTemplate(data, QString()));
    ASSERT_TRUE(manager.addTemplate(data, QStringLiteral(".system.x_1")));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("plan2024.qvrx"))));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("plan2024 (1).qvrx"))));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("Template.qvrx"))));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("system.x_1.qvrx"))));

    const QList<TemplateInfoPtr> list = manager.getTemplates(false);
    QStringList titles;
    for (const TemplateInfoPtr &info : list)
        titles << info->title();
    QStringList expected{localizedString(QStringLiteral("template_title_blank_mindmap"))};
    for (const TemplateDefinition &definition : manager.definitions())
        expected << definition.title();
    // User templates come by name with case ignored: "system.x_1" stands before "Template", where
    // a plain character comparison would put the capital T first.
    expected << QStringLiteral("plan2024") << QStringLiteral("plan2024 (1)") << QStringLiteral("system.x_1")
             << QStringLiteral("Template");
    EXPECT_EQ(titles, expected);
    // The blank template has no file behind it, hence the empty name.
    EXPECT_TRUE(list.first()->fileName().isEmpty());
    EXPECT_EQ(list.first()->thumbnail().size(), QSize(384, 216));
    for (const TemplateInfoPtr &info : list) {
        SCOPED_TRACE(info->title().toStdString());
        EXPECT_FALSE(info->thumbnail().isNull());
    }

    // Built-ins and the blank template are never deleted; a user template is.
    manager.deleteTemplate(list.at(1).get());
    manager.deleteTemplate(list.first().get());
    manager.deleteTemplate(list.last().get());
    // Entry 1 is the first built-in, as entry 0 is the blank one, and the last entry is
    // "Template". The list was fetched before the deletions and still holds its entries, so their
    // file names can be used here.
    EXPECT_TRUE(QFile::exists(list.at(1)->fileName()));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Template.qvrx"))));
}

// Every thumbnail of the picker, the blank one's as the built-ins' and the user's, holds two
// pixels to the point, so that none is blown up on a screen of double density, and has the
// blank one's frame, a point wide.
TEST_F(TemplatesTest, ThumbnailsAreDrawnAtTwicePixelsToThePointWithTheBlankOnesFrame) {
    TemplatesManager manager(folder());
    ASSERT_TRUE(manager.addTemplate(readAll(file(QStringLiteral(".system.mind_map_6.qvrx"))),
                                    QStringLiteral("Mine")));
    const QList<TemplateInfoPtr> list = manager.getTemplates(false);
    ASSERT_GT(list.size(), 2);
    // The blank template's picture is the reference for the frame, so no colours need to be
    // spelled out.
    const QImage blank = list.first()->thumbnail();
    for (const TemplateInfoPtr &info : list) {
        SCOPED_TRACE(info->title().toStdString());
        const QImage thumbnail = info->thumbnail();
        EXPECT_EQ(thumbnail.devicePixelRatio(), 2.0);
        // 384 by 216 pixels at ratio 2 make 192 by 108 points, and a frame one point wide takes
        // two pixels. That is columns 0 and 1 at the left, and columns 382 and 383 and rows 214
        // and 215 at the far corner, while (3, 3) already lies inside.
        EXPECT_EQ(thumbnail.deviceIndependentSize(), QSizeF(192, 108));
        // The frame's pixels, and the white just inside it.
        for (const QPoint probe : {QPoint(0, 0), QPoint(1, 1), QPoint(1, 100), QPoint(382, 214), QPoint(3, 3)})
            EXPECT_EQ(thumbnail.pixelColor(probe), blank.pixelColor(probe)) << probe.x() << "," << probe.y();
    }
}

// A template saved or imported under the name of one deleted earlier shows its own picture,
// not the deleted template's, which the picker had kept for that file name.
TEST_F(TemplatesTest, ATemplateUnderADeletedOnesNameShowsItsOwnThumbnail) {
    TemplatesManager manager(folder());
    // A flowchart takes the place of a mind map under the same name, so a picture left over from
    // the first can be told from the right one.
    const QByteArray flowchart = readAll(file(QStringLiteral(".system.flowchart_7.qvrx")));
    // The file is called Plan because an imported template is listed under its file name; it has
    // to collide with the saved one.
    const QString imported = sandbox.filePath(QStringLiteral("Plan.qvrx"));
    ASSERT_TRUE(writeAll(imported, flowchart));
    const struct {
        const char *name;
        // An ASSERT inside one of these functions leaves only that function. The test goes on and
        // stops at the check that the second template is listed.
        std::function<void(TemplatesManager &)> make;
    } cases[] = {
        {"saved",
         [&](TemplatesManager &m) { ASSERT_TRUE(m.addTemplate(flowchart, QStringLiteral("Plan"))); }},
        {"imported", [&](TemplatesManager &m) { EXPECT_TRUE(m.importTemplates({imported}).isEmpty()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(manager.addTemplate(readAll(file(QStringLiteral(".system.mind_map_6.qvrx"))),
                                        QStringLiteral("Plan")));
        const TemplateInfoPtr first = listed(manager, QStringLiteral("Plan"));
        ASSERT_TRUE(first);
        manager.deleteTemplate(first.get());
        // The name must be free again, or the new template would be stored as "Plan (1)" and the
        // case would test nothing.
        ASSERT_FALSE(QFile::exists(first->fileName()));

        c.make(manager);
        const TemplateInfoPtr second = listed(manager, QStringLiteral("Plan"));
        ASSERT_TRUE(second);
        // The same file name is the condition the test depends on; with different names, different
        // pictures would prove nothing.
        EXPECT_EQ(second->fileName(), first->fileName());
        EXPECT_NE(second->thumbnail(), first->thumbnail());
        // Being different from the old picture is not enough, so the listed one is also compared
        // with one drawn directly from the file.
        EXPECT_EQ(second->thumbnail(), TemplatesManager::createThumbnail(second->fileName()));
        // Frees the name for the next case, which starts by saving a Plan again.
        manager.deleteTemplate(second.get());
    }
}

// A template made from a large map is sketched as the lists sketch such a map: at thumbnail
// size its topics are far below a pixel, and the painter's own pass left a blank picture.
TEST_F(TemplatesTest, ATemplateOfALargeMapIsSketchedInsteadOfLeftBlank) {
    TemplatesManager manager(folder());
    // Saved as the application saves a map it has laid out: every topic where the layout put it.
    MindMap large(nullptr, CustomImageStore::nullImageStore());
    // The layout services are one instance for the whole process. The previous one is remembered
    // before the installation and put back by the guard on every way out, failed assertions
    // included, so that other tests do not inherit it.
    MapLayoutServices *before = MapLayoutServices::instance();
    installDefaultLayoutServices();
    const auto restore = qScopeGuard([before] { MapLayoutServices::setInstance(before); });
    // Twice PaintedAtOnceTopics, so that the map is well beyond that number and not on its edge.
    ASSERT_TRUE(large.readFromData(laidOutMapDocument(OpenMapThumbnails::PaintedAtOnceTopics * 2), QString(),
                                   MindMapFormatXml));
    large.requestLayout();
    // The layout has to be done before the map is written out below, as the saved XML is to carry
    // the resulting positions.
    large.validateElementStates();
    QvrxArchiveWriter writer;
    writer.addMindMapDocumentData(large.dataOfType(MindMapFormatXml));
    const QByteArray data = writer.getArchiveData();
    ASSERT_FALSE(data.isEmpty());
    ASSERT_TRUE(manager.addTemplate(data, QStringLiteral("Large")));

    const TemplateInfoPtr listedLarge = listed(manager, QStringLiteral("Large"));
    ASSERT_TRUE(listedLarge);
    const QImage thumbnail = listedLarge->thumbnail();
    ASSERT_FALSE(thumbnail.isNull());
    // Inside the frame: marks that show, not the faint traces of topics a hundredth of a pixel tall.
    const QRect inside = thumbnail.rect().adjusted(6, 6, -6, -6);
    const QColor background = thumbnail.pixelColor(inside.topLeft());
    // Counts the pixels that clearly differ from the corner's colour, by taking the near ones from
    // the total of 75888. A blank picture gives 0, and faint traces stay within the tolerance of
    // 64.
    const int drawn = inside.width() * inside.height() - countPixelsNear(thumbnail, inside, background, 64);
    EXPECT_GT(drawn, 100);
}

// ---- the getting-started map ----

TEST(GettingStartedTest, TopicsAreTranslatedInPlaceByTheirNormalisedText) {
    // Each topic stands for one way a text can differ from its table entry and still be found:
    // surrounding white space, a line break inside, Markdown marks, or a place in a contained text
    // instead of the topic's own. One topic has no entry at all and must stay as it is.
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("  WELCOME\n"));
    MindMapNode *root = map.mainCentralTheme();
    root->setText(QStringLiteral("  WELCOME\n"), TextFormatPlain);
    const auto add = [&](const QString &text, TextFormat format = TextFormatPlain) {
        MindMapNode *node = map.addNode(root, QPointF(200, 40 * map.nodes().size()));
        node->setText(text, format);
        return node;
    };
    MindMapNode *wrapped = add(QStringLiteral("Long press topic\nto select topics in branch"));
    MindMapNode *marked = add(QStringLiteral("**Add icon**"), TextFormatMarkdown);
    MindMapNode *more = add(QStringLiteral("More features and help on website"));
    MindMapNode *well = add(QStringLiteral("Drag (+) also adds cross link"));
    MindMapNode *unknown = add(QStringLiteral("Something else"));
    // The topic's own text is empty; what gets translated is the text element added to it on the
    // next line.
    MindMapNode *hint = add(QString());
    hint->addText()->setText(QStringLiteral("Click To Open"), TextFormatPlain);
    const qsizetype count = map.nodes().size();

    GettingStartedMindMapCreator::customizeMindMap(&map);
    EXPECT_EQ(root->text(), localizedString(QStringLiteral("getting_started_getting_started")));
    EXPECT_EQ(wrapped->text(), localizedString(QStringLiteral("getting_started_long_press_branch_select")));
    EXPECT_EQ(marked->text(), localizedString(QStringLiteral("getting_started_add_icon")));
    // The translation replaces the Markdown source, bold marks included, so the format goes back
    // to plain along with it.
    EXPECT_EQ(marked->textFormat(), TextFormatPlain);
    EXPECT_EQ(more->text(),
              localizedString(QStringLiteral("getting_started_more_help")) + QStringLiteral(" →"));
    EXPECT_EQ(well->text(),
              localizedString(QStringLiteral("getting_started_node_well_crosslink")).replace("(+)", "⊕"));
    // If the translation held no "(+)", the comparison above would pass with nothing replaced.
    // This makes sure the sign is really there.
    EXPECT_TRUE(well->text().contains(QStringLiteral("⊕")));
    EXPECT_EQ(unknown->text(), QStringLiteral("Something else"));
    EXPECT_TRUE(hint->text().isEmpty());
    // The cast relies on the text element added above being the first thing the topic contains.
    EXPECT_EQ(static_cast<MindMapText *>(hint->containedElements().first().get())->text(),
              localizedString(QStringLiteral("getting_started_click_to_open")));
    EXPECT_EQ(map.nodes().size(), count);
}

// Adds nothing to StoreTest; it only gives the test below a suite name of its own and an empty
// store on a temporary root.
class GettingStartedStoreTest : public StoreTest {};

TEST_F(GettingStartedStoreTest, TheResourceImportsTranslatedWithEveryTopicKnown) {
    const QString guid = GettingStartedMindMapCreator::importGettingStartedMindMap(store.get());
    ASSERT_FALSE(guid.isEmpty());
    EXPECT_EQ(store->count(), 1);
    const MindMapInfoItemPtr item = store->mindMapByGuid(guid);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->parent(), store->rootFolder().get());

    MindMap map(nullptr, MindMapInfoItem::storeImageStore());
    // The map is read back from what the store holds, so the translation is checked as saved, not
    // as it was in memory during the import.
    ASSERT_TRUE(map.readFromData(item->getMindMapData(), guid, MindMapFormatXml));
    EXPECT_EQ(map.selection().size(), 1);
    EXPECT_EQ(map.selection().first().get(), map.mainCentralTheme());
    // Every text of the resource is one the table translates.
    QSet<QString> translations;
    // Both forms are accepted, as the customizing step puts an arrow behind some of the
    // translations.
    for (const TopicInfoItemPtr &row : GettingStartedMindMapCreator::buildTopicInfoMap())
        translations << row->translated() << row->translated() + QStringLiteral(" →");
    int labels = 0;
    for (const MindMapNodePtr &node : map.nodes()) {
        // A topic without text of its own is judged by its contained texts instead. One that has
        // neither passes unchecked.
        if (node->text().isEmpty()) {
            for (const ContainedElementPtr &element : node->containedElements()) {
                if (element->elementType() == ElementTypeText) {
                    ++labels;
                    EXPECT_TRUE(translations.contains(static_cast<MindMapText *>(element.get())->text()));
                }
            }
            continue;
        }
        // Topics with the ⊕ sign pass on the sign alone, because it took the place of "(+)" and
        // their text need no longer equal a table entry.
        EXPECT_TRUE(translations.contains(node->text()) || node->text().contains(QStringLiteral("⊕")))
            << node->text().toStdString();
    }
    // Exactly one contained text is expected in the whole map, which also shows that the inner
    // loop found something to check.
    EXPECT_EQ(labels, 1);
    // A lower bound, so that an import that lost most of its topics does not pass merely because
    // the few left are translated.
    EXPECT_GE(map.nodes().size(), 32);
}

} // namespace
} // namespace quorvix::test
