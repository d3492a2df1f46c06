// The preferences window and its panes, driven through their controls.

#include <gtest/gtest.h>

#include <QScreen>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <functional>

#include "app/preferences/font_selector_view.h"
#include "app/preferences/general_options_view_controller.h"
#include "app/preferences/global_fonts_view_controller.h"
#include "app/preferences/image_settings_view_controller.h"
#include "app/preferences/maintenance_view_controller.h"
#include "app/preferences/preferences_window_controller.h"
#include "app/preferences/snap_options_view_controller.h"
#include "app/preferences/vertical_aligned_label.h"
#include "base/value_set_strings.h"
#include "canvas/element_tools.h"
#include "model/custom_image_settings.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "styles/style_sheet.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

UserDefaults &defaults() {
    return UserDefaults::standardUserDefaults();
}

TEST(GeneralPane, ShowsAndWritesAppearanceTopicToolsAndTheBoundKeys) {
    defaults().setInteger(QStringLiteral("appAppearance"), 7);
    defaults().setBool(QStringLiteral("topicHasHideTool"), true);
    defaults().setBool(QStringLiteral("topicHasResizeTool"), true);
    GeneralOptionsViewController pane;
    pane.ensureViewLoaded();
    EXPECT_EQ(pane.appearancePopup->currentIndex(), 0);
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("appAppearance")), 7); // loading writes nothing
    pane.appearancePopup->setCurrentIndex(2);
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("appAppearance")), 2);

    // Both tools on shows the hide tool; choosing the default turns both off.
    EXPECT_EQ(pane.topicToolsPopup->currentIndex(), 1);
    pane.topicToolsChanged(0);
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("topicHasHideTool")));
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("topicHasResizeTool")));
    pane.topicToolsChanged(2);
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("topicHasResizeTool")));
    EXPECT_TRUE(ElementTools::topicHasResizeTool());
    pane.topicToolsChanged(0);
    EXPECT_FALSE(ElementTools::topicHasResizeTool());

    // A bound check box writes its key, and follows the key when it changes elsewhere.
    pane.autoSaveCheck->setChecked(!defaults().boolForKey(QStringLiteral("autoSaveMindMaps")));
    EXPECT_EQ(defaults().boolForKey(QStringLiteral("autoSaveMindMaps")), pane.autoSaveCheck->isChecked());
    defaults().setBool(QStringLiteral("restoreZoomFactor"), true);
    EXPECT_TRUE(pane.zoomFactorCheck->isChecked());
    defaults().setBool(QStringLiteral("restoreZoomFactor"), false);
    EXPECT_FALSE(pane.zoomFactorCheck->isChecked());
    // The delay slider holds tenths of a second.
    pane.branchMoveDelaySlider->setValue(15);
    EXPECT_DOUBLE_EQ(defaults().doubleForKey(QStringLiteral("editorChildMoveDelay")), 1.5);
}

TEST(GeneralPane, TheLayoutButtonNamesTheFlowOnlyWhenItIsNotTheModesOwn) {
    const NodeLayoutParams plain(LayoutTopDown, DirectionBottom, quint64(defaultLayoutFlow(LayoutTopDown)));
    EXPECT_EQ(GeneralOptionsViewController::layoutButtonTitle(plain),
              localizedLayoutModeName(LayoutTopDown) + QLatin1Char('\n') +
                  localizedLayoutDirectionName(DirectionBottom));
    const quint64 other = defaultLayoutFlow(LayoutTopDown) == FlowRtl ? FlowLtr : FlowRtl;
    const NodeLayoutParams flowing(LayoutTopDown, DirectionBottom, other);
    EXPECT_EQ(GeneralOptionsViewController::layoutButtonTitle(flowing),
              localizedLayoutModeName(LayoutTopDown) + QLatin1Char('\n') +
                  localizedLayoutDirectionName(DirectionBottom) + QStringLiteral(" - ") +
                  localizedLayoutFlowName(int(other)));

    // A chosen layout is stored for new maps and shown.
    GeneralOptionsViewController pane;
    pane.setLayoutModeChooser([&](QWidget *, const NodeLayoutParams &) { return std::optional(flowing); });
    pane.ensureViewLoaded();
    pane.layoutModeButtonClicked();
    EXPECT_TRUE(NodeLayoutParams::getNewMindMapLayoutParams() == flowing);
    EXPECT_EQ(pane.layoutModeButton->text(), GeneralOptionsViewController::layoutButtonTitle(flowing));
}

