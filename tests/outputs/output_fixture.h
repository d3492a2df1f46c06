#pragma once

// Small maps placed by hand (no automatic layout) for the picture and outline
// tests, and the outside tools that judge the files.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <iostream>

#include "base/node_shapes.h"
#include "layout/rendering/render_progress.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "support/test_support.h"

namespace quorvix::test {

// Cancels the render from the progress display, as the user's stop button does.
class CancellingDelegate : public FeedbackProgressDelegate {
public:
    RenderProgress *render = nullptr;
    int updates = 0;
    double first = -1, last = -1;
    void startProgress(double, const QString &) override {}
    void progress(double value, const QString &) override {
        ++updates;
        if (first < 0)
            first = value;
        last = value;
        if (value > 0.3 && render)
            render->cancel();
    }
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &, double) override {}
};

class OutputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        if (id >= 0)
            QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        initCloudShapePoints();
    }
    void SetUp() override {
        map.newMindMap(QString(), false);
        ASSERT_TRUE(dir.isValid());
        // To look at the files a test writes.
        if (qEnvironmentVariableIsSet("QUORVIX_KEEP_OUTPUTS")) {
            dir.setAutoRemove(false);
            std::cout << "outputs in " << dir.path().toStdString() << std::endl;
        }
    }

    MindMapNode *topic(MindMapNode *parent, const QString &text, QPointF at) {
        MindMapNode *node = map.addNode(parent, at);
        node->setText(text, TextFormatPlain);
        node->setLocation(at);
        return node;
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Runs a tool that must be installed (scripts/packages lists it).
    static ToolResult tool(const QString &program, const QStringList &arguments) {
        EXPECT_TRUE(toolAvailable(program)) << program.toStdString() << " is missing";
        ToolResult result = runTool(program, arguments);
        EXPECT_EQ(result.exitCode, 0) << program.toStdString() << ": " << result.err.constData();
        return result;
    }
    // "W x H pts" and the page count of a PDF file, as pdfinfo prints them.
    static QString pdfInfo(const QString &file, const QString &field, int page = 0) {
        QStringList args;
        if (page > 0)
            args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                 << QString::number(page);
        const ToolResult info = tool(QStringLiteral("pdfinfo"), args << file);
        for (const QByteArray &line : info.out.split('\n')) {
            const QString text = QString::fromUtf8(line);
            const QString key =
                page > 0 ? QStringLiteral("Page %1 %2:").arg(page, 4).arg(field) : field + u':';
            if (text.startsWith(key))
                return text.mid(key.size()).trimmed();
        }
        return QString();
    }
    static QJsonDocument qpdfJson(const QString &file) {
        const ToolResult json = tool(QStringLiteral("qpdf"), {QStringLiteral("--json"), file});
        return QJsonDocument::fromJson(json.out);
    }
    // Page n of a PDF as a PNG at 72 dpi (one pixel a point).
    QImage pdfPage(const QString &file, int page, int dpi = 72) {
        const QString stem = path(QStringLiteral("page-%1-%2").arg(page).arg(dpi));
        tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                          QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-singlefile"), file, stem});
        return QImage(stem + QStringLiteral(".png"));
    }

    MindMap map;
    QTemporaryDir dir;
};

inline bool nearColor(const QColor &a, const QColor &b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <=
           tolerance;
}

} // namespace quorvix::test
