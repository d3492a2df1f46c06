/*
 * Reads a map stored as a property list. The data's size, the nesting, the value lengths and the
 * number of topics are checked before anything is loaded, so a document beyond the limits leaves
 * the map untouched. Loading then makes the topics and ties them to their parents, and after that
 * adds the relations, the main central theme and the selection, which find their topics by the ids
 * read with them. Entries of the wrong type are skipped one at a time instead of failing the read.
 */
#include "formats/document/qvr_mind_map_reader.h"

#include "base/data_helpers.h"
#include "base/value_set_strings.h"
#include "formats/conversions/conversion_errors.h"
#include "formats/conversions/conversion_limits.h"
#include "formats/document/mind_map_compatibility.h"
#include "model/mind_map.h"
#include "platform/property_list_helpers.h"
#include "platform/string_table.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"

#include <cmath>
#include <limits>

namespace quorvix {

namespace {

const QString kNodes = QStringLiteral("nodes");

// Booleans count as numbers here, so realValue reads true as 1.0.
bool isNumber(const QVariant &value) {
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Double || type == QMetaType::Bool;
}

// A number as an integer; std::nullopt when it is no number or no finite one.
std::optional<qint64> integerValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // The bounds lie just inside the range of qint64, about 9.22e18 either way, because
        // converting a double beyond that range is undefined in C++.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
            return std::nullopt;
        // Drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
        return qint64(d);
    }
    default:
        return std::nullopt;
    }
}

