/*
 * Picks the generator and the versions out of a "meta" dictionary, checking the stored type of
 * each value. Nothing is converted from another type, so a "stream-version" held as the string "3"
 * leaves the default 0.
 */
#include "formats/document/mind_map_compatibility.h"

#include "base/value_set_strings.h"

namespace quorvix {

MindMapCompatibility MindMapCompatibility::compatibilityWithDictionary(const QVariantMap &meta) {
    return MindMapCompatibility(meta);
}

MindMapCompatibility::MindMapCompatibility(const QVariantMap &meta) {
    const QVariant generator = meta.value(QStringLiteral("generator"));
    if (generator.typeId() == QMetaType::QString)
        m_generator = stringToQvrxGeneratorType(generator.toString());
    const QVariant version = meta.value(QStringLiteral("gen-version"));
    if (version.typeId() == QMetaType::QString)
        m_generatorVersion = version.toString();
    const QVariant stream = meta.value(QStringLiteral("stream-version"));
    // The number may be stored as an integer or a real; a real loses its fraction, so 2.7 becomes
    // 2.
    if (stream.typeId() == QMetaType::LongLong)
        m_streamVersion = stream.toLongLong();
    else if (stream.typeId() == QMetaType::Double)
        m_streamVersion = qint64(stream.toDouble());
}

} // namespace quorvix
