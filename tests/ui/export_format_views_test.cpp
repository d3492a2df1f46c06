// The export format accessories: the export-to-cloud view, the save panel's
// file type selector and the slides export view.
#include <gtest/gtest.h>

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "formats/document/export_formats.h"
#include "formats/ui/export_format_view_controller.h"
#include "formats/ui/export_save_panel.h"
#include "formats/ui/file_type_selector_controller.h"
#include "formats/ui/image_export_options.h"
#include "formats/ui/image_export_quality.h"
#include "formats/ui/slides_export_view_controller.h"
#include "platform/user_defaults.h"
#include "support/test_support.h"
#include "ui_test_support.h"

using namespace quorvix;

namespace {

// The views and the selector take their first format, quality and extension from the user
// defaults, so these are cleared before each test to make the expected starting values hold.
class ExportFormatViewsTest : public ::testing::Test {
protected:
    void SetUp() override { test::clearUserDefaults(); }
};

// Sized so that the quality decides whether a PNG can be made. At 4 bytes a pixel it needs
// 480,000,000 bytes at 1× and 1,920,000,000 at 2×, which are accepted, but 4,320,000,000 at 3×,
// which is refused.
const QSizeF bigMap(12000, 10000);

} // namespace

TEST_F(ExportFormatViewsTest, DensityTagsGiveTheirScaleFactorsInEveryView) {
    // The scale factor is half the tag: 3 gives 1.5 and 6 gives 3.0. There is no tag 5, so index
    // and tag drift apart at the last entry and neither can be computed from the other by a fixed
    // offset.
    const struct {
        int index;
        int tag;
        double scale;
    } cases[] = {{0, 2, 1.0}, {1, 3, 1.5}, {2, 4, 2.0}, {3, 6, 3.0}};
    // A default-constructed QSizeF is invalid, which here means that the map has no selection.
    ExportFormatViewController exportView(QSizeF(100, 100), QSizeF());
    FileTypeSelectorController selector(QSizeF(100, 100), QSizeF());
    SlidesExportViewController slides;
    EXPECT_EQ(slides.selectedImageQuality(), 2);
    EXPECT_EQ(exportView.selectedImageQuality(), 2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        exportView.imageOptions()->qualityPopup()->setCurrentIndex(c.index);
        selector.imageOptions()->qualityPopup()->setCurrentIndex(c.index);
        slides.qualityPopup()->setCurrentIndex(c.index);
        EXPECT_EQ(exportView.selectedImageQuality(), c.tag);
        // Comparing doubles for equality is sound here, as 1.0, 1.5, 2.0 and 3.0 all have exact
        // binary forms.
        EXPECT_EQ(exportView.imageScaleFactor(), c.scale);
        EXPECT_EQ(selector.imageScaleFactor(), c.scale);
        EXPECT_EQ(slides.selectedImageQuality(), c.tag);
        EXPECT_EQ(slides.imageScaleFactor(), c.scale);
    }
    // A popup without entries has no current tag to read; the answer then falls back to 2, the tag
    // of the plain 1× scale.
    QComboBox empty;
    EXPECT_EQ(selectedImageQuality(&empty), 2);
}

