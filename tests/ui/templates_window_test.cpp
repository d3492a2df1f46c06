// The templates window over a folder of templates: the blank template chosen
// first, OK and Delete enabling, adding and deleting, and a map made from the
// chosen template.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "store/templates_manager.h"
#include "store/ui/templates_manager_source.h"
#include "store/ui/templates_window_controller.h"
#include "support/test_support.h"
#include "ui_test_support.h"

using namespace quorvix;

namespace {

// The block of 112 by 48 is 5376 pixels of one colour on white, so a test can tell which thumbnail
// stands in a cell by counting the pixels near that colour.
QImage thumbnail(const QColor &color) {
    QImage image(192, 108, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(40, 30, 112, 48), color);
    painter.setPen(QColor(0, 122, 255));
    // Starting at half a pixel and spanning one less than the image keeps the outline inside the
    // picture: it runs from 0.5 to 191.5 across and from 0.5 to 107.5 down.
    painter.drawRect(QRectF(0.5, 0.5, 191, 107));
    return image;
}

// A templates folder: the blank template, one built-in (".system." files) and the user's files.
class FolderTemplates : public TemplateSource {
public:
    explicit FolderTemplates(const QString &folder) : m_folder(folder) {}
    // The folder is read anew on each call, so a file added or deleted shows up the next time the
    // list is asked for. The tests rely on the order: with the files of SetUp, Blank is row 0, the
    // built-in one row 1 and "Weekly: plan" row 2.
    QList<TemplateEntry> getTemplates(bool darkMode) override {
        QList<TemplateEntry> list{getBlankTemplate(darkMode)};
        QList<TemplateEntry> user;
        // A name that begins with a dot counts as hidden on Unix systems, so without QDir::Hidden
        // the built-in template would be missing from the list there.
        for (const QFileInfo &file : QDir(m_folder).entryInfoList(
                 {QStringLiteral("*.qvrx")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
            const bool system = file.fileName().startsWith(QStringLiteral(".system."));
            // completeBaseName drops only the last suffix, so "Weekly: plan.qvrx" gives the title
            // "Weekly: plan". The colour tells the two kinds apart in a grab.
            TemplateEntry info{file.filePath(), system ? QStringLiteral("Mind Map") : file.completeBaseName(),
                              thumbnail(system ? QColor(255, 160, 0) : QColor(40, 160, 80)), system};
            (system ? list : user).append(info);
        }
        return list + user;
    }
    // QFile::copy does not overwrite: it answers false when the target exists. Such a file is
    // reported and the loop goes on, so one clash does not hold back the rest of the batch.
    TemplateImportFailures importTemplates(const QStringList &files) override {
        TemplateImportFailures failures;
        for (const QString &file : files)
            if (!QFile::copy(file, QDir(m_folder).filePath(QFileInfo(file).fileName())))
                failures.append({file, QStringLiteral("not copied")});
        return failures;
    }
    // Built-in entries are passed over, and so is an entry without a file name, which has nothing
    // on disk to remove.
    void deleteTemplate(const TemplateEntry &info) override {
        if (!info.isSystemTemplate && !info.fileName.isEmpty())
            QFile::remove(info.fileName);
    }
    // The empty file name says that no file stands behind this entry, and the system flag puts it
    // among those deleteTemplate leaves alone.
    TemplateEntry getBlankTemplate(bool) override {
        return {QString(), QStringLiteral("Blank"), thumbnail(Qt::white), true};
    }

private:
    QString m_folder;
};

class TemplatesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        writeTemplate(QStringLiteral(".system.mind_map_6.qvrx"), QStringLiteral("Central Idea"));
        writeTemplate(QStringLiteral("Weekly: plan.qvrx"), QStringLiteral("Week"));
    }
    // A zipped map whose central theme reads `text`.
    void writeTemplate(const QString &name, const QString &text, const QString &dir = QString()) {
        // The map goes through a loose mindmap.xml because the archive writer is given a path.
        // That scratch file is made in the fixture's folder even when `dir` names another one, and
        // it does not match the "*.qvrx" filter of the listing.
        MindMap map;
        map.newMindMap(QString(), true, text);
        const QString xml = folder.filePath(QStringLiteral("mindmap.xml"));
        QFile file(xml);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(map.dataOfType(MindMapFormatXml));
        // Closing writes out what is still buffered, so the whole document is on disk before the
        // writer is given its path.
        file.close();
        QvrxArchiveWriter writer;
        ASSERT_TRUE(writer.addMindMapDocument(xml));
        const QByteArray data = writer.getArchiveData();
        QFile out(QDir(dir.isEmpty() ? folder.path() : dir).filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        QFile::remove(xml);
    }
    // The folder must stay declared before the source: members are initialised in this order, and
    // the source takes its path from the folder.
    QTemporaryDir folder;
    FolderTemplates source{folder.path()};
};

} // namespace

TEST_F(TemplatesWindowTest, OpensWithTheBlankTemplateChosenOkEnabledAndDeleteDisabled) {
    TemplatesWindowController window(&source);
    ASSERT_EQ(window.model()->rowCount(), 3);
    ASSERT_TRUE(window.selectedTemplate().has_value());
    EXPECT_EQ(window.selectedTemplate()->title, QStringLiteral("Blank"));
    EXPECT_TRUE(window.okButton()->isEnabled());
    EXPECT_FALSE(window.deleteButton()->isEnabled());

    // The grab comes before the cell rectangles are asked for, because it resizes and shows the
    // window; rectangles taken earlier could belong to another layout than the one in the picture.
    const QImage image = test::grabWidget(&window, QStringLiteral("templates_window"), QSize(660, 360));
    // The built-in template's orange thumbnail shows in the second cell, the user's green one in the third.
    const QRect second = window.collectionView()->visualRect(window.model()->index(1));
    const QRect third = window.collectionView()->visualRect(window.model()->index(2));
    // visualRect answers in coordinates of the viewport while the picture covers the whole window,
    // so each cell has to be moved by the viewport's place in the window.
    const QPoint origin = window.collectionView()->viewport()->mapTo(&window, QPoint(0, 0));
    // The limit leaves room for a thumbnail drawn smaller than it was made: at 80 percent the
    // block of 5376 pixels still covers about 3440.
    EXPECT_GT(test::countPixelsNear(image, second.translated(origin), QColor(255, 160, 0), 30), 3000);
    EXPECT_GT(test::countPixelsNear(image, third.translated(origin), QColor(40, 160, 80), 30), 3000);

    // A built-in template keeps Delete off; the user's template turns it on.
    window.collectionView()->setCurrentIndex(window.model()->index(1));
    EXPECT_FALSE(window.deleteButton()->isEnabled());
    window.collectionView()->setCurrentIndex(window.model()->index(2));
    EXPECT_TRUE(window.deleteButton()->isEnabled());
    // Clearing the selection leaves the view's current index where it was, so the checks below
    // show that the chosen template follows the selection and not the current index.
    window.collectionView()->clearSelection();
    EXPECT_FALSE(window.selectedTemplate().has_value());
    EXPECT_FALSE(window.okButton()->isEnabled());
}

TEST_F(TemplatesWindowTest, DeletingAUserTemplateReloadsWithTheBlankChosen) {
    TemplatesWindowController window(&source);
    window.collectionView()->setCurrentIndex(window.model()->index(2));
    // A disabled button ignores clicks, so the user's template in row 2 has to be chosen first to
    // turn Delete on. The entry is then removed through the source, which deletes its file.
    QTest::mouseClick(window.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(window.model()->rowCount(), 2);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Weekly: plan.qvrx"))));
    EXPECT_EQ(window.selectedTemplate()->title, QStringLiteral("Blank"));
    EXPECT_FALSE(window.deleteButton()->isEnabled());
}

TEST_F(TemplatesWindowTest, AddingTemplatesSkipsANameAlreadyThere) {
    QTemporaryDir other;
    writeTemplate(QStringLiteral("Alpha.qvrx"), QStringLiteral("Alpha"), other.path());
    writeTemplate(QStringLiteral("Weekly: plan.qvrx"), QStringLiteral("Other week"), other.path());
    TemplatesWindowController window(&source);
    // The chooser stands in for a file dialog and holds `other` by reference. `other` is declared
    // before the window and so outlives it.
    window.setFileChooser([&] {
        return QStringList{QDir(other.path()).filePath(QStringLiteral("Alpha.qvrx")),
                           QDir(other.path()).filePath(QStringLiteral("Weekly: plan.qvrx"))};
    });
    window.addButtonClicked();
    // Three entries were there and only Alpha is new; the second file clashes with the user's
    // template and adds no row.
    ASSERT_EQ(window.model()->rowCount(), 4);
    // Row 2 is the first of the user's templates, which are sorted by name, so Alpha comes before
    // "Weekly: plan".
    EXPECT_EQ(window.model()->templates().at(2).title, QStringLiteral("Alpha"));
    // The existing file was kept.
    QvrxArchiveReader reader(folder.filePath(QStringLiteral("Weekly: plan.qvrx")));
    // The search minds capitals: "Other week" does not contain "Week", so the text of the refused
    // file could not meet this check.
    EXPECT_TRUE(reader.extractMindMapDocument().contains("Week"));
    EXPECT_FALSE(reader.extractMindMapDocument().contains("Other week"));
}

// Over the templates folder itself: a name already there and a file gone since it was chosen are
// both left out, and one message names them with their reasons; the rest is added.
TEST_F(TemplatesWindowTest, FilesLeftOutOfAnImportAreNamedInOneMessage) {
    QTemporaryDir other;
    writeTemplate(QStringLiteral("Alpha.qvrx"), QStringLiteral("Alpha"), other.path());
    writeTemplate(QStringLiteral("Weekly: plan.qvrx"), QStringLiteral("Other week"), other.path());
    TemplatesManagerSource templates(folder.path());
    TemplatesWindowController window(&templates);
    const QDir from(other.path());
    window.setFileChooser([&] {
        return QStringList{from.filePath(QStringLiteral("Alpha.qvrx")), from.filePath(QStringLiteral("Weekly: plan.qvrx")),
                           from.filePath(QStringLiteral("Gone.qvrx"))};
    });
    window.addButtonClicked();
    QStringList titles;
    for (const TemplateEntry &info : window.model()->templates())
        titles << info.title;
    EXPECT_TRUE(titles.contains(QStringLiteral("Alpha"))) << titles.join(',').toStdString();
    // The window's entries and the manager's templates are types of their own, and the window
    // lists what the manager does.
    QStringList managerTitles;
    // A manager of its own reads the same folder here. Whole lists are compared, so the order of
    // the titles counts as well as their presence.
    for (const TemplateInfoPtr &info : TemplatesManager(folder.path()).getTemplates(false))
        managerTitles << info->title();
    EXPECT_EQ(titles, managerTitles);
    QvrxArchiveReader kept(folder.filePath(QStringLiteral("Weekly: plan.qvrx")));
    EXPECT_FALSE(kept.extractMindMapDocument().contains("Other week"));

    // The box is looked for after addButtonClicked has returned and is still visible, so showing
    // it must not block; a box run with exec would hold the test at the call above.
    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>(QStringLiteral("templateImportFailures"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first()->isVisible());
    const QStringList lines = boxes.first()->informativeText().split(QLatin1Char('\n'));
    // Each refused file has one line, in the order of the choice: "Weekly: plan.qvrx" was second
    // and "Gone.qvrx" third. Alpha went in and is not named.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("“Weekly: plan.qvrx”: ") + localizedString(QStringLiteral("template_import_exists")),
                                  QStringLiteral("“Gone.qvrx”: ") + localizedString(QStringLiteral("template_import_unreadable"))}));
    boxes.first()->accept();

