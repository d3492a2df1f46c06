#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

#include "model/mind_map_document.h"
#include "window/shell/editor_window_host.h"

namespace quorvix {

// The document machinery every editor document stands on: the Clean/Edited
// state with its transition hook, the file the document shows with its type
// and date, the window that shows it, and presenting errors. Nothing here
// reads or writes files on its own and closing never asks to save: maps are
// saved through their storages by the editor documents.
class QuorvixDocument : public QObject, public MindMapDocument {
    Q_OBJECT
public:
    static const QString MindMapTypeName; // "com.fenwrightlabs.quorvix.mindmapx"

    explicit QuorvixDocument(QObject *parent = nullptr);
    ~QuorvixDocument() override;

    // The map format read from or written for a type name: the program's own
    // type identifiers, or a MIME type name (the first row whose type the given
    // one is or inherits): the map document 2, the older map format 1, OPML 4,
    // FreeMind 5, plain text 6; anything else 0.
    static int getMindMapFileFormatForTypeName(const QString &typeName);

    // ---- Clean/Edited ----
    bool isDocumentEdited() const override { return m_edited; }
    // Done, Undone and Redone make the document Edited, Cleared makes it Clean;
    // editedChanged() fires on every transition.
    void updateChangeCount(ChangeKind kind) override;

    // ---- the file shown ----
    QUrl fileUrl() const { return m_fileUrl; }
    void setFileUrl(const QUrl &url) { m_fileUrl = url; }
    QString fileType() const { return m_fileType; }
    void setFileType(const QString &type) { m_fileType = type; }
    QDateTime fileModificationDate() const { return m_fileModificationDate; }
    void setFileModificationDate(const QDateTime &date) { m_fileModificationDate = date; }

    // ---- the window ----
    EditorWindowHost *windowHost() const { return m_windowHost; }
    // Takes the host; the earlier one is disposed of.
    void setWindowHost(EditorWindowHost *host);
    // The window's top-level widget, or null.
    QWidget *editorWindow() const { return m_windowHost ? m_windowHost->window() : nullptr; }
    // Shows the error in the document's window, or as an error notification
    // of the feedback centre when the document has no window.
    void presentError(const QuorvixError &error);

signals:
    void editedChanged(bool edited);

private:
    bool m_edited = false;
    QUrl m_fileUrl;
    QString m_fileType;
    QDateTime m_fileModificationDate;
    EditorWindowHost *m_windowHost = nullptr; // owned, released through dispose()
};

} // namespace quorvix