TEST_F(ExportFormatViewsTest, FormatRadiosCarryTheirFormatsAndOfferTheSelectionRangeByFormat) {
    ExportFormatViewController withSelection(QSizeF(400, 300), QSizeF(100, 80));
    // A selection of zero size counts as no selection, so the range radio must stay disabled even
    // for the formats that could export one.
    ExportFormatViewController withoutSelection(QSizeF(400, 300), QSizeF(0, 0));
    EXPECT_EQ(withSelection.selectedExportFormat(), ExportFormatPdf); // no stored format: PDF, no radio on
    for (QRadioButton *radio : withSelection.formatRadios())
        EXPECT_FALSE(radio->isChecked());

    // The rows follow the order of formatRadios(), because the loop pairs them by index. The
    // selection column says whether the format can export only a part of the map, the bitmap
    // column whether quality and pixel size matter to it.
    const struct {
        int format;
        bool selection;
        bool bitmap;
    } cases[] = {{ExportFormatPdf, true, false}, {ExportFormatPng, true, true},
                 {ExportFormatEps, true, false}, {ExportFormatHtml, true, false},
                 {ExportFormatTxt, true, false}, {ExportFormatOpml, false, false},
                 {ExportFormatMm, false, false}};
    ASSERT_EQ(withSelection.formatRadios().size(), 7);
    test::grabWidget(&withSelection, QStringLiteral("export_format_view"));
    for (int i = 0; i < 7; ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.format);
        QRadioButton *radio = withSelection.formatRadios().at(i);
        // A checked radio button in an exclusive group ignores setChecked(false), so the selection
        // range picked for TXT can still be on when OPML is clicked. The view itself has to move
        // the range back to the whole map, or a disabled radio would stay checked.
        withSelection.imageOptions()->rangeSelectionRadio()->setChecked(c.selection);
        QTest::mouseClick(radio, Qt::LeftButton);
        EXPECT_EQ(withSelection.selectedExportFormat(), c.format);
        EXPECT_EQ(withSelection.imageOptions()->rangeSelectionRadio()->isEnabled(), c.selection);
        if (!c.selection) {
            EXPECT_TRUE(withSelection.imageOptions()->rangeMindMapRadio()->isChecked());
        }
        // isVisibleTo() asks whether the widget would show if the view did, so the answer does not
        // depend on the view being open on screen.
        EXPECT_EQ(withSelection.imageOptions()->qualityPopup()->isVisibleTo(&withSelection), c.bitmap);
        EXPECT_EQ(withSelection.imageOptions()->sizeLabel()->isVisibleTo(&withSelection), c.bitmap);

        // The second view is switched with setChecked() instead of a mouse click, so the range
        // rule has to follow the radio's state and not only real clicks.
        withoutSelection.formatRadios().at(i)->setChecked(true);
        EXPECT_FALSE(withoutSelection.imageOptions()->rangeSelectionRadio()->isEnabled());
        EXPECT_FALSE(withoutSelection.selectionOnly());
    }
}

TEST_F(ExportFormatViewsTest, APictureTooLargeToMakeDisablesOkAndTurnsTheSizeLabelRed) {
    ExportFormatViewController view(bigMap, QSizeF());
    // The view enables and disables a button handed to it from outside, so a bare QPushButton is
    // enough to watch what it decides.
    QPushButton ok;
    view.setOkButton(&ok);
    view.formatRadio(ExportFormatPng)->setChecked(true);
    EXPECT_TRUE(ok.isEnabled());
    view.imageOptions()->qualityPopup()->setCurrentIndex(2); // 2×: 24000 × 20000 × 4 fits
    EXPECT_TRUE(ok.isEnabled());
    view.imageOptions()->qualityPopup()->setCurrentIndex(3); // 3×: 4,320,000,000 bytes
    EXPECT_FALSE(ok.isEnabled());
    QLabel *size = view.imageOptions()->sizeLabel();
    // 12000 points at 3× make 36000 pixels. The line break shows that the warning is added below
    // the size and does not replace it, so the user still sees how large the picture would be.
    EXPECT_TRUE(size->text().contains(QStringLiteral("36000")));
    EXPECT_TRUE(size->text().contains(QLatin1Char('\n')));
    EXPECT_EQ(size->palette().color(QPalette::WindowText), tooLargeLabelColor());

    const QImage image = test::grabWidget(&view, QStringLiteral("export_format_view_too_large"));
    // The red second line shows in the lower part of the picture.
    EXPECT_GT(test::countPixelsNear(image, QRect(0, image.height() / 2, image.width(), image.height() / 2),
                                    tooLargeLabelColor(), 90),
              20);

    // The size limit concerns bitmaps only. Going back to PDF must enable OK again although the
    // quality popup still stands at 3×.
    view.formatRadio(ExportFormatPdf)->setChecked(true);
    EXPECT_TRUE(ok.isEnabled());
    EXPECT_FALSE(size->isVisibleTo(&view));
}

