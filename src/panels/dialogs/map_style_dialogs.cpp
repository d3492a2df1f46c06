/*
 * Runs two modal style dialogs, one for a map's default styles and one for a group border. In
 * both, the frames are loaded from a style, the user edits the frames alone, and a commit copies
 * them back after the run ends with OK; the map dialog can also commit while open. The group
 * dialog's body outlives the dialog: the destructor parks it in a static slot and the next
 * constructor takes it out. Whatever belongs to the body must therefore be its child, while
 * connections belong to the dialog.
 */
#include "panels/dialogs/map_style_dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "model/mind_map.h"
#include "panels/frames/line_style_frames.h"
#include "panels/frames/text_style_frames.h"
#include "panels/icons/collection_image_view_item.h"
#include "platform/string_table.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_preset.h"
#include "styles/style_presets.h"
#include "styles/text_style.h"
#include "window/kit/named_widget.h"
#include "window/kit/view_layout_helpers.h"

namespace quorvix {

namespace {

QString styleDialogText(const char *key) {
    return localizedString(QString::fromLatin1(key));
}

// The dialog is hidden but not destroyed on return, so the caller can still read its frames for
// the commit.
int runStyleDialog(QDialog *dialog) {
    dialog->setWindowModality(Qt::ApplicationModal);
    const int result = dialog->exec();
    dialog->hide();
    return result;
}

void restoreKeyWindow(const QPointer<QWidget> &previous) {
    // The pointer is null when no window was active before or when that window was destroyed
    // during the run; then nothing is activated.
    if (previous) {
        previous->activateWindow();
        previous->raise();
    }
}

} // namespace

// ---- MapStyleController ----

MapStyleController::MapStyleController(QWidget *parent)
    : QDialog(parent), m_nodeStyleFrame(NodeStyleFrame::initDefault()),
      m_textStyleFrame(TextStyleFrame::initDefault()), m_parentStyleFrame(RelationStyleFrame::initDefault()),
      m_crossLinkFrame(RelationStyleFrame::initDefault()) {
    setObjectName(QStringLiteral("MapStylePanel"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(styleDialogText("map_style_dialog_title"));
    m_infoLabel = new QLabel(styleDialogText("map_style_dialog_message"), this);
    m_infoLabel->setWordWrap(true);
    m_tabView = new QTabWidget(this);
    m_applyButton =
        namedWidget<QPushButton>("applyButton", styleDialogText("custom_license_dialog_apply"), this);
    m_cancelButton = namedWidget<QPushButton>("cancelButton", styleDialogText("cancel_button_title"), this);
    m_okButton = namedWidget<QPushButton>("okButton", styleDialogText("ok_button_title"), this);
    m_okButton->setDefault(true);

    m_nodeStyleFrame->hideFontControls();
    m_textStyleFrame->hideFontControls();
    // The order of this table is the order of the tabs.
    const std::pair<QWidget *, const char *> tabs[] = {{m_nodeStyleFrame, "map_style_topics_style"},
                                                       {m_parentStyleFrame, "map_style_parent_relations_style"},
                                                       {m_crossLinkFrame, "map_style_crosslinks"},
                                                       {m_textStyleFrame, "map_style_labels_style"}};
    for (const auto &[frame, title] : tabs) {
        // The page needs no parent here because addTab() hands it to the tab widget.
        auto *page = new QWidget;
        m_tabView->addTab(page, styleDialogText(title));
        embedViewWithMargins(frame, page, true);
    }
    m_tabView->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_infoLabel);
    layout->addWidget(m_tabView, 1);
    layout->addLayout(dialogButtonRow(m_cancelButton, m_okButton, {m_applyButton}));

    connect(m_okButton, &QPushButton::clicked, this, &MapStyleController::okButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &MapStyleController::reject);
    connect(m_applyButton, &QPushButton::clicked, this, &MapStyleController::applyButtonClicked);
}

MapStyleController::~MapStyleController() = default;

void MapStyleController::loadFromMindMap(MindMap *map) {
    // Kept for the Apply button, which has no map argument of its own. It isn't owned, so the map
    // must outlive the dialog's run.
    m_mindMap = map;
    const std::shared_ptr<MindMapStyle> style = map ? map->style() : nullptr;
    if (!style)
        return;
    m_parentStyleFrame->loadFromRelationStyle(style->parentRelationStyle().get());
    m_crossLinkFrame->loadFromRelationStyle(style->crossLinkStyle().get());
    m_nodeStyleFrame->loadFromNodeStyle(style->nodeStyle().get());
    m_textStyleFrame->loadFromTextStyle(style->textStyle().get());
}

void MapStyleController::commitToMindMap(MindMap *map) {
    const std::shared_ptr<MindMapStyle> current = map ? map->style() : nullptr;
    if (!current)
        return;
    // The frames write into a copy, so the map's style stays as it was until the comparison below
    // shows a real difference.
    MindMapStyle edited;
    // Copying first means that values no frame writes keep the map's settings and don't count as
    // changes.
    edited.assign(current.get());
    m_parentStyleFrame->commitToRelationStyle(edited.parentRelationStyle().get());
    m_crossLinkFrame->commitToRelationStyle(edited.crossLinkStyle().get());
    m_nodeStyleFrame->commitToNodeStyle(edited.nodeStyle().get());
    m_textStyleFrame->commitToTextStyle(edited.textStyle().get());
    // After Apply, an OK without further edits finds equal styles and returns here, so the two
    // clicks leave one undo step, not two.
    if (current->equals(&edited))
        return;
    map->beginUpdate();
    // The undo step is prepared while the map still has its old style; after the assignment the
    // old values would be gone.
    map->prepareUndoableOperation(QStringLiteral("map_style_dialog_title"));
    current->assign(&edited);
    map->endUpdate();
}

void MapStyleController::applyButtonClicked() {
    if (m_mindMap)
        commitToMindMap(m_mindMap);
}

bool MapStyleController::editMindMapStyle(MindMap *map) {
    if (!map)
        return false;
    // Remembered before the dialog opens, since the dialog itself becomes the active window.
    QPointer<QWidget> previous = QApplication::activeWindow();
    std::unique_ptr<MapStyleController> dialog(initDefault(previous));
    dialog->loadFromMindMap(map);
    const int result = runStyleDialog(dialog.get());
    if (result == ResponseOK)
        dialog->commitToMindMap(map);
    // The dialog is gone before the previous window is activated.
    dialog.reset();
    restoreKeyWindow(previous);
    // OK gives 1000 and so true; any other way of closing gives -1000 and so false.
    return result >= 1;
}

// ---- GroupPresetListModel ----

GroupPresetListModel::GroupPresetListModel(NodeGroupStylePresets *presets, QObject *parent)
    : QAbstractListModel(parent), m_presets(presets) {}

int GroupPresetListModel::rowCount(const QModelIndex &parent) const {
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() || !m_presets ? 0 : int(m_presets->presets().size());
}

QVariant GroupPresetListModel::data(const QModelIndex &index, int role) const {
    // An invalid index has row -1, for which presetAt() answers null.
    StylePreset *preset = presetAt(index.row());
    if (!preset || !index.isValid())
        return QVariant();
    if (role == Qt::DecorationRole)
        return preset->image();
    return QVariant();
}

StylePreset *GroupPresetListModel::presetAt(int row) const {
    if (!m_presets || row < 0 || row >= m_presets->presets().size())
        return nullptr;
    // The pointer is borrowed; the preset list keeps the ownership.
    return m_presets->presets().at(row).get();
}

void GroupPresetListModel::reload() {
    // Nothing happens between the two calls because the model holds no copy of the presets; the
    // reset alone makes the view fetch rows and pictures again.
    beginResetModel();
    endResetModel();
}

// ---- NodeGroupWindowController ----

namespace {

// Building the dialog's widgets (the frame, the preset grid, the buttons) costs about as
// much as the preset pictures, so the body of a closed group dialog is kept hidden,
// without a parent, and reused by the next one. Loading sets every control of the frame
// again; the grid asks for the presets again.
QPointer<QWidget> &spareGroupDialogBody() {
    // One body at most is kept. If something else deletes it, the pointer turns null and the next
    // dialog builds a new one.
    static QPointer<QWidget> spare;
    return spare;
}

} // namespace

NodeGroupWindowController::NodeGroupWindowController(const NodeGroupStyle *style, QWidget *parent)
    : QDialog(parent), m_style(std::make_unique<NodeGroupStyle>()),
      m_presets(&NodeGroupStylePresets::nodeGroupStylePresets()) {
    setObjectName(QStringLiteral("NodeGroupWindowController"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (style)
        m_style->assign(style);
    // Pictures are redrawn before the grid is built or reloaded, so the grid doesn't show the old
    // ones.
    for (const std::shared_ptr<StylePreset> &preset : m_presets->presets())
        preset->updateImage(nullptr);

    m_body = spareGroupDialogBody().data();
    // Taking the body empties the slot, so a second dialog opened meanwhile builds its own instead
    // of pulling this one's away.
    spareGroupDialogBody().clear();
    if (m_body) {
        m_body->setParent(this);
        // The members are found again by type and object name, so the names here must match those
        // given in buildBody(); a renamed widget would come back as null.
        m_styleFrame = m_body->findChild<NodeGroupStyleFrame *>();
        m_framePlaceholder = m_styleFrame->parentWidget();
        m_collectionView = m_body->findChild<QListView *>(QStringLiteral("collectionView"));
        // The cast holds because buildBody() sets this model on the grid directly, with no proxy
        // between.
        m_presetModel = static_cast<GroupPresetListModel *>(m_collectionView->model());
        m_presetsLabel = m_body->findChild<QLabel *>(QStringLiteral("presetsLabel"));
        m_okButton = m_body->findChild<QPushButton *>(QStringLiteral("okButton"));
        m_cancelButton = m_body->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        m_presetModel->reload();
        m_collectionView->scrollToTop();
        m_styleFrame->loadFromNodeGroupStyle(m_style.get());
        // setParent() hides a widget, and the destructor hid this one too, so it must be shown
        // again.
        m_body->show();
    } else {
        buildBody();
    }
    // The default button of this dialog (a kept one was the last dialog's).
    m_okButton->setDefault(false);
    m_okButton->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    // The body brings its own margins; more here would double them.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);

    // The buttons can outlive this dialog. Qt drops these connections when the dialog is
    // destroyed, so a reused body doesn't call an earlier dialog.
    connect(m_okButton, &QPushButton::clicked, this, &NodeGroupWindowController::okButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &NodeGroupWindowController::reject);
    // Connected only after the reload above, so resetting the grid doesn't reach presetSelected().
    connect(m_collectionView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NodeGroupWindowController::presetSelected);
    layout->activate();
}

void NodeGroupWindowController::buildBody() {
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("groupDialogBody"));
    m_okButton = namedWidget<QPushButton>("okButton", styleDialogText("ok_button_title"), m_body);
    m_cancelButton = namedWidget<QPushButton>("cancelButton", styleDialogText("cancel_button_title"), m_body);
    m_presetsLabel = namedWidget<QLabel>("presetsLabel", styleDialogText("style_presets"), m_body);

    // The model's parent is the body, not the dialog: a kept body needs its model after this
    // dialog is gone. The same holds for the other widgets built here.
    m_presetModel = new GroupPresetListModel(m_presets, m_body);
    m_collectionView = new QListView(m_body);
    m_collectionView->setViewMode(QListView::IconMode);
    m_collectionView->setFlow(QListView::LeftToRight);
    m_collectionView->setWrapping(true);
    m_collectionView->setResizeMode(QListView::Adjust);
    m_collectionView->setMovement(QListView::Static);
    m_collectionView->setUniformItemSizes(true);
    // Items of 46 by 46 points, 4 points apart from each other and from the edges.
    m_collectionView->setSpacing(4);
    m_collectionView->setItemDelegate(new CollectionImageViewItem(QSize(46, 46), m_collectionView));
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_collectionView->setModel(m_presetModel);
    // Room for four columns of 50 (46 plus 4 of spacing), the last gap of 4 and 20 more: 224 plus
    // the frame on both sides.
    m_collectionView->setMinimumWidth(4 * 50 + 4 + 2 * m_collectionView->frameWidth() + 20);

    m_framePlaceholder = new QWidget(m_body);
    m_styleFrame = NodeGroupStyleFrame::initDefault(m_framePlaceholder);
    auto *placeholderLayout = new QVBoxLayout(m_framePlaceholder);
    placeholderLayout->setContentsMargins(0, 0, 0, 0);
    placeholderLayout->addWidget(m_styleFrame);
    m_styleFrame->loadFromNodeGroupStyle(m_style.get());
    // The size is taken after loading, when the frame's controls already show the style.
    m_framePlaceholder->setFixedSize(m_styleFrame->sizeHint());

    auto *presets = new QVBoxLayout;
    presets->addWidget(m_presetsLabel);
    presets->addWidget(m_collectionView, 1);
    auto *body = new QHBoxLayout;
    body->setSpacing(20);
    body->addWidget(m_framePlaceholder, 0, Qt::AlignTop);
    body->addLayout(presets, 1);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addLayout(body, 1);
    layout->addLayout(dialogButtonRow(m_cancelButton, m_okButton));
}

NodeGroupWindowController::~NodeGroupWindowController() {
    // The body waits for the next dialog, with nothing selected and no well active.
    QWidget *body = m_body;
    // Disconnected first, so that clearing the selection doesn't call into a dialog that is being
    // destroyed.
    m_collectionView->selectionModel()->disconnect(this);
    m_collectionView->selectionModel()->clearSelection();
    m_styleFrame->deactivateColorWells();
    // The slot is already full when another dialog closed while this one was open; its body stays
    // and this one is deleted.
    if (spareGroupDialogBody()) {
        delete body;
        return;
    }
    body->hide();
    // Without this the body would still be a child and the QDialog destructor would delete it.
    body->setParent(nullptr);
    spareGroupDialogBody() = body;
}

QString NodeGroupWindowController::titleForMode(int mode) {
    return styleDialogText(mode == 0 ? "action_add_group_border" : "action_edit_group_border");
}

StylePreset *NodeGroupWindowController::selectedPreset() const {
    const QModelIndexList selected = m_collectionView->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : m_presetModel->presetAt(selected.first().row());
}

void NodeGroupWindowController::presetSelected() {
    StylePreset *preset = selectedPreset();
    // Clearing the selection also lands here, with no preset, and must leave the frame's values
    // alone.
    if (!preset)
        return;
    // A preset holding another kind of style leaves the frame as it is.
    if (auto *style = dynamic_cast<NodeGroupStyle *>(preset->style()))
        m_styleFrame->loadFromNodeGroupStyle(style);
    // A preset fills the frame once; the same preset can be clicked again.
    QTimer::singleShot(cClearSelectionDelayMs, this, &NodeGroupWindowController::delayedClearSelection);
}

void NodeGroupWindowController::delayedClearSelection() {
    m_collectionView->selectionModel()->clearSelection();
}

void NodeGroupWindowController::commitStyle(NodeGroupStyle *style) {
    m_styleFrame->commitToNodeGroupStyle(style);
}

bool NodeGroupWindowController::editNodeGroupStyle(NodeGroupStyle *style, int mode) {
    if (!style)
        return false;
    QPointer<QWidget> previous = QApplication::activeWindow();
    auto dialog = std::make_unique<NodeGroupWindowController>(style, previous);
    dialog->setWindowTitle(titleForMode(mode));
    const int result = runStyleDialog(dialog.get());
    // The commit reads the frame, so it must come before the reset below, which parks or deletes
    // the body.
    if (result == ResponseOK)
        dialog->commitStyle(style);
    dialog.reset();
    restoreKeyWindow(previous);
    return result == ResponseOK;
}

} // namespace quorvix
