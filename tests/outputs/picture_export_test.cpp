// Pictures of a map: the PDF page with its links, EPS, the bitmaps drawn in
// bands, the size refusal, cancellation and atomic files. Judged by pdfinfo,
// qpdf, pdftoppm, ghostscript, identify and tiffinfo.
#include "output_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

#include "formats/document/export_formats.h"
#include "formats/outputs/mind_map_exporter.h"
#include "formats/outputs/pdf_link_annotator.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/rendering/mind_map_rendering_view.h"
#include "layout/rendering/render_progress.h"
#include "model/feedback_center.h"
#include "model/mind_map_relation.h"
#include "model/node_group.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"
#include "styles/mind_map_style.h"
#include "styles/relation_style.h"

namespace quorvix::test {
namespace {

// Exports maps as PDF, EPS, PNG, TIFF and JPEG and judges the results by decoding them or by
// asking outside tools. buildLinkedMap() serves the link and size tests, buildTallMap() the tests
// that need a tall picture of many bands. Expected sizes and positions are derived from the map's
// image bounds, in map units, with a scale: usually 0.54 points a unit for PDF pages, and the
// scale factor for bitmaps. Band size and feedback delegate are shared by the whole program, so
// the tests that change them reset them. Failed exports must report an error and leave an existing
// file as it was.
class PictureExportTest : public OutputTest {
protected:
    // A theme with three linked children; the links' topics and the map's area.
    void buildLinkedMap() {
        // Web and mail carry addresses that a PDF keeps as live links; the javascript and file
        // addresses are there to be left out.
        theme = topic(nullptr, QStringLiteral("Theme"), QPointF(0, 0));
        web = topic(theme, QStringLiteral("Web"), QPointF(300, -120));
        web->linkToURL(QStringLiteral("https://example.org/page?a=1"));
        mail = topic(theme, QStringLiteral("Mail"), QPointF(300, 0));
        mail->linkToURL(QStringLiteral("mailto:someone@example.org"));
        script = topic(theme, QStringLiteral("Script"), QPointF(300, 120));
        script->linkToURL(QStringLiteral("javascript:alert(1)"));
        file = topic(theme, QStringLiteral("File"), QPointF(-300, 60));
        file->linkToURL(QStringLiteral("file:///etc/passwd"));
        map.validateElementStates();
    }
    // A tall map with lines, a group and a branch border, so that a picture of it
    // at scale `scale` has many bands.
    void buildTallMap() {
        theme = topic(nullptr, QStringLiteral("Tall theme"), QPointF(0, 0));
        theme->setCustomFillColor(Color::fromRgb(0.9, 0.2, 0.2), std::nullopt, std::nullopt);
        QList<MindMapNode *> grouped;
        for (int i = 0; i < 40; ++i) {
            // Rows 45 units apart run from y = -900 to -900 + 39 * 45 = 855, which makes the
            // picture tall.
            MindMapNode *child = topic(theme, QStringLiteral("Child %1").arg(i), QPointF(260, -900 + i * 45));
            // Picks children 0, 7, 14, 21, 28 and 35, so the group's members are spread over
            // nearly the whole height.
            if (i % 7 == 0)
                grouped.append(child);
        }
        theme->children().at(3)->assureHullStyle();
        map.createNodeGroupLoading(grouped);
        map.validateElementStates();
    }
    // Every link annotation qpdf finds in the file, with its address and rectangle (PDF space, y up).
    static QMap<QString, QRectF> linkAnnotations(const QString &file) {
        QMap<QString, QRectF> links;
        // In qpdf's JSON the "qpdf" entry is an array of two: a header and then the map of
        // objects, keyed by object number.
        const QJsonObject objects =
            qpdfJson(file).object().value(QStringLiteral("qpdf")).toArray().at(1).toObject();
        for (const QJsonValue &value : objects) {
            // Stream objects have no "value" entry; they give an empty object here and are skipped
            // by the subtype test.
            const QJsonObject object = value.toObject().value(QStringLiteral("value")).toObject();
            if (object.value(QStringLiteral("/Subtype")).toString() != QStringLiteral("/Link"))
                continue;
            const QJsonArray r = object.value(QStringLiteral("/Rect")).toArray();
            const QString uri =
                object.value(QStringLiteral("/A")).toObject().value(QStringLiteral("/URI")).toString();
            // mid(2) removes the two-character prefix ("u:") that qpdf puts before a string. An
            // address used twice would keep the last rectangle found.
            links.insert(uri.mid(2), QRectF(QPointF(r[0].toDouble(), r[1].toDouble()),
                                            QPointF(r[2].toDouble(), r[3].toDouble())));
        }
        return links;
    }
    // Pixels of two pictures of one size that differ by more than rounding.
    static qint64 differingPixels(const QImage &one, const QImage &other) {
        // Both are brought to one pixel format first, so the streamed and the drawn picture can be
        // compared whatever they are stored as. The size is taken from the first picture; callers
        // check that the sizes match.
        const QImage a = one.convertToFormat(QImage::Format_ARGB32);
        const QImage b = other.convertToFormat(QImage::Format_ARGB32);
        qint64 differing = 0;
        // Differences of up to 2 in alpha and up to 6 in red, green and blue together pass: 2 + 2
        // + 2 is rounding, 3 + 2 + 2 counts as a differing pixel.
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 2 ||
                    !nearColor(a.pixelColor(x, y), b.pixelColor(x, y), 6))
                    ++differing;
        return differing;
    }
    static QImage readPng(const QByteArray &data) {
        QImage image;
        image.loadFromData(data, "PNG");
        return image;
    }