    // A batch that all goes in says nothing.
    writeTemplate(QStringLiteral("Beta.qvrx"), QStringLiteral("Beta"), other.path());
    window.setFileChooser([&] { return QStringList{from.filePath(QStringLiteral("Beta.qvrx"))}; });
    window.addButtonClicked();
    // No event loop runs here to carry out deferred deletions, so they are delivered by hand. A
    // box still found afterwards then belongs to the second batch and is not the one accepted
    // above.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<QMessageBox *>(QStringLiteral("templateImportFailures")).isEmpty());
}

// What is copied in stays a template the window lists, also after the next start: an extension in
// capitals is written "qvrx", a hidden name (which could pass for a built-in one and be removed at
// the start) loses its dots; a file that is no template file is named in the message instead.
TEST_F(TemplatesWindowTest, ImportedTemplatesAreListedAndStayAfterTheNextStart) {
    QTemporaryDir other;
    writeTemplate(QStringLiteral("Loud.QVRX"), QStringLiteral("Loud"), other.path());
    writeTemplate(QStringLiteral(".system.mine_1.qvrx"), QStringLiteral("Mine"), other.path());
    // The content is a packed map like that of the other two, so it is the name alone that can get
    // this file refused.
    writeTemplate(QStringLiteral("notes.txt"), QStringLiteral("Notes"), other.path());
    const QDir from(other.path());
    auto titles = [](TemplateSource &templates) {
        QStringList list;
        for (const TemplateEntry &info : templates.getTemplates(false))
            list << info.title;
        return list;
    };
    {
        // The source and the window live only in this block. Both are gone before the next source
        // is made over the same folder, which plays the part of a new start.
        TemplatesManagerSource templates(folder.path());
        TemplatesWindowController window(&templates);
        window.setFileChooser([&] {
            return QStringList{from.filePath(QStringLiteral("Loud.QVRX")), from.filePath(QStringLiteral(".system.mine_1.qvrx")),
                               from.filePath(QStringLiteral("notes.txt"))};
        });
        window.addButtonClicked();
        const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>(QStringLiteral("templateImportFailures"));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first()->informativeText(),
                  QStringLiteral("“notes.txt”: ") + localizedString(QStringLiteral("template_import_not_template")));
    }
    TemplatesManagerSource restarted(folder.path());
    const QStringList listed = titles(restarted);
    EXPECT_TRUE(listed.contains(QStringLiteral("Loud"))) << listed.join(',').toStdString();
    // Only the leading dot is lost: ".system.mine_1.qvrx" is listed as "system.mine_1", a name
    // that no longer begins like a built-in one.
    EXPECT_TRUE(listed.contains(QStringLiteral("system.mine_1"))) << listed.join(',').toStdString();
    // A refused file must not be left behind in the folder either.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("notes.txt"))));
}

