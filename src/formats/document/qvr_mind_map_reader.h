#pragma once

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

#include "base/color.h"
#include "formats/document/mind_map_filer_base.h"
#include "platform/quorvix_error.h"

namespace quorvix {

class MindMapCompatibility;

// Reads maps of the older property-list format (".qvr", XML or binary property lists): topics with
// their positions, colours, folding, icons, notes and map links, the cross links, the style sheet,
// the main central theme and the selected topic. Nothing writes this format any more.
class QvrMindMapReader : public MindMapFilerBase {
public:
    using MindMapFilerBase::MindMapFilerBase;

    static bool readMindMap(MindMap *mindMap, const QByteArray &data, QuorvixError *error = nullptr);

    // Fails (code 10) only for data that is no property list, and for data beyond the import
    // limits; whatever else is damaged is skipped and the rest loads.
    bool readMindMapFromData(const QByteArray &data, QuorvixError *error = nullptr);

    static std::optional<Color> readColor(const QString &key, const QVariantMap &dictionary);

private:
    bool checkLimits(const QVariant &plist, QuorvixError *error) const;
    void loadFromDictionary(const QVariantMap &dictionary);
    void loadNodesFromDictionary(const QVariantMap &dictionary, const MindMapCompatibility &compatibility);
    void loadNodesDataFromArray(const QVariantList &nodes, const MindMapCompatibility &compatibility);
    void loadRelationsFromDictionary(const QVariantMap &dictionary);
    void loadDiagramMetaFromDictionary(const QVariantMap &dictionary);
};

} // namespace quorvix