TEST_F(ExportFormatViewsTest, TheSizeLabelShowsTheWholePixelsTheExportWrites) {
    // Fractional sizes show where the rounding happens. At 3× the height is 442.455 × 3 =
    // 1327.365, so 1327 pixels; rounding to 442 before scaling would give 1326.
    const QSizeF points(871.932708333, 442.455);
    ExportFormatViewController view(points, QSizeF());
    view.formatRadio(ExportFormatPng)->setChecked(true);
    QComboBox *quality = view.imageOptions()->qualityPopup();
    for (int index = 0; index < quality->count(); ++index) {
        quality->setCurrentIndex(index);
        const double scale = view.imageOptions()->imageScaleFactor();
        SCOPED_TRACE(scale);
        const QString text = view.imageOptions()->sizeLabel()->text();
        // The expected numbers are cast to integers so that arg() writes them without an exponent
        // or decimals: "872 × 442" at 1×.
        EXPECT_TRUE(text.contains(QStringLiteral("%1 × %2")
                                      .arg(qint64(std::round(points.width() * scale)))
                                      .arg(qint64(std::round(points.height() * scale)))))
            << text.toStdString();
        // The check above would also find "872 × 442" inside "872 × 442.455", so only the absence
        // of a dot proves that whole pixels are shown.
        EXPECT_FALSE(text.contains(QLatin1Char('.'))) << text.toStdString();
    }
}

TEST_F(ExportFormatViewsTest, CommittedChoicesComeBackInTheNextView) {
    {
        // This view is destroyed at the end of the block, so the one built below can learn of the
        // choices only from the user defaults.
        ExportFormatViewController view(QSizeF(100, 100), QSizeF(10, 10));
        view.formatRadio(ExportFormatPng)->setChecked(true);
        view.imageOptions()->qualityPopup()->setCurrentIndex(2);
        view.imageOptions()->transparentCheck()->setChecked(true);
        view.imageOptions()->rangeSelectionRadio()->setChecked(true);
        view.commitSelectedFormat();
    }
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The stored values are compared as plain numbers, so renumbering the formats would fail here
    // instead of silently changing what saved settings mean. The quality is stored as its tag, 4,
    // not as its popup index, 2.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("ExportFormatViewController.ExportFormat")), 2);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("ExportFormatViewController.ExportQuality")), 4);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ExportFormatViewController.TransparentBkGnd")));
    ExportFormatViewController again(QSizeF(100, 100), QSizeF(10, 10));
    EXPECT_EQ(again.selectedExportFormat(), ExportFormatPng);
    EXPECT_EQ(again.selectedImageQuality(), 4);
    EXPECT_TRUE(again.transparentBackground());
    EXPECT_FALSE(again.selectionOnly()); // the range always starts at the whole map
}

TEST_F(ExportFormatViewsTest, FileTypeSelectorRestrictsTheSavePanelAndShowsImageOptionsForBitmaps) {
    // Only PNG and TIFF get the image options. The selection range is open to every type except
    // qvrx, opml and mm, which take the whole map.
    const struct {
        const char *extension;
        bool imageOptions;
        bool selection;
    } cases[] = {{"qvrx", false, false}, {"pdf", false, true},   {"png", true, true},
                 {"eps", false, true},   {"tiff", true, true},   {"html", false, true},
                 {"txt", false, true},   {"opml", false, false}, {"mm", false, false}};
    ExportSavePanel panel;
    auto *selector = new FileTypeSelectorController(QSizeF(500, 400), QSizeF(100, 50));
    panel.setAccessoryView(selector);
    EXPECT_TRUE(selector->selectedExtension().isEmpty()); // no panel yet
    // Connecting the panel is what makes the selector choose a type; with nothing stored that is
    // PDF.
    selector->setSavePanel(&panel);
    EXPECT_EQ(selector->selectedExtension(), QStringLiteral("pdf"));
    EXPECT_EQ(selector->fileExtensions().size(), 9);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extension);
        // This check is fatal because after a failed switch the lines below would test the type
        // chosen in the round before.
        ASSERT_TRUE(selector->selectExtension(QString::fromLatin1(c.extension)));
        EXPECT_EQ(selector->selectedExtension(), QLatin1String(c.extension));
        // The panel gets one filter at a time, the one of the chosen type, so the files listed and
        // the suffix added to a bare name cannot disagree. Only the pattern is compared, for
        // example "(*.png)", leaving the describing text free to change.
        ASSERT_EQ(panel.nameFilters().size(), 1);
        EXPECT_TRUE(
            panel.nameFilters().first().endsWith(QStringLiteral("(*.%1)").arg(QLatin1String(c.extension))));
        EXPECT_EQ(panel.defaultSuffix(), QLatin1String(c.extension));
        EXPECT_EQ(selector->imageOptions()->qualityPopup()->isVisibleTo(selector), c.imageOptions);
        EXPECT_EQ(selector->imageOptions()->transparentCheck()->isVisibleTo(selector), c.imageOptions);
        EXPECT_EQ(selector->imageOptions()->rangeSelectionRadio()->isEnabled(), c.selection);
    }
    test::grabWidget(&panel, QStringLiteral("export_save_panel"), QSize(760, 560));
}

