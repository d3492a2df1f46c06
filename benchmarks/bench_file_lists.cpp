// The flat file list of the Files and cloud explorers on a folder of 5,000
// map files, thumbnails on, in a 1920×1080 list: first paint beside reading
// the folder and sorting its items, thumbnails made during that paint
// (counted), scrolling one page beside a 60 Hz frame plus the thumbnails
// newly shown, and a keystroke in a row's name editor beside a frame.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "explorers/filelist/cloud_table_view.h"
#include "explorers/filelist/file_list_adapter.h"
#include "platform/user_defaults.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;

namespace {

constexpr int FileCount = 5000;

// A folder of small map files, made once.
struct FileFolder {
    FileFolder() {
        for (int i = 0; i < FileCount; ++i) {
            QFile file(dir.filePath(QStringLiteral("map %1.qvrx").arg(i)));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(200 + i % 100, 'x'));
        }
    }
    QTemporaryDir dir;
};

FileFolder &fileFolder() {
    static FileFolder folder;
    return folder;
}

// Draws a map-sized thumbnail for each asked row, as the services would after reading one.
struct DrawingThumbnails : FileListAdapterDelegate {
    void renameFileItem(const FileListItemPtr &, const QString &) override {}
    bool allowInplaceEditing() override { return true; }
    bool moveSourceItem(const FileListItemPtr &, const FileListItemPtr &) override { return false; }
    bool allowCloudImageDrag() override { return false; }
    void fetchThumbnail(const FileListItemPtr &item) override {
        ++made;
        item->setThumbnail(drawThumbnail(item->fileName()));
    }
    static QImage drawThumbnail(const QString &name) {
        QImage image(192, 144, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(200, 220, 250));
        painter.drawRoundedRect(QRectF(40, 50, 112, 44), 12, 12);
        painter.drawText(QRectF(40, 50, 112, 44), Qt::AlignCenter, name);
        return image.scaled(64, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    int made = 0;
};

FileListItems readFolderAndSort() {
    FileListItems items;
    items.reserve(FileCount);
    QDirIterator it(fileFolder().dir.path(), QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        auto item = std::make_shared<FileListItem>(extensionToItemType(info.suffix()));
        item->setFileName(info.fileName());
        item->setPath(info.absoluteFilePath());
        item->setSize(quint64(info.size()));
        item->setModified(info.lastModified());
        items << item;
    }
    sortFileListItems(items, false);
    return items;
}

struct ShownList {
    ShownList() : adapter(&thumbnails), table(&window) {
        window.resize(1920, 1080);
        table.setGeometry(0, 0, 1920, 1080);
        adapter.setTableView(&table);
        adapter.setShowThumbnails(true);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    void paint() {
        if (!laidOut) {
            table.doItemsLayout();
            laidOut = true;
        }
        QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        table.render(&painter);
        // The thumbnails the painted rows asked for, made as the event loop would right after.
        adapter.fetchRequestedThumbnails();
    }
    DrawingThumbnails thumbnails;
    bool laidOut = false;
    QWidget window;
    FileListAdapter adapter;
    CloudTableView table;
};

// Reference: reading the folder and sorting its items.
void BM_ReadFolderAndSort(benchmark::State &state) {
    fileFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(readFolderAndSort());
}

void BM_FlatListFirstPaint(benchmark::State &state) {
    fileFolder();
    ShownList list; // the window is there; the list is read and shown
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.adapter.removeAllObjects();
        list.thumbnails.made = 0;
        list.laidOut = false;
        state.ResumeTiming();
        list.adapter.assignItems(readFolderAndSort());
        list.paint();
        made = list.thumbnails.made;
    }
    // Visible rows plus one screenful: 1080 / 73 rows, twice.
    const int limit = 2 * (1080 / FileListAdapter::ThumbnailRowHeight + 1);
    state.counters["thumbnails_made"] = made;
    state.counters["limit"] = limit;
    if (made > limit)
        state.SkipWithError("thumbnails of rows out of view were made");
}

void BM_ScrollOnePage(benchmark::State &state) {
    ShownList list;
    list.adapter.assignItems(readFolderAndSort());
    QCoreApplication::sendPostedEvents();
    list.paint();
    QScrollBar *bar = list.table.verticalScrollBar();
    int pages = 0;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum() - bar->pageStep())
            bar->setValue(0);
        bar->setValue(bar->value() + bar->pageStep());
        list.paint();
        ++pages;
    }
    state.counters["thumbnails_per_page"] = double(list.thumbnails.made) / std::max(1, pages + 1);
}

// Reference part: the thumbnails a page newly shows (1080 / 73 rows).
void BM_ThumbnailsOfOnePage(benchmark::State &state) {
    const int rows = 1080 / FileListAdapter::ThumbnailRowHeight + 1;
    for (auto _ : state)
        for (int i = 0; i < rows; ++i)
            benchmark::DoNotOptimize(DrawingThumbnails::drawThumbnail(QStringLiteral("map %1").arg(i)));
}

// Reference: one frame at 60 Hz.
void BM_Frame60Hz(benchmark::State &state) {
    for (auto _ : state)
        state.SetIterationTime(1.0 / 60.0);
}

void BM_NameEditorKeystroke(benchmark::State &state) {
    ShownList list;
    list.adapter.assignItems(readFolderAndSort());
    QCoreApplication::sendPostedEvents();
    list.paint();
    const QModelIndex row = list.adapter.index(3);
    list.table.setCurrentIndex(row);
    list.table.editRow(row);
    auto *editor = list.table.viewport()->findChild<QLineEdit *>(QStringLiteral("fileListNameEditor"));
    if (!editor) {
        state.SkipWithError("no name editor");
        return;
    }
    editor->setCursorPosition(editor->text().size());
    int i = 0;
    for (auto _ : state) {
        // Typing and erasing keep the name short; a refused character is among them.
        QTest::keyClick(editor, i % 3 == 2 ? Qt::Key_Backspace : (i % 3 == 0 ? Qt::Key_A : Qt::Key_Slash));
        if (i % 3 == 2)
            QTest::keyClick(editor, Qt::Key_Backspace);
        ++i;
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_ReadFolderAndSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatListFirstPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThumbnailsOfOnePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame60Hz)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameEditorKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const quorvix::bench::PrivateUserState home;
    QApplication app(argc, argv);
    UserDefaults::standardUserDefaults().setStorageFile(home.filePath(QStringLiteral("settings.ini")));
    benchmark::Initialize(&argc, argv);
    quorvix::bench::RatioReporter reporter({
        {"flat list first paint ÷ reading the folder and sorting", "BM_FlatListFirstPaint", "BM_ReadFolderAndSort",
         2.0},
        {"scrolling one page ÷ (60 Hz frame + thumbnails of one page)", "BM_ScrollOnePage",
         "BM_Frame60Hz/iterations:10/manual_time", 1.0, "BM_ThumbnailsOfOnePage"},
        {"name editor keystroke ÷ 60 Hz frame", "BM_NameEditorKeystroke", "BM_Frame60Hz/iterations:10/manual_time",
         0.1},
    });
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    return status;
}
