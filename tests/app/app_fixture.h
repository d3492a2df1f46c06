#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/history_list.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app_test_support.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/user_defaults.h"
#include "store/mind_map_providers.h"

namespace quorvix::test {

// A controller over test services (a local test store in a private data
// root), whose editor windows are recording ones and whose quit ends nothing.
struct AppFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<TestShellServices> services = std::make_shared<TestShellServices>(dir.filePath("data"));
    std::unique_ptr<QvrDocumentController> controller;
    QList<RecordingWindowHost *> hosts;
    int terminations = 0;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);

    void SetUp() override {
        RecentHistoryList::instance().clear();
        FeedbackCenter::feedbackCenter().clearFeedbackItems();
        controller = std::make_unique<QvrDocumentController>(services);
        controller->setWindowHostFactory([this](QV1EditorDocument *) {
            auto *host = new RecordingWindowHost;
            hosts << host;
            return host;
        });
        controller->setTerminateHandler([this] { ++terminations; });
        controller->init();
    }
    void TearDown() override {
        controller.reset();
        if (services->local)
            MindMapProviders::instance().unregisterProvider(services->local.get());
        if (services->files)
            MindMapProviders::instance().unregisterProvider(services->files.get());
    }

    FileTestProvider *local() const { return services->local.get(); }
    // A new editor (not the main one) with a recording window and the test's clock.
    // The first editor that is not an assistant is the main editor.
    QV1EditorDocument *newEditor(bool assistant = false) {
        QV1EditorDocument *document = nullptr;
        if (!assistant && !controller->singletonDocument()) {
            document = controller->verifySingletonDocumentVisible();
        } else {
            document = new QV1EditorDocument(controller.get());
            document->setIsAssistantEditor(assistant);
            controller->addDocument(document);
            document->makeWindowControllers();
        }
        document->setClock([this] { return now; });
        return document;
    }
    static RecordingWindowHost *hostOf(QV1EditorDocument *document) {
        return static_cast<RecordingWindowHost *>(document->windowHost());
    }
    static MindMapNode *theme(QV1EditorDocument *document) { return document->mindMap()->mainCentralTheme(); }
    // One undoable change of the shown map: its theme gets a new text.
    static void edit(QV1EditorDocument *document, const QString &text) {
        document->mindMap()->prepareUndoableOperation(QStringLiteral("action_edit"));
        theme(document)->setText(text, TextFormatPlain);
    }
    static QStringList idsOf(const HistoryList &list) {
        QStringList out;
        for (const auto &point : list.items())
            out << point->mindMap();
        return out;
    }
};

} // namespace quorvix::test
