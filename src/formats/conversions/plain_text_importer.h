#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "formats/document/mind_map_filer_base.h"
#include "platform/quorvix_error.h"

namespace quorvix {

// Reads an indented plain-text outline into an empty map (the text import): a line's leading tabs
// give its depth, its trimmed text a topic; a "[" line at the depth of the topic made last, closed
// by a "]" line of the same depth, holds that topic's note. A flat list gets a central theme.
class PlainTextImporter : public MindMapFilerBase {
public:
    using MindMapFilerBase::MindMapFilerBase;

    // Builds the whole map from the text; the map must be empty. Fails for missing data, text whose
    // encoding is not found or that holds no line, and text beyond the import limits (error filled).
    bool importMindMapFromData(const QByteArray &data, QuorvixError *error = nullptr);

private:
    bool convertTextLines(QuorvixError *error);
    void detectPlainTextFile();

    QStringList m_buffer;
};

} // namespace quorvix
