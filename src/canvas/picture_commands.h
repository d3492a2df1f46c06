#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>

namespace quorvix {

class EditorInterface;
class MindMap;
class MindMapNode;
class MindMapStorage;
class MindMapViewer;
class Pasteboard;

// The picture commands the map hands to its canvas: a picture from a file, the
// pasteboard or the map's cloud as a free picture of the selection, a new
// picture for the selected free picture, a picture topic and a topic's
// embedded picture. Pictures are decoded with the pixel limits and stored in
// the map's picture store; a cancelled file choice or a picture that cannot be
// stored adds nothing.
class PictureCommands {
public:
    // Answers the chosen picture file, or an empty address when cancelled.
    using FilePicker = std::function<QUrl()>;

    explicit PictureCommands(MindMapViewer *viewer);

    void setEditor(EditorInterface *editor) { m_editor = editor; }
    // Replaces the modal file panel (tests).
    void setFilePicker(FilePicker picker) { m_picker = std::move(picker); }

    // A modal panel of picture files, one file: its address, or empty.
    QUrl pickImageFile();

    void addImageUnlinked(bool unlinked);
    void addImageFromFile(const QString &path, MindMapNode *node, bool unlinked);
    void addImageFromPasteboard(Pasteboard *pasteboard, MindMapNode *node);
    void addImageFromCloud(const QString &cloudLink, MindMapNode *node);
    void editSelectedImage();
    void addImageAsTopic();
    void invokeEmbeddedImagePicker();

    // Adds a picture as a free picture of the selected element: stored at the
    // thumbnail size; unless `unlinked`, a larger picture from a file keeps its
    // file as the full-size picture. Answers whether it was added.
    static bool addFreeImage(MindMap *map, const QImage &image, const QString &filePath, bool unlinked);
    // Fetches a cloud picture through the provider of the map's storage and adds it to
    // the topic (looked up again when the picture arrives) or the selection.
    static void addImageFromCloud(MindMapViewer *viewer, MindMapStorage *storage, const QString &cloudLink,
                                  MindMapNode *node);

private:
    MindMap *prepare();
    // The chosen file's picture at the embedded size: its key, or empty.
    QString pickEmbeddedPicture(QImage *image);

    MindMapViewer *m_viewer;
    EditorInterface *m_editor = nullptr;
    FilePicker m_picker;
};

} // namespace quorvix
