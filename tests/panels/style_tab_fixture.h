#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include "model/cross_link.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "panels/panel_factory.h"
#include "panels/style/style_inspector.h"
#include "panels/style/style_sections.h"
#include "window/kit/segmented_control.h"
#include "window/window_fixture.h"

namespace quorvix::test {

// The main window over a small map, its Style tab showing: a theme with three
// topics, a free text on the theme, a group border around the second and third
// topics, a cross link from the first topic to the second and a free picture.
class StyleTabTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        installPanelServices();
        window = openMain();
        map = mainDocument.map.get();
        for (const MindMapNodePtr &node : map->nodes())
            (node->parent() ? topics : themes) << node.get();
        theme = themes.first();
        label = theme->addText();
        label->setText(QStringLiteral("Label"), TextFormatPlain);
        group = map->createNodeGroupLoading({topics[1], topics[2]});
        link = map->addCrossLinkFromSource(topics[0], topics[1]);
        picture = std::make_shared<MindMapImage>(theme, QStringLiteral("0123456789abcdef"), QString());
        map->validateElementStates();
        window->showStyleInspectorPanel();
        inspector = dynamic_cast<StyleInspectorViewController *>(
            window->inspectorPanel(InspectorTabIdentifier::Style));
        ASSERT_NE(inspector, nullptr);
    }

    // Selects the elements (the first focused) and runs the window's update pass.
    void focus(const QList<MindMapElement *> &elements) {
        map->setSelectedElement(nullptr);
        for (MindMapElement *element : elements)
            map->selectElement(element, true);
        window->windowDidUpdate();
    }
    void refresh() { window->windowDidUpdate(); }
    // Clicks a segment's button as a user does.
    static void clickSegment(SegmentedControl *segments, int segment) {
        QTest::mouseClick(segments->segmentButton(segment), Qt::LeftButton);
    }
    static void click(QToolButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Chooses a pop-up item as a user does.
    static void choose(QComboBox *popup, int index) {
        popup->setCurrentIndex(index);
        emit popup->activated(index);
    }
    QList<int> selectedSegments(SegmentedControl *segments) const {
        QList<int> on;
        for (int i = 0; i < segments->segmentCount(); ++i)
            if (segments->isSelectedForSegment(i))
                on << i;
        return on;
    }
    int undoCount() const { return int(mainDocument.undoSteps.undoCount()); }

    EditorWindowController *window = nullptr;
    StyleInspectorViewController *inspector = nullptr;
    MindMap *map = nullptr;
    QList<MindMapNode *> themes, topics;
    MindMapNode *theme = nullptr;
    MindMapText *label = nullptr;
    NodeGroup *group = nullptr;
    CrossLink *link = nullptr;
    std::shared_ptr<MindMapImage> picture;
};

} // namespace quorvix::test
