// The hyperlink and layout dialogs on real widgets.
#include "canvas_bars_fixture.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "base/value_set_strings.h"
#include "model/diagram_link.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"
#include "support/test_support.h"
#include "window/dialogs/layout_mode_panel_controller.h"
#include "window/dialogs/url_link_panel_controller.h"
#include "window/kit/window_frames.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Takes the addresses the desktop would open.
class LinkDialogUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name through the meta-object system. It must stay a
    // slot taking a QUrl, and its name must match the string given to setUrlHandler.
    void openUrl(const QUrl &url) { opened << url; }
};

// Returns a list and not a single tag, so that no checked button, or two at once, shows up in a
// comparison. A button without the property would count as tag 0.
QList<int> checkedTags(const QList<QRadioButton *> &radios) {
    QList<int> tags;
    for (QRadioButton *radio : radios)
        if (radio->isChecked())
            tags << radio->property("tag").toInt();
    return tags;
}

// Asks isHidden because the dialogs here are not on screen: isVisible would be false for every
// radio, while isHidden tells which ones the dialog has put away itself.
QList<int> shownTags(const QList<QRadioButton *> &radios) {
    QList<int> tags;
    for (QRadioButton *radio : radios)
        if (!radio->isHidden())
            tags << radio->property("tag").toInt();
    return tags;
}

} // namespace

TEST(HyperlinkDialog, ResultsOkRemoveAndCancel) {
    struct Case {
        int result;
        bool answer;
        DiagramLinkType type;
        QString link;
    };
    // Removing a link also answers true, and leaves a local map link with an empty id. Results
    // that are neither OK nor Remove, here 0 and -1001, answer false and keep the old address.
    const QList<Case> cases = {
        {URLLinkPanelController::ResultOK, true, LinkURL, "https://example.org/new"},
        {URLLinkPanelController::ResultRemoveLink, true, LinkLocalMap, ""},
        {0, false, LinkURL, "https://example.org/old"},
        {-1001, false, LinkURL, "https://example.org/old"},
    };
    for (const Case &c : cases) {
        DiagramLink link(nullptr);
        link.linkToURL("https://example.org/old");
        // Starts as true, so the false expected below proves that the call writes the flag, even
        // when the dialog is cancelled.
        bool upload = true;
        const bool answered = URLLinkPanelController::selectURLLink(
            &link, nullptr, &upload, nullptr, [&](URLLinkPanelController *dialog) {
                EXPECT_EQ(dialog->urlField()->text(), "https://example.org/old");
                // The field is edited before every result, so the two cancelled cases also show
                // that the typed address is thrown away.
                dialog->urlField()->setText("https://example.org/new");
                return c.result;
            });
        EXPECT_EQ(answered, c.answer) << c.result;
        EXPECT_EQ(link.linkID(), c.link) << c.result;
        EXPECT_FALSE(upload);
    }
    // A pasted address keeps no blanks or line break around it.
    DiagramLink pasted(nullptr);
    // The upload flag is passed as null here, which the call accepts from a caller that has no use
    // for it.
    URLLinkPanelController::selectURLLink(&pasted, nullptr, nullptr, nullptr,
                                          [](URLLinkPanelController *dialog) {
                                              dialog->urlField()->setText("  https://example.org/page\n");
                                              return int(URLLinkPanelController::ResultOK);
                                          });
    EXPECT_EQ(pasted.linkID(), "https://example.org/page");
}

