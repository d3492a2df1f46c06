/*
 * Builds and runs the modal dialogs that edit a topic or a label of a mind map, and writes the
 * result back once the user confirms. A static edit method checks the map, then hands two lambdas
 * to runPropertyDialog: one fills the dialog, the other applies it to the element and settles the
 * undo step. Text travels from the element through a span parser into an AttributedString and the
 * view's document, and comes back as markup through editedMarkup. Loading has to come before
 * applying, because the apply methods write whatever the widgets hold at that moment.
 */
#include "panels/dialogs/property_dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

#include "base/attributed_string.h"
#include "canvas/plain_text_view.h"
#include "canvas/spelling_highlighter.h"
#include "canvas/text_storage_converter.h"
#include "canvas/text_view_ex.h"
#include "model/contained_element.h"
#include "model/markdown_span_parser.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"
#include "model/rich_text_span_parser.h"
#include "panels/frames/text_style_frames.h"
#include "platform/string_table.h"
#include "styles/node_style.h"
#include "styles/text_style.h"
#include "window/kit/named_widget.h"
#include "window/kit/view_layout_helpers.h"

namespace quorvix {

namespace {

QString dialogText(const char *key) {
    return localizedString(QString::fromLatin1(key));
}

// Read from the palette on each call, so a dialog opened after a palette change gets the new
// colour.
QColor systemTextColor() {
    return QApplication::palette().color(QPalette::Text);
}

// Fills a text view from an element's text by its format.
void loadElementText(TextViewEx *view, const QString &text, TextFormat format, const QFont &baseFont,
                     FontStyle effects) {
    view->setAcceptRichText(true);
    // The widget itself takes the control font; the element's font goes in as the base font its
    // text is built on.
    view->setFont(QApplication::font());
    view->setBaseFont(baseFont);
    view->setBaseFontEffects(effects);
    const Color color = Color::fromQColor(systemTextColor());
    AttributedString content;
    // A value outside these three formats leaves the content as constructed, without any of the
    // element's text.
    switch (format) {
    case TextFormatRich:
        content = RichTextSpanParser::markupToAttributedString(text, baseFont, effects, color);
        break;
    case TextFormatPlain:
        content = MarkdownSpanParser::plainTextAsAttributedString(text, baseFont, effects, color);
        break;
    case TextFormatMarkdown:
        content = MarkdownSpanParser::markdownToAttributedString(text, baseFont, effects, color);
        break;
    }
    TextStorageConverter::setContent(view->document(), content, baseFont, systemTextColor());
    // Drops the loading itself from the document's history, so undo inside the view cannot go back
    // past the text as it was loaded.
    view->document()->clearUndoRedoStacks();
}

// A note: rich-text markup as such, every other format as plain text (a
// markdown note shows its markers).
void loadNoteText(TextViewEx *view, const QString &note, TextFormat format) {
    const QFont font = QApplication::font();
    view->setAcceptRichText(true);
    view->setFont(font);
    view->setBaseFont(font);
    // Notes are built on the application font without effects; applyTopicTexts reads them back
    // with effects 0 as well.
    view->setBaseFontEffects(FontStyle(0));
    const Color color = Color::fromQColor(systemTextColor());
    const AttributedString content =
        format == TextFormatRich
            ? RichTextSpanParser::markupToAttributedString(note, font, FontStyle(0), color)
            : MarkdownSpanParser::plainTextAsAttributedString(note, font, FontStyle(0), color);
    TextStorageConverter::setContent(view->document(), content, font, systemTextColor());
    view->document()->clearUndoRedoStacks();
}

// The view's content as markup relative to a base font; plain text gives format 1.
QString editedMarkup(const TextViewEx *view, const std::optional<QFont> &baseFont, FontStyle effects,
                     TextFormat *format) {
    const AttributedString edited = TextStorageConverter::attributedString(view->document());
    bool plain = false;
    // The outcome is plain or rich, never markdown: a markdown topic confirmed without an edit is
    // still stored in one of those two formats.
    const QString markup = RichTextSpanParser::attributedStringToMarkup(edited, baseFont, effects, &plain);
    *format = plain ? TextFormatPlain : TextFormatRich;
    return markup;
}

// The style tab: the explanation at the top, the frame 8 points below it.
QWidget *makeStyleTab(QLabel *styleLabel, QWidget *frame) {
    // Created without a parent; the tab widget takes ownership when layOutTabs adds the page.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    styleLabel->setWordWrap(true);
    // Adding the label to the page's layout also makes the page its parent.
    layout->addWidget(styleLabel);
    layout->addSpacing(8);
    frame->move(0, 12);
    embedViewWithMargins(frame, page, false);
    return page;
}

// Whether the element is still one of the map's: a map read again while a dialog is open (its
// file changed outside) lets go of the elements it had.
bool isElementOfMap(const std::weak_ptr<MindMapElement> &held, const MindMap *map) {
    // The lock keeps the element alive for the length of this check; an expired pointer means it
    // was destroyed while the dialog ran.
    const std::shared_ptr<MindMapElement> element = held.lock();
    if (!element || element->mindMap() != map)
        return false;
    const auto *contained = dynamic_cast<const ContainedElement *>(element.get());
    // A contained element can still name the map although its container has left it, so the
    // container is checked too. An element without a container counts as gone; one that is no
    // ContainedElement needs just the map test above.
    return !contained || (contained->container() && contained->container()->mindMap() == map);
}

// Runs a property dialog of the map's element over the window that was active, which is active
// again afterwards: `load` fills the dialog, then the map's delayed undo step named `undoName` is
// prepared (none without a name); `confirm` runs with the step's token when the dialog ends with
// OK and the element is still the map's. Answers whether it did.
template <class Dialog, class Load, class Confirm>
bool runPropertyDialog(MindMap *map, MindMapElement *element, const QString &undoName, Load load,
                       Confirm confirm) {
    // Taken before the event loop runs, since the raw pointer may be stale afterwards. The element
    // must be owned by a shared_ptr: otherwise this stays empty and an OK is treated like a
    // cancel.
    const std::weak_ptr<MindMapElement> held = element->weak_from_this();
    QPointer<QWidget> previous = QApplication::activeWindow();
    auto dialog = std::make_unique<Dialog>(previous);
    // The dialog is filled before the undo step is prepared, so loading must not change the
    // element.
    load(*dialog);
    QByteArray token;
    if (!undoName.isEmpty())
        token = map->prepareDelayedUndoableOperation(undoName);
    // OK gives 1 and passes; Cancel and closing give -1001 and fail. The element is looked up
    // after the dialog has ended, and the lambdas use their raw pointer to it only if that
    // succeeds.
    const bool ok = PropertyDialogBase::runModal(dialog.get(), previous) >= PropertyDialogBase::ResponseOK &&
                    isElementOfMap(held, map);
    if (ok)
        confirm(*dialog, token);
    // The confirm step reads the dialog's widgets, so the dialog is destroyed after it and before
    // the previous window is activated.
    dialog.reset();
    if (previous)
        previous->activateWindow();
    return ok;
}

// Folds a dialog's changes into one update of the map (none without a map).
class MapUpdate {
public:
    // The null test here and in the destructor lets an element without a map be changed without a
    // batch.
    explicit MapUpdate(MindMap *map) : m_map(map) {
        if (m_map)
            m_map->beginUpdate();
    }
    // Closing the update in the destructor pairs it with beginUpdate on any way out of the scope.
    ~MapUpdate() {
        if (m_map)
            m_map->endUpdate();
    }
    // A copy would call endUpdate a second time for a single beginUpdate.
    MapUpdate(const MapUpdate &) = delete;
    MapUpdate &operator=(const MapUpdate &) = delete;

private:
    MindMap *m_map;
};

// The edited text (and note) back into a topic.
void applyTopicTexts(MindMapNode *node, const TextViewEx *textMemo, const TextViewEx *noteMemo) {
    TextFormat format = TextFormatPlain;
    // The markup is worked out against the topic's current font and effects, so this has to run
    // before a style commit changes them.
    const QString text = editedMarkup(textMemo, node->font(), node->fontEffects(), &format);
    node->setText(text, format);
    if (!noteMemo)
        return;
    TextFormat noteFormat = TextFormatPlain;
    // No base font is given for a note, unlike the topic's text, which is compared with the
    // topic's font.
    const QString note = editedMarkup(noteMemo, std::nullopt, FontStyle(0), &noteFormat);
    node->setNote(note, noteFormat);
}

} // namespace

// ---- PropertyDialogBase ----

PropertyDialogBase::PropertyDialogBase(QWidget *parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_okButton = namedWidget<QPushButton>("okButton", dialogText("ok_button_title"), this);
    // As the default button, OK is also triggered by Enter when the focused widget does not take
    // the key itself.
    m_okButton->setDefault(true);
    m_cancelButton = namedWidget<QPushButton>("cancelButton", dialogText("cancel_button_title"), this);
    connect(m_okButton, &QPushButton::clicked, this, &PropertyDialogBase::okButtonClicked);
    // Escape and the window's close button reach the same override through QDialog, so they end
    // with the same result as Cancel.
    connect(m_cancelButton, &QPushButton::clicked, this, &PropertyDialogBase::reject);
}

QLayout *PropertyDialogBase::makeButtonRow() {
    return dialogButtonRow(m_cancelButton, m_okButton);
}

TextViewEx *PropertyDialogBase::makeTextView(const char *name) {
    auto *view = new TextViewEx(this);
    view->setObjectName(QString::fromLatin1(name));
    initializeAsPlainText(view);
    // Tab moves on to the next control instead of typing a tab character into the text.
    view->setTabChangesFocus(true);
    return view;
}

QTabWidget *PropertyDialogBase::layOutTabs(QWidget *texts, const QString &textsTitle, QLabel *styleLabel,
                                           QWidget *frame, QSize minimum) {
    auto *tabs = new QTabWidget(this);
    tabs->addTab(texts, textsTitle);
    tabs->addTab(makeStyleTab(styleLabel, frame), dialogText("style_title"));
    tabs->setCurrentIndex(0);
    // Installs the dialog's top-level layout. A widget can have just one, so a dialog that calls
    // this must not set its own; NotePanelController does and therefore builds its button row
    // itself.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(makeButtonRow());
    // The size hint counts once the tabs and buttons are in the layout, hence the resize at the
    // end. The larger value wins for each side: a minimum of 560 by 520 with a hint of 600 by 400
    // opens at 600 by 520.
    resize(std::max(minimum.width(), sizeHint().width()), std::max(minimum.height(), sizeHint().height()));
    return tabs;
}

void PropertyDialogBase::showElementText(TextViewEx *view, const QString &text, TextFormat format,
                                         const std::optional<QFont> &font, FontStyle effects) {
    m_rtfText = true;
    // Long or large topic fonts stay readable in the dialog because the size comes from the
    // control font, not from the element.
    m_baseFont = propertyDialogBaseFont(font);
    m_baseEffects = effects;
    loadElementText(view, text, format, m_baseFont, m_baseEffects);
}

// The widgets start as children of the dialog; adding them to the layout moves them to the widget
// that owns it, such as the page of a tab.
PropertyDialogBase::TopicTextViews PropertyDialogBase::addTopicTextViews(QVBoxLayout *layout) {
    const TopicTextViews views{new QLabel(dialogText("node_editor_text_hint"), this),
                               makeTextView("textMemo"), new QLabel(dialogText("note_caption"), this),
                               makeTextView("noteMemo")};
    layout->addWidget(views.textLabel);
    // The stretch factors 1 and 2 divide the spare height: of 300 spare pixels about 100 go to the
    // text and 200 to the note.
    layout->addWidget(views.textMemo, 1);
    layout->addWidget(views.noteLabel);
    layout->addWidget(views.noteMemo, 2);
    return views;
}

void PropertyDialogBase::showTopicTexts(const TopicTextViews &views, const MindMapNode *node) {
    showElementText(views.textMemo, node->text(), node->textFormat(), node->font(), node->fontEffects());
    loadNoteText(views.noteMemo, node->note(), node->noteFormat());
}

int PropertyDialogBase::runModal(QDialog *dialog, QWidget *previous) {
    // Blocks input to the application's other windows until exec returns, though events are still
    // processed meanwhile.
    dialog->setWindowModality(Qt::ApplicationModal);
    const int result = dialog->exec();
    dialog->hide();
    if (previous) {
        previous->activateWindow();
        previous->raise();
    }
    return result;
}

QFont propertyDialogBaseFont(const std::optional<QFont> &elementFont) {
    const QFont control = QApplication::font();
    if (!elementFont)
        return control;
    QFont font = *elementFont;
    // An element font of 24 points with a 10 point control font is shown at 10, keeping its
    // family, weight and slant. A control font set in pixels reports -1 as its point size, and 13
    // is used instead.
    font.setPointSizeF(control.pointSizeF() > 0 ? control.pointSizeF() : 13.0);
    return font;
}

// ---- NodePropertiesPanelController ----

NodePropertiesPanelController::NodePropertiesPanelController(QWidget *parent)
    : PropertyDialogBase(parent), m_nodeStyleFrame(NodeStyleFrame::initDefault()) {
    setObjectName(QStringLiteral("NodePropertiesPanel"));
    setWindowTitle(dialogText("node_properties_dialog_title"));
    auto *texts = new QWidget;
    // The page has no parent yet; layOutTabs hands it to the tab widget below.
    m_texts = addTopicTextViews(new QVBoxLayout(texts));
    m_styleLabel = new QLabel(dialogText("node_style_dialog_message"));

    m_tabView =
        layOutTabs(texts, dialogText("mindmap_topic"), m_styleLabel, m_nodeStyleFrame, QSize(560, 520));
}

void NodePropertiesPanelController::loadNodeProperties(MindMapNode *node) {
    if (!node)
        return;
    m_loading = true;
    m_node = node;
    showTopicTexts(m_texts, node);
    // The note is checked for spelling at once.
    if (SpellingHighlighter *spelling = m_texts.noteMemo->spellingHighlighter())
        spelling->rehighlight();
    // The frame is filled from a local style that ends with this method; the topic's own style is
    // first written in applyNodeProperties.
    NodeStyle fresh;
    node->assignToStyle(&fresh);
    m_nodeStyleFrame->loadFromNodeStyle(&fresh);
    // With the whole text selected, typing at once replaces it.
    m_texts.textMemo->setFocus();
    m_texts.textMemo->selectAll();
    m_loading = false;
}

void NodePropertiesPanelController::applyNodeProperties(MindMapNode *node) {
    if (!node)
        return;
    // Text, note and style changes reach the map as one update, which ends when this goes out of
    // scope.
    const MapUpdate update(node->mindMap());
    applyTopicTexts(node, m_texts.textMemo, m_texts.noteMemo);
    m_nodeStyleFrame->commitToNodeStyle(node->style());
    // Set on any apply with a topic, whether or not a value differs from before.
    m_modified = true;
}

bool NodePropertiesPanelController::editNodeProperties(MindMapNode *node) {
    MindMap *map = node ? node->mindMap() : nullptr;
    if (!map)
        return false;
    // The lambdas capture by reference, which works because the dialog runs and ends inside this
    // call.
    return runPropertyDialog<NodePropertiesPanelController>(
        map, node, QStringLiteral("node_properties_dialog_title"),
        [&](NodePropertiesPanelController &dialog) { dialog.loadNodeProperties(node); },
        [&](NodePropertiesPanelController &dialog, const QByteArray &token) {
            dialog.applyNodeProperties(node);
            if (map->readOnly())
                map->cancelDelayedUndoableOperation(token);
            else
                map->pushDelayedUndoableOperation(token);
        });
}

// ---- NotePanelController ----

NotePanelController::NotePanelController(QWidget *parent) : PropertyDialogBase(parent) {
    setObjectName(QStringLiteral("NotePanel"));
    setWindowTitle(dialogText("node_properties_dialog_title"));
    auto *layout = new QVBoxLayout(this);
    m_texts = addTopicTextViews(layout);
    layout->addLayout(makeButtonRow());
    resize(520, 460);
}

void NotePanelController::loadNodeProperties(MindMapNode *node) {
    if (!node)
        return;
    MindMap *map = node->mindMap();
    // A topic without a map is treated as read-only as well. applyNodeProperties relies on this
    // value, so it has to follow a load.
    m_readOnly = !map || map->readOnly();
    showTopicTexts(m_texts, node);
    m_texts.textMemo->setReadOnly(m_readOnly);
    m_texts.noteMemo->setReadOnly(m_readOnly);
    // With OK disabled, the dialog can still be left through Cancel or by closing it.
    okButton()->setEnabled(!m_readOnly);
}

void NotePanelController::applyNodeProperties(MindMapNode *node) {
    if (!node || m_readOnly)
        return;
    const MapUpdate update(node->mindMap());
    applyTopicTexts(node, m_texts.textMemo, m_texts.noteMemo);
}

bool NotePanelController::editNodeProperties(MindMapNode *node) {
    MindMap *map = node ? node->mindMap() : nullptr;
    if (!map)
        return false;
    // An empty name means that no undo step is prepared for a read-only map, and the token stays
    // empty. The confirm lambda returns early then, so an empty token is not pushed even if the
    // map became writable meanwhile.
    return runPropertyDialog<NotePanelController>(
        map, node, map->readOnly() ? QString() : QStringLiteral("node_properties_dialog_title"),
        [&](NotePanelController &dialog) { dialog.loadNodeProperties(node); },
        [&](NotePanelController &dialog, const QByteArray &token) {
            // A read-only map's dialog cannot be confirmed; its OK changes nothing.
            if (map->readOnly() || dialog.readOnly())
                return;
            dialog.applyNodeProperties(node);
            map->pushDelayedUndoableOperation(token);
        });
}

// ---- TextPanelController ----

TextPanelController::TextPanelController(QWidget *parent)
    : PropertyDialogBase(parent), m_textStyleFrame(TextStyleFrame::initDefault()) {
    setObjectName(QStringLiteral("TextPanel"));
    setWindowTitle(dialogText("label_properties_dialog_title"));
    m_textMemo = makeTextView("textMemo");
    m_styleLabel = new QLabel(dialogText("label_style_dialog_message"));
    auto *texts = new QWidget;
    auto *textLayout = new QVBoxLayout(texts);
    textLayout->addWidget(m_textMemo);
    m_tabView =
        layOutTabs(texts, dialogText("label_dialog_title"), m_styleLabel, m_textStyleFrame, QSize(480, 420));
}

void TextPanelController::loadTextProperties(MindMapText *text) {
    if (!text)
        return;
    m_loading = true;
    showElementText(m_textMemo, text->text(), text->textFormat(), text->font(), text->fontEffects());
    // As with topics, the frame reads a temporary style, and the label's own style stays untouched
    // until OK.
    TextStyle fresh;
    text->assignToStyle(&fresh);
    m_textStyleFrame->loadFromTextStyle(&fresh);
    m_textMemo->setFocus();
    m_textMemo->selectAll();
    m_loading = false;
}

void TextPanelController::applyTextProperties(MindMapText *text) {
    if (!text)
        return;
    const MapUpdate update(text->mindMap());
    TextFormat format = TextFormatPlain;
    // Read back before the style is committed below, so the markup is relative to the font the
    // label has had so far.
    const QString markup = editedMarkup(m_textMemo, text->font(), text->fontEffects(), &format);
    text->setText(markup, format);
    m_textStyleFrame->commitToTextStyle(text->style());
}

bool TextPanelController::editTextProperties(MindMapText *text) {
    MindMap *map = text ? text->mindMap() : nullptr;
    // A read-only map never opens the label dialog.
    if (!map || map->readOnly())
        return false;
    // The map was found writable above, so an undo step is prepared here without exception and
    // pushed after the changes are in.
    return runPropertyDialog<TextPanelController>(
        map, text, QStringLiteral("label_properties_dialog_title"),
        [&](TextPanelController &dialog) { dialog.loadTextProperties(text); },
        [&](TextPanelController &dialog, const QByteArray &token) {
            dialog.applyTextProperties(text);
            map->pushDelayedUndoableOperation(token);
        });
}

} // namespace quorvix
