/*
 * Sorts type names into map format numbers and keeps the edited flag and window host that editor
 * documents build on. A change of the flag is stored, passed to the host and then signalled; an
 * error goes to the host, or to the feedback centre when there is none.
 */
#include "app/quorvix_document.h"

#include <QMimeDatabase>

#include "model/feedback_center.h"
#include "model/mind_map_format.h"

namespace quorvix {

const QString QuorvixDocument::MindMapTypeName = QStringLiteral("com.fenwrightlabs.quorvix.mindmapx");

QuorvixDocument::QuorvixDocument(QObject *parent) : QObject(parent) {}

// Going through the setter hands the last host to dispose(), its only release here.
QuorvixDocument::~QuorvixDocument() {
    setWindowHost(nullptr);
}

int QuorvixDocument::getMindMapFileFormatForTypeName(const QString &typeName) {
    // The program's own type identifiers first, then MIME types by inheritance.
    static const QList<std::pair<QString, int>> identifiers = {
        {MindMapTypeName, MindMapFormatXml},
        {QStringLiteral("com.fenwrightlabs.quorvix.mindmap"), MindMapFormatQvr},
        {QStringLiteral("nl.fwl.quorvix"), MindMapFormatQvr},
        {QStringLiteral("opml file"), MindMapFormatOpml},
        {QStringLiteral("public.data.xml.opml"), MindMapFormatOpml},
    };
    for (const auto &[identifier, format] : identifiers) {
        if (typeName == identifier)
            return format;
    }
    if (typeName.startsWith(QLatin1String("Freemind file (")))
        return MindMapFormatFreeMind;
    static const QList<std::pair<QString, int>> mimeTypes = {
        {QStringLiteral("application/x-quorvix-mindmap"), MindMapFormatXml},
        {QStringLiteral("application/x-freemind"), MindMapFormatFreeMind},
        {QStringLiteral("text/x-opml+xml"), MindMapFormatOpml},
        {QStringLiteral("text/x-opml"), MindMapFormatOpml},
        {QStringLiteral("text/plain"), MindMapFormatText},
    };
    const QMimeType mime = QMimeDatabase().mimeTypeForName(typeName);
    // The first match wins, so "text/plain" stands last: "text/markdown", which inherits it, ends
    // there as plain text, while a text-based map type meets its own row first. A name the MIME
    // database does not know can match by equality alone.
    for (const auto &[name, format] : mimeTypes) {
        if (typeName == name || (mime.isValid() && mime.inherits(name)))
            return format;
    }
    return 0;
}

void QuorvixDocument::updateChangeCount(ChangeKind kind) {
    // Undone counts as an edit too: undoing every step does not make the document Clean, only
    // Cleared does.
    const bool edited = kind != ChangeKind::Cleared;
    if (edited == m_edited)
        return;
    m_edited = edited;
    if (m_windowHost)
        m_windowHost->setDocumentEdited(edited);
    emit editedChanged(edited);
}

void QuorvixDocument::setWindowHost(EditorWindowHost *host) {
    // Without this check, setting the same host again would dispose of the one still in use.
    if (host == m_windowHost)
        return;
    EditorWindowHost *old = m_windowHost;
    // Replaced before dispose(), so that code it calls back into finds the new host, or null, and
    // not the one going.
    m_windowHost = host;
    if (old)
        old->dispose();
}

void QuorvixDocument::presentError(const QuorvixError &error) {
    if (error.isNull())
        return;
    if (m_windowHost) {
        m_windowHost->presentError(error);
        return;
    }
    FeedbackCenter::feedbackCenter().showEditorNotification(error.description, error.failureReason, 2);
}

} // namespace quorvix