TEST(HyperlinkDialog, OkAndTestFollowTheFieldAndTheUploadBoxNeedsAnExistingFileInACapableCloud) {
    QTemporaryDir dir;
    const QString file = dir.filePath("notes.txt");
    QFile out(file);
    // Opening for writing creates the file. It stays empty, which is enough, as the upload box
    // asks for an existing file and not for content.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    // The two providers differ in the last argument alone: with 8 the dialog offers the upload,
    // with 4 it does not.
    BarsTestProvider capable(ProviderType::Dropbox, "Dropbox", 8);
    BarsTestProvider plain(ProviderType::Dropbox, "Dropbox", 4);
    struct Case {
        MindMapProvider *provider;
        QString text;
        bool enabled;
    };
    const QList<Case> cases = {
        {&capable, file, true},
        {&plain, file, false},
        {&capable, "file://" + file, false},
        {&capable, dir.path(), false},
        {&capable, file.chopped(1), false},
        {&capable, "", false},
        {&capable, "  " + file + "\n", true},
        {&capable, " \n", false},
    };
    for (const Case &c : cases) {
        URLLinkPanelController dialog;
        dialog.detectCloudProvider(c.provider);
        // Each case begins with the good path and the box ticked where possible. The switch to the
        // case's text then shows that an unfit text clears a tick already set.
        dialog.urlField()->setText(file);
        dialog.uploadCheck()->setChecked(dialog.uploadCheck()->isEnabled());
        dialog.urlField()->setText(c.text);
        EXPECT_EQ(dialog.uploadCheck()->isEnabled(), c.enabled) << c.text.toStdString();
        EXPECT_EQ(dialog.hasUploadToCloud(), c.enabled) << c.text.toStdString();
        if (!c.enabled)
            EXPECT_FALSE(dialog.uploadCheck()->isChecked());
        // OK and Test look at the trimmed text alone: a folder path enables them although it
        // disables the upload box, and " \n" counts as empty.
        EXPECT_EQ(dialog.okButton()->isEnabled(), !c.text.trimmed().isEmpty());
        EXPECT_EQ(dialog.testButton()->isEnabled(), !c.text.trimmed().isEmpty());
        EXPECT_TRUE(dialog.clearButton()->isEnabled());
    }
}

TEST(HyperlinkDialog, TheUploadBoxIsTitledByTheProvider) {
    // All three have the upload ability, so the differences in title come from the provider's
    // type. For the drive, "%@" in the text is replaced by the provider's name, "Drive".
    BarsTestProvider local(ProviderType::Local, "Store", 8);
    BarsTestProvider files(ProviderType::Files, "Files", 8);
    BarsTestProvider drive(ProviderType::GoogleDrive, "Drive", 8);
    const QList<QPair<MindMapProvider *, QString>> cases = {
        {&local, localizedString("image_picker_upload_to_cloud")},
        {&files, localizedString("image_picker_save_in_mindmap_directory")},
        {&drive, localizedString("action_upload_to").replace("%@", "Drive")},
    };
    for (const auto &c : cases) {
        URLLinkPanelController dialog;
        dialog.updateProviderTitle(c.first);
        EXPECT_EQ(dialog.uploadCheck()->text(), c.second);
        // The separate label is hidden for the Files provider and shown for the other two.
        EXPECT_EQ(dialog.uploadLabel()->isHidden(), c.first == &files);
    }
}