    MindMapNode *theme = nullptr, *web = nullptr, *mail = nullptr, *script = nullptr, *file = nullptr;
};

TEST_F(PictureExportTest, PdfPageAtPointsPerUnitWithLinksOverTheLinkedTopics) {
    buildLinkedMap();
    // A document beside the map: a file to the program, no web address.
    topic(theme, QStringLiteral("Document"), QPointF(-300, -60))->linkToURL(QStringLiteral("report.pdf"));
    map.validateElementStates();
    MindMapRenderingView view(&map, false);
    const QRectF b = MindMapPainter::visualAreaToImageBounds(view.paintSelection()->visualArea());
    EXPECT_NEAR(view.bounds().width(), b.width() * 0.54, 1e-9);
    EXPECT_NEAR(view.bounds().height(), b.height() * 0.54, 1e-9);

    QuorvixError error;
    const QByteArray pdf = MindMapExporter::pdfDataWithMindMap(&map, false, &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.failureReason.toStdString();
    ASSERT_TRUE(MindMapExporter::writeDataToFile(pdf, path("map.pdf")));
    EXPECT_EQ(pdfInfo(path("map.pdf"), QStringLiteral("Pages")), QStringLiteral("1"));
    // The page takes the next whole point, so a view of 540.2 points makes a page of 541.
    EXPECT_EQ(
        pdfInfo(path("map.pdf"), QStringLiteral("Page size")),
        QStringLiteral("%1 x %2 pts").arg(std::ceil(b.width() * 0.54)).arg(std::ceil(b.height() * 0.54)));

    const QMap<QString, QRectF> links = linkAnnotations(path("map.pdf"));
    // Only web and mail addresses are live; the others stay drawn icons.
    EXPECT_EQ(links.keys(), QStringList({QStringLiteral("https://example.org/page?a=1"),
                                         QStringLiteral("mailto:someone@example.org")}));
    // PDF measures y upwards from the foot of the page, so positions are subtracted from the
    // rounded page height before going back to map units.
    const double pageHeight = std::ceil(b.height() * 0.54);
    for (MindMapNode *node : {web, mail}) {
        const QString url = node == web ? QStringLiteral("https://example.org/page?a=1")
                                        : QStringLiteral("mailto:someone@example.org");
        // For a link centred at (108, 100) on a page 300 points high the sums below give 108 /
        // 0.54 = 200 and (300 - 100) / 0.54 = 370.4 units from the corner of the image bounds.
        const QRectF inPdf = links.value(url);
        // Back to map units: the link lies inside its topic.
        const QPointF centre((inPdf.center().x()) / 0.54 + b.x(),
                             (pageHeight - inPdf.center().y()) / 0.54 + b.y());
        EXPECT_TRUE(node->bounds().contains(centre)) << url.toStdString();
        EXPECT_GT(inPdf.width(), 2);
    }
}

TEST_F(PictureExportTest, AnnotatorKeepsOnlyWebAndMailAddresses) {
    buildLinkedMap();
    MindMapRenderingView view(&map, false);
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(view.writePdf(&buffer, nullptr, nullptr));
    const QList<PdfLinkArea> areas = {{QRectF(10, 10, 20, 20), QUrl(QStringLiteral("javascript:alert(1)"))},
                                      {QRectF(10, 40, 20, 20), QUrl(QStringLiteral("file:///etc/passwd"))},
                                      {QRectF(10, 70, 20, 20), QUrl(QStringLiteral("x-app://open"))}};
    // With no address left to add, the very bytes passed in are expected back, not a rewritten
    // file.
    EXPECT_EQ(PdfLinkAnnotator::addLinkAnnotations(pdf, 0, areas), pdf);
    QuorvixError error;
    // Data that is no PDF fails even with an acceptable address: a null result, with the reason in
    // error.
    EXPECT_TRUE(
        PdfLinkAnnotator::addLinkAnnotations(
            QByteArray("not a pdf"), 0, {{QRectF(0, 0, 5, 5), QUrl(QStringLiteral("https://a.b"))}}, &error)
            .isNull());
    EXPECT_FALSE(error.isNull());
}

// A mail link of the PDF carries only the fields of a message, as the program itself would hand it
// to the mail program: a field naming a file to attach never reaches a reader's mail program.
TEST_F(PictureExportTest, MailLinksOfThePdfKeepOnlyTheFieldsOfAMessage) {
    buildLinkedMap();
    mail->linkToURL(
        QStringLiteral("mailto:someone@example.org?subject=Map&attach=/home/someone/.ssh/id_rsa"));
    // %3F is an encoded question mark, so the field stands in the address part and has to be cut
    // off there too.
    web->linkToURL(QStringLiteral("mailto:other@example.org%3Fattachment=/etc/passwd"));
    map.validateElementStates();
    QuorvixError error;
    const QByteArray pdf = MindMapExporter::pdfDataWithMindMap(&map, false, &error);
    ASSERT_TRUE(MindMapExporter::writeDataToFile(pdf, path("mail.pdf"), &error))
        << error.failureReason.toStdString();
    // QMap returns its keys sorted, so the order here is by address and not by topic.
    EXPECT_EQ(linkAnnotations(path("mail.pdf")).keys(),
              QStringList({QStringLiteral("mailto:other@example.org"),
                           QStringLiteral("mailto:someone@example.org?subject=Map")}));
}

// Readers keep a PDF page to 200 inches a side (14,400 points) and refuse or clip a larger one
// (Ghostscript stops with an error): a map too large for that is drawn smaller on a page within
// the limit, whole and with its links.
TEST_F(PictureExportTest, AMapLargerThanAPdfPageMayBeIsDrawnWholeOnAPageWithinTheLimit) {
    constexpr int Topics = 20000;
    theme = topic(nullptr, QStringLiteral("Theme"), QPointF(0, 0));
    MindMapNode *last = nullptr;
    // Counts from 1, so there are 19,999 children and the theme makes 20,000 topics. The last lies
    // at y = 19,999 * 40 = 799,960.
    for (int i = 1; i < Topics; ++i)
        last = topic(theme, QStringLiteral("Topic %1").arg(i), QPointF(i % 2 ? 400 : 700, i * 40.0));
    last->linkToURL(QStringLiteral("https://example.org/last"));
    map.validateElementStates();
    MindMapRenderingView view(&map, false);
    const QRectF b = MindMapPainter::visualAreaToImageBounds(view.paintSelection()->visualArea());
    ASSERT_GT(b.height() * 0.54, 14400 * 20); // as the map would be at its usual scale

    QuorvixError error;
    ASSERT_TRUE(MindMapExporter::exportToFile(&map, ExportFormatPdf, MindMapExportOptions(),
                                              path("large.pdf"), &error))
        << error.failureReason.toStdString();
    const QStringList size = pdfInfo(path("large.pdf"), QStringLiteral("Page size")).split(u' ');
    ASSERT_EQ(size.size(), 4);
    const double width = size[0].toDouble(), height = size[2].toDouble();
    EXPECT_EQ(height, 14400);
    // One scale for both directions: the narrow side shrinks with the long one and the map is not
    // distorted.
    EXPECT_NEAR(width / height, b.width() / b.height(), 0.01);

    // Ghostscript takes the page (a larger one stops it with an error).
    tool(QStringLiteral("gs"),
         {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
          QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=bbox"), path("large.pdf")});
    // Every topic is on the page where the map has it, its text whole, the last one at the foot.
    const double scale = height / b.height(); // points a map unit
    for (int i : {1, Topics / 2, Topics - 1}) {
        MindMapNode *node = theme->children().at(i - 1).get();
        // Distance from the top of the page, as pdftotext counts it. The scale is about 14,400 /
        // 800,000 = 0.018, so topics follow each other every 0.72 points and the strip of 5 points
        // read below holds several of them.
        const double top = (node->bounds().top() - b.y()) * scale;
        const ToolResult text =
            tool(QStringLiteral("pdftotext"),
                 {QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"),
                  QString::number(int(top) - 2), QStringLiteral("-W"), QString::number(int(width) + 1),
                  QStringLiteral("-H"), QStringLiteral("5"), path("large.pdf"), QStringLiteral("-")});
        // The line break after the number keeps Topic 1 from being found in the text of Topic 10.
        EXPECT_TRUE(text.out.contains(QStringLiteral("Topic %1\n").arg(i).toUtf8()))
            << i << text.out.constData();
    }
    // At 9 dpi the 200 inches become 1800 rows, few enough to go through pixel by pixel.
    const QImage page = pdfPage(path("large.pdf"), 1, 9);
    ASSERT_FALSE(page.isNull());
    // The lowest row with a pixel unlike the corner, which is taken as background; it must lie in
    // the last hundredth of the page.
    int lowestDrawn = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (!nearColor(page.pixelColor(x, y), page.pixelColor(0, 0), 60))
                lowestDrawn = y;
    EXPECT_GT(lowestDrawn, page.height() * 0.99);

    // The link lies over its topic, at the page's scale.
    const QRectF link = linkAnnotations(path("large.pdf")).value(QStringLiteral("https://example.org/last"));
    ASSERT_FALSE(link.isEmpty());
    const QPointF centre(link.center().x() / scale + b.x(), (height - link.center().y()) / scale + b.y());
    EXPECT_TRUE(last->bounds().contains(centre)) << centre.x() << ", " << centre.y();
}

TEST_F(PictureExportTest, EpsHasABoundingBoxInsideThePage) {
    buildLinkedMap();
    QuorvixError error;
    const QByteArray eps = MindMapExporter::epsDataWithMindMap(&map, false, &error);
    ASSERT_TRUE(eps.startsWith("%!PS-Adobe-3.0 EPSF-3.0")) << error.failureReason.toStdString();
    ASSERT_TRUE(MindMapExporter::writeDataToFile(eps, path("map.eps")));
    MindMapRenderingView view(&map, false);
    // The bbox device draws no picture; it prints the box of the marks on the error stream, which
    // is why err is read here.
    const ToolResult bbox = runTool(
        QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                               QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=bbox"), path("map.eps")});
    ASSERT_TRUE(toolAvailable(QStringLiteral("gs")));
    // The first line is "%%BoundingBox:" and four numbers, left, bottom, right and top, hence five
    // fields.
    const QList<QByteArray> fields = bbox.err.split('\n').first().split(' ');
    ASSERT_EQ(fields.size(), 5) << bbox.err.constData();
    const QRectF drawn(QPointF(fields[1].toDouble(), fields[2].toDouble()),
                       QPointF(fields[3].toDouble(), fields[4].toDouble()));
    // The map's topics lie well inside the page (whose margin is 30 units, 16 points).
    EXPECT_GE(drawn.left(), 0);
    EXPECT_LE(drawn.right(), std::ceil(view.bounds().width()));
    // Guards against a picture drawn much too small or cut off, which would still lie inside the
    // page.
    EXPECT_GT(drawn.width(), view.bounds().width() * 0.5);
    EXPECT_GT(drawn.height(), view.bounds().height() * 0.5);
}

TEST_F(PictureExportTest, BitmapSizesByScaleAndFileType) {
    buildLinkedMap();
    const QRectF b = MindMapPainter::visualAreaToImageBounds(map.getVisualArea(false));
    struct Case {
        const char *type;
        double scale;
    };
    for (const Case &c : {Case{"png", 1.0}, Case{"png", 1.5}, Case{"tiff", 2.0}, Case{"jpeg", 1.0}}) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.scale));
        MindMapExportOptions options;
        options.setScaleFactor(c.scale);
        const QString file = path(QStringLiteral("map-%1.%2").arg(c.scale).arg(QString::fromLatin1(c.type)));
        QuorvixError error;
        ASSERT_TRUE(MindMapExporter::exportBitmapToFile(&map, c.type, options, file, &error))
            << error.failureReason.toStdString();
        // Pixels are rounded to the nearest whole number: 333 units at scale 1.5 are 499.5 and so
        // 500.
        const QString expected = QStringLiteral("%1x%2")
                                     .arg(std::round(b.width() * c.scale))
                                     .arg(std::round(b.height() * c.scale));
        const ToolResult identify =
            tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), file});
        EXPECT_EQ(QString::fromUtf8(identify.out), expected);
        if (QByteArray(c.type) == "tiff") {
            const ToolResult info = tool(QStringLiteral("tiffinfo"), {file});
            EXPECT_TRUE(info.out.contains(QStringLiteral("Image Width: %1 Image Length: %2")
                                              .arg(std::round(b.width() * c.scale))
                                              .arg(std::round(b.height() * c.scale))
                                              .toUtf8()))
                << info.out.constData();
            // Lossless compression, not the raw pixels of an uncompressed file.
            EXPECT_TRUE(info.out.contains("Compression Scheme: LZW")) << info.out.constData();
        }
    }
}