TEST_F(TemplatesWindowTest, TheChosenTemplateMakesTheNewMap) {
    const auto picked =
        TemplatesWindowController::pickMindMapTemplate(&source, [](TemplatesWindowController *window) {
            // The window has to be shown before a cell is measured and clicked. The callback
            // drives it in place of a user and returns its result, which decides whether a
            // template is answered.
            window->show();
            QListView *view = window->collectionView();
            const QRect cell = view->visualRect(window->model()->index(2));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            EXPECT_EQ(window->selectedTemplate()->title, QStringLiteral("Weekly: plan"));
            // The double click alone accepts the window; OK is not pressed. The result is read
            // straight afterwards, so it must be set while the click is handled.
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            return window->result();
        });
    ASSERT_TRUE(picked.has_value());
    // The title comes back without the characters a file name may not hold.
    EXPECT_FALSE(picked->title.contains(QLatin1Char(':')));
    // Only the beginning is checked, which leaves open what stands in place of the colon.
    EXPECT_TRUE(picked->title.startsWith(QStringLiteral("Weekly")));

    // "Week" is the central theme SetUp gave this template, so finding it again shows that the
    // answered file is a readable archive of the map that was chosen.
    QvrxArchiveReader reader(picked->fileName);
    ASSERT_TRUE(reader.isValid());
    MindMap map;
    ASSERT_TRUE(map.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml));
    ASSERT_EQ(map.centralThemes().size(), 1);
    EXPECT_EQ(map.centralThemes().first()->textAsPlainText(), QStringLiteral("Week"));

    // Closing the window (or Cancel) answers none.
    const auto closed =
        TemplatesWindowController::pickMindMapTemplate(&source, [](TemplatesWindowController *window) {
            // The window opens with the blank template chosen, so the missing answer comes from
            // how it was closed and not from an empty selection.
            window->show();
            window->close();
            return window->result();
        });
    EXPECT_FALSE(closed.has_value());
}