TEST(HyperlinkDialog, TestOpensThroughTheCheckedOpenerAndNeverRunsAScript) {
    LinkDialogUrlCatcher catcher;
    // The handler is registered for the whole process and points at a local object, so it has to
    // be unset before the test ends.
    QDesktopServices::setUrlHandler("https", &catcher, "openUrl");
    QStringList alerts;
    QStringList asked;
    bool confirmed = true;
    // The callback reads confirmed by reference at the time of the question, so changing the
    // variable later changes the answer. It refers to locals, hence the reset to null at the end.
    LinkOpener::instance().setFileConfirmation([&](const QString &path) {
        asked << path;
        return confirmed;
    });
    URLLinkPanelController dialog;
    // The alerts add up over the whole test. The counts after the five steps are 0, 1, 2, 2 and 3.
    dialog.setAlertPresenter([&](const QString &message, const QString &) { alerts << message; });
    dialog.urlField()->setText("https://example.org/page");
    dialog.testLinkClick();
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl("https://example.org/page")}));
    EXPECT_TRUE(alerts.isEmpty());

    // A shell script: nothing runs, the alert shows.
    QTemporaryDir dir;
    const QString script = dir.filePath("run.sh");
    // The script would create this file, so its absence shows that the script did not run.
    const QString marker = dir.filePath("ran");
    QFile out(script);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(("#!/bin/sh\ntouch '" + marker + "'\n").toUtf8());
    out.close();
    // With the execute bit set the script could really be started. Without it, a missing marker
    // would prove little.
    out.setPermissions(out.permissions() | QFileDevice::ExeOwner);
    dialog.urlField()->setText(script);
    dialog.testLinkClick();
    // A started program runs beside the test, so it gets a moment to leave its marker before the
    // check.
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(alerts, QStringList({localizedString("editor_linked_invalid_doc_link")}));

    // No host and no such file: nothing resolved, relative to nowhere.
    dialog.urlField()->setText("CMakeCache.txt");
    dialog.testLinkClick();
    EXPECT_EQ(alerts.size(), 2);
    // Still the one web page from the first step: neither the script nor the unresolved name
    // reached the desktop.
    EXPECT_EQ(catcher.opened.size(), 1);

    // A file the user declines to open when asked: nothing opens, and no alert calls the link broken.
    const QString notes = dir.filePath("notes.txt");
    // This file exists, so the opener gets as far as asking. That sets a refusal by the user apart
    // from an address that leads nowhere.
    ASSERT_TRUE(writeFile(notes, "notes\n"));
    confirmed = false;
    asked.clear();
    dialog.urlField()->setText(notes);
    dialog.testLinkClick();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(alerts.size(), 2);

    // A relative path before a page names no file of the program's working folder either.
    const QString before = QDir::currentPath();
    // With the temporary folder as working folder, notes.txt does exist relative to it, so the
    // name is turned down for being relative and not for being missing.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    asked.clear();
    dialog.urlField()->setText("notes.txt#page=1");
    dialog.testLinkClick();
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder is removed.
    QDir::setCurrent(before);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(alerts.size(), 3);
    QDesktopServices::unsetUrlHandler("https");
    LinkOpener::instance().setFileConfirmation(nullptr);
}

namespace {

// How many pixels of an icon drawn at `size` are not transparent.
int drawnPixels(const QIcon &icon, QSize size) {
    // An icon without a picture gives an empty image, so the loops do not run and the count is 0.
    // The loops use the image's own size because the pixmap may differ from the size asked for.
    const QImage picture = icon.pixmap(size).toImage();
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            drawn += qAlpha(picture.pixel(x, y)) > 0;
    return drawn;
}

} // namespace

// The document, PDF and web buttons each show a picture (or, without one, a text).
TEST(HyperlinkDialog, EachPickerButtonShowsSomething) {
    URLLinkPanelController dialog;
    for (QToolButton *button : {dialog.fileButton(), dialog.pdfButton(), dialog.webButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        if (!button->text().isEmpty())
            continue;
        // Of the 256 pixels at 16 by 16, more than 10 must be drawn, which rules out a blank icon
        // and a stray dot.
        EXPECT_GT(drawnPixels(button->icon(), QSize(16, 16)), 10);
    }
}

TEST(HyperlinkDialog, ReopensWhereItWasMoved) {
    // A place kept from an earlier run would decide where the first dialog opens, so it is removed
    // here, and again at the end for later tests.
    UserDefaults::standardUserDefaults().removeObjectForKey(URLLinkPanelController::FrameName);
    QPoint moved;
    {
        // The first dialog is destroyed at the end of this block, so the second can know the place
        // from the stored defaults alone.
        URLLinkPanelController dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Away from where a new dialog opens, so that the check below needs the kept place.
        moved = dialog.pos() + QPoint(37, 23);
        dialog.move(moved);
        // The window system may carry out a move late, so the test waits until the dialog reports
        // the new place.
        ASSERT_EVENTUALLY(dialog.pos() == moved);
    }
    URLLinkPanelController again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.pos(), moved);
    UserDefaults::standardUserDefaults().removeObjectForKey(URLLinkPanelController::FrameName);
}

// ---- the layout dialog --------------------------------------------------------------------------