TEST_F(PictureExportTest, BandedPngEqualsTheWholePictureAndKeepsTransparency) {
    buildTallMap();
    // The band size is a static setting, so it is kept here and set again at the end for the tests
    // that follow.
    const qint64 savedBand = MindMapRenderingView::bandBytes();
    MindMapRenderingView::setBandBytes(64 * 1024); // many bands, each a few rows
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        MindMapExportOptions options;
        options.setTransparentBackground(transparent);
        QuorvixError error;
        // The reference, drawn as one image; the PNG after it is written band by band and has to
        // match it within rounding.
        const QImage whole = MindMapRenderingView::createImageWithMindMap(&map, options, &error);
        ASSERT_FALSE(whole.isNull()) << error.failureReason.toStdString();
        const QByteArray png = MindMapRenderingView::bitmapDataWithMindMap(&map, "png", options, &error);
        const QImage streamed = readPng(png);
        ASSERT_FALSE(streamed.isNull()) << "the PNG does not decode";
        ASSERT_EQ(streamed.size(), whole.size());
        // 64 KB divided by the bytes of a row gives the rows of a band. For a width of 800 that is
        // 65,536 / 3,200 = 20 rows, and a height of 1,900 makes 95 bands.
        EXPECT_GT(whole.height() / (64 * 1024 / (whole.width() * 4)), 10) << "too few bands to test";
        EXPECT_EQ(differingPixels(whole, streamed), 0);
        const QImage s = streamed.convertToFormat(QImage::Format_ARGB32);
        // The corner is background: clear, or the map's own colour.
        EXPECT_EQ(qAlpha(s.pixel(1, 1)), transparent ? 0 : 255);
        const QRectF b = MindMapPainter::visualAreaToImageBounds(map.getVisualArea(false));
        // A point 6 units inside the theme's left edge at half its height, not its centre, where
        // the text could be hit. At scale 1 a map unit is a pixel, so subtracting the bounds'
        // corner gives the pixel.
        const QPoint fill =
            (theme->bounds().center() + QPointF(-theme->bounds().width() / 2 + 6, 0) - b.topLeft()).toPoint();
        EXPECT_EQ(qAlpha(s.pixel(fill)), 255);
        EXPECT_TRUE(nearColor(s.pixelColor(fill), QColor::fromRgbF(0.9, 0.2, 0.2)));
    }
    MindMapRenderingView::setBandBytes(savedBand);
}