// The delay's caption stands level with the slider it names, not with the slider and its scale
// together.
TEST(GeneralPane, TheDelayCaptionStandsLevelWithItsSlider) {
    GeneralOptionsViewController pane;
    pane.ensureViewLoaded();
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const auto middle = [&pane](QWidget *widget) {
        return widget->mapTo(&pane, widget->rect().center()).y();
    };
    EXPECT_LE(std::abs(middle(pane.branchMoveDelayLabel) - middle(pane.branchMoveDelaySlider)), 2);
    // The scale's ends below the slider.
    QSlider *slider = pane.branchMoveDelaySlider;
    EXPECT_GE(pane.branchMoveFastLabel->mapTo(&pane, QPoint()).y(),
              slider->mapTo(&pane, QPoint()).y() + slider->height());
}

TEST(SnapPane, LoadingCommitsTheOptionsAndTheGridFieldFollowsSnapToGrid) {
    for (const char *key : {"Editor.Snap.SnapEnabled", "Editor.Snap.SnapToGrid"})
        defaults().removeObjectForKey(QString::fromLatin1(key));
    defaults().setInteger(QStringLiteral("Editor.Snap.ActiveGuideLines"), 1 | 16);
    defaults().setInteger(QStringLiteral("Editor.Snap.GridSize"), 500);
    SnapOptionsViewController pane;
    pane.ensureViewLoaded();
    // Written once on load: the defaults of missing keys, and the grid size limited.
    EXPECT_TRUE(defaults().hasStoredValue(QStringLiteral("Editor.Snap.SnapEnabled")));
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("Editor.Snap.SnapEnabled")));
    EXPECT_TRUE(defaults().hasStoredValue(QStringLiteral("Editor.Snap.SnapToGrid")));
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("Editor.Snap.GridSize")), 100);
    EXPECT_TRUE(pane.guideLeftCheck->isChecked());
    EXPECT_TRUE(pane.guideCenterYCheck->isChecked());
    EXPECT_FALSE(pane.guideRightCheck->isChecked());
    EXPECT_FALSE(pane.gridEdit->isEnabled());

    pane.snapToGridCheck->setChecked(true);
    EXPECT_TRUE(pane.gridEdit->isEnabled());
    pane.guideBottomCheck->setChecked(true);
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("Editor.Snap.ActiveGuideLines")), 1 | 16 | 32);
    // A typed size is written when editing ends (the window closing ends it too).
    pane.gridEdit->setText(QStringLiteral("4"));
    EXPECT_TRUE(pane.commitEditing());
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("Editor.Snap.GridSize")), 8);
    EXPECT_EQ(pane.gridEdit->text(), QStringLiteral("8"));
    pane.gridEdit->setText(QStringLiteral("30"));
    // Snap to grid off: the field is disabled but its value is still written.
    pane.snapToGridCheck->setChecked(false);
    EXPECT_FALSE(pane.gridEdit->isEnabled());
    EXPECT_EQ(pane.gridEdit->text(), QStringLiteral("30"));
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("Editor.Snap.GridSize")), 30);
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("Editor.Snap.SnapToGrid")));
}

