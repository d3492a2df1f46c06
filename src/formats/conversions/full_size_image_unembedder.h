#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace quorvix {

class MindMap;
class MindMapImage;

// Moves the full-size pictures of a map that lies in an ordinary folder out of the map: each is
// copied as a PNG file beside the map file, the picture on the topic keeps only its thumbnail, and
// its link points to the new file ("cloud://./name"). File names come from the topic texts, cleaned
// of separators, control characters and characters invalid in file names, never "." or "..";
// a name already taken gets "(1)", "(2)" and so on; nothing is written outside the map's folder.
class FullSizeImageUnembedder {
public:
    // The map and the path of its file.
    FullSizeImageUnembedder(MindMap *map, const QString &mapFilePath);

    // The editor's command. Only a map opened from an ordinary folder (the Files provider) is
    // worked on; without pictures to move the user is told so, else asked first.
    static void unembedFullSizeImages(MindMap *map, const QString &mapFilePath, bool mapIsFileOnDisk);
    void unembedFullSizeImages(bool mapIsFileOnDisk);

    // The pictures on topics whose full-size picture is still embedded, topic by topic.
    QList<MindMapImage *> collectEmbeddedFullSizeImages() const;
    // Copies and converts every embedded picture; answers the number converted.
    qint64 runConversion();
    void convertImage(MindMapImage *image, const QString &targetFileName);

    // The file name for a picture on a topic with this text (".png" appended).
    static QString fileNameForText(const QString &text);
    // The name itself when no file has it in the folder, else the first free "base(n).ext".
    static QString uniqueFileName(const QString &fileName, const QString &directory);

    // The question before converting: message, informative text and the confirming button's title;
    // answers whether to convert. The application installs it; without one nothing is converted.
    using Confirmation = std::function<bool(const QString &message, const QString &informativeText,
                                            const QString &confirmTitle)>;
    static void setConfirmation(Confirmation confirmation);

private:
    bool copyPicture(const QString &source, const QString &directory, const QString &fileName) const;

    MindMap *m_mindMap;
    QString m_mapFilePath;
    QHash<QString, QString> m_targetNames; // image hash → file name written in this run
    qint64 m_converted = 0;
};

} // namespace quorvix
