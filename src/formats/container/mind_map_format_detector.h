#pragma once

#include <QByteArray>
#include <QStringView>

namespace quorvix {

// Tells which of the program's formats some data is in (a MindMapFormat code):
// 3 for data starting with the zip signature (nothing else of the container is
// checked), else, from the first element of the XML, 2 for "quorvix-mindmaps",
// 1 for "plist" (or a binary property list), 4 for "opml" and 5 for "map", the
// last two ignoring letter case. Anything else is 0; plain text outlines are
// never detected. The XML is only streamed up to its first element: no
// document is built and nothing outside the data is loaded.
class MindMapFormatDetector {
public:
    MindMapFormatDetector() = default;

    int detectMindMapFormat(const QByteArray &data);
    // The format a file named for `extensionFormat` (what its extension names) is read in. A file
    // keeps the name it was given when renamed or sent, so its content decides where it tells: the
    // zip signature (3) or the plain document (2) of our own maps, the older property list (1), the
    // root element of an OPML (4) or FreeMind (5) file. Content that tells nothing (a plain-text
    // outline, anything else) keeps the extension's format, whose reader then refuses what is not
    // its own.
    static int contentFormatType(const QByteArray &data, int extensionFormat);
    int format() const { return _format; }

    // Decides from the name of the first element.
    void didStartElement(QStringView elementName);

private:
    int _format = 0;
};

} // namespace quorvix
