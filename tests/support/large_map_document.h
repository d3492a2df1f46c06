#pragma once

#include <QByteArray>
#include <QString>

namespace quorvix::test {

// A map document as the application saves a large map: `topics` topics, ten children to a
// topic, which the strict layout places once the map is laid out.
inline QByteArray laidOutMapDocument(int topics) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvix-mindmaps doc-version=\"3\">"
                     "<mindmap><meta><main-centraltheme id=\"0\"/></meta><topics>"
                     "<topic id=\"0\" parent=\"-1\" x=\"400\" y=\"400\" layout=\"strict-horizontal\" "
                     "text=\"Large\"><layout mode=\"strict-horizontal\" direction=\"auto\"/></topic>";
    for (int id = 1; id < topics; ++id)
        xml += QStringLiteral("<topic id=\"%1\" parent=\"%2\" x=\"0\" y=\"0\" text=\"Topic %1\"/>")
                   .arg(id)
                   .arg((id - 1) / 10)
                   .toUtf8();
    return xml + "</topics></mindmap></quorvix-mindmaps>";
}

} // namespace quorvix::test