TEST_F(PictureExportTest, PictureBeyondFourGigabytesIsRefusedAndTheFileLeftAlone) {
    buildLinkedMap();
    const QRectF b = MindMapPainter::visualAreaToImageBounds(map.getVisualArea(false));
    // Scales that make the bounds 40000 x 30000 (refused) and 30000 x 30000 (allowed).
    MindMapExportOptions tooLarge;
    // A pixel takes 4 bytes and the scale counts twice in the area. With bounds of 1000 x 500
    // units, 1.2e9 pixels / 500,000 = 2400, whose root is a scale of about 49; that is 4.8e9
    // bytes, above 4 GB, while the second scale stays at 3.6e9.
    tooLarge.setScaleFactor(std::sqrt(4.8e9 / 4 / (b.width() * b.height())));
    MindMapExportOptions allowed;
    allowed.setScaleFactor(std::sqrt(3.6e9 / 4 / (b.width() * b.height())));
    EXPECT_TRUE(MindMapRenderingView::bitmapSize(&map, tooLarge).isEmpty());
    EXPECT_FALSE(MindMapRenderingView::bitmapSize(&map, allowed).isEmpty());

    QFile existing(path("keep.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old picture");
    existing.close();
    // Both formats aim at the same existing file, so either of them would spoil it if it were
    // overwritten before the size is checked.
    for (int format : {ExportFormatPng, ExportFormatTiff}) {
        QuorvixError error;
        EXPECT_FALSE(MindMapExporter::exportToFile(&map, format, tooLarge, path("keep.png"), &error));
        EXPECT_EQ(error.failureReason, localizedString(QStringLiteral("export_image_too_large_error")));
        EXPECT_TRUE(MindMapRenderingView::createImageWithMindMap(&map, tooLarge).isNull());
    }
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("old picture"));
    // A folder that cannot be written: a failure, not a silent success.
    QuorvixError error;
    EXPECT_FALSE(MindMapExporter::exportToFile(&map, ExportFormatPdf, MindMapExportOptions(),
                                               path("missing/folder/map.pdf"), &error));
    EXPECT_FALSE(error.isNull());
    // Empty data is refused too, and no file of zero length is left behind.
    EXPECT_FALSE(MindMapExporter::writeDataToFile(QByteArray(), path("empty.pdf")));
    EXPECT_FALSE(QFile::exists(path("empty.pdf")));
}

