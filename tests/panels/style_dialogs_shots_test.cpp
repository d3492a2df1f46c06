/*
 * Puts the property and style dialogs on screen over the fixture map, saves pictures of them when
 * a folder is configured, and checks what only a laid-out widget can show. A dialog is loaded from
 * its model object, shown, moved to the wanted tab or row and given a moment of event processing
 * before it is grabbed. The checks on pixels, geometry and current tabs run whether or not
 * pictures are saved.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QListView>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"
#include "panels/dialogs/map_style_dialogs.h"
#include "panels/dialogs/property_dialogs.h"
#include "panels/frames/text_style_frames.h"
#include "panels/style/color_well.h"
#include "panels/stylesheets/color_scheme_view.h"
#include "panels/stylesheets/custom_style_editor.h"
#include "styles/custom_style_sheet.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"
#include "window/window_fixture.h"

namespace quorvix::test {
namespace {

// Where the dialogs' pictures go when a developer asks for them.
void saveDialogShot(QWidget *widget, const QString &name) {
    const QString folder = qEnvironmentVariable("QUORVIX_SHOTS_DIR");
    // Without the variable nothing touches the disk, so an ordinary run leaves no files behind.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void showDialogForShot(QWidget *widget) {
    widget->show();
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // line.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    QTest::qWait(20);
}

// A widget's picture at a point inside a child (device pixels of a 1:1 grab).
QColor dialogPixelIn(QWidget *top, QWidget *child, QPoint offset) {
    const QImage image = top->grab().toImage();
    // mapTo counts in logical pixels and the grabbed image in device pixels. At a ratio of 2, the
    // point (10, 5) is read at (20, 10).
    return image.pixelColor(child->mapTo(top, offset) * image.devicePixelRatio());
}

class StyleDialogPictures : public WindowTest {};

TEST_F(StyleDialogPictures, PropertyAndMapStyleDialogs) {
    MindMap *map = mainDocument.map.get();
    MindMapNode *topic = map->nodes().last().get();
    topic->setNote(QStringLiteral("A note with *markers*"), TextFormatMarkdown);
    // The bit is set separately, because setting a colour does not by itself mark the property as
    // customised.
    topic->style()->setPropCustomized(NodeStyle::FillColorBit, true);
    topic->style()->setFillColor(Color::fromRgbHex(0x3366CC));

    NodePropertiesPanelController node;
    node.loadNodeProperties(topic);
    showDialogForShot(&node);
    saveDialogShot(&node, QStringLiteral("topic_dialog_text"));
    node.tabView()->setCurrentIndex(1);
    QTest::qWait(20);
    saveDialogShot(&node, QStringLiteral("topic_dialog_style"));
    // The fill well shows the topic's fill.
    ColorWell *well = node.nodeStyleFrame()->fillColorWell();
    // The style tab has to be current here, since a grab leaves out hidden children. 0x3366CC
    // splits into red 0x33, green 0x66 and blue 0xCC.
    EXPECT_EQ(dialogPixelIn(&node, well, well->rect().center()), QColor(0x33, 0x66, 0xCC));

    MindMapText *label = topic->addText();
    label->setText(QStringLiteral("Label text"), TextFormatPlain);
    TextPanelController text;
    text.loadTextProperties(label);
    text.tabView()->setCurrentIndex(1);
    showDialogForShot(&text);
    saveDialogShot(&text, QStringLiteral("label_dialog_style"));

    // Set before the note dialog loads the topic, and taken back before the map style dialog
    // opens.
    map->setReadOnly(true);
    NotePanelController note;
    note.loadNodeProperties(topic);
    showDialogForShot(&note);
    saveDialogShot(&note, QStringLiteral("note_dialog_read_only"));
    map->setReadOnly(false);

    MapStyleController style;
    style.loadFromMindMap(map);
    showDialogForShot(&style);
    for (int i = 0; i < style.tabView()->count(); ++i) {
        style.tabView()->setCurrentIndex(i);
        QTest::qWait(20);
        saveDialogShot(&style, QStringLiteral("map_style_tab_%1").arg(i));
        // Every frame fits its tab.
        QWidget *page = style.tabView()->currentWidget();
        // Only direct children are searched: a control nested deeper could fit the page while the
        // frame around it does not.
        QWidget *frame = page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(page->rect().contains(frame->geometry())) << i;
    }

    // Declared before the controller that receives its address, so it is destroyed after it.
    NodeGroupStyle border;
    NodeGroupWindowController group(&border);
    group.setWindowTitle(NodeGroupWindowController::titleForMode(0));
    showDialogForShot(&group);
    saveDialogShot(&group, QStringLiteral("group_border_dialog"));
    EXPECT_GT(group.collectionView()->model()->rowCount(), 0);
    EXPECT_TRUE(group.collectionView()->visualRect(group.collectionView()->model()->index(0, 0)).isValid());
}

TEST_F(StyleDialogPictures, StyleSheetEditorPagesAlsoRightToLeft) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // The direction belongs to the whole application, so it is set before the editor and its
        // widgets are created.
        QApplication::setLayoutDirection(direction);
        CustomStyleEditorController editor;
        editor.loadFromStyleSheet(StyleManager::styleManager()->defaultStyle().get());
        showDialogForShot(&editor);
        const QString suffix = direction == Qt::RightToLeft ? QStringLiteral("_rtl") : QString();
        const struct {
            int section;
            int level;
            const char *name;
        } pages[] = {{CustomStyleEditorController::SectionPalette, -1, "editor_palette"},
                     {CustomStyleEditorController::SectionGeneral, -1, "editor_general"},
                     {CustomStyleEditorController::SectionTopics, 0, "editor_topic_level"},
                     {CustomStyleEditorController::SectionParentLines, 0, "editor_parent_line_level"}};
        for (const auto &page : pages) {
            editor.selectRow(page.section, page.level);
            QTest::qWait(20);
            saveDialogShot(&editor, QString::fromLatin1(page.name) + suffix);
            // Section numbers double as tab indexes, so reordering the tabs without the section
            // constants fails here.
            EXPECT_EQ(editor.tabView()->currentIndex(), page.section);
        }
        // The palette's first preview is in the list.
        editor.selectRow(CustomStyleEditorController::SectionPalette);
        EXPECT_FALSE(editor.colorSchemeEditor()->colorEntries().first()->getPreviewImage().isNull());
        editor.setWindowModified(false);
    }
    // The loop has no early exit, so the direction is restored for later tests even when a check
    // in it failed.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace
} // namespace quorvix::test