// Infinities and NaN are turned away here, so they reach neither a topic's location nor a color
// component.
std::optional<double> realValue(const QVariant &value) {
    if (!isNumber(value))
        return std::nullopt;
    const double d = value.toDouble();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Other types give a null string; a number is not turned into text.
QString stringValue(const QVariant &value) {
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

bool QvrMindMapReader::readMindMap(MindMap *mindMap, const QByteArray &data, QuorvixError *error) {
    if (!mindMap)
        return false;
    QvrMindMapReader reader(mindMap);
    return reader.readMindMapFromData(data, error);
}

bool QvrMindMapReader::readMindMapFromData(const QByteArray &data, QuorvixError *error) {
    const ConversionLimits &limits = ConversionLimits::current();
    if (!limits.checkDocumentSize(data.size(), error))
        return false;
    QVariant plist;
    // Empty data is not parsed and leaves `plist` invalid, which the next test reports. TooLarge
    // returns at once, so that the general error below does not replace its own.
    if (!data.isEmpty() &&
        limits.readPropertyList(data, &plist, error) == ConversionLimits::PropertyListRead::TooLarge)
        return false;
    if (!plist.isValid()) {
        setError(error, QuorvixErrorWithDetails(QvrReaderErrorNotPropertyList,
                                                localizedString(QStringLiteral("error_caption")),
                                                localizedString(QStringLiteral("db_unspecified_error"))));
        return false;
    }
    if (!checkLimits(plist, error))
        return false;
    // Every entry of "nodes" may become a topic.
    if (!limits.checkTopicCount(plist.toMap().value(kNodes).toList().size(), error))
        return false;
    // A property list whose root is no dictionary becomes an empty map here: no topics are made,
    // yet the read succeeds.
    loadFromDictionary(plist.toMap());
    return true;
}

bool QvrMindMapReader::checkLimits(const QVariant &plist, QuorvixError *error) const {
    // Walks the containers without recursion: nesting depth and the length of every string and
    // data value.
    const ConversionLimits &limits = ConversionLimits::current();
    struct Entry {
        const QVariant *value;
        int depth;
    };
    // The root has depth 1, the "nodes" list 2, a topic's dictionary 3 and its name 4. The entries
    // point into `plist`, which stays unchanged during the walk.
    QList<Entry> stack{{&plist, 1}};
    while (!stack.isEmpty()) {
        const Entry entry = stack.takeLast();
        if (!limits.checkDepth(entry.depth, error))
            return false;
        const QVariant &value = *entry.value;
        switch (value.typeId()) {
        case QMetaType::QString:
            if (!limits.checkValueLength(value.toString().size(), error))
                return false;
            break;
        case QMetaType::QByteArray:
            if (!limits.checkValueLength(value.toByteArray().size(), error))
                return false;
            break;
        case QMetaType::QVariantList: {
            // Refers to the list inside the variant. toList() would return a temporary, and the
            // pointers put on the stack would outlive it.
            const QVariantList &list = *static_cast<const QVariantList *>(value.constData());
            for (const QVariant &item : list)
                stack.append({&item, entry.depth + 1});
            break;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap &map = *static_cast<const QVariantMap *>(value.constData());
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                // Keys come from the document as well and are held to the same length limit as
                // values.
                if (!limits.checkValueLength(it.key().size(), error))
                    return false;
                stack.append({&it.value(), entry.depth + 1});
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

void QvrMindMapReader::loadFromDictionary(const QVariantMap &dictionary) {
    // Read ahead of the topics because the generator decides the scale of their locations.
    const MindMapCompatibility compatibility =
        MindMapCompatibility::compatibilityWithDictionary(dictionary.value(QStringLiteral("meta")).toMap());
    loadNodesFromDictionary(dictionary, compatibility);
    loadRelationsFromDictionary(dictionary);
    loadDiagramMetaFromDictionary(dictionary);
}

void QvrMindMapReader::loadNodesFromDictionary(const QVariantMap &dictionary,
                                               const MindMapCompatibility &compatibility) {
    MindMap *map = mindMap();
    const QVariantMap style = dictionary.value(QStringLiteral("style")).toMap();
    const QVariant key = style.value(QStringLiteral("key"));
    if (key.typeId() == QMetaType::QString) {
        // Without a sheet for the key the map keeps the one it has.
        if (const std::shared_ptr<StyleSheet> sheet =
                StyleManager::styleManager()->getStyleOnKey(key.toString(), true))
            map->assignStyleSheet(sheet);
    }
    // Marks where the new topics begin: in a map that already holds 5 topics, they start at index
    // 5.
    const qsizetype firstIndex = map->nodes().size();
    // Stands before the loading so that it deals with the topics already in the map and not with
    // the ids about to be read.
    resetIdsForExistingNodes();
    loadNodesDataFromArray(dictionary.value(kNodes).toList(), compatibility);
    // Parents are linked once all topics exist, so a child may stand before its parent in the
    // document.
    linkLoadedNodesToParents(firstIndex);
    map->rethinkCentralThemes();
    if (map->loadingState() != MindMapLoadingState::Pasting)
        nodesLoadedFromIndex(firstIndex);
}

// Components run from 0 to 255 in the document and from 0 to 1 in Color: 51 becomes 0.2, and 300
// is held at 1. One missing or non-numeric component discards the whole color.
std::optional<Color> QvrMindMapReader::readColor(const QString &key, const QVariantMap &dictionary) {
    const QVariant entry = dictionary.value(key);
    if (entry.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap color = entry.toMap();
    const std::optional<double> r = realValue(color.value(QStringLiteral("r")));
    const std::optional<double> g = realValue(color.value(QStringLiteral("g")));
    const std::optional<double> b = realValue(color.value(QStringLiteral("b")));
    if (!r || !g || !b)
        return std::nullopt;
    auto component = [](double v) { return qBound(0.0, v / 255.0, 1.0); };
    return Color::fromRgb(component(*r), component(*g), component(*b), 1.0);
}

// A topic needs a name and a location with two finite coordinates. When one is skipped, topics
// whose parent id then finds no topic stay roots.
void QvrMindMapReader::loadNodesDataFromArray(const QVariantList &nodes,
                                              const MindMapCompatibility &compatibility) {
    const double scale = qvrxGeneratorScaleFactor(compatibility.generator());
    for (const QVariant &entry : nodes) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap topic = entry.toMap();
        const QVariant name = topic.value(QStringLiteral("name"));
        const QVariant location = topic.value(QStringLiteral("location"));
        if (name.typeId() != QMetaType::QString || location.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap point = location.toMap();
        const std::optional<double> x = realValue(point.value(QStringLiteral("X")));
        const std::optional<double> y = realValue(point.value(QStringLiteral("Y")));
        if (!x || !y)
            continue;
        MindMapNode *node = addNodeLoadingAtLocation(QPointF(*x * scale, *y * scale));
        // -1 stands for a missing id and, below, for a missing parent; linkLoadedNodesToParents
        // passes over topics with a negative parent id.
        node->temporaryId = integerValue(topic.value(QStringLiteral("id"))).value_or(-1);
        const std::optional<qint64> parent = integerValue(topic.value(QStringLiteral("parent")));
        // The largest 64-bit value also means "no parent" in these documents.
        node->parentId = (!parent || *parent == std::numeric_limits<qint64>::max()) ? -1 : *parent;
        node->setText(name.toString(), TextFormatPlain);

        qint64 palette =
            integerValue(topic.value(QStringLiteral("fillInfo"))).value_or(paletteInfoStyleSheetDefault);
        // A "fillInfo" of -1 says that the topic brings colors of its own. Either color alone is
        // enough, the other being passed on as absent.
        if (palette == -1) {
            const std::optional<Color> fill = readColor(QStringLiteral("fillColor"), topic);
            const std::optional<Color> stroke = readColor(QStringLiteral("strokeColor"), topic);
            if (fill || stroke)
                node->setCustomFillColor(fill, stroke, std::nullopt);
        }
        // Comes after the test for -1, which needs the value as read. A topic with custom colors
        // therefore ends up with the style sheet's default palette besides them.
        if (palette < 0)
            palette = paletteInfoStyleSheetDefault;
        node->setPaletteInfo(palette);

        // Accepts a boolean or a number; a real is cut to an integer first, so 0.5 counts as not
        // collapsed.
        if (integerValue(topic.value(QStringLiteral("collapsed"))).value_or(0) != 0)
            node->setCollapsed(true);
        const QVariant reference = topic.value(QStringLiteral("diagramref"));
        // Text that is no GUID makes no link. "ishotlink" has to be a real boolean: the number 1
        // counts as false.
        if (reference.typeId() == QMetaType::QString && isValidGuidString(reference.toString())) {
            const QVariant hot = topic.value(QStringLiteral("ishotlink"));
            node->linkToLocalMap(reference.toString(), QString(),
                                 hot.typeId() == QMetaType::Bool && hot.toBool());
        }
        if (const QString icon = stringValue(topic.value(QStringLiteral("icon"))); !icon.isEmpty())
            node->setIconName(icon);
        if (const QString note = stringValue(topic.value(QStringLiteral("note"))); !note.isEmpty())
            node->setNote(note, TextFormatPlain);
    }
}

// Runs after the topics are loaded, since both ends are looked up by id. A relation is dropped
// when either end is missing, for instance because its topic was skipped.
void QvrMindMapReader::loadRelationsFromDictionary(const QVariantMap &dictionary) {
    MindMap *map = mindMap();
    for (const QVariant &entry : dictionary.value(QStringLiteral("relations")).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap relation = entry.toMap();
        const std::optional<qint64> source = integerValue(relation.value(QStringLiteral("source")));
        const std::optional<qint64> target = integerValue(relation.value(QStringLiteral("target")));
        if (!source || !target)
            continue;
        MindMapNode *from = map->findNodeOnId(*source);
        MindMapNode *to = map->findNodeOnId(*target);
        if (from && to)
            addCrossLinkFromSource(from, to);
    }
}

void QvrMindMapReader::loadDiagramMetaFromDictionary(const QVariantMap &dictionary) {
    MindMap *map = mindMap();
    const QVariantMap meta = dictionary.value(QStringLiteral("meta")).toMap();
    // The main theme has to be a root, so this relies on the parent links being made already; an
    // id naming a topic with a parent is ignored. The selection below may be any topic.
    if (const std::optional<qint64> id = integerValue(meta.value(QStringLiteral("main-centraltheme"))))
        if (MindMapNode *node = map->findNodeOnId(*id); node && !node->parent())
            map->setMainCentralTheme(node);
    if (const std::optional<qint64> id = integerValue(meta.value(QStringLiteral("selected"))))
        if (MindMapNode *node = map->findNodeOnId(*id))
            map->setSelectedNode(node);
}

} // namespace quorvix