TEST_F(PictureExportTest, CopyAsImagePutsThePngOnTheClipboardOrSaysWhyItCannot) {
    buildLinkedMap();
    EditorNotificationRecorder notifications;
    Pasteboard &pasteboard = Pasteboard::generalPasteboard();
    pasteboard.setContents({{PasteboardTypeString, QByteArray("kept")}});

    map.copyAsImage();
    const QImage copied = QImage::fromData(pasteboard.dataForType(PasteboardTypePNG), "PNG");
    EXPECT_EQ(copied.size(), MindMapRenderingView::bitmapSize(&map, MindMapExportOptions()));
    EXPECT_TRUE(notifications.shown.isEmpty());

    // At scale 1 a map 40000 x 30000 points wide needs more than 4 GB: refused, and said so.
    topic(theme, QStringLiteral("Far"), QPointF(40000, 30000));
    // Set again after the first copy, to show that a refused copy leaves the clipboard as it was.
    pasteboard.setContents({{PasteboardTypeString, QByteArray("kept")}});
    map.copyAsImage();
    EXPECT_EQ(pasteboard.dataForType(PasteboardTypeString), QByteArray("kept"));
    EXPECT_FALSE(pasteboard.hasType(PasteboardTypePNG));
    EXPECT_EQ(notifications.shown,
              QStringList{localizedString(QStringLiteral("copy_as_image_failed_error")) + u'\n' +
                          localizedString(QStringLiteral("export_image_too_large_error"))});
}

