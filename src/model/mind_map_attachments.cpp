// The commands that attach things to topics: hyperlinks of every kind, icons,
// checkboxes and progress, dates, branch borders, free pictures with their
// links and locks, embedded pictures and topics made of a picture.
#include "model/custom_image_settings.h"
#include "model/diagram_link.h"
#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_dialogs.h"
#include "model/mind_map_image.h"
#include "model/node_icon.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "styles/node_style.h"

namespace quorvix {

// Runs the operation once for each selected topic, as a single undo step and a single update
// batch. With no topic selected it leaves before either is opened. The operation is called before
// this method returns, so the lambdas passed in below may capture their caller's parameters by
// reference.
void MindMap::performMultipleSelectionNodeOperation(const std::function<void(MindMapNode *)> &operation,
                                                    const QString &opName) {
    cancelEditorModes();
    // A copy: the operation may change the selection.
    const QList<MindMapElementPtr> topics = selection(ElementTypeNode);
    if (topics.isEmpty())
        return;
    prepareUndoableOperation(opName);
    // Batches nest by a counter: a beginUpdate() inside the operation only raises it, and the
    // collected signals go out when the outermost endUpdate() brings it back to zero. A return
    // between the two calls would leave the map collecting signals without sending them.
    beginUpdate();
    for (const MindMapElementPtr &element : topics)
        operation(static_cast<MindMapNode *>(element.get()));
    endUpdate();
}

// ---- hyperlinks ---------------------------------------------------------------

void MindMap::linkToFileURL(const QUrl &url, const QString &pathBasedLink, const QString &element) {
    // A null topic ends the command here, before the selection is narrowed or a batch is opened.
    MindMapNode *node = prepareUndoableNodeOperation(QStringLiteral("action_add_hyperlink"));
    if (!node)
        return;
    forceSingleSelection();
    beginUpdate();
    node->linkToFileURL(url, pathBasedLink, element);
    endUpdate();
}

// Picks the topic's link method by type. The native link reaches only the two cloud cases and is
// ignored by the others. The contact cases pass an empty picture hash; addContactLink() is the way
// to give a contact a picture.
void MindMap::addDiagramLink(const QString &link, const QString &nativeLink, DiagramLinkType linkType) {
    MindMapNode *node = prepareUndoableNodeOperation(QStringLiteral("action_add_hyperlink"));
    if (!node)
        return;
    forceSingleSelection();
    beginUpdate();
    switch (linkType) {
    case LinkLocalMap:
        node->linkToLocalMap(link, QString(), false);
        break;
    case LinkURL:
        node->linkToURL(link);
        break;
    case LinkCloudMap:
        node->linkToCloudMap(link, nativeLink, QString());
        break;
    case LinkCloudDocument:
        node->linkToCloudDocument(link, nativeLink);
        break;
    case LinkPhoneContact:
        node->linkToPhoneContact(link, QString());
        break;
    case LinkEmailContact:
        node->linkToEmailContact(link, QString());
        break;
    }
    // Called inside the batch, so whatever it changes is signalled together with the new link.
    forceNodeVisible(node);
    endUpdate();
}

void MindMap::addContactLink(const QString &contact, const QString &imageHash, DiagramLinkType linkType) {
    MindMapNode *node = prepareUndoableNodeOperation(QStringLiteral("action_add_hyperlink"));
    if (!node)
        return;
    forceSingleSelection();
    // Other link types leave before beginUpdate(), which keeps the batch calls paired.
    if (linkType != LinkPhoneContact && linkType != LinkEmailContact)
        return;
    beginUpdate();
    // Only the two contact types get this far, so the else branch always means an e-mail contact.
    if (linkType == LinkPhoneContact)
        node->linkToPhoneContact(contact, imageHash);
    else
        node->linkToEmailContact(contact, imageHash);
    forceNodeVisible(node);
    endUpdate();
}

// Unlike the commands above, this one works on the topic it is given and not on the current
// selection. It then makes that topic the selection, so callers must expect the earlier one to be
// replaced.
void MindMap::linkNodeToURL(MindMapNode *node, const QString &url) {
    if (!node)
        return;
    prepareUndoableOperation(QStringLiteral("action_link_to_document"));
    beginUpdate();
    setSelectedElement(node);
    node->linkToURL(url);
    forceNodeVisible(node);
    endUpdate();
}

void MindMap::clearHyperlink() {
    performMultipleSelectionNodeOperation(
        [this](MindMapNode *node) {
            // Topics without a link are passed over, so that forceNodeVisible() is not called for
            // topics this command does not change.
            if (!node->diagramLink())
                return;
            node->clearHyperlink();
            forceNodeVisible(node);
        },
        QStringLiteral("action_remove_link"));
}

// ---- icons --------------------------------------------------------------------

void MindMap::showIconPickerPanel() {
    // The map opens no panel itself. It posts a request with itself as the sender and leaves the
    // rest to whoever listens.
    NotificationCenter::defaultCenter().postNotification(MindMapInvokeIconPickerNotification, this);
}

void MindMap::selectIcon(const QString &iconName, double customScale) {
    if (m_readOnly)
        return;
    // An empty string that is not null becomes a null one, so setIconName() sees a single form of
    // "no name".
    const QString name = iconName.isEmpty() ? QString() : iconName;
    performMultipleSelectionNodeOperation(
        [&name, customScale](MindMapNode *node) {
            node->setIconName(name);
            // The icon is fetched after the name is set, so the scale goes to the icon that
            // belongs to the new name. There may be none, hence the test.
            if (NodeIcon *icon = node->icon())
                icon->setCustomScale(customScale);
        },
        QStringLiteral("undoable_op_change_icon"));
}

// ---- checkboxes and progress --------------------------------------------------

// The checkbox menus keep their items enabled, so a map that cannot be changed refuses them here.
void MindMap::applyCheckedState(CheckboxMode mode, qint64 progress) {
    if (m_readOnly)
        return;
    performMultipleSelectionNodeOperation(
        [mode, progress](MindMapNode *node) {
            node->setCheckboxMode(mode);
            // Progress is written only for modes in which the topic holds its own figure. With
            // CheckboxProgress and 50 the topic gets 50; with CheckboxNone the 50 is ignored. A
            // rolled-up figure is worked out from the children by updateRollUpProgress().
            if (mode != CheckboxNone && mode != CheckboxRollUpProgress)
                node->setProgress(progress);
        },
        QStringLiteral("topic_menu_topic_checkboxes"));
}

// Each topic moves on from its own state, so a mixed selection stays mixed: of two check boxes,
// one ticked and one not, the first is cleared and the second ticked.
void MindMap::toggleCheckedState() {
    if (m_readOnly)
        return;
    performMultipleSelectionNodeOperation(
        [](MindMapNode *node) {
            switch (node->checkboxMode()) {
            case CheckboxProgress:
                // Steps by ten and starts again after the end: 0, 10 and so on to 90, then 100,
                // then 0.
                node->setProgress(node->progress() > 99 ? 0 : node->progress() + 10);
                break;
            case CheckboxCheck:
                node->setCheckedState(node->checkedState() ? 0 : 1);
                break;
            case CheckboxNone:
                node->setShowCheckbox(true);
                // Starts the new checkbox at zero, whatever progress the topic held before.
                node->setProgress(0);
                break;
            default:
                break; // a rolled-up progress follows its children
            }
        },
        QStringLiteral("topic_menu_topic_checkboxes"));
}

void MindMap::resetCheckedState() {
    if (m_readOnly)
        return;
    performMultipleSelectionNodeOperation(
        [](MindMapNode *node) {
            // Resets the value and keeps the mode. Rolled-up topics are left out because their
            // figure comes from their children, and topics without a checkbox have nothing to
            // reset.
            if (node->checkboxMode() == CheckboxCheck || node->checkboxMode() == CheckboxProgress)
                node->setProgress(0);
        },
        QStringLiteral("topic_menu_topic_checkboxes"));
}

// ---- dates and branch borders -------------------------------------------------

void MindMap::showDatePickerPanel() {
    cancelEditorModes();
    NotificationCenter::defaultCenter().postNotification(MindMapInvokeDatePickerNotification, this);
}

void MindMap::applyDate(const QDateTime &date) {
    performMultipleSelectionNodeOperation([&date](MindMapNode *node) { node->setDate(date); },
                                          QStringLiteral("action_set_date"));
}

void MindMap::toggleShowHull() {
    performMultipleSelectionNodeOperation(
        [](MindMapNode *node) {
            // Decided for each topic by itself, so a mixed selection swaps its borders. Switching
            // off means setting a null hull style.
            if (node->showHull())
                node->setHullStyle(nullptr);
            else
                node->assureHullStyle();
        },
        QStringLiteral("action_show_branch_border"));
}

// ---- free pictures ------------------------------------------------------------

void MindMap::addCustomImage() {
    // Adding a picture this way is the editor's job, so a map without an editor ignores the
    // command.
    if (!m_readOnly && m_nodeEditor)
        m_nodeEditor->addImageUnlinked(false);
}

void MindMap::addUnlinkedImage() {
    if (!m_readOnly && m_nodeEditor)
        m_nodeEditor->addImageUnlinked(true);
}

void MindMap::editImage() {
    if (!m_readOnly && m_nodeEditor)
        m_nodeEditor->editSelectedImage();
}

MindMapImage *MindMap::addCustomImageWithHash(const QString &imageHash, const QString &thumbnailHash,
                                              const QString &imageLink, const ImageSource *imageSource) {
    // The scale of 0 is below the threshold in the overload that follows, which makes it use the
    // default scale.
    return addCustomImageWithHash(imageHash, thumbnailHash, imageLink, 0, imageSource);
}

// Adds a picture to the topic and makes it the selection. Returns null when there is no topic to
// work on or the topic yields no picture, so callers must test the result.
MindMapImage *MindMap::addCustomImageWithHash(const QString &imageHash, const QString &thumbnailHash,
                                              const QString &imageLink, double scale,
                                              const ImageSource *imageSource) {
    MindMapNode *node = prepareUndoableNodeOperation(QStringLiteral("action_add_image"));
    if (!node)
        return nullptr;
    beginUpdate();
    MindMapImage *image = node->addCustomImage(imageHash, thumbnailHash);
    if (image) {
        // A scale of 0.01 or less, negative ones included, stands for "not given": 0 yields the
        // default from the settings, while 0.5 is kept.
        image->setScale(scale > 0.01 ? scale
                                     : CustomImageSettings::customImageSettings().defaultImageScale());
        image->setImageLink(imageLink);
        image->setImageSource(imageSource);
        image->assignDefaultLocation();
        setSelectedElement(image);
        // endUpdate() acts on this flag, so the view scrolls once, after the picture has its
        // scale, place and selection.
        addChangeFlags(ChangeScrollSelectionVisible);
    }
    endUpdate();
    return image;
}

void MindMap::changeImage(MindMapImage *image, const QString &imageHash, const QString &thumbnailHash,
                          const QString &imageLink, const ImageSource *imageSource) {
    MindMapImage *selected = selectedImage();
    // The picture counts as unchanged only when its hash, thumbnail and link all match the
    // selected one; then no undo step is prepared. An empty hash never counts as unchanged.
    const bool same = !imageHash.isEmpty() && selected && selected->isEqualImageHash(imageHash) &&
                      selected->isEqualThumbnailHash(thumbnailHash) && selected->isEqualLink(imageLink);
    if (!same)
        prepareUndoableOperation(QStringLiteral("undoable_op_change_image"));
    if (!image || selected != image)
        return;
    beginUpdate();
    image->setImageHash(imageHash, thumbnailHash);
    image->setImageLink(imageLink);
    image->setImageSource(imageSource);
    // The new picture takes the default scale and does not inherit the scale of the one it
    // replaces.
    image->setScale(CustomImageSettings::customImageSettings().defaultImageScale());
    setSelectedElement(image);
    addChangeFlags(ChangeScrollSelectionVisible);
    endUpdate();
}

void MindMap::editImageLink() {
    if (m_readOnly)
        return;
    cancelEditorModes();
    forceSingleSelection();
    MindMapImage *image = selectedImage();
    if (!image)
        return;
    MindMapDialogs *questions = dialogs();
    const QString shown = image->imageLink().isNull() ? QStringLiteral("") : image->imageLink();
    QString edited;
    // Having no dialogs to ask and a dialog that is turned down both end here, with the picture
    // and the undo list untouched.
    if (!questions || !questions->editImageLink(this, shown, &edited))
        return;
    // Trimmed before the comparison, so that adding only outer spaces to "abc" counts as no change
    // and prepares no undo step.
    edited = edited.trimmed();
    if (edited == shown)
        return;
    prepareUndoableOperation(QStringLiteral("undoable_op_change_image"));
    beginUpdate();
    image->setImageLink(edited);
    endUpdate();
}

void MindMap::toggleImagePositionLocked() {
    cancelEditorModes();
    const QList<MindMapElementPtr> images = selection(ElementTypeImage);
    if (images.isEmpty())
        return;
    // The first selected picture decides for all. If it is locked and the second is not, both end
    // up unlocked, and the undo step is named to match.
    const bool lock = !static_cast<MindMapImage *>(images.first().get())->positionLocked();
    prepareUndoableOperation(lock ? QStringLiteral("action_lock_position")
                                  : QStringLiteral("action_unlock_position"));
    beginUpdate();
    for (const MindMapElementPtr &element : images)
        static_cast<MindMapImage *>(element.get())->setPositionLocked(lock);
    // Makes endUpdate() refresh the editor's element tools, which would otherwise not be asked for
    // here.
    addChangeFlags(ChangeElementTools);
    endUpdate();
}

// ---- embedded pictures and picture topics -------------------------------------

void MindMap::invokeEmbeddedImagePicker() {
    if (m_nodeEditor)
        m_nodeEditor->invokeEmbeddedImagePicker();
}

void MindMap::addImageAsTopic() {
    if (m_nodeEditor)
        m_nodeEditor->addImageAsTopic();
}

// Sets or clears the embedded picture of each selected topic. The extra callback runs after the
// picture is set, within the same undo step and batch, so its changes are undone together with the
// picture. An empty callback is skipped.
void MindMap::selectEmbeddedImage(const QString &imageHash, const std::optional<ImageSource> &imageSource,
                                  const std::function<void(MindMapNode *)> &alsoOnEach) {
    if (m_readOnly)
        return;
    const QString name = imageHash.isEmpty() ? QString() : imageHash;
    performMultipleSelectionNodeOperation(
        [&name, &imageSource, &alsoOnEach](MindMapNode *node) {
            node->setEmbeddedImageName(name);
            // Fetched after the name is set. There may be no picture object, as when the name has
            // just been cleared.
            if (EmbeddedImage *image = node->embeddedImage()) {
                image->setImageSource(imageSource);
                image->setScale(CustomImageSettings::customImageSettings().defaultImageScale());
            }
            if (alsoOnEach)
                alsoOnEach(node);
        },
        QStringLiteral("undoable_op_change_image"));
}

void MindMap::clearEmbeddedImage() {
    selectEmbeddedImage(QString(), std::nullopt);
}

// Makes a new topic that shows the picture: a child of the selected topic, or a new central theme
// when no topic is selected. It ends as the selection.
MindMapNode *MindMap::addImageAsTopicWithHash(const QString &imageHash,
                                              const std::optional<ImageSource> &imageSource) {
    cancelEditorModes();
    forceSingleSelection();
    MindMapNode *parent = selectedNode();
    MindMapNode *topic = nullptr;
    if (parent) {
        beginUpdate();
        prepareUndoableOperation(QStringLiteral("topic_menu_image_as_topic"));
        // The parent's location is only a starting point; a topic outside automatic layout gets
        // its real place further down.
        topic = addMindMapNodeAsChild(parent, parent->location());
    } else {
        setSelectedElement(nullptr);
        beginUpdate();
        prepareUndoableOperation(QStringLiteral("topic_menu_image_as_topic"));
        topic = internalAddCentralTheme(QStringLiteral(""));
    }
    topic->setEditingState(0);
    topic->setEmbeddedImageName(imageHash);
    if (EmbeddedImage *image = topic->embeddedImage()) {
        image->setImageSource(imageSource);
        image->setScale(CustomImageSettings::customImageSettings().defaultImageScale());
    }
    if (NodeStyle *style = topic->style()) {
        // A picture without a frame: only fill and border style are the topic's own.
        StyleUpdateBatch batch(style);
        style->setCustomizedProps(NodeStyle::FillColorBit | NodeStyle::BorderStyleBit);
        style->setBorderStyle(BorderNone);
        style->setFillColor(Color::clear());
    }
    forceNodeVisible(topic);
    // Brings the topic up to date with its new picture and style before a place is chosen for it.
    topic->validateNodeState();
    // Topics under automatic layout are left to the layout pass. The others are placed here,
    // beside their parent's other topics or as a central theme of the map.
    if (!topic->isAutoLayout()) {
        MapLayoutServices &placement = MapLayoutServices::placement();
        if (parent)
            placement.assignDefaultNodeLocation(topic);
        else
            topic->setLocation(placement.newCentralThemeLocation(this));
    }
    setSelectedElement(topic);
    // While the batch is open this only records the request; endUpdate() does the scrolling, after
    // validating the map if a layout is due.
    scrollSelectedElementVisible();
    endUpdate();
    return topic;
}

} // namespace quorvix
