#pragma once

// Shared pieces of the conversion tests: a readable outline of a map's topic tree, files in a
// temporary folder, and limits lowered for one test.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "formats/conversions/conversion_limits.h"
#include "model/mind_map.h"

namespace quorvix::test {

// One line per topic in depth-first order: two spaces per level, the text, and " [note]" for a
// note; line breaks show as "/".
inline void appendOutline(const MindMapNode *node, int level, QStringList &lines) {
    QString line = QString(level * 2, QLatin1Char(' ')) + node->text();
    if (node->hasNote())
        line += QStringLiteral(" [") + node->note() + QLatin1Char(']');
    line.replace(QLatin1Char('\n'), QLatin1Char('/'));
    lines.append(line);
    for (const MindMapNodePtr &child : node->children())
        appendOutline(child.get(), level + 1, lines);
}

inline QStringList outlineOf(const MindMap &map) {
    QStringList lines;
    for (const MindMapNodePtr &theme : map.centralThemes())
        appendOutline(theme.get(), 0, lines);
    return lines;
}

inline MindMapNode *topicWithText(const MindMap &map, const QString &text) {
    for (const MindMapNodePtr &node : map.nodes())
        if (node->text() == text)
            return node.get();
    return nullptr;
}

inline bool writeBytes(const QString &path, const QByteArray &data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

inline QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Installs other import limits for the life of the object.
class ScopedConversionLimits {
public:
    explicit ScopedConversionLimits(const ConversionLimits &limits) : m_saved(ConversionLimits::current()) {
        ConversionLimits::setCurrent(limits);
    }
    ~ScopedConversionLimits() { ConversionLimits::setCurrent(m_saved); }

private:
    ConversionLimits m_saved;
};

} // namespace quorvix::test
