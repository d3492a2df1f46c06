// The PDF windows: page links, the outline of a bookmarked ghostscript PDF,
// the link picker, the preview windows and their manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include "formats/ui/pdf_link_window_controller.h"
#include "formats/ui/pdf_page_view.h"
#include "formats/ui/pdf_preview_manager.h"
#include "formats/ui/pdf_preview_window_controller.h"
#include "platform/quorvix_error_codes.h"
#include "platform/user_defaults.h"
#include "support/outside_tools.h"
#include "support/test_support.h"
#include "ui_test_support.h"

using namespace quorvix;

namespace {

// Bookmarks: two chapters, the first with two sections.
const char *kBookmarks = R"(%!PS
[/Title (Chapter 1) /Page 1 /Count 2 /OUT pdfmark
[/Title (Section 1.1) /Page 2 /OUT pdfmark
[/Title (Section 1.2) /Page 3 /OUT pdfmark
[/Title (Chapter 2) /Page 5 /OUT pdfmark
)";

// `pages` pages, each with its number in large type.
QByteArray pagesSource(int pages) {
    // The PostScript loop counts from 1 to the given number and leaves the counter on the stack,
    // where cvs turns it into text after "Page " has been drawn. The string for it holds 3
    // characters, so a document may have at most 999 pages.
    return QByteArray("/Helvetica findfont 48 scalefont setfont\n1 1 ") + QByteArray::number(pages) +
           " { 72 650 moveto (Page ) show 3 string cvs show showpage } for\n";
}

// Holds what the PDF tests share: a temporary folder for their files, helpers that fill it, and a
// clean-up for windows. The preview manager is a single instance that outlives a test, so a window
// left open would count in the next test.
class PdfWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearUserDefaults();
        // A fatal failure in SetUp() keeps the test body from running, so no test writes files
        // without a valid folder.
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        // topLevelWidgets() returns a list of its own, so closing windows does not disturb the
        // loop. TearDown() runs before the fixture's members are destroyed, so the files behind
        // the windows still exist at this point.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<PdfPreviewWindowController *>(w))
                w->close();
    }
    // Writes a PostScript file and has ghostscript turn it into a PDF of the same base name, whose
    // path is returned. With bookmarks the document needs at least 5 pages, because Chapter 2
    // points at page 5. Failures are reported with EXPECT_, as a function that returns a value
    // cannot use ASSERT_.
    QString makePdf(const QString &name, int pages, bool bookmarks) {
        const QString source = dir.filePath(name + QStringLiteral(".ps"));
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The bookmark text starts with its own "%!PS" line, so the bare header is used in its
        // place and not in addition to it.
        file.write(QByteArray(bookmarks ? kBookmarks : "%!PS\n") + pagesSource(pages));
        // Closing writes out what is still buffered; ghostscript opens the file by name and would
        // otherwise read an incomplete source.
        file.close();
        const test::ToolResult run =
            test::runTool(QStringLiteral("gs"),
                          {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                           QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                           QStringLiteral("-sOutputFile=") + pdf, source});
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        return pdf;
    }
    // The file is closed and flushed when the QFile goes out of scope, so the data is on disk by
    // the time the caller has the full path.
    QString writeFile(const QString &name, const QByteArray &data) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PdfWindowsTest, PageLinksInTheirForms) {
    // "Doc.PDF" and "doc.pdf" are meant to be two files, which needs a file system that tells
    // upper and lower case apart. The contents are only a PDF header, enough for tests that parse
    // links without opening the documents.
    const QString doc = writeFile(QStringLiteral("Doc.PDF"), "%PDF-1.4\n");
    const QString spaced = writeFile(QStringLiteral("my doc.pdf"), "%PDF-1.4\n");
    const QString plain = writeFile(QStringLiteral("doc.pdf"), "%PDF-1.4\n");
    const QString url = QUrl::fromLocalFile(plain).toString();
    // A link needs a page: a bare path and "#zoom=2" are refused. The word "page" matches in any
    // case, and "%20" in a path is decoded to a space. A plain path may carry the page after "#"
    // or "?", a file URL only after "#", and a web address is never a PDF link here.
    const struct {
        QString link;
        bool parsed;
        QString path;
        int page;
    } cases[] = {
        {doc + QStringLiteral("#Page=3"), true, doc, 3},
        {plain, false, {}, 0},
        {url + QStringLiteral("#page=2"), true, plain, 2},
        {url + QStringLiteral("?page=2"), false, {}, 0},
        {dir.filePath(QStringLiteral("my%20doc.pdf#page=1")), true, spaced, 1},
        {plain + QStringLiteral("?page=4"), true, plain, 4},
        {plain + QStringLiteral("#zoom=2"), false, {}, 0},
        {QStringLiteral("https://example.org/a.pdf#page=2"), false, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        QString path;
        int page = 0;
        ASSERT_EQ(PdfPreviewManager::parsePdfLink(c.link, &path, &page), c.parsed);
        // Path and page are compared only for accepted links; what a refused link leaves in them
        // is not part of the contract.
        if (c.parsed) {
            EXPECT_EQ(path, c.path);
            EXPECT_EQ(page, c.page);
        }
    }
    // This link is well formed, so the refusal has to come from the file not being there.
    EXPECT_FALSE(PdfPreviewManager::openPdfLink(dir.filePath(QStringLiteral("missing.pdf#page=1"))));
}

TEST_F(PdfWindowsTest, AFileNamedLikeAPdfThatIsNoneIsRefused) {
    // A shell script under a PDF name: the file exists and its ending fits, so only a look at the
    // contents can tell that it is no PDF.
    const QString fake = writeFile(QStringLiteral("run.pdf"), "#!/bin/sh\necho hello\n");
    QuorvixError error;
    EXPECT_FALSE(PdfPreviewManager::openPdfLink(fake + QStringLiteral("#page=1"), &error));
    EXPECT_EQ(error.code, PdfLinkErrorNotPdf);
    // The refusal must leave no empty preview window registered with the manager.
    EXPECT_EQ(PdfPreviewManager::instance()->windowCount(), 0);

    // The picker over it opens empty: titled so, OK disabled, no link.
    const QString link =
        PdfLinkWindowController::pdfLinkForFileName(fake, [](PdfLinkWindowController *window) {
            EXPECT_EQ(window->document(), nullptr);
            EXPECT_FALSE(window->okButton()->isEnabled());
            EXPECT_EQ(window->windowTitle(), QStringLiteral("The document could not be opened."));
            // The runner answers Accepted although OK is disabled, to show that even a confirmed
            // picker gives no link when it has no document.
            return int(QDialog::Accepted);
        });
    EXPECT_TRUE(link.isEmpty());
}

TEST_F(PdfWindowsTest, TheOutlineOfABookmarkedPdfLeadsToItsPages) {
    QUORVIX_REQUIRE_TOOL(test::toolAvailable(QStringLiteral("gs")), "ghostscript");
    const QString pdf = makePdf(QStringLiteral("book"), 6, true);
    PdfPreviewWindowController window(pdf, 1);
    // The window lives on the stack, so closing it must not delete it; the same holds for the
    // other windows built directly in these tests.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_NE(window.document(), nullptr);
    ASSERT_NE(window.outlineView(), nullptr);
    // The tree follows from the /Count 2 of Chapter 1, which takes the next two bookmarks as its
    // children. Chapter 2 comes after them and is a top-level row again.
    auto *model = qobject_cast<QStandardItemModel *>(window.outlineView()->model());
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->item(0)->text(), QStringLiteral("Chapter 1"));
    ASSERT_EQ(model->item(0)->rowCount(), 2);
    EXPECT_EQ(model->item(0)->child(1)->text(), QStringLiteral("Section 1.2"));
    EXPECT_EQ(model->item(1)->text(), QStringLiteral("Chapter 2"));

    // The picture is taken while page 1 is showing; the pixel checks at the end of the test read
    // this image, not the later state of the window.
    const QImage image = test::grabWidget(&window, QStringLiteral("pdf_preview"), QSize(820, 700));
    window.outlineView()->expandAll();
    // Making an outline row current is enough to turn the page, so moving through the outline with
    // the keyboard works like a click. Section 1.2 leads to page 3.
    window.outlineView()->setCurrentIndex(model->item(0)->child(1)->index());
    EXPECT_EQ(window.currentPageNumber(), 3);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("book.pdf – Page 3 of 6"));
    window.outlineView()->setCurrentIndex(model->item(1)->index());
    EXPECT_EQ(window.currentPageNumber(), 5);
    window.gotoPageNumber(99); // outside the document: stays
    EXPECT_EQ(window.currentPageNumber(), 5);

    // The page area right of the sidebar is white paper on a darker ground.
    PdfPageView *view = window.pdfView();
    // The image covers the whole window, so the viewport's corner is mapped to window coordinates
    // before pixels are looked up.
    const QPoint origin = view->viewport()->mapTo(&window, QPoint(0, 0));
    const QRect page(origin + QPoint(view->viewport()->width() / 2 - 20, 40), QSize(40, 40));
    // The square is 40 × 40, or 1600 pixels; asking for more than 1200 leaves a quarter of it for
    // anything that is not paper white.
    EXPECT_GT(test::countPixelsNear(image, page, Qt::white, 10), 1200);
    // The 6 × 6 corner has 36 pixels, and more than 20 of them must have the ground colour, so the
    // page may not reach into the corner.
    EXPECT_GT(test::countPixelsNear(image, QRect(origin, QSize(6, 6)),
                                    view->viewport()->palette().color(QPalette::Dark), 12),
              20);
}

TEST_F(PdfWindowsTest, APdfWithoutBookmarksShowsOnlyThePages) {
    QUORVIX_REQUIRE_TOOL(test::toolAvailable(QStringLiteral("gs")), "ghostscript");
    const QString pdf = makePdf(QStringLiteral("plain"), 2, false);
    PdfPreviewWindowController window(pdf, 2);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // Without bookmarks there is no outline view at all, and the splitter holds the page view
    // alone instead of an empty sidebar next to it.
    EXPECT_EQ(window.outlineView(), nullptr);
    EXPECT_EQ(window.splitView()->count(), 1);
    EXPECT_EQ(window.currentPageNumber(), 2);
}

TEST_F(PdfWindowsTest, TheLinkPickerAnswersTheConfirmedPage) {
    QUORVIX_REQUIRE_TOOL(test::toolAvailable(QStringLiteral("gs")), "ghostscript");
    const QString pdf = makePdf(QStringLiteral("picker"), 8, true);
    const QString link =
        PdfLinkWindowController::pdfLinkForFileName(pdf, [](PdfLinkWindowController *window) {
            window->show();
            EXPECT_TRUE(window->okButton()->isEnabled());
            window->gotoPageNumber(7);
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Link to Page 7 of picker.pdf"));
            test::grabWidget(window, QStringLiteral("pdf_link_picker"), QSize(700, 600));
            QTest::mouseClick(window->okButton(), Qt::LeftButton);
            return window->result();
        });
    // The answer is the path followed by "#page=", one of the forms that parsePdfLink() accepts,
    // so a picked link can be opened again.
    EXPECT_EQ(link, pdf + QStringLiteral("#page=7"));
    const QString cancelled =
        PdfLinkWindowController::pdfLinkForFileName(pdf, [](PdfLinkWindowController *window) {
            window->show();
            // The page is changed before cancelling, so an empty answer shows that the choice was
            // dropped and not that none was made.
            window->gotoPageNumber(3);
            QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
            return window->result();
        });
    EXPECT_TRUE(cancelled.isEmpty());
    const QString closed =
        PdfLinkWindowController::pdfLinkForFileName(pdf, [](PdfLinkWindowController *window) {
            window->show();
            // Closing the window without a button counts as cancelling.
            window->close();
            return window->result();
        });
    EXPECT_TRUE(closed.isEmpty());
}

TEST_F(PdfWindowsTest, OneWindowPerFileAndItsSettingsKeptAcrossWindows) {
    QUORVIX_REQUIRE_TOOL(test::toolAvailable(QStringLiteral("gs")), "ghostscript");
    const QString pdf = makePdf(QStringLiteral("Doc"), 6, false);
    // The stored number is not the view's own: 2 in the defaults comes out as display mode 1
    // below, and TwoUp is stored as 3 at the end. Saved settings depend on this mapping.
    UserDefaults::standardUserDefaults().setInteger(QStringLiteral("PdfPreview.DisplayMode"), 2);
    PdfPreviewManager *manager = PdfPreviewManager::instance();
    ASSERT_TRUE(PdfPreviewManager::openPdfLink(pdf + QStringLiteral("#page=2")));
    PdfPreviewWindowController *window = manager->controllerForFile(pdf);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pdfView()->displayMode(), 1);
    EXPECT_EQ(window->currentPageNumber(), 2);
    // Another spelling of the same file reuses the window; another case is another file here.
    ASSERT_TRUE(PdfPreviewManager::openPdfLink(dir.filePath(QStringLiteral("./Doc.pdf#page=5"))));
    EXPECT_EQ(manager->windowCount(), 1);
    EXPECT_EQ(window->currentPageNumber(), 5);
    EXPECT_FALSE(PdfPreviewManager::openPdfLink(dir.filePath(QStringLiteral("doc.pdf#page=5"))));

