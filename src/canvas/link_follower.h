#pragma once

#include <QString>

#include <functional>

namespace quorvix {

class DiagramLink;
class EditorInterface;
class MindMap;
class MindMapNode;
class MindMapStorage;
class MindMapViewer;

// Follows what a topic or a free picture leads to: a topic's hyperlink (another
// map, a web page or file, a map or document beside the map in its cloud, a
// contact), its voice memo, and a free picture's full-size picture or linked
// document. Addresses and files are opened only through the checked
// LinkOpener; every failure is an editor notification and changes nothing.
// Main thread only.
class LinkFollower {
public:
    // The help-link redirector's first chance at a web link: true when it took it.
    using UrlRedirector = std::function<bool(const QString &url)>;

    explicit LinkFollower(MindMapViewer *viewer);

    // The editor document that shows the canvas's map: its storage and its
    // opening of other maps. Not owned; null without a document.
    void setEditor(EditorInterface *editor) { m_editor = editor; }
    EditorInterface *editor() const { return m_editor; }
    MindMapStorage *currentStorage() const;
    void setUrlRedirector(UrlRedirector redirector) { m_redirector = std::move(redirector); }

    // A click on a topic's hyperlink icon; true when the click was taken.
    bool handleLinkClick(MindMapNode *node, bool openInNewWindow);
    void handleLinkNavigationError(const QString &message);
    // A click on a topic's voice-memo icon.
    bool handleVoiceMemoClick(MindMapNode *node);
    // Opens the selected free picture's link, or its picture file.
    void openFullSizeImage();

    // Whether a cloud path starts with a drive letter ("C:..."): a path of
    // another computer that no provider can find.
    static bool containsWinDriveSpec(const QString &path);
    // Opens link text as an address through the checked opener: answers whether
    // it was opened or the user answered the confirmation (nothing more to report).
    // A path without a scheme names a file in `mapFolder`, and nothing without one.
    static bool openLinkText(const QString &text, const QString &mapFolder, QString *errorMessage = nullptr);
    // The folder of the shown map when it is a file on disk (the Files provider), else null.
    QString mapFolder() const;

private:
    MindMap *mindMap() const;
    void followLocalMapLink(const DiagramLink *link);
    void followURLLink(const DiagramLink *link);
    void followCloudLink(const DiagramLink *link);
    void showImageError(const QString &title, const QString &message);

    MindMapViewer *m_viewer;
    EditorInterface *m_editor = nullptr;
    UrlRedirector m_redirector;
};

} // namespace quorvix