TEST_F(PictureExportTest, CancelledRenderFailsAndLeavesTheFileAlone) {
    buildTallMap();
    const qint64 savedBand = MindMapRenderingView::bandBytes();
    // Small bands give the progress many steps; with a single band there would be no step at which
    // to stop.
    MindMapRenderingView::setBandBytes(64 * 1024);
    CancellingDelegate delegate;
    FeedbackCenter::feedbackCenter().setDelegate(&delegate);
    ASSERT_TRUE(MindMapExporter::writeDataToFile("old picture", path("keep.png")));
    {
        RenderProgress progress(QStringLiteral("Drawing"));
        delegate.render = &progress;
        QuorvixError error;
        EXPECT_FALSE(MindMapExporter::exportToFile(&map, ExportFormatPng, MindMapExportOptions(),
                                                   path("keep.png"), &error, &progress));
        EXPECT_EQ(error.failureReason, localizedString(QStringLiteral("export_cancelled_error")));
        EXPECT_LT(progress.fraction(), 1.0);
    }
    // The delegate is a local object, so the centre must let go of it before the test returns.
    FeedbackCenter::feedbackCenter().setDelegate(nullptr);
    MindMapRenderingView::setBandBytes(savedBand);
    EXPECT_GT(delegate.updates, 1);
    QFile kept(path("keep.png"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old picture"));
}

// A picture whose rows are wide for the band's bytes (a long chain laid out in a line) is drawn in
// bands of no more rows than those bytes hold, the first step of the progress being one band of
// all, and streams the pixels of the whole picture.
TEST_F(PictureExportTest, WideRowsAreDrawnInBandsNoLargerThanTheBandBytes) {
    buildLinkedMap();
    const MindMapExportOptions options;
    const QSize size = MindMapRenderingView::bitmapSize(&map, options);
    constexpr int rowsPerBand = 4;
    // Rounded up so that a last partial band counts: 301 rows give (301 + 3) / 4 = 76 bands.
    const int bands = (size.height() + rowsPerBand - 1) / rowsPerBand;
    ASSERT_GT(bands, 10);
    // Up to 100 bands make a step at least one percent, so the very first band is reported by
    // itself.
    ASSERT_LE(bands, 100) << "the progress reports each whole percent once";
    const qint64 savedBand = MindMapRenderingView::bandBytes();
    // Exactly four rows of 4 bytes a pixel; for a width of 900 that is 14,400 bytes.
    MindMapRenderingView::setBandBytes(qint64(size.width()) * 4 * rowsPerBand);
    CancellingDelegate delegate;
    FeedbackCenter::feedbackCenter().setDelegate(&delegate);
    QuorvixError error;
    QByteArray png;
    {
        RenderProgress progress(QStringLiteral("Drawing"));
        png = MindMapRenderingView::bitmapDataWithMindMap(&map, "png", options, &error, &progress);
    }
    FeedbackCenter::feedbackCenter().setDelegate(nullptr);
    const QImage whole = MindMapRenderingView::createImageWithMindMap(&map, options, &error);
    // Both shared settings are reset before the next assertion that can end the test early.
    MindMapRenderingView::setBandBytes(savedBand);
    // With 76 bands the first report must be 1 / 76; a larger value would mean bands of more rows
    // than the bytes allow.
    EXPECT_DOUBLE_EQ(delegate.first, 1.0 / bands);
    const QImage streamed = readPng(png);
    ASSERT_EQ(streamed.size(), size) << error.failureReason.toStdString();
    ASSERT_EQ(whole.size(), size);
    EXPECT_EQ(differingPixels(whole, streamed), 0);
}

TEST_F(PictureExportTest, ExportOptionsByFormat) {
    buildLinkedMap();
    MindMapExportOptions defaults;
    EXPECT_FALSE(defaults.selectionOnly());
    EXPECT_FALSE(defaults.transparentBackground());
    EXPECT_EQ(defaults.scaleFactor(), 1.0);
    EXPECT_TRUE(MindMapExportOptions::exportOptionsSelectionOnly(true).selectionOnly());

    // Vector output ignores the bitmap options; the selection narrows every picture.
    MindMapExportOptions bitmapOnly;
    bitmapOnly.setTransparentBackground(true);
    bitmapOnly.setScaleFactor(3.0);
    const QByteArray plainEps = MindMapExporter::exportData(&map, ExportFormatEps, defaults);
    // Tripling the scale or clearing the background could change the output if EPS took notice of
    // them; the equal length is the sign that it does not.
    EXPECT_EQ(MindMapExporter::exportData(&map, ExportFormatEps, bitmapOnly).size(), plainEps.size());
    map.setSelectedElement(web);
    const QSize whole = MindMapRenderingView::bitmapSize(&map, defaults);
    // One selected topic is narrower than the map, so the selection must give the smaller picture.
    const QSize selection =
        MindMapRenderingView::bitmapSize(&map, MindMapExportOptions::exportOptionsSelectionOnly(true));
    EXPECT_LT(selection.width(), whole.width());
    QuorvixError error;
    // OPML is a format that exportData() does not make: the result is null and error is set.
    EXPECT_TRUE(MindMapExporter::exportData(&map, ExportFormatOpml, defaults, &error).isNull());
    EXPECT_FALSE(error.isNull());
}

} // namespace
} // namespace quorvix::test