TEST(ImageSettingsPane, DensityRangesPickTheirRadioAndChangesAreStored) {
    QV2ImageSettingsViewController pane;
    pane.ensureViewLoaded();
    const struct {
        qint64 stored;
        int shown;
    } cases[] = {{50, 96}, {129, 96}, {130, 160}, {199, 160}, {200, 240}, {269, 240}, {270, 300}, {600, 300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        pane.setDefaultDensity(c.stored);
        EXPECT_EQ(pane.defaultDensity(), c.shown);
    }
    // The radio of the density a new user has is the one, and the only one, titled the default.
    pane.setDefaultDensity(DefaultImageDensity);
    for (QRadioButton *radio : {pane.densityRadio300dpi, pane.densityRadio240dpi, pane.densityRadio160dpi,
                                pane.densityRadio96dpi}) {
        SCOPED_TRACE(radio->text().toStdString());
        EXPECT_EQ(radio->text().contains(QStringLiteral("default")), radio->isChecked());
    }
    // The popup's sizes and the choice of a stored size.
    ASSERT_EQ(pane.thumbnailSizePopup->count(), 5);
    QV2ImageSettingsViewController::setImageSize(200, pane.thumbnailSizePopup);
    EXPECT_EQ(QV2ImageSettingsViewController::getImageSizeFromPopup(pane.thumbnailSizePopup), 240);
    QV2ImageSettingsViewController::setImageSize(9000, pane.thumbnailSizePopup);
    EXPECT_EQ(QV2ImageSettingsViewController::getImageSizeFromPopup(pane.thumbnailSizePopup), 160);

    pane.thumbnailSizePopup->setCurrentIndex(3);
    pane.densityRadio96dpi->click();
    EXPECT_EQ(CustomImageSettings::customImageSettings().thumbnailSize(), 480);
    EXPECT_EQ(CustomImageSettings::customImageSettings().defaultDensity(), 96);
}

TEST(GlobalFontsPane, TheSliderStoresWholePercentsOfItsPowerOfTwo) {
    defaults().setDouble(QStringLiteral("editorGlobalScaleFactor"), 0.0);
    GlobalFontsViewController pane;
    pane.ensureViewLoaded();
    // A stored 0 shows 100 % and writes 1.0 back at once.
    EXPECT_EQ(pane.globalScaleSlider->value(), 0);
    EXPECT_DOUBLE_EQ(defaults().doubleForKey(QStringLiteral("editorGlobalScaleFactor")), 1.0);
    EXPECT_EQ(pane.scaleLabel->text(), QChar(0x200E) + QStringLiteral("100%"));

    pane.globalScaleSlider->setValue(GlobalFontsViewController::SliderSteps / 2); // 0.5
    EXPECT_NEAR(defaults().doubleForKey(QStringLiteral("editorGlobalScaleFactor")), 1.41, 1e-6);
    EXPECT_EQ(pane.scaleLabel->text(), QChar(0x200E) + QStringLiteral("141%"));

    // A stored factor shows as its logarithm.
    defaults().setDouble(QStringLiteral("editorGlobalScaleFactor"), 2.0);
    GlobalFontsViewController again;
    again.ensureViewLoaded();
    EXPECT_EQ(again.globalScaleSlider->value(), GlobalFontsViewController::SliderSteps);
    EXPECT_EQ(again.scaleLabel->text(), QChar(0x200E) + QStringLiteral("200%"));
}

TEST(GlobalFontsPane, TheFontPanelChangesOnlyTheFocusedSelectorsFont) {
    StyleSheet::restoreDefaultFonts();
    GlobalFontsViewController pane;
    pane.ensureViewLoaded();
    const QFont central = StyleSheet::centralThemeFont();
    const QFont text = StyleSheet::textFont();
    QFont chosen = StyleSheet::outlineFont();
    chosen.setPointSizeF(chosen.pointSizeF() + 7);
    chosen.setItalic(true);

    FontPanel::shared().setTarget(pane.outlineFontSelector);
    FontPanel::shared().fontChosen(chosen);
    EXPECT_EQ(StyleSheet::outlineFont(), chosen);
    EXPECT_EQ(pane.outlineFontSelector->selectedFont(), chosen);
    EXPECT_EQ(StyleSheet::centralThemeFont(), central);
    EXPECT_EQ(StyleSheet::textFont(), text);

    // Restoring the defaults reaches every selector through the fonts notification.
    pane.restoreDefaults();
    EXPECT_EQ(pane.outlineFontSelector->selectedFont(), StyleSheet::outlineFont());
    EXPECT_NE(pane.outlineFontSelector->selectedFont(), chosen);
    EXPECT_EQ(pane.fontsLock, 0);
}

// The panel has no buttons: Escape and the window manager's close put it away, and it stays away
// when its selector's window takes the focus back; moving to a selector, or the Fonts button,
// brings it again.
TEST(GlobalFontsPane, EscapeOrTheWindowsCloseEndsTheFontPanel) {
    GlobalFontsViewController pane;
    pane.ensureViewLoaded();
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    FontPanel &panel = FontPanel::shared();
    const struct {
        const char *name;
        std::function<void()> close;
    } closings[] = {
        {"Escape", [&] { QTest::keyClick(panel.dialog(), Qt::Key_Escape); }},
        {"window manager", [&] { panel.dialog()->close(); }},
    };
    for (const auto &c : closings) {
        SCOPED_TRACE(c.name);
        QApplication::setActiveWindow(&pane);
        pane.outlineFontSelector->setFocus(Qt::TabFocusReason);
        pane.textFontSelector->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(panel.isVisible());
        QApplication::setActiveWindow(panel.dialog());
        c.close();
        EXPECT_FALSE(panel.isVisible());
        // The selector's window is active again and its selector has the focus back.
        QApplication::setActiveWindow(&pane);
        QCoreApplication::processEvents();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(panel.target(), pane.textFontSelector);
    }
    QTest::mouseClick(pane.fontButton, Qt::LeftButton);
    EXPECT_TRUE(panel.isVisible());
    panel.close();
    pane.outlineFontSelector->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(panel.isVisible());
    panel.close();
}

// Counts what a selector passes on.
struct CountingDelegate : FontSelectorViewDelegate {
    int calls = 0;
    void fontSelectorView(FontSelectorView *, const QFont &) override { ++calls; }
};

TEST(FontSelector, AnEqualChoiceChangesNothingAndTheSampleIsCentred) {
    FontSelectorView view;
    CountingDelegate delegate;
    view.setDelegate(&delegate);
    view.changeFont(view.selectedFont());
    EXPECT_EQ(delegate.calls, 0);
    QFont bigger = view.selectedFont();
    bigger.setPointSizeF(30);
    view.changeFont(bigger);
    EXPECT_EQ(delegate.calls, 1);

    view.resize(300, 60);
    for (double size : {8.0, 30.0}) {
        QFont font = view.selectedFont();
        font.setPointSizeF(size);
        view.setSelectedFont(font);
        const QSizeF used = QFontMetricsF(font).size(0, view.text());
        const QPointF origin = view.textOrigin();
        EXPECT_NEAR(origin.x() * 2 + used.width(), 300, 1.01);
        EXPECT_NEAR(origin.y() * 2 + used.height(), 60, 1.01);
    }
}

TEST(VerticalAlignedLabel, AShortTextIsCentredAndATallOneKeepsItsRectangle) {
    VerticalAlignedLabel label(QStringLiteral("One line"));
    label.resize(200, 100);
    const QRect r = label.titleRectForBounds(label.rect());
    const int h = label.fontMetrics().height();
    EXPECT_NEAR(r.top(), (100 - h) / 2, 1);
    EXPECT_NEAR(r.height(), h, 1);
    label.setText(QStringLiteral("many words that wrap over many lines in a narrow label, again and again"));
    label.resize(60, 20);
    EXPECT_EQ(label.titleRectForBounds(label.rect()), label.rect());
}

TEST(PreferencesWindow, OpensAtAPaneAndRemembersTheLastOne) {
    PreferencesWindowController *window = PreferencesWindowController::instance();
    // Five panes in order, each a checkable toolbar button with a picture of its own.
    QStringList ids;
    for (PreferencesPane *pane : window->panes()) {
        ids << pane->paneIdentifier();
        EXPECT_FALSE(pane->paneToolbarImage().isNull());
        EXPECT_FALSE(pane->paneResizesWidth() || pane->paneResizesHeight());
    }
    EXPECT_EQ(ids,
              (QStringList{"GeneralOptions", "SnapOptions", "GlobalFonts", "ImageOptions", "Maintenance"}));

    showPreferences(QStringLiteral("GlobalFonts"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->currentPaneIdentifier(), QStringLiteral("GlobalFonts"));
    EXPECT_EQ(window->windowTitle(), localizedString(QStringLiteral("global_fonts_tab_title")));
    EXPECT_GE(window->width(), PreferencesWindowController::MinimumWidth);
    EXPECT_TRUE(FontPanel::shared().isVisible());
    const QToolBar *toolbar = window->findChild<QToolBar *>();
    ASSERT_TRUE(toolbar);
    int checked = 0;
    for (QAction *action : toolbar->actions())
        checked += action->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    window->close();
    EXPECT_FALSE(FontPanel::shared().isVisible());

    // The Preferences command later shows the pane shown last.
    showPreferences();
    EXPECT_EQ(window->currentPaneIdentifier(), QStringLiteral("GlobalFonts"));
    EXPECT_TRUE(FontPanel::shared().isVisible());

    // Switching panes: the font panel goes with the fonts pane; an unknown pane keeps the shown one.
    QAction *snap = window->findChild<QAction *>(QStringLiteral("SnapOptions"));
    ASSERT_TRUE(snap);
    snap->trigger();
    EXPECT_EQ(window->currentPaneIdentifier(), QStringLiteral("SnapOptions"));
    EXPECT_FALSE(FontPanel::shared().isVisible());
    showPreferences(QStringLiteral("NoSuchPane"));
    EXPECT_EQ(window->currentPaneIdentifier(), QStringLiteral("SnapOptions"));

    // Closing the window ends the editing in the shown pane.
    auto *snapPane = static_cast<SnapOptionsViewController *>(window->pane(QStringLiteral("SnapOptions")));
    snapPane->gridEdit->setText(QStringLiteral("44"));
    window->close();
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("Editor.Snap.GridSize")), 44);

    showPreferences(QStringLiteral("Maintenance"));
    auto *maintenance = static_cast<MaintenanceViewController *>(window->pane(QStringLiteral("Maintenance")));
    EXPECT_TRUE(maintenance->exportButton->text().endsWith(QChar(0x2026)));
    int exports = 0;
    QObject::connect(maintenance, &MaintenanceViewController::exportMindMapStore, [&] { ++exports; });
    maintenance->exportButton->click();
    EXPECT_EQ(exports, 1);
    window->close();
}

