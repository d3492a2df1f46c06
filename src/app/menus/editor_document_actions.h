#pragma once

#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>

#include "base/mind_map_export_options.h"
#include "platform/quorvix_error.h"
#include "window/kit/action_router.h"

class QDialog;
class QWidget;

namespace quorvix {

class MindMap;
class MindMapViewer;
class QV1EditorDocument;

// The editor document's link of the command chain: the map's editing commands
// (passed on unchanged, or with a fixed argument), the document's own commands
// (print, outline, export, templates, calendars, information, close, duplicate,
// save, revert, back) and which of them are enabled.
class EditorDocumentActions : public ActionResponder {
public:
    // Runs a panel modally and answers its result; tests drive the panels through it.
    using PanelRunner = std::function<int(QDialog *panel)>;

    EditorDocumentActions(QV1EditorDocument *document, MindMapViewer *canvas);

    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

    void setPanelRunner(PanelRunner runner) { m_runner = std::move(runner); }

    // ---- document commands ----
    void printDocument();
    void printOutline();
    void exportOutline();
    void exportDocument();
    void addToTemplates();
    void exportToReminders();
    void exportToCalendar();
    void exportToIcs();
    void unembedFullSizeImages();
    void showMindMapInfo();
    void closeDocument();
    void duplicateDocument();

    // What exportDocument does once a file was chosen: the format by the
    // file's extension (any case), the data, an atomic write. Failures answer
    // false with the error (codes 3, 2 and 1, or the write's own error).
    bool exportDocumentToFile(const QString &path, const MindMapExportOptions &options, QuorvixError *error,
                              const std::function<void(const QString &)> &commitFormat = {});
    // The outline PDF into a file; a failed write is reported like an export's.
    bool exportOutlineToFile(const QString &path, bool selectionOnly, quint64 options, int pageFormat,
                             QuorvixError *error);
    // The informative text of the information alert; empty when the map has no file.
    QString mindMapInfoText() const;
    // The title a map gets in the templates: a map file's name loses its extension.
    QString templateTitle() const;

    // The paint sizes the options views offer: the selection's (zero without
    // selected topics) and the whole map's.
    QSizeF selectionSize(bool imageBounds) const;

private:
    int runPanel(QDialog *panel);
    bool validateDocumentItem(UIValidator &item);
    MindMap *map() const;
    bool presentingSlides() const;
    // A print or an export that failed, told in this document's window.
    void notifyFailure(const QuorvixError &error) const;

    QPointer<QV1EditorDocument> m_document;
    QPointer<MindMapViewer> m_canvas;
    PanelRunner m_runner;
};

} // namespace quorvix