    window->pdfView()->setDisplayMode(PdfPageView::TwoUp);
    window->close();
    // Events are processed before counting, so that work which closing left to the event loop gets
    // a chance to run.
    QApplication::processEvents();
    EXPECT_EQ(manager->windowCount(), 0);
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("PdfPreview.DisplayMode")),
              3);
}

TEST_F(PdfWindowsTest, OpeningALongDocumentRendersOnlyTheVisiblePages) {
    QUORVIX_REQUIRE_TOOL(test::toolAvailable(QStringLiteral("gs")), "ghostscript");
    const QString pdf = makePdf(QStringLiteral("long"), 40, false);
    // Opening in the middle of 40 pages makes the view jump past 19 others; it must not render
    // them on the way.
    PdfPreviewWindowController window(pdf, 20);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    test::grabWidget(&window, QStringLiteral("pdf_preview_long"), QSize(600, 500));
    EXPECT_EQ(window.currentPageNumber(), 20);
    EXPECT_GE(window.pdfView()->renderedPageCount(), 1);
    // The count must stay far below 40; three leaves room for neighbouring pages that are partly
    // in view.
    EXPECT_LE(window.pdfView()->renderedPageCount(), 3);
    // Drawing again takes the pictures from the cache.
    const int rendered = window.pdfView()->renderedPageCount();
    // Grabbing the viewport forces a full repaint, which would raise the count if the pages were
    // rendered again.
    window.pdfView()->viewport()->grab();
    EXPECT_EQ(window.pdfView()->renderedPageCount(), rendered);
}
