#pragma once

#include <QHash>
#include <QString>

#include "store/topic_info_item.h"

namespace quorvix {

class MindMap;
class MindMapStore;

// The getting-started map: a map the application carries in English
// ("getting_started.qvrx" among the resources), imported into the local store
// on the first run and translated into the user's language topic by topic.
class GettingStartedMindMapCreator {
public:
    // Every line feed becomes a blank, white space is trimmed at both ends and
    // the text is lower-cased: the form in which texts are looked up.
    static QString normalizedText(const QString &text);

    // Normalised English text → its row, with the translations of the string table.
    static QHash<QString, TopicInfoItemPtr> buildTopicInfoMap();

    // Replaces, in place, every topic text (and the free texts of topics
    // without text) that the table knows by its plain-text translation. Topics
    // are neither added, removed nor moved; an unknown topic text is logged
    // and left as it is.
    static void customizeMindMap(MindMap *mindMap);

    // The resource file's path.
    static QString resourcePath();

    // Imports the getting-started map into the store's root folder, translates
    // it, selects its main central theme and commits it; answers its GUID, or
    // null when the resource is missing or the map could not be stored.
    static QString importGettingStartedMindMap(MindMapStore *store);
};

} // namespace quorvix