TEST(LayoutDialog, RadialWithEqualAnglesShowsItsTwoRowsChecked) {
    // Radial offers two directions and two flows. The radios for other values are hidden rather
    // than missing, which is why shown and checked tags are compared separately.
    LayoutModePanelController dialog(NodeLayoutParams(LayoutRadial, DirectionEqualAngles, FlowDefault));
    EXPECT_EQ(shownTags(dialog.directionRadios()), QList<int>({DirectionAuto, DirectionEqualAngles}));
    EXPECT_EQ(checkedTags(dialog.directionRadios()), QList<int>({DirectionEqualAngles}));
    EXPECT_FALSE(dialog.flowRow()->isHidden());
    EXPECT_EQ(shownTags(dialog.flowRadios()), QList<int>({FlowDefault, FlowCompact}));
    EXPECT_EQ(dialog.directionRadios().at(1)->text(), localizedLayoutDirectionName(DirectionEqualAngles));
    EXPECT_EQ(dialog.directionLabel()->text(), localizedString("layout_division_title"));
}

TEST(LayoutDialog, AModeChangeChecksTheNewModesDefaults) {
    // Starts with a direction and a flow that are not the mode's defaults, so that the return to
    // top-down below can tell defaults from remembered choices: it gives bottom and left-to-right,
    // not top and right-to-left.
    LayoutModePanelController dialog(NodeLayoutParams(LayoutTopDown, DirectionTop, FlowRtl));
    EXPECT_EQ(checkedTags(dialog.directionRadios()), QList<int>({DirectionTop}));
    // The button list is ordered by mode value, so a mode can serve directly as an index.
    dialog.layoutModeButtons().at(LayoutHLinear)->click();
    EXPECT_EQ(checkedTags(dialog.directionRadios()), QList<int>({DirectionAlternatingCompact}));
    EXPECT_EQ(checkedTags(dialog.flowRadios()), QList<int>({FlowLtr}));
    dialog.layoutModeButtons().at(LayoutTopDown)->click();
    EXPECT_EQ(checkedTags(dialog.directionRadios()), QList<int>({DirectionBottom}));
    EXPECT_EQ(checkedTags(dialog.flowRadios()), QList<int>({FlowLtr}));
    // The current mode's button stays on.
    dialog.layoutModeButtons().at(LayoutTopDown)->click();
    EXPECT_TRUE(dialog.layoutModeButtons().at(LayoutTopDown)->isChecked());
    // A radio picked by hand goes into the result.
    dialog.directionRadios().at(0)->click();
    // Picking a direction by hand leaves the flow as it was: the result joins the new top with the
    // left-to-right set by the mode change.
    EXPECT_EQ(dialog.chosenParams(), NodeLayoutParams(LayoutTopDown, DirectionTop, FlowLtr));
}

TEST(LayoutDialog, FreeGivesManualAndAValueNotOfferedGivesTheDefault) {
    // The delegate is empty here. The choice still comes back as the return value, so a caller may
    // go without a delegate.
    const auto free = LayoutModePanelController::selectLayoutModeWithDelegate(
        {}, NodeLayoutParams(LayoutFree, DirectionManual, FlowDefault), nullptr,
        [](LayoutModePanelController *dialog) {
            EXPECT_TRUE(dialog->flowRow()->isHidden());
            EXPECT_TRUE(dialog->flowLabel()->isHidden());
            EXPECT_EQ(shownTags(dialog->directionRadios()), QList<int>({DirectionManual}));
            dialog->okButtonClicked();
            return dialog->result();
        });
    ASSERT_TRUE(free);
    EXPECT_EQ(*free, NodeLayoutParams(LayoutFree, DirectionManual, FlowDefault));

    // A list with a direction the list does not offer: nothing checked, OK hands the default.
    LayoutModePanelController dialog(NodeLayoutParams(LayoutList, DirectionEqualAngles, FlowRtl));
    // The fallback works for each row by itself: the direction has no checked radio and yields the
    // list's default, while the flow, which a list does offer, stays right-to-left.
    EXPECT_TRUE(checkedTags(dialog.directionRadios()).isEmpty());
    EXPECT_EQ(checkedTags(dialog.flowRadios()), QList<int>({FlowRtl}));
    EXPECT_EQ(dialog.getLayoutDirection(), defaultLayoutDirection2(LayoutList));
}

