// Sharing the shown map as PDF and PNG beside exporting the same two formats,
// in the same run, on maps of 1,000 and 10,000 topics:
// - the share command as the user runs it once its options panel is answered
//   (the panel built with the stored options, both exports, the attachments
//   written atomically into the scratch folder and handed to the e-mail
//   program, here a stand-in that does nothing);
// - MindMap::exportDataOfFormat of PDF and PNG with the same options.
// Read: share ÷ exports against 1.1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include "core/initialize_core.h"
#include "formats/document/export_formats.h"
#include "base/mind_map_export_options.h"
#include "formats/ui/mail_options_view_controller.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "private_user_state.h"
#include "ratio_report.h"
#include "store/app_paths.h"
#include "styles/style_manager.h"
#include "window/bars/bar_animation.h"
#include "window_bench_support.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

constexpr quint32 SharedFormats = (quint32(1) << ExportFormatPdf) | (quint32(1) << ExportFormatPng);

WindowBenchShell &shareShell() {
    static WindowBenchShell *instance = new WindowBenchShell;
    return *instance;
}

// The options the share panel starts with (the stored ones), as the share command reads them.
MindMapExportOptions storedShareOptions(MindMap *map) {
    MailOptionsViewController options(map->imageExportSize(), QSizeF());
    options.restoreState();
    MindMapExportOptions exportOptions = MindMapExportOptions::exportOptionsSelectionOnly(options.selectionOnly());
    exportOptions.setScaleFactor(options.imageScaleFactor());
    exportOptions.setTransparentBackground(options.transparentBackground());
    return exportOptions;
}

void BM_ExportPdfAndPng(benchmark::State &state) {
    WindowBenchShell &s = shareShell();
    s.open(int(state.range(0)));
    MindMap *map = s.map();
    const MindMapExportOptions options = storedShareOptions(map);
    qint64 pdfBytes = 0;
    qint64 pngBytes = 0;
    for (auto _ : state) {
        pdfBytes = map->exportDataOfFormat(ExportFormatPdf, options).size();
        pngBytes = map->exportDataOfFormat(ExportFormatPng, options).size();
    }
    state.counters["pdf_bytes"] = double(pdfBytes);
    state.counters["png_bytes"] = double(pngBytes);
}

void BM_SharePdfAndPng(benchmark::State &state) {
    WindowBenchShell &s = shareShell();
    s.open(int(state.range(0)));
    // The panel answered at once: PDF and PNG by e-mail, without the viewer's text.
    s.window->setPanelRunner([](QDialog *panel) {
        auto *options = panel->findChild<MailOptionsViewController *>();
        if (!options)
            return 0;
        options->setExportFormats(SharedFormats);
        options->viewerCheckbox()->setChecked(false);
        options->serviceSelector()->setCurrentIndex(
            options->serviceSelector()->findData(QString::fromLatin1(ShareService::EmailService)));
        return 1;
    });
    for (auto _ : state) {
        if (!s.window->sendEmailMessage()) {
            state.SkipWithError("the share failed");
            break;
        }
        state.PauseTiming();
        AppPaths::instance().emptyScratchDirectory();
        state.ResumeTiming();
    }
    s.window->setPanelRunner(nullptr);
}

} // namespace

BENCHMARK(BM_ExportPdfAndPng)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharePdfAndPng)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // The scratch folder and the e-mail program are the benchmark's own.
    QTemporaryDir home;
    qputenv("QUORVIX_DATA_ROOT", home.filePath(QStringLiteral("data")).toUtf8());
    {
        QFile mail(home.filePath(QStringLiteral("xdg-email")));
        mail.open(QIODevice::WriteOnly);
        mail.write("#!/bin/sh\nexit 0\n");
        mail.close();
        mail.setPermissions(mail.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", home.path().toUtf8() + ':' + qgetenv("PATH"));
    }
    QApplication app(argc, argv);
    initializeCore();
    QvrDocumentController::registerDefaults();
    CustomImageStore::initDefaultImageStores();
    BarAnimation::setDuration(0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({
        {"share as PDF and PNG ÷ their exports, 1,000 topics", "BM_SharePdfAndPng/1000", "BM_ExportPdfAndPng/1000",
         1.1},
        {"share as PDF and PNG ÷ their exports, 10,000 topics", "BM_SharePdfAndPng/10000",
         "BM_ExportPdfAndPng/10000", 1.1},
    });
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    delete &shareShell();
    StyleManager::releaseStyleManagerInstance();
    return status;
}