// The stored extension is the one of the file last exported, as the user typed it.
TEST_F(ExportFormatViewsTest, FileTypeSelectorTakesAStoredExtensionInAnyCaseAndFallsBackToPdf) {
    // The first two values cannot be used, one being a number and the other a type that is not
    // offered, and both lead to PDF. The mixed-case ones must come back in the selector's own
    // lower-case spelling.
    const QVariant stored[] = {QVariant(42), QVariant(QStringLiteral("docx")), QVariant(QStringLiteral("tiff")),
                               QVariant(QStringLiteral("PNG")), QVariant(QStringLiteral("Html"))};
    const char *expected[] = {"pdf", "pdf", "tiff", "png", "html"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("export.format.type.extension"),
                                                       stored[i]);
        ExportSavePanel panel;
        // Here the selector is only connected to the panel, not installed as its accessory, so it
        // can live on the stack. Declared after the panel, it is destroyed before it.
        FileTypeSelectorController selector(QSizeF(10, 10), QSizeF());
        selector.setSavePanel(&panel);
        EXPECT_EQ(selector.selectedExtension(), QLatin1String(expected[i]));
    }
}

TEST_F(ExportFormatViewsTest, TheSavePanelRefusesAPictureTooLargeToMake) {
    ExportSavePanel panel;
    auto *selector = new FileTypeSelectorController(bigMap, QSizeF());
    panel.setAccessoryView(selector);
    selector->setSavePanel(&panel);
    // The name is typed before the type changes, so the switch to PNG has an ending to replace:
    // "map.pdf" becomes "map.png".
    panel.setFileNameText(QStringLiteral("map.pdf"));
    selector->selectExtension(QStringLiteral("png"));
    EXPECT_EQ(panel.fileNameText(), QStringLiteral("map.png"));
    EXPECT_TRUE(panel.saveButton()->isEnabled());
    // The file name stays valid; only the 3× scale makes the picture too large, and the selector
    // has to pass that on to the panel's save button.
    selector->imageOptions()->qualityPopup()->setCurrentIndex(3);
    EXPECT_FALSE(selector->canExport());
    EXPECT_FALSE(panel.saveButton()->isEnabled());
    panel.setFileNameText(QStringLiteral("other.png")); // typing does not enable it again
    EXPECT_FALSE(panel.saveButton()->isEnabled());
    // A PDF has no pixel limit, so the button comes back although 3× is still selected.
    selector->selectExtension(QStringLiteral("pdf"));
    EXPECT_TRUE(selector->canExport());
    EXPECT_TRUE(panel.saveButton()->isEnabled());

    selector->commitSelectedExportFormat(QStringLiteral("pdf"));
    EXPECT_EQ(
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("export.format.type.extension")),
        QStringLiteral("pdf"));
    // The quality is committed together with the extension even though a PDF does not use it:
    // index 3 is stored as its tag, 6.
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("export.image.quality")), 6);
}
