// The views of the core subsystems, each beside its reference in the same run:
// - opening the PDF preview of a 200-page outline PDF up to its first painted
//   page, beside poppler loading the file and rendering that one page alone
//   (the counter "rendered" says how many pages the preview drew);
// - opening the templates window over 100 templates whose thumbnails are
//   drawn by the map painter the first time and come from a cache later,
//   beside the window with the blank template alone.
// Read: preview ÷ one page against 1.5 with rendered at most the visible pages;
// cached window ÷ empty window against 2, first-time ÷ cached as the cache's gain.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>

#include <poppler-qt6.h>

#include <memory>

#include "core/initialize_core.h"
#include "formats/outputs/pdf_outline_generator.h"
#include "formats/ui/pdf_page_view.h"
#include "formats/ui/pdf_preview_window_controller.h"
#include "layout/mind_map_painter.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/user_defaults.h"
#include "store/ui/templates_window_controller.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

QTemporaryDir &scratch() {
    static QTemporaryDir dir;
    return dir;
}

// An outline PDF of about 200 pages, made once.
const QString &outlinePdf(int *pages = nullptr) {
    static int pageCount = 0;
    static const QString path = [] {
        const auto make = [](int topics, int *count) {
            MindMap map;
            generateMap(map, MapShape::Balanced, topics);
            PdfOutlineGenerator generator(&map, false, 43, 3);
            const QByteArray data = generator.generateOutline();
            *count = generator.pageCount();
            return data;
        };
        int count = 0;
        make(2000, &count);
        const int topics = count > 0 ? 2000 * 200 / count : 2000;
        const QByteArray data = make(topics, &count);
        pageCount = count;
        const QString file = scratch().filePath(QStringLiteral("outline.pdf"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(data);
        return file;
    }();
    if (pages)
        *pages = pageCount;
    return path;
}

void BM_PdfPreviewOpenToFirstPage(benchmark::State &state) {
    int pages = 0;
    const QString &pdf = outlinePdf(&pages);
    UserDefaults::standardUserDefaults().setBool(QStringLiteral("PdfPreview.AutoScale"), true);
    int rendered = 0;
    for (auto _ : state) {
        PdfPreviewWindowController window(pdf, 1);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(820, 900);
        window.show();
        QImage frame = window.pdfView()->viewport()->grab().toImage();
        benchmark::DoNotOptimize(frame);
        rendered = window.pdfView()->renderedPageCount();
        window.hide();
    }
    state.counters["pages"] = pages;
    state.counters["rendered"] = rendered;
}

void BM_PopplerRenderOnePageAlone(benchmark::State &state) {
    const QString &pdf = outlinePdf();
    for (auto _ : state) {
        std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf);
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
        const std::unique_ptr<Poppler::Page> page(document->page(0));
        // The width the preview fits the page to (about 780 pixels).
        const double dpi = 72.0 * 780 / page->pageSizeF().width();
        QImage image = page->renderToImage(dpi, dpi);
        benchmark::DoNotOptimize(image);
    }
}

// 100 templates whose thumbnails are drawn by the map painter from their maps,
// and kept per file after that, as the templates manager does.
class GeneratedTemplates : public TemplateSource {
public:
    explicit GeneratedTemplates(int count) {
        for (int i = 0; i < count; ++i) {
            MindMap map;
            generateMap(map, MapShape::Balanced, 60 + i % 40);
            m_maps.append(map.dataOfType(MindMapFormatXml));
        }
    }
    QList<TemplateEntry> getTemplates(bool darkMode) override {
        QList<TemplateEntry> list{getBlankTemplate(darkMode)};
        for (int i = 0; i < m_maps.size(); ++i) {
            const QString name = QStringLiteral("template-%1.qvrx").arg(i);
            QImage thumbnail = m_cache.value(name);
            if (thumbnail.isNull()) {
                MindMap map;
                if (map.readFromData(m_maps.at(i), QString(), MindMapFormatXml))
                    thumbnail =
                        MindMapPainter::createThumbnailImage(&map, QSize(192, 108), ThumbnailHighResolution);
                m_cache.insert(name, thumbnail);
            }
            list.append({name, QStringLiteral("Template %1").arg(i), thumbnail, false});
        }
        return list;
    }
    TemplateImportFailures importTemplates(const QStringList &) override { return {}; }
    void deleteTemplate(const TemplateEntry &) override {}
    TemplateEntry getBlankTemplate(bool) override {
        QImage blank(192, 108, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::white);
        return {QString(), QStringLiteral("Blank"), blank, true};
    }
    void clearCache() { m_cache.clear(); }

private:
    QList<QByteArray> m_maps;
    QHash<QString, QImage> m_cache;
};

GeneratedTemplates &templates() {
    static GeneratedTemplates source(100);
    return source;
}

void openTemplatesWindow(TemplateSource *source) {
    TemplatesWindowController window(source);
    window.resize(660, 500);
    window.show();
    QImage frame = window.collectionView()->viewport()->grab().toImage();
    benchmark::DoNotOptimize(frame);
}

void BM_TemplatesWindowFirstOpen(benchmark::State &state) {
    GeneratedTemplates &source = templates();
    for (auto _ : state) {
        source.clearCache();
        openTemplatesWindow(&source);
    }
}

void BM_TemplatesWindowCachedOpen(benchmark::State &state) {
    GeneratedTemplates &source = templates();
    openTemplatesWindow(&source);
    for (auto _ : state)
        openTemplatesWindow(&source);
}

class BlankOnly : public GeneratedTemplates {
public:
    BlankOnly() : GeneratedTemplates(0) {}
};

void BM_EmptyTemplatesWindowOpen(benchmark::State &state) {
    BlankOnly source;
    for (auto _ : state)
        openTemplatesWindow(&source);
}

} // namespace

BENCHMARK(BM_PdfPreviewOpenToFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PopplerRenderOnePageAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplatesWindowFirstOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplatesWindowCachedOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyTemplatesWindowOpen)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initializeCore();
    QTemporaryDir settings;
    UserDefaults::standardUserDefaults().setStorageFile(settings.filePath(QStringLiteral("settings.ini")));
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
