#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

namespace quorvix {

// What the "meta" dictionary of an older property-list map says about the program that wrote it.
class MindMapCompatibility {
public:
    static MindMapCompatibility compatibilityWithDictionary(const QVariantMap &meta);
    explicit MindMapCompatibility(const QVariantMap &meta);

    // A QvrxGeneratorType; 0 when absent or not a string.
    int generator() const { return m_generator; }
    // Null when absent or not a string.
    const QString &generatorVersion() const { return m_generatorVersion; }
    // 0 when absent or not a number.
    qint64 streamVersion() const { return m_streamVersion; }

private:
    int m_generator = 0;
    QString m_generatorVersion;
    qint64 m_streamVersion = 0;
};

} // namespace quorvix
