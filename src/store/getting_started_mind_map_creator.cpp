/*
 * Imports the bundled getting-started map into a store and swaps its English texts for translated
 * ones. The static rows become a hash keyed by normalised English text, and customizeMindMap()
 * normalises each topic's text the same way to find its row. The import reads the resource,
 * creates a store item for its GUID, parses and translates the map in memory, and then commits it.
 * Once the item exists, a failed parse or commit deletes it again, so no empty map is left behind.
 */
#include "store/getting_started_mind_map_creator.h"

#include <QDir>
#include <QList>

#include <memory>

#include "base/data_helpers.h"
#include "formats/container/qvrx_archive_reader.h"
#include "model/composite_element.h"
#include "model/contained_element.h"
#include "model/markdown_span_parser.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"
#include "model/rich_text_span_parser.h"
#include "platform/string_table.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_store.h"
#include "store/store_files.h"

namespace quorvix {

namespace {

// One translatable text. `english` must equal the text in the resource map after normalisation, or
// the topic stays in English; `type` marks the rows that customizeMindMap() finishes specially;
// `key` names the entry in the string table.
struct Row {
    const char *english;
    quint64 type;
    const char *key;
};

// The English texts of the resource map and the keys of their translations.
const Row rows[] = {
    {"Welcome", TopicInfoItem::Plain, "getting_started_getting_started"},
    {"What is Mind Mapping", TopicInfoItem::Plain, "getting_started_what_is_mind_mapping"},
    {"Adding topics", TopicInfoItem::Plain, "getting_started_adding_topics"},
    {"Drag or click adds child topic", TopicInfoItem::Plain, "getting_started_node_well"},
    {"Drag or click adds sibling topic", TopicInfoItem::Plain, "getting_started_sibling_well"},
    {"Editing Text", TopicInfoItem::Plain, "getting_started_editing_text"},
    {"Double click edits text", TopicInfoItem::Plain, "getting_started_dbl_tap_edit_text"},
    {"Word Wrap tool", TopicInfoItem::Plain, "getting_started_word_wrap_tool"},
    {"Adjust line breaks and width", TopicInfoItem::Plain, "getting_started_word_wrap_tool_details"},
    {"Selecting", TopicInfoItem::Plain, "getting_started_selecting"},
    {"Click to select", TopicInfoItem::Plain, "getting_started_tap_to_select"},
    {"Long press topic to select topics in branch", TopicInfoItem::Plain,
     "getting_started_long_press_branch_select"},
    {"Saving Mind Maps", TopicInfoItem::Saving, "getting_started_saving_mind_maps"},
    {"Local", TopicInfoItem::Plain, "provider_local_title"},
    {"Stored on device only", TopicInfoItem::Plain, "getting_started_stored_on_device_only"},
    {"Clouds", TopicInfoItem::Plain, "getting_started_build_in_clouds"},
    {"Auto sync across devices", TopicInfoItem::Plain, "getting_started_sync_across_devices"},
    {"Files", TopicInfoItem::FilesStorage, "files_provider_title"},
    {"Style", TopicInfoItem::Plain, "style_title"},
    {"Select a style sheet for the entire mind map", TopicInfoItem::Plain, "getting_started_stylesheet"},
    {"Customize topics and lines", TopicInfoItem::Plain, "getting_started_customize_elements"},
    {"Topic toolbar", TopicInfoItem::Plain, "getting_started_topic_toolbar"},
    {"Add images", TopicInfoItem::Plain, "getting_started_add_images"},
    {"Add icon", TopicInfoItem::Plain, "getting_started_add_icon"},
    {"Add navigation link", TopicInfoItem::Plain, "getting_started_add_link"},
    {"Layout", TopicInfoItem::Plain, "action_layout"},
    {"Free form", TopicInfoItem::Plain, "getting_started_layout_free_form"},
    {"Auto arrange", TopicInfoItem::Plain, "getting_started_layout_auto_arrange"},
    {"Add cross link", TopicInfoItem::Plain, "getting_started_add_crosslink"},
    {"Drag (+) also adds cross link", TopicInfoItem::CrossLinkWell, "getting_started_node_well_crosslink"},
    {"More features and help on website", TopicInfoItem::MoreHelp, "getting_started_more_help"},
    {"click to open", TopicInfoItem::Plain, "getting_started_click_to_open"},
};

// The characters a label shows, without markup.
QString plainTextOf(const MindMapText &text) {
    // Table keys hold no markup, so formatted labels are stripped before the lookup. Formats other
    // than Markdown and rich text are compared as they stand.
    switch (text.textFormat()) {
    case TextFormatMarkdown:
        return MarkdownSpanParser::markdownFilteredString(text.text());
    case TextFormatRich:
        return RichTextSpanParser::markupFilteredString(text.text());
    default:
        return text.text();
    }
}

} // namespace

QString GettingStartedMindMapCreator::normalizedText(const QString &text) {
    QString normalized = text;
    // Line breaks only wrap a topic on the map and must not affect the match: "Word Wrap\ntool "
    // becomes "word wrap tool", the same key as the row "Word Wrap tool".
    normalized.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return normalized.trimmed().toLower();
}

QHash<QString, TopicInfoItemPtr> GettingStartedMindMapCreator::buildTopicInfoMap() {
    QHash<QString, TopicInfoItemPtr> table;
    for (const Row &row : rows) {
        // Translations are fetched on each call, so the table follows the string table as it is at
        // that moment. If two rows had the same normalised text, insert() would let the later one
        // win.
        table.insert(normalizedText(QString::fromUtf8(row.english)),
                     TopicInfoItem::topicInfoItem(localizedString(QString::fromLatin1(row.key)), row.type));
    }
    return table;
}

void GettingStartedMindMapCreator::customizeMindMap(MindMap *mindMap) {
    if (!mindMap)
        return;
    const QHash<QString, TopicInfoItemPtr> table = buildTopicInfoMap();
    const QList<MindMapNodePtr> nodes = mindMap->nodes();
    for (const MindMapNodePtr &node : nodes) {
        const QString text = normalizedText(node->textAsPlainText());
        // A topic without text of its own may carry free text labels instead, and these are looked
        // up one by one. An unknown label is left alone without a log entry. When a topic does
        // have text, its labels are not looked at.
        if (text.isEmpty()) {
            for (const ContainedElementPtr &element : node->containedElements()) {
                if (element->elementType() != ElementTypeText)
                    continue;
                auto *label = static_cast<MindMapText *>(element.get());
                if (const TopicInfoItemPtr row = table.value(normalizedText(plainTextOf(*label))))
                    label->setText(row->translated(), TextFormatPlain);
            }
            continue;
        }
        const TopicInfoItemPtr row = table.value(text);
        if (!row) {
            qWarning("Unmatched TopicInfo: %s", qPrintable(text));
            continue;
        }
        // The text is set as plain text, which drops any markup of the English original, and is
        // read back so that the additions below work on what the topic now holds.
        node->setText(row->translated(), TextFormatPlain);
        QString finished = node->text();
        // The symbols are added to the translation, not stored in it: the help topic gets an arrow
        // at its end, and "(+)" becomes a circled plus. A translation without "(+)" passes through
        // replace() unchanged.
        if (row->type() == TopicInfoItem::MoreHelp)
            finished += QStringLiteral(" \u2192");
        else if (row->type() == TopicInfoItem::CrossLinkWell)
            finished.replace(QStringLiteral("(+)"), QStringLiteral("\u2295"));
        node->setText(finished, TextFormatPlain);
    }
}

QString GettingStartedMindMapCreator::resourcePath() {
    return QDir(resourceDirectory()).filePath(QStringLiteral("getting_started.qvrx"));
}

QString GettingStartedMindMapCreator::importGettingStartedMindMap(MindMapStore *store) {
    if (!store)
        return QString();
    const QByteArray data = readStoreFile(resourcePath());
    if (data.isEmpty())
        return QString();
    // The resource is read, translated and brought to the current version in
    // memory, then written to the store once (the first start waits for it).
    std::unique_ptr<QvrxArchiveReader> reader;
    // Holds the resource itself when it is a bare document; for a container it is replaced by the
    // document extracted from it.
    QByteArray document = data;
    if (hasPKZIPSignature(data)) {
        reader = std::make_unique<QvrxArchiveReader>(data);
        // An invalid archive gives a null document and ends the import before a store item has
        // been created, so there is nothing to undo.
        document = reader->isValid() ? reader->extractMindMapDocument() : QByteArray();
        if (document.isNull())
            return QString();
    }
    // The batch lives until the function returns, so it spans the creation of the item, the commit
    // and a deletion after a failure.
    MindMapStore::UpdateBatch batch;
    // The item comes before the parsing because readFromData() needs its GUID.
    const MindMapInfoItemPtr item = store->createMindMapInfoItemAndAssignGuid(nullptr);
    if (!item)
        return QString();
    MindMap map(nullptr, MindMapInfoItem::storeImageStore());
    // The archive's custom images go into the same image store that the map was constructed with,
    // and they do so before the document is read.
    if (reader)
        reader->importCustomImages(MindMapInfoItem::storeImageStore().get(), nullptr);
    if (!map.readFromData(document, item->guid(), MindMapFormatXml)) {
        store->deleteMindMap(item.get());
        return QString();
    }
    // Translation and selection happen before the commit, so the store is written once, with the
    // map already translated.
    customizeMindMap(&map);
    map.setSelectedElement(map.mainCentralTheme());
    // The first start shows the map as soon as it is in place, while the disk
    // takes it: it holds nothing of the user's yet (an edit is saved flushed).
    if (!item->commitMindMap(&map, nullptr, false)) {
        // The item was created before its content was known to be usable. Without this deletion
        // the store would keep an entry for a map that was never committed.
        store->deleteMindMap(item.get());
        return QString();
    }
    // Runs only after a successful commit, which was told not to flush (the false argument); the
    // flush to disk is started here instead.
    flushStoreFileToDiskMeanwhile(item->mindMapFilePath());
    // Only a container can carry slides, and a null result means it has none, in which case no
    // slides file is written. The GUID is returned either way.
    if (reader) {
        const QByteArray slides = reader->extractSlidesDocument();
        if (!slides.isNull())
            writeStoreFileAtomically(item->slidesFilePath(), slides);
    }
    return item->guid();
}

} // namespace quorvix
