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
    int format() const { return _format; }

    // Decides from the name of the first element.
    void didStartElement(QStringView elementName);

private:
    int _format = 0;
};

} // namespace quorvix
