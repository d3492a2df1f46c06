/*
 * Runs the style sheet editor the way a user would, by clicking buttons, choosing outline rows and
 * answering dialogs, and checks the sheet, its file and the style manager afterwards. A fixture
 * opens a fresh editor on the default built-in sheet and later unregisters the sheets a test
 * saved, because the style manager is shared between tests. Modal dialogs block the call that
 * opens them, so a test prepares its answers first, in the order the dialogs will appear, and then
 * makes the call. Sheets are compared as lists of text lines, so a mismatch names the property
 * that differs.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/feedback_progress_delegate.h"
#include "panels/color_well_pick.h"
#include "panels/frames/line_style_frames.h"
#include "panels/frames/text_style_frames.h"
#include "panels/modal_answer.h"
#include "panels/style/color_well.h"
#include "panels/stylesheets/color_scheme_view.h"
#include "panels/stylesheets/custom_style_editor.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "platform/xml_document.h"
#include "store/app_paths.h"
#include "styles/custom_color_scheme.h"
#include "styles/custom_style_sheet.h"
#include "styles/leveled_node_style.h"
#include "styles/leveled_relation_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/rgb_normalization.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"
#include "support/test_support.h"
#include "window/kit/segmented_control.h"

namespace quorvix::test {
namespace {

// Expected texts are looked up by key in the string table, so the checks hold whichever language
// the strings come from.
QString sheetText(const char *key) {
    return localizedString(QString::fromLatin1(key));
}

// Answers the name dialog with `name` (OK), or cancels it with a null name; keeps
// the error line it showed.
void answerNameDialog(const QString &name, QString *shownError = nullptr) {
    // The lambda runs later, inside the dialog's own event loop, so the name is captured by value.
    // `shownError` is a pointer to the caller's string, which must still exist when the dialog is
    // answered.
    answerModal<QDialog>([name, shownError](QDialog *dialog) {
        // The label is read before the name is typed, so this is the text the dialog showed on
        // arrival and not the reaction to `name`.
        if (shownError)
            if (auto *error = dialog->findChild<QLabel *>(QStringLiteral("errorLabel")))
                *shownError = error->text();
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("nameField"));
        // A null name is what asks for a cancel; an empty name that is not null is typed and
        // accepted like the others. A dialog without the field is rejected too, so the blocked
        // call can return.
        if (name.isNull() || !field) {
            dialog->reject();
            return;
        }
        field->setText(name);
        dialog->accept();
    }, QStringLiteral("StyleNameDialog"));
}

// Presses OK on the next message box.
void answerAlert(QString *text = nullptr) {
    // The box's text is copied out while the box is still open, since the caller gets no other
    // chance to read it.
    answerModal<QMessageBox>([text](QMessageBox *box) {
        if (text)
            *text = box->text();
        box->accept();
        box->done(QMessageBox::Ok);
    });
}

// Keeps the editor notifications the feedback centre hands to its delegate.
class NotificationRecorder : public FeedbackProgressDelegate {
public:
    // Construction remembers the delegate in place and installs this one; destruction puts the old
    // one back. Recorders must therefore end in the reverse order of their creation, which a plain
    // local variable in a block ensures.
    NotificationRecorder() : m_previous(FeedbackCenter::feedbackCenter().delegate()) {
        FeedbackCenter::feedbackCenter().setDelegate(this);
    }
    ~NotificationRecorder() override { FeedbackCenter::feedbackCenter().setDelegate(m_previous); }
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    // Holding the shared pointer keeps the item alive after the feedback centre has let go of it,
    // so a test can still read its state and message.
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override { shown << item; }
    QList<std::shared_ptr<FeedbackItem>> shown;

private:
    // Not owned: it has to outlive the recorder, because it is handed back to the feedback centre
    // at the end.
    FeedbackProgressDelegate *m_previous;
};

// Every property of a colour, "-" for none.
QString colorWords(const OptionalColor &color) {
    // The alpha part is included so that two colours differing just in transparency do not compare
    // equal: an opaque 33/66/cc reads "#ff3366cc", a half transparent one starts with "#80".
    return color ? color->toQColor().name(QColor::HexArgb) : QStringLiteral("-");
}

// What a sheet shows, property by property: per topic level and per parent-line level the
// customised bits and every value, then the cross links, the labels and the map options. A colour
// the style does not customise is left out unless every value is asked for (the editor's colour
// boxes drop it; a sheet read from its file takes the palette's text colour for its labels).
QStringList sheetLook(const StyleSheet &sheet, bool everyValue = false) {
    // This lambda hides the function of the same name, hence the `test::` in front of the calls
    // that mean the function. "?" stands for a colour that is not customised and "-" for a
    // customised one that holds no colour, so the two cases stay apart in a comparison.
    const auto colorWords = [everyValue](const ElementStyle &style, CustomizedProps bit,
                                         const OptionalColor &color) {
        return everyValue || style.isPropCustomized(bit) ? test::colorWords(color) : QStringLiteral("?");
    };
    QStringList look;
    const auto &topics = sheet.leveledNodeStyle()->styles();
    for (int i = 0; i < topics.size(); ++i) {
        const NodeStyle &s = *topics[i];
        // An `arg` call fills the lowest numbered markers still left, so the order of the calls
        // has to follow the numbers. The call with three colours fills %6, %7 and %8 in one go; a
        // property added in the middle means renumbering the markers after it.
        look << QStringLiteral("topic %1: bits %2 align %3 font %4/%5 fill %6 stroke %7 text %8 shape %9 "
                               "width %10 dash %11 min %12x%13")
                    .arg(i)
                    .arg(s.customizedProps())
                    .arg(int(s.alignment()))
                    .arg(int(s.fontStyle()))
                    .arg(s.fontScale())
                    .arg(colorWords(s, NodeStyle::FillColorBit, s.fillColor()),
                         colorWords(s, NodeStyle::StrokeColorBit, s.strokeColor()),
                         colorWords(s, NodeStyle::TextColorBit, s.textColor()))
                    .arg(int(s.borderStyle()))
                    .arg(s.borderWidth())
                    .arg(int(s.strokeStyle()))
                    .arg(s.minWidth())
                    .arg(s.minHeight());
    }
    // Parent lines and cross links are both relation styles, so one formatter serves both and
    // `name` tells their lines apart.
    const auto line = [&colorWords](const QString &name, const RelationStyle &s) {
        return QStringLiteral("%1: bits %2 line %3 width %4 path %5 arrows %6/%7 colour %8")
            .arg(name)
            .arg(s.customizedProps())
            .arg(int(s.lineStyle()))
            .arg(s.lineWidth())
            .arg(int(s.relationPathStyle()))
            .arg(int(s.sourceArrowStyle()))
            .arg(int(s.targetArrowStyle()))
            .arg(colorWords(s, RelationStyle::ColorBit, s.color()));
    };
    const auto &lines = sheet.leveledRelationStyle()->styles();
    for (int i = 0; i < lines.size(); ++i)
        look << line(QStringLiteral("parent line %1").arg(i), *lines[i]);
    look << line(QStringLiteral("cross links"), *sheet.crossLinkStyle());
    const TextStyle &label = *sheet.textStyle();
    look << QStringLiteral("labels: bits %1 align %2 font %3/%4 fill %5 text %6 callout %7")
                .arg(label.customizedProps())
                .arg(int(label.alignment()))
                .arg(int(label.fontStyle()))
                .arg(label.fontScale())
                .arg(colorWords(label, TextStyle::FillColorBit, label.fillColor()),
                     colorWords(label, TextStyle::TextColorBit, label.textColor()))
                .arg(int(label.callOut()));
    look << QStringLiteral("map: bits %1 connection %2 checkbox %3")
                .arg(sheet.customizedProps())
                .arg(int(sheet.connectionStyle()))
                .arg(colorWords(sheet, MindMapStyleBase::CheckboxColorBit, sheet.checkboxColor()));
    // Palette colours are written through the plain function, so they appear in full even when
    // `everyValue` is false. The number of entries decides the number of lines, so a lost or extra
    // entry makes two looks unequal as well.
    const QmColorScheme &palette = *sheet.colorScheme();
    look << QStringLiteral("palette: level based %1 background %2 text %3")
                .arg(palette.isLevelBased())
                .arg(test::colorWords(palette.backgroundColor()), test::colorWords(palette.fontColor()));
    for (int i = 0; i < palette.paletteCount(); ++i)
        look << QStringLiteral("palette %1: %2 %3")
                    .arg(i)
                    .arg(test::colorWords(palette.fillColorAtIndex(i)), test::colorWords(palette.strokeColorAtIndex(i)));
    return look;
}

// Gives a test a visible editor loaded from the default sheet, plus helpers for saving under a
// name and for reading outline rows. A test that saves without `saveAs` has to add the name to
// `made` itself.
class StyleSheetEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        documents = AppPaths::instance().documentsDirectory();
        ASSERT_FALSE(documents.isEmpty());
        builtIn = StyleManager::styleManager()->defaultStyle();
        // The tests rely on starting from a sheet that is not custom, since saving such a sheet is
        // what brings up the name dialog.
        ASSERT_TRUE(builtIn && !builtIn->isCustomStyle());
        editor = std::make_unique<CustomStyleEditorController>();
        editor->loadFromStyleSheet(builtIn.get());
        editor->show();
    }
    void TearDown() override {
        // An editor marked as edited asks a question when it closes, and nobody would be there to
        // answer it, so the mark goes before the editor does.
        editor->setWindowModified(false);
        editor.reset();
        // A sheet left registered would be found by later tests and its name would count as taken.
        // A name whose lookup gives no custom sheet is skipped, so names recorded for a save that
        // never happened are allowed.
        for (const QString &key : made)
            if (auto sheet = std::dynamic_pointer_cast<CustomStyleSheet>(
                    StyleManager::styleManager()->getStyleOnKey(key, false)))
                CustomStyleSheet::unregister(sheet);
    }
    // Where a saved sheet's file is expected: the name plus the extension, directly in the
    // documents directory.
    QString sheetPath(const QString &name) const { return QDir(documents).filePath(name + ".qvrstyle"); }
    // Save As with a name the test removes again afterwards.
    void saveAs(const QString &name, QString *shownError = nullptr) {
        // The name is recorded before the save, so teardown knows about it even when the test
        // stops right afterwards. The answer must be prepared before `saveStyleAs`, which waits
        // for the dialog.
        made << name;
        answerNameDialog(name, shownError);
        editor->saveStyleAs();
    }
    // Without a level this reads the section's own row; with one it reads the child row under that
    // section, so level 0 is the section's first child.
    QString rowText(int section, int level = -1) const {
        QAbstractItemModel *model = editor->navigationOutline()->model();
        QModelIndex index = model->index(section, 0);
        if (level >= 0)
            index = model->index(level, 0, index);
        return index.data().toString();
    }

    QString documents;
    // The sheet the editor was loaded from, kept so that a test can check that edits did not reach
    // it.
    std::shared_ptr<StyleSheet> builtIn;
    std::unique_ptr<CustomStyleEditorController> editor;
    // Names of the sheets a test saves, which are also their keys in the style manager; teardown
    // walks this list.
    QStringList made;
};

// Follows one sheet from an unsaved edit of a built-in sheet through the first save, a second save
// in place and a Save As, checking file, title and registration on the way.
TEST_F(StyleSheetEditorTest, SaveOnABuiltInSheetAsksANameAndKeepsTheBuiltInSheet) {
    // The count is taken before the edit: later the built-in sheet must still have this many
    // levels while the saved one has one more, which shows that the editor works on a copy.
    const int builtInLevels = builtIn->leveledNodeStyle()->numberOfLevels();
    editor->selectRow(CustomStyleEditorController::SectionTopics, 0);
    editor->addStyleLevel();
    EXPECT_TRUE(editor->isWindowModified());
    // This goes through `saveStyle` and not the `saveAs` helper, so the name is recorded by hand,
    // in its trimmed form because that is the key.
    made << QStringLiteral("My Sheet");
    answerNameDialog(QStringLiteral("  My Sheet \n"));
    editor->saveStyle();
    EXPECT_TRUE(QFileInfo::exists(sheetPath(QStringLiteral("My Sheet")))) << "blanks are trimmed";
    EXPECT_FALSE(editor->isWindowModified());
    EXPECT_EQ(builtIn->leveledNodeStyle()->numberOfLevels(), builtInLevels);
    // "[*]" is the place where Qt shows the edited mark. `windowTitle` returns it as written,
    // whether or not the window is marked.
    EXPECT_EQ(editor->windowTitle(), sheetText("action_edit_stylesheet") + QStringLiteral(" - My Sheet[*]"));
    auto saved = std::dynamic_pointer_cast<CustomStyleSheet>(
        StyleManager::styleManager()->getStyleOnKey(QStringLiteral("My Sheet"), false));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->leveledNodeStyle()->numberOfLevels(), builtInLevels + 1);

    // The file passes xmllint and reads back into the same styles and palette.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), sheetPath(QStringLiteral("My Sheet"))});
    // `waitForFinished` also returns false when xmllint could not be started, and the exit code
    // would mean nothing then, so the test stops here. The limit is 120000 ms, two minutes.
    ASSERT_TRUE(lint.waitForFinished(120000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    auto reread = CustomStyleSheet::initFromFile(sheetPath(QStringLiteral("My Sheet")));
    // The file is compared with two objects: the sheet registered in the style manager and the one
    // the editor still holds. A save that updated just one of them would fail here.
    EXPECT_TRUE(reread->hasEqualContent(*saved));
    EXPECT_TRUE(reread->hasEqualContent(*editor->styleSheet()));

    // Save on the custom sheet rewrites its file in place.
    editor->selectRow(CustomStyleEditorController::SectionPalette);
    editor->colorSchemeEditor()->addPaletteEntry();
    // No answer is prepared for a name dialog this time: the sheet has a file by now, so saving is
    // expected to go through without asking.
    editor->saveStyle();
    EXPECT_FALSE(editor->isWindowModified());
    EXPECT_EQ(CustomStyleSheet::initFromFile(sheetPath(QStringLiteral("My Sheet")))->customColors()->paletteCount(),
              editor->colorSchemeEditor()->colorEntries().size());

    // Save As registers a second sheet and retitles.
    saveAs(QStringLiteral("My Second Sheet"));
    EXPECT_TRUE(QFileInfo::exists(sheetPath(QStringLiteral("My Second Sheet"))));
    EXPECT_TRUE(editor->windowTitle().contains(QStringLiteral("My Second Sheet")));
    // Save As adds a sheet and does not rename the old one, so the first key must still be found.
    EXPECT_NE(StyleManager::styleManager()->getStyleOnKey(QStringLiteral("My Sheet"), false), nullptr);
}

// Covers the checks made on a typed name, then the cancelled save. The refused names are tried on
// `getNewFileName` directly, so no save is involved in them.
TEST_F(StyleSheetEditorTest, NameDialogRefusesBadAndTakenNamesAndCancelKeepsTheMark) {
    editor->setWindowModified(true);
    const struct {
        const char *name;
        QString error;
    } refused[] = {
        {"", sheetText("db_upload_empty_filename_error")},
        {"a/b", sheetText("db_upload_invalid_filename_error")},
        {"..", sheetText("db_upload_invalid_filename_error")},
        {"tab\there", sheetText("db_upload_invalid_filename_error")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        QString shown;
        // Two answers are queued for one dialog. The first types the name and presses OK; a
        // refused name leaves the dialog open with its error showing, and the second answer then
        // reads the error and cancels. Had the dialog accepted the name, the second answer would
        // have nothing to read.
        answerNameDialog(QString::fromUtf8(c.name));
        answerModal<QDialog>([&shown](QDialog *dialog) {
            shown = dialog->findChild<QLabel *>(QStringLiteral("errorLabel"))->text();
            dialog->reject();
        }, QStringLiteral("StyleNameDialog"));
        EXPECT_TRUE(editor->getNewFileName().isNull());
        // The label's text begins with a line holding one blank, and the error follows on the next
        // line, so the comparison has to include that lead.
        EXPECT_EQ(shown, QStringLiteral(" \n") + c.error);
    }
    // A registered key in other case is taken.
    const QString key = builtIn->styleKeyName().toUpper();
    QString shown;
    answerNameDialog(key);
    answerModal<QDialog>([&shown](QDialog *dialog) {
        shown = dialog->findChild<QLabel *>(QStringLiteral("errorLabel"))->text();
        dialog->reject();
    }, QStringLiteral("StyleNameDialog"));
    EXPECT_TRUE(editor->getNewFileName().isNull());
    // The message quotes the name as it was typed, in upper case, not as it is registered.
    EXPECT_EQ(shown, QStringLiteral(" \n") + sheetText("custom_style_already_exists").arg(key));

    // Cancelling the name dialog saves nothing and keeps the mark.
    answerNameDialog(QString());
    // The mark set by hand at the start is still there, so a save that went ahead in spite of the
    // cancel would be seen by the mark disappearing.
    editor->saveStyle();
    EXPECT_TRUE(editor->isWindowModified());
    EXPECT_TRUE(editor->fileName().isEmpty());
}

// The last level of a section is its default level, and the others are titled by position. The
// steps build on each other: three levels, four after adding, one after deleting, so their order
// matters.
TEST_F(StyleSheetEditorTest, LevelRowsTitlesAddingDeletingAndCommitsOnLeaving) {
    auto topics = editor->styleSheet()->leveledNodeStyle();
    topics->setNumberOfLevels(3);
    // The level count was changed on the sheet itself, behind the outline's back; loading the
    // sheet again rebuilds the rows to match.
    editor->loadFromStyleSheet(editor->styleSheet());
    const int section = CustomStyleEditorController::SectionTopics;
    EXPECT_EQ(rowText(section, 0), sheetText("mindmap_central_themes"));
    EXPECT_EQ(rowText(section, 1), sheetText("mindmap_main_branches"));
    EXPECT_EQ(rowText(section, 2), sheetText("default_button_title"));

    // The section row shows the empty page; delete is off there.
    editor->selectRow(section);
    EXPECT_EQ(editor->tabView()->currentIndex(), CustomStyleEditorController::EmptyTab);
    EXPECT_TRUE(editor->addLevelButton()->isEnabled());
    EXPECT_FALSE(editor->deleteLevelButton()->isEnabled());

    // Changing the default level then adding: the new default is a copy.
    editor->selectRow(section, 2);
    // A real click on the segment is used, so that the editor sees a user's change and marks the
    // window; setting the style directly would skip that path.
    QTest::mouseClick(editor->nodeStyleFrame()->borderStyleSegments()->segmentButton(BorderCircle), Qt::LeftButton);
    EXPECT_TRUE(editor->isWindowModified());
    editor->addStyleLevel();
    topics = editor->styleSheet()->leveledNodeStyle();
    ASSERT_EQ(topics->numberOfLevels(), 4);
    // The level at index 2 was the default and is now an ordinary one, titled by its index plus
    // one: 2 + 1 = 3. Its copy at index 3 takes over the default title.
    EXPECT_EQ(rowText(section, 2), sheetText("style_level_title_fmt").arg(3));
    EXPECT_EQ(rowText(section, 3), sheetText("default_button_title"));
    EXPECT_EQ(topics->styles()[2]->borderStyle(), BorderCircle) << "the page was committed before adding";
    EXPECT_EQ(topics->styles()[3]->borderStyle(), BorderCircle);
    // The pages are numbered like the sections, so the section number can be compared with the tab
    // index. Adding must leave the user on a topic page, not on the empty one.
    EXPECT_EQ(editor->tabView()->currentIndex(), section);

    // Switching rows commits the page left.
    editor->selectRow(section, 1);
    QTest::mouseClick(editor->nodeStyleFrame()->borderStyleSegments()->segmentButton(BorderDiamond), Qt::LeftButton);
    // Nothing is saved or committed by hand between the click and the check; moving to another row
    // alone has to carry the diamond into level 1.
    editor->selectRow(section, 0);
    EXPECT_EQ(topics->styles()[1]->borderStyle(), BorderDiamond);

    // Delete down to one level, then it is refused.
    for (int i = 0; i < 3; ++i) {
        // Row 0 is chosen anew in each round, since deletion needs a level row selected. Three
        // rounds take the four levels down to one.
        editor->selectRow(section, 0);
        ASSERT_TRUE(editor->deleteLevelButton()->isEnabled());
        editor->deleteStyleLevel();
    }
    EXPECT_EQ(editor->styleSheet()->leveledNodeStyle()->numberOfLevels(), 1);
    editor->selectRow(section, 0);
    EXPECT_FALSE(editor->deleteLevelButton()->isEnabled());
    // With a single level left, index 0 is also the last one, and the default title wins over the
    // central theme's.
    EXPECT_EQ(rowText(section, 0), sheetText("default_button_title"));

    // Parent lines: every level but the last is numbered.
    editor->styleSheet()->leveledRelationStyle()->setNumberOfLevels(2);
    editor->selectRow(CustomStyleEditorController::SectionParentLines);
    editor->addStyleLevel();
    EXPECT_EQ(rowText(CustomStyleEditorController::SectionParentLines, 0), sheetText("style_level_title_fmt").arg(1));
    EXPECT_EQ(rowText(CustomStyleEditorController::SectionParentLines, 2), sheetText("default_button_title"));
}

// The sheet is first saved normally, so that it is registered and has a file; then its file name
// is pointed somewhere that cannot be written.
TEST_F(StyleSheetEditorTest, FailedSaveShowsTheErrorAndKeepsTheMark) {
    saveAs(QStringLiteral("Stranded Sheet"));
    auto sheet = std::dynamic_pointer_cast<CustomStyleSheet>(
        StyleManager::styleManager()->getStyleOnKey(QStringLiteral("Stranded Sheet"), false));
    ASSERT_NE(sheet, nullptr);
    // The sheet's folder becomes a plain file, so the file cannot be written.
    QTemporaryDir other;
    const QString blocker = QDir(other.path()).filePath(QStringLiteral("blocker"));
    QFile block(blocker);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    // A path that leads through a plain file cannot be opened or created on any user's account,
    // which removing write permission would not guarantee: an administrator may write regardless.
    sheet->setFileName(blocker + QStringLiteral("/Stranded Sheet.qvrstyle"));
    editor->setWindowModified(true);
    QString alertText;
    QList<Qt::TextFormat> formats; // the details name the sheet and its file: never markup
    answerModal<QMessageBox>([&](QMessageBox *box) {
        alertText = box->text();
        // Labels without text are left out, because their format says nothing about how the
        // sheet's name or path would be drawn.
        for (QLabel *label : box->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                formats << label->textFormat();
        box->done(QMessageBox::Ok);
    });
    editor->saveStyle();
    EXPECT_EQ(alertText, sheetText("custom_style_save_failed"));
    // The expected list is as long as the one collected and filled with plain text, so the two are
    // equal just when no label used another format. An empty list would pass too, which is why the
    // next check asks for at least two labels.
    EXPECT_EQ(formats, QList<Qt::TextFormat>(formats.size(), Qt::PlainText));
    EXPECT_GE(formats.size(), 2);
    EXPECT_TRUE(editor->isWindowModified());
    // The sheet gets its real path back before teardown unregisters it, so that it no longer
    // points at the temporary blocker.
    sheet->setFileName(sheetPath(QStringLiteral("Stranded Sheet")));
}

// Discarding at the close question lets the window close and drops the mark.
TEST_F(StyleSheetEditorTest, ClosingAnEditedEditorAsksFirst) {
    editor->setWindowModified(true);
    QString question;
    answerModal<QMessageBox>([&question](QMessageBox *box) {
        question = box->text();
        // The button is found by its visible text, as a user finds it. If the text matched no
        // button, the box would stay open and the test would wait on it.
        for (QAbstractButton *button : box->buttons())
            if (button->text() == sheetText("discard_changes_title"))
                button->click();
    });
    editor->close();
    EXPECT_EQ(question, sheetText("map_style_close_query_message"));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(editor->isWindowModified());
    EXPECT_EQ(editor->result(), CustomStyleEditorController::ResponseClosed);
}

TEST_F(StyleSheetEditorTest, SaveAtCloseWithoutANameKeepsTheEditorAndItsEdits) {
    // A built-in sheet has no file: Save asks for a name, and cancelling it must not drop the edits.
    editor->selectRow(CustomStyleEditorController::SectionTopics, 0);
    editor->addStyleLevel();
    // Both counts are taken after the edit and before closing: the level count proves that the
    // edit survives, the number of registered sheets that nothing was saved on the side.
    const int levels = editor->styleSheet()->leveledNodeStyle()->numberOfLevels();
    const int registered = int(StyleManager::styleManager()->orderedStyleSheets().size());
    answerModal<QMessageBox>([](QMessageBox *box) {
        for (QAbstractButton *button : box->buttons())
            if (button->text() == sheetText("save_changes_title"))
                button->click();
    });
    // Queued after the answer that presses Save, because the name dialog opens as a result of it.
    // The null name cancels the dialog.
    answerNameDialog(QString());
    editor->close();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->isWindowModified());
    EXPECT_EQ(editor->styleSheet()->leveledNodeStyle()->numberOfLevels(), levels);
    EXPECT_EQ(int(StyleManager::styleManager()->orderedStyleSheets().size()), registered);
}

// A sheet file keeps a line's width only when it is above zero: the thinnest width the editor
// offers must be one its file keeps.
TEST_F(StyleSheetEditorTest, TheThinnestLinesOfASheetAreWhatItsFileKeeps) {
    editor->selectRow(CustomStyleEditorController::SectionParentLines, 0);
    QSlider *parentLines = editor->parentRelationStyleFrame()->lineWidthSlider();
    parentLines->setValue(parentLines->minimum());
    // Moving to the cross links leaves the parent lines' page and so commits its width. The cross
    // links' own page is still open when the save starts, so the save has to commit that one.
    editor->selectRow(CustomStyleEditorController::SectionCrossLinks);
    QSlider *crossLinks = editor->crossLinkStyleFrame()->lineWidthSlider();
    crossLinks->setValue(crossLinks->minimum());
    saveAs(QStringLiteral("Thin Lines"));
    ASSERT_TRUE(QFileInfo::exists(sheetPath(QStringLiteral("Thin Lines"))));
    const RelationStyle &parent = *editor->styleSheet()->leveledRelationStyle()->styles().first();
    EXPECT_TRUE(parent.isPropCustomized(RelationStyle::LineWidthBit));
    // The check is for above zero and not for a particular width, so the slider's minimum may
    // change as long as the file would still keep it.
    EXPECT_GT(parent.lineWidth(), 0);
    EXPECT_GT(editor->styleSheet()->crossLinkStyle()->lineWidth(), 0);
    const auto fromFile = CustomStyleSheet::initFromFile(sheetPath(QStringLiteral("Thin Lines")));
    EXPECT_EQ(sheetLook(*fromFile), sheetLook(*editor->styleSheet()));
}

// Works on the palette page directly. The steps depend on each other: two entries, five after
// adding, four after deleting, and the moves at the end count on four.
TEST_F(StyleSheetEditorTest, PaletteEntriesKeepTwoAndMoveAroundTheEnds) {
    ColorSchemeViewController *palette = editor->colorSchemeEditor();
    // An empty palette loads two white and black entries.
    auto empty = CustomStyleSheet::initDefault();
    empty->customColors()->clear();
    palette->loadFromStyleSheet(empty.get());
    ASSERT_EQ(palette->colorEntries().size(), 2);
    for (const auto &entry : palette->colorEntries()) {
        EXPECT_EQ(entry->fillColor(), normalizedWhiteColor());
        EXPECT_EQ(entry->strokeColor(), normalizedBlackColor());
    }
    // Delete at two shows the error notification and keeps both.
    {
        // The block ends the recorder's life, and with it the replaced delegate, before the rest
        // of the test goes on.
        NotificationRecorder notifications;
        palette->selectEntryAtIndex(0);
        palette->deletePaletteEntry();
        EXPECT_EQ(palette->colorEntries().size(), 2);
        ASSERT_EQ(notifications.shown.size(), 1);
        EXPECT_EQ(notifications.shown.first()->state(), 2u);
        EXPECT_EQ(notifications.shown.first()->message(),
                  sheetText("palette_color_dialog_two_palette_colors_required"));
    }

    // Five entries: adding and deleting mark the window edited.
    editor->setWindowModified(false);
    palette->selectEntryAtIndex(1);
    for (int i = 0; i < 3; ++i)
        palette->addPaletteEntry();
    EXPECT_TRUE(editor->isWindowModified());
    ASSERT_EQ(palette->colorEntries().size(), 5);
    editor->setWindowModified(false);
    // Index 4 is the last of five. With it gone the selection cannot stay in place and moves to
    // the new last row, 3.
    palette->selectEntryAtIndex(4);
    palette->deletePaletteEntry();
    EXPECT_TRUE(editor->isWindowModified());
    EXPECT_EQ(palette->currentRow(), 3);

    // Move up on the first of four swaps it with the fourth; down on the last with the first.
    QList<ColorPaletteEntry *> order;
    for (const auto &entry : palette->colorEntries())
        order << entry.get();
    palette->selectEntryAtIndex(0);
    // Up from row 0 wraps to row 3: the two ends trade places, rows 1 and 2 stay put and the
    // selection follows the entry to row 3. Down from there wraps the other way and restores the
    // order.
    palette->moveEntryUp();
    EXPECT_EQ(palette->colorEntries()[3].get(), order[0]);
    EXPECT_EQ(palette->colorEntries()[0].get(), order[3]);
    EXPECT_EQ(palette->colorEntries()[1].get(), order[1]);
    EXPECT_EQ(palette->currentRow(), 3);
    palette->moveEntryDown();
    EXPECT_EQ(palette->colorEntries()[0].get(), order[0]);
}

// A palette row's highlight goes round its colour sample on every side, the sample in the middle of the
// row and in its own colours while selected.
TEST_F(StyleSheetEditorTest, APaletteRowsHighlightGoesRoundItsSample) {
    editor->navigationOutline()->setCurrentIndex(editor->navigationOutline()->model()->index(0, 0));
    ColorSchemeViewController *palette = editor->colorSchemeEditor();
    // The page becomes visible through the event loop, and a picture taken before that could lack
    // the row, so the test waits here.
    ASSERT_EVENTUALLY(palette->isVisible());
    const QColor fill(0x40, 0xc0, 0x60);
    palette->colorEntries()[0]->setFillColor(Color::fromQColor(fill));
    palette->selectEntryAtIndex(0);
    QListView *list = palette->colorsTable();
    const QImage shown = list->viewport()->grab().toImage();
    // Saves the picture for looking at by eye when the variable names a folder; the checks do not
    // depend on it.
    if (const QString folder = qEnvironmentVariable("QUORVIX_SHOT_DIR"); !folder.isEmpty())
        shown.save(folder + QStringLiteral("/palette-selected-row.png"));
    const qreal ratio = shown.devicePixelRatio();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The row's rectangle is in logical units while the picture is in device pixels. At a ratio of
    // 2, a row 40 units high covers 80 pixel rows, and comparing without scaling would look at the
    // wrong area.
    const QRect pixels(row.topLeft() * ratio, row.size() * ratio);
    // Qt keeps separate highlight colours for active and inactive windows, and a test window may
    // not have the focus, so the colour is chosen by the state at hand.
    const QColor highlight = list->palette().color(
        list->isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    // The sample: the part of the row that is not the highlight.
    QRect sample;
    // Unites the pixels that differ from the highlight into one rectangle, starting from an empty
    // one. The outermost pixels of the row are left out, so that blending at its edge is not taken
    // for the sample.
    for (int y = pixels.top() + 1; y < pixels.bottom(); ++y)
        for (int x = pixels.left() + 1; x < pixels.right(); ++x)
            if (!colorsNear(shown.pixelColor(x, y), highlight, 30))
                sample |= QRect(x, y, 1, 1);
    ASSERT_FALSE(sample.isEmpty());
    // The scan began one pixel inside the row, so a sample starting exactly there would reach the
    // edge with no highlight above it. The strict comparison asks for at least one highlight line,
    // and the next check does the same below.
    EXPECT_GT(sample.top(), pixels.top() + 1);
    EXPECT_LT(sample.bottom(), pixels.bottom() - 1);
    // The left and right margins may differ by two logical units: at a ratio of 2, margins of 10
    // and 13 pixels pass and 10 and 15 do not.
    EXPECT_LE(std::abs((sample.left() - pixels.left()) - (pixels.right() - sample.right())), 2 * ratio)
        << "the sample between " << sample.left() << " and " << sample.right() << " of a row from "
        << pixels.left() << " to " << pixels.right();
    EXPECT_TRUE(colorsNear(shown.pixelColor(sample.center()), fill, 12));
}

// Uses one entry throughout: first with the stroke derived from the fill, then without, then with
// a transparent fill.
TEST_F(StyleSheetEditorTest, PaletteColoursDeriveStrokeAndShowTransparency) {
    ColorSchemeViewController *palette = editor->colorSchemeEditor();
    palette->selectEntryAtIndex(0);
    ColorPaletteEntry *entry = palette->currentEntry();
    ASSERT_NE(entry, nullptr);
    palette->deriveStrokeColorBox()->setChecked(true);
    palette->fillColorWell()->setColor(normalizedWhiteColor());
    // Called directly after setting the well, standing in for a colour picked in the dialog. White
    // has components of 1.0 and the derived stroke is expected at half of that, 0.5.
    palette->fillColorSelected();
    const Color derived = entry->strokeColor();
    EXPECT_NEAR(derived.red(), 0.5, 0.01);
    EXPECT_NEAR(derived.green(), 0.5, 0.01);
    EXPECT_NEAR(derived.blue(), 0.5, 0.01);
    // Without derivation the stroke stays.
    palette->deriveStrokeColorBox()->click();
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(ColorSchemeViewController::DeriveStrokeColorKey));
    palette->fillColorWell()->setColor(Color::fromRgbHex(0x2060C0));
    palette->fillColorSelected();
    EXPECT_EQ(entry->strokeColor(), derived);
    palette->deriveStrokeColorBox()->click();

    // The transparent box: black and white preview, the fill well off; unticking makes it white.
    palette->transparentCheck()->click();
    EXPECT_TRUE(entry->fillColor().isClear());
    EXPECT_FALSE(palette->fillColorWell()->isEnabled());
    const QImage preview = entry->getPreviewImage();
    EXPECT_EQ(preview.size(), QSize(108, 40));
    // One point near the top left has to be black and one near the bottom right white, which tells
    // the two coloured preview from a plain one.
    EXPECT_EQ(preview.pixelColor(20, 10), QColor(Qt::black));
    EXPECT_EQ(preview.pixelColor(100, 34), QColor(Qt::white));
    palette->transparentCheck()->click();
    EXPECT_EQ(entry->fillColor(), normalizedWhiteColor());
    EXPECT_TRUE(palette->fillColorWell()->isEnabled());
    // The point (54, 20) is the middle of the 108 by 40 preview, away from any stroke along the
    // edge.
    EXPECT_EQ(entry->getPreviewImage().pixelColor(54, 20), QColor(Qt::white));
}

// In the running (modal) editor, the palette page's and the general page's wells open the colour
// dialog over the editor, and the colours picked there are the sheet's.
TEST_F(StyleSheetEditorTest, ColourWellsOfTheModalEditorPickOverIt) {
    const QColor fill(0x33, 0x66, 0xcc), background(0xf0, 0xe0, 0xd0);
    // `editStyleSheet` blocks until its editor closes, so the whole check runs inside this answer.
    // `running` is that modal editor, not the fixture's, which stays open beside it.
    answerModal<CustomStyleEditorController>([&](CustomStyleEditorController *running) {
        running->selectRow(CustomStyleEditorController::SectionPalette);
        ColorSchemeViewController *palette = running->colorSchemeEditor();
        palette->selectEntryAtIndex(0);
        EXPECT_TRUE(pickThroughWell(palette->fillColorWell(), fill));
        running->selectRow(CustomStyleEditorController::SectionGeneral);
        EXPECT_TRUE(pickThroughWell(running->generalOptionsFrame()->backgroundColorWell(), background));
        // The background was picked on the page still being shown, and the sheet gets a page's
        // values on a commit, so this has to come before the colours are read.
        running->commitToEditingStyleSheet();
        const QmColorScheme &colors = *running->styleSheet()->colorScheme();
        EXPECT_EQ(colors.fillColorAtIndex(0).toQColor().name(), fill.name());
        EXPECT_EQ(colors.backgroundColor().toQColor().name(), background.name());
        // Without clearing the mark, closing would bring up the question about unsaved changes,
        // which has no answer prepared, and the modal call would not return.
        running->setWindowModified(false);
        running->close();
    });
    CustomStyleEditorController::editStyleSheet(builtIn);
    EXPECT_FALSE(ColorWell::sharedColorDialog()->isVisible()) << "closed with the editor";
}

// Every built-in sheet, edited as a user does (the central theme's shape) and saved: the file
// and the copy a map carries read back into the very sheet that was edited.
TEST_F(StyleSheetEditorTest, ASavedSheetReadsBackAsEditedForEverySystemSheet) {
    QList<std::shared_ptr<StyleSheet>> systemSheets;
    // The list is gathered before the loop because saving registers new sheets with the same
    // manager; walking its list directly would mean walking one that grows.
    for (const auto &sheet : StyleManager::styleManager()->styleSheets())
        if (!sheet->isCustomStyle())
            systemSheets << sheet;
    ASSERT_GE(systemSheets.size(), 10);
    for (int n = 0; n < systemSheets.size(); ++n) {
        SCOPED_TRACE(systemSheets[n]->styleKeyName().toStdString());
        // The assignment destroys the previous editor, so a sheet starts with no selection, edits
        // or page state left by the one before it.
        editor = std::make_unique<CustomStyleEditorController>();
        editor->loadFromStyleSheet(systemSheets[n].get());
        editor->show();
        editor->selectRow(CustomStyleEditorController::SectionTopics, 0);
        QTest::mouseClick(editor->nodeStyleFrame()->borderStyleSegments()->segmentButton(BorderDiamond),
                          Qt::LeftButton);
        const QString name = QStringLiteral("Round Trip %1").arg(n);
        saveAs(name);
        ASSERT_TRUE(QFileInfo::exists(sheetPath(name)));
        // Taken after the save, once the open page has been committed, so it describes what the
        // file should hold.
        const QStringList edited = sheetLook(*editor->styleSheet());
        // Cuts the shape out of the first line, which is topic 0: the text after " shape " up to
        // the next blank. This confirms that the click took effect; otherwise the comparisons
        // below would prove nothing about an edited sheet.
        EXPECT_EQ(edited.first().section(QStringLiteral(" shape "), 1).section(QLatin1Char(' '), 0, 0),
                  QString::number(int(BorderDiamond)));

        const auto fromFile = CustomStyleSheet::initFromFile(sheetPath(name));
        EXPECT_EQ(sheetLook(*fromFile), edited) << "the file";
        const auto registered = StyleManager::styleManager()->getStyleOnKey(name, false);
        ASSERT_NE(registered, nullptr);
        // Uncustomised colours are compared here too, since the registered sheet should match a
        // freshly read one in full, unlike the editor's copy, which may lack them.
        EXPECT_EQ(sheetLook(*fromFile, true), sheetLook(*registered, true)) << "the sheet maps use";
        XmlDocument map("stylesheet");
        fromFile->saveToXmlElement(map.rootElement());
        const auto inMap = CustomStyleSheet::initDefault();
        // The element goes through serialised text and a new parse before it is loaded, so the
        // check covers what a stored map would contain and not just the tree in memory.
        inMap->loadFromXmlElement(XmlDocument::fromData(map.toData()).rootElement());
        EXPECT_EQ(sheetLook(*inMap, true), sheetLook(*fromFile, true)) << "the copy in a map";
        EXPECT_TRUE(inMap->hasEqualContent(*fromFile));
        editor->setWindowModified(false);
    }
}

} // namespace
} // namespace quorvix::test