TEST(LayoutDialog, TheModeButtonsStandInAThreeColumnGridEightPointsApart) {
    // The braces matter: with round brackets this line would declare a function and not create a
    // dialog.
    LayoutModePanelController dialog{NodeLayoutParams()};
    const QList<QToolButton *> &buttons = dialog.layoutModeButtons();
    ASSERT_EQ(buttons.size(), 7);
    // The area may be larger than its minimum, so the expected cells are worked out from its real
    // size.
    const QSize area = dialog.layoutModeBackground()->size();
    EXPECT_GE(area.width(), LayoutModePanelController::ModeAreaWidth);
    EXPECT_GE(area.height(), LayoutModePanelController::ModeAreaHeight);
    // The 32 are four gaps of 8: one at each edge and two between the columns. An area 332 wide
    // gives cells of 100, starting at 8, 116 and 224.
    const int width = (area.width() - 32) / 3;
    const int height = (area.height() - 32) / 3;
    for (int i = 0; i < 7; ++i) {
        // Buttons fill the grid row by row. Button 4 stands in column 1 of row 1, and button 6
        // stands alone at the start of the third row.
        EXPECT_EQ(buttons[i]->geometry(),
                  QRect((i % 3) * (width + 8) + 8, (i / 3) * (height + 8) + 8, width, height))
            << i;
        EXPECT_EQ(buttons[i]->text(), localizedLayoutModeName(i));
        // The whole name and picture fit ("Horizontal Linear" is the longest).
        EXPECT_LE(buttons[i]->sizeHint().width(), width) << buttons[i]->text().toStdString();
        EXPECT_LE(buttons[i]->sizeHint().height(), height) << buttons[i]->text().toStdString();
    }
    EXPECT_EQ(buttons[0]->geometry().left(), 8);
    // QRect::right() is the last column inside the rectangle, hence the + 1. With a width of 332
    // this is 323 + 1 + 8. The sum comes out exactly when the width less 32 divides by 3, so a new
    // area width must keep to that.
    EXPECT_EQ(buttons[2]->geometry().right() + 1 + 8, area.width());
}

// Each mode's button shows the mode's picture above its name.
TEST(LayoutDialog, EachModeButtonShowsItsPicture) {
    LayoutModePanelController dialog{NodeLayoutParams()};
    for (QToolButton *button : dialog.layoutModeButtons()) {
        SCOPED_TRACE(button->text().toStdString());
        // At 32 by 32 there are 1024 pixels, and more than 60 of them must be drawn for the button
        // to count as having a picture.
        EXPECT_GT(drawnPixels(button->icon(), QSize(32, 32)), 60);
    }
}

TEST(LayoutDialog, CancelCallsNothingAndOkCallsTheDelegateAfterClosing) {
    // Shared by both runs: cancelling must leave it at 0, and OK must bring it to exactly 1.
    int calls = 0;
    const auto cancelled = LayoutModePanelController::selectLayoutModeWithDelegate(
        [&](const NodeLayoutParams &) { ++calls; }, NodeLayoutParams(), nullptr,
        [](LayoutModePanelController *dialog) {
            dialog->cancelButton()->click();
            return dialog->result();
        });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(calls, 0);
    bool closedBeforeDelegate = false;
    // A QPointer turns null when its object is destroyed. Finding it null inside the delegate
    // means the dialog is gone by then and not merely hidden, so a delegate must rely on the
    // params it is given.
    QPointer<LayoutModePanelController> shown;
    LayoutModePanelController::selectLayoutModeWithDelegate(
        [&](const NodeLayoutParams &params) {
            ++calls;
            closedBeforeDelegate = !shown;
            EXPECT_EQ(params.mode(), LayoutRadial);
        },
        NodeLayoutParams(), nullptr, [&](LayoutModePanelController *dialog) {
            // The runner acts in place of the user while the dialog is alive, so the pointer is
            // taken here, before the click on OK ends the dialog.
            shown = dialog;
            dialog->layoutModeButtons().at(LayoutRadial)->click();
            dialog->okButton()->click();
            return dialog->result();
        });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(closedBeforeDelegate);
}

#include "link_dialogs_test.moc"