TEST(PreferencesWindow, OpensCentredOnTheScreenAndAStoredPlaceStaysOnIt) {
    // The rule, on a screen of two halves.
    const QRect area(0, 30, 1280, 770);
    const QSize size(600, 420);
    const QRect centred = PreferencesWindowController::placedFrame(QRect(QPoint(), size), area, true);
    EXPECT_EQ(centred.center(), area.center());
    struct Case {
        QPoint stored, placed;
    };
    for (const Case &c : {Case{{100, 200}, {100, 200}}, Case{{5000, 5000}, {680, 380}},
                          Case{{-900, -40}, {0, 30}}, Case{{1000, 700}, {680, 380}}}) {
        SCOPED_TRACE(testing::Message() << c.stored.x() << "," << c.stored.y());
        EXPECT_EQ(PreferencesWindowController::placedFrame(QRect(c.stored, size), area, false).topLeft(),
                  c.placed);
    }
    // A window larger than the area keeps its top left corner in it.
    EXPECT_EQ(
        PreferencesWindowController::placedFrame(QRect(QPoint(-50, -50), QSize(2000, 1000)), area, false)
            .topLeft(),
        area.topLeft());

    // The window itself: first shown in the middle of the screen, later where it was left, kept on screen.
    PreferencesWindowController *window = PreferencesWindowController::instance();
    window->close();
    defaults().removeObjectForKey(PreferencesWindowController::FrameKey);
    showPreferences(QStringLiteral("GeneralOptions"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect screen = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (frame.width() <= screen.width() && frame.height() <= screen.height()) {
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
        EXPECT_LE((frame.center() - screen.center()).manhattanLength(), 4);
    }
    window->close();
    EXPECT_FALSE(defaults().stringForKey(PreferencesWindowController::FrameKey).isEmpty());
    defaults().setString(PreferencesWindowController::FrameKey, QStringLiteral("9000 -9000"));
    showPreferences();
    EXPECT_TRUE(screen.contains(window->frameGeometry().topLeft()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y();
    window->close();
}

} // namespace

namespace {

// Saves each pane as the user sees it when QUORVIX_GRAB_DIR names a folder (a look, not a check).
TEST(PreferencesWindow, PanesDrawTheirControls) {
    PreferencesWindowController *window = PreferencesWindowController::instance();
    const QString folder = qEnvironmentVariable("QUORVIX_GRAB_DIR");
    for (PreferencesPane *pane : window->panes()) {
        showPreferences(pane->paneIdentifier());
        const QImage image = window->grab().toImage();
        // Something is drawn beyond the window's plain background.
        const QColor background = image.pixelColor(image.width() - 2, image.height() - 2);
        EXPECT_LT(countPixelsNear(image, image.rect(), background, 10),
                  image.width() * image.height() * 97 / 100)
            << pane->paneIdentifier().toStdString();
        if (!folder.isEmpty())
            image.save(folder + QLatin1Char('/') + pane->paneIdentifier() + QStringLiteral(".png"));
    }
    window->close();
}

// The panes' toolbar pictures are drawn in the palette's ink; another appearance chosen while the
// window is open draws them again, where they kept the old ink and all but vanished (light pictures
// on the light window after dark, dark ones on the dark window after light).
TEST(PreferencesWindow, ThePanePicturesTakeTheInkOfAnotherAppearance) {
    PreferencesWindowController *window = PreferencesWindowController::instance();
    const QPalette platform = QApplication::palette();
    // The darkest and the lightest drawn pixel of a pane's picture.
    const auto inkRange = [window](const char *pane) {
        QAction *action = window->findChild<QAction *>(QString::fromLatin1(pane));
        EXPECT_NE(action, nullptr);
        const QImage image = action ? action->icon().pixmap(32, 32).toImage() : QImage();
        int darkest = 255, lightest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > 200) {
                    darkest = std::min(darkest, pixel.lightness());
                    lightest = std::max(lightest, pixel.lightness());
                }
        return std::pair(darkest, lightest);
    };
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette(dark ? QColor(40, 40, 40) : QColor(236, 236, 236));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        QApplication::setPalette(palette);
        QApplication::processEvents();
        for (const char *pane : {"GeneralOptions", "SnapOptions", "GlobalFonts", "ImageOptions", "Maintenance"}) {
            SCOPED_TRACE(pane);
            const auto [darkest, lightest] = inkRange(pane);
            if (dark)
                EXPECT_GT(darkest, 150);
            else
                EXPECT_LT(lightest, 100);
        }
    }
    QApplication::setPalette(platform);
}

} // namespace
