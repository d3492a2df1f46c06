// Writes the maps the application carries as resources: the built-in templates
// ("templates/template_*.qvrx") and the getting-started map
// ("getting_started.qvrx"), each a zipped map container built here with the
// program's own map model and writer. Run through scripts/make-map-resources;
// commit the files it writes.
#include <QDir>
#include <QGuiApplication>
#include <QPointF>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <functional>

#include "base/value_sets.h"
#include "core/initialize_core.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"

using namespace quorvix;

namespace {

// A branch: the topic's text and its children.
struct Branch {
    // A branch holds a list of its own type, so nested braces in the tables below spell out a
    // whole tree.
    QString text;
    QList<Branch> children;
};

// Adds the branches below the parent, spread to the right (or left) of it;
// answers the height they take.
qreal addBranches(MindMap &map, MindMapNode *parent, const QList<Branch> &branches, const QPointF &origin,
                  qreal side) {
    qreal y = origin.y();
    for (const Branch &branch : branches) {
        // Each level lies 170 further out than its parent, and side (1 or -1) decides the
        // direction.
        MindMapNode *node = map.addNode(parent, QPointF(origin.x() + side * 170, y));
        node->setText(branch.text, TextFormatPlain);
        // The child's own position is the origin for its children, so the first grandchild starts
        // level with it.
        const qreal height =
            addBranches(map, node, branch.children, QPointF(origin.x() + side * 170, y), side);
        // A branch without children returns 0 and still takes a row of 50. One with three leaves
        // returns 150, which pushes the next sibling down by 150 so that the subtrees don't
        // overlap.
        y += qMax<qreal>(50, height);
    }
    return y - origin.y();
}

// A map with one central theme and its branches, laid out in the mode.
QByteArray buildMap(const QString &theme, const QList<Branch> &branches, int layoutMode, int direction,
                    const std::function<void(MindMap &, MindMapNode *)> &finish = {}) {
    MindMap map;
    // The central theme has to exist before it can be fetched and given its layout.
    map.newMindMap(QString(), true, theme);
    MindMapNode *root = map.mainCentralTheme();
    root->setText(theme, TextFormatPlain);
    root->setLayout(layoutMode, direction, FlowDefault);
    // Half of the branches to each side of a free or horizontal map.
    const bool split = layoutMode == LayoutFree || (layoutMode == LayoutStrictHorizontal && direction == 0);
    if (split && branches.size() > 1) {
        // Rounded up, so an odd branch goes to the right: five branches give three on the right
        // and two on the left.
        const qsizetype half = (branches.size() + 1) / 2;
        // Each side starts 30 higher per branch to sit roughly around the theme. With five
        // branches the right column begins at -90 and the left one at -60.
        addBranches(map, root, branches.mid(0, half), QPointF(0, -half * 30), 1);
        addBranches(map, root, branches.mid(half), QPointF(0, -(branches.size() - half) * 30), -1);
    } else {
        // One column to the right, starting 60 below the theme. A single branch also lands here,
        // whatever the layout.
        addBranches(map, root, branches, QPointF(0, 60), 1);
    }
    // Runs once all branches exist and before the map is serialized, so what it adds is saved too.
    // An empty function is skipped.
    if (finish)
        finish(map, root);
    map.setSelectedElement(root);
    // Read back once, so that the automatic layout places every branch and
    // the file keeps those places for readers without it.
    const QByteArray built = map.dataOfType(MindMapFormatXml);
    MindMap laidOut;
    // An empty array stands for failure; writeFile refuses it and reports the path.
    if (!laidOut.readFromData(built, QString(), MindMapFormatXml))
        return QByteArray();
    // The theme is asked for again because root belongs to the first map, not to this one.
    laidOut.setSelectedElement(laidOut.mainCentralTheme());
    QvrxArchiveWriter writer;
    // The archive takes the data of the map that was read back, not the first serialization.
    writer.addMindMapDocumentData(laidOut.dataOfType(MindMapFormatXml));
    return writer.getArchiveData();
}

// Turns plain texts into childless branches, in the order given.
QList<Branch> leaves(const QStringList &texts) {
    QList<Branch> list;
    for (const QString &text : texts)
        list.append({text, {}});
    return list;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure leaves
// an existing resource as it was. Empty data is tested first, before anything is opened.
bool writeFile(const QString &path, const QByteArray &data) {
    QSaveFile file(path);
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() ||
        !file.commit()) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    // Written files are listed on standard output and failures go to standard error, so the list
    // can be used by itself.
    std::printf("%s\n", qPrintable(QDir::current().relativeFilePath(path)));
    return true;
}

QByteArray gettingStartedMap() {
    const QList<Branch> branches = {
        {"What is Mind Mapping", {}},
        {"Adding topics", leaves({"Drag or click adds child topic", "Drag or click adds sibling topic"})},
        {"Editing Text",
         {{"Double click edits text", {}}, {"Word Wrap tool", leaves({"Adjust line breaks and width"})}}},
        {"Selecting", leaves({"Click to select", "Long press topic to select topics in branch"})},
        {"Saving Mind Maps",
         {{"Local", leaves({"Stored on device only"})},
          {"Clouds", leaves({"Auto sync across devices"})},
          {"Files", {}}}},
        {"Style", leaves({"Select a style sheet for the entire mind map", "Customize topics and lines",
                          "Topic toolbar"})},
        {"Add images", {}},
        {"Add icon", {}},
        {"Add navigation link", {}},
        {"Layout", leaves({"Free form", "Auto arrange"})},
        {"Add cross link", leaves({"Drag (+) also adds cross link"})},
        {"More features and help on website", {}},
    };
    return buildMap("Welcome", branches, LayoutStrictHorizontal, DirectionAuto,
                    [](MindMap &map, MindMapNode *) {
                        // A topic without text that carries a label: the help link's hint.
                        for (const MindMapNodePtr &node : map.nodes()) {
                            // The topic is found by its exact text. If the wording in the list
                            // above changes, this has to change with it, or the map is built
                            // without the hint and without an error.
                            if (node->text() != QLatin1String("More features and help on website"))
                                continue;
                            MindMapNode *hint = map.addNode(node.get(), node->location() + QPointF(190, 0));
                            hint->setText(QString(), TextFormatPlain);
                            hint->addText()->setText(QStringLiteral("click to open"), TextFormatPlain);
                        }
                    });
}

struct Template {
    // The bare name; main adds the folder and the extension.
    const char *resource;
    // The map is built only when main calls this, not while the list is being put together.
    std::function<QByteArray()> build;
};

QList<Template> templates() {
    // Captured by value below, since the builder runs after this function has returned.
    const QStringList days = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return {
        {"template_mind_map",
         [] {
             // Four branches in a horizontal map with direction 0 are split two and two, each side
             // starting at -60.
             return buildMap("Central Topic", leaves({"Idea", "Idea", "Idea", "Idea"}),
                             LayoutStrictHorizontal, 0);
         }},
        {"template_timeline",
         [] {
             // Not a split layout: the five topics start in one column at 60, 110, 160, 210 and
             // 260.
             return buildMap("Project", leaves({"Start", "Phase 1", "Phase 2", "Phase 3", "Finish"}),
                             LayoutTopDown, DirectionBottom);
         }},
        {"template_todo_simple",
         [] {
             return buildMap("To Do", leaves({"First task", "Second task", "Third task"}), LayoutList, 0);
         }},
        {"template_todo_grouped",
         [] {
             // Rows follow the size of the groups: "Today" starts at 60 and takes 100 for its two
             // tasks, so "This week" starts at 160 and "Later" at 260.
             return buildMap("To Do",
                             {{"Today", leaves({"Task", "Task"})},
                              {"This week", leaves({"Task", "Task"})},
                              {"Later", leaves({"Task"})}},
                             LayoutList, 0);
         }},
        {"template_meeting",
         [] {
             return buildMap("Meeting",
                             {{"Attendees", leaves({"Name"})},
                              {"Agenda", leaves({"Topic 1", "Topic 2"})},
                              {"Decisions", {}},
                              {"Action items", leaves({"Who does what by when"})}},
                             LayoutStrictHorizontal, 0);
         }},
        {"template_smart",
         [] {
             // The first three goals go to the right and the last two to the left.
             return buildMap("Goal",
                             {{"Specific", leaves({"What exactly?"})},
                              {"Measurable", leaves({"How much, how many?"})},
                              {"Achievable", leaves({"Is it possible?"})},
                              {"Relevant", leaves({"Why does it matter?"})},
                              {"Time-bound", leaves({"By when?"})}},
                             LayoutStrictHorizontal, 0);
         }},
        {"template_swot",
         [] {
             return buildMap("SWOT Analysis",
                             {{"Strengths", leaves({"Strength"})},
                              {"Weaknesses", leaves({"Weakness"})},
                              {"Opportunities", leaves({"Opportunity"})},
                              {"Threats", leaves({"Threat"})}},
                             LayoutStrictHorizontal, 0);
         }},
        {"template_week_planner",
         [days] { return buildMap("Week", leaves(days), LayoutTopDown, DirectionBottom); }},
        {"template_month_planner",
         [] {
             return buildMap("Month", leaves({"Week 1", "Week 2", "Week 3", "Week 4", "Week 5"}),
                             LayoutTopDown, DirectionBottom);
         }},
        {"template_flowchart",
         [] {
             // A chain instead of a list: Step, Decision and the two answers start at 170, 340 and
             // 510 to the right.
             return buildMap("Start", {{"Step", {{"Decision", leaves({"Yes", "No"})}}}}, LayoutStrictVertical,
                             DirectionBottom);
         }},
        {"template_organogram",
         [] {
             return buildMap("Director",
                             {{"Manager", leaves({"Team member", "Team member"})},
                              {"Manager", leaves({"Team member", "Team member"})}},
                             LayoutTopDown, DirectionBottom);
         }},
    };
}

} // namespace

int main(int argc, char **argv) {
    // Created before any map, as Qt's font handling needs an application object. It also takes
    // Qt's own options such as -platform out of argc, so the check below counts only what is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES-FOLDER\n", argv[0]);
        return 2;
    }
    // Comes before the first map is built.
    initializeCore();
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    // Creates the resources folder as well if it is missing, and succeeds when both already exist.
    if (!resources.mkpath(QStringLiteral("templates")))
        return 1;
    bool ok = writeFile(resources.filePath(QStringLiteral("getting_started.qvrx")), gettingStartedMap());
    for (const Template &entry : templates()) {
        // The write stands to the left of && so that it runs even after an earlier failure. With
        // ok first, one bad template would skip all that follow.
        ok = writeFile(
                 resources.filePath(QStringLiteral("templates/%1.qvrx").arg(QLatin1String(entry.resource))),
                 entry.build()) &&
             ok;
    }
    // The exit code is 1 if any file failed, even though the others were written; 2 is kept for
    // wrong usage.
    return ok ? 0 : 1;
}
