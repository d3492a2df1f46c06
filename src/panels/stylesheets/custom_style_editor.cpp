/*
 * Runs the modal window in which a style sheet is edited through a copy. A navigation tree picks a
 * section or one of its levels, the selection decides which page is shown, and a level's page is
 * committed into the copy before the same page is filled with another level. Saving commits the
 * remaining pages, then passes the copy to the custom sheet registered under the file's base name,
 * or registers a new sheet for it. The window's modified mark ties this together: edits set it, a
 * load or a successful save clears it, and closing asks about it.
 */
#include "panels/stylesheets/custom_style_editor.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/string_helpers.h"
#include "panels/frames/line_style_frames.h"
#include "panels/frames/text_style_frames.h"
#include "panels/style/color_well.h"
#include "panels/style/style_images.h"
#include "panels/stylesheets/color_scheme_view.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "styles/custom_color_scheme.h"
#include "styles/custom_style_sheet.h"
#include "styles/leveled_node_style.h"
#include "styles/leveled_relation_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/rgb_normalization.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"
#include "window/kit/named_widget.h"
#include "window/kit/toolbar_item.h"
#include "window/kit/toolbar_segment.h"
#include "window/kit/view_layout_helpers.h"
#include "window/kit/window_images.h"

namespace quorvix {

namespace {

QString editorText(const char *key) {
    return localizedString(QString::fromLatin1(key));
}

// Indexed by section number, so the order must follow the Section enum: entry 2 is the title of
// SectionTopics and entry 3 that of SectionParentLines.
const char *const cSectionTitleKeys[] = {"style_color_palette",      "general_options_tab_title",
                                         "map_style_topics_style",   "map_style_parent_relations_style",
                                         "map_style_crosslinks",     "map_style_labels_style"};

// The internal id of a section row; level rows carry their section number.
constexpr quintptr cSectionRowId = 0xFF;

// The toolbar segments are created with these names and performAction compares against them, so
// both sides must use the same constants.
const QString cSaveAction = QStringLiteral("saveStyle");
const QString cSaveAsAction = QStringLiteral("saveStyleAs");

// A clear colour passes through as it is, because clear is a state of its own that a rebuild from
// components might lose; other colours are rebuilt from red, green, blue and alpha.
Color wellRgb(const Color &color) {
    return color.isClear() ? color : Color::fromRgb(color.red(), color.green(), color.blue(), color.alpha());
}

// The question for a new sheet's name: the message, a line for the last error
// and the name field.
class StyleNameDialog : public QDialog {
public:
    StyleNameDialog(const QString &error, QWidget *parent) : QDialog(parent) {
        setObjectName(QStringLiteral("StyleNameDialog"));
        setWindowTitle(editorText("title_title"));
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto *message = new QLabel(editorText("title_title"), this);
        setBoldFont(message);
        // Without an error the label still holds a space, so the line keeps its height. The dialog
        // is created anew for each attempt and gets the last error here.
        auto *info = new QLabel(error.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" \n") + error, this);
        info->setObjectName(QStringLiteral("errorLabel"));
        // The error can contain the name the user typed, as in the "already exists" text; plain
        // text keeps markup in that name from being rendered.
        info->setTextFormat(Qt::PlainText);
        info->setWordWrap(true);
        m_field = namedWidget<QLineEdit>("nameField", this);
        m_field->setPlaceholderText(editorText("title_title"));
        m_field->setFixedWidth(200);
        auto *buttons = new QDialogButtonBox(this);
        buttons->addButton(editorText("ok_button_title"), QDialogButtonBox::AcceptRole)->setDefault(true);
        buttons->addButton(editorText("cancel_button_title"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(message);
        layout->addWidget(info);
        layout->addWidget(m_field);
        layout->addWidget(buttons);
        m_field->setFocus();
    }
    QString name() const { return m_field->text(); }

private:
    QLineEdit *m_field;
};

// Compares the canonical folder with the canonical parent of the path, so links and ".." steps are
// resolved first. With folder /docs, /docs/a.qvrstyle passes and /docs/sub/a.qvrstyle does not,
// since its parent is /docs/sub.
bool liesDirectlyInsideFolder(const QString &path, const QString &folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // The canonical path is empty when the folder does not exist. Without this test a missing
    // folder and a missing parent would compare as equal.
    if (canonicalFolder.isEmpty())
        return false;
    const QFileInfo info(path);
    // The parent is resolved rather than the path itself, because the file usually does not exist
    // yet and would have an empty canonical path.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return parent == canonicalFolder && info.fileName() != QLatin1String(".") &&
           info.fileName() != QLatin1String("..");
}

} // namespace

void openStyleSheetEditor(EditorWindowController *, const std::shared_ptr<StyleSheet> &sheet) {
    CustomStyleEditorController::editStyleSheet(sheet);
}

// ---- GeneralStyleOptionsController ----

GeneralStyleOptionsController::GeneralStyleOptionsController(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GeneralStyleOptionsController"));
    m_generalLabel = new QLabel(editorText("general_options_tab_title"), this);
    setBoldFont(m_generalLabel);
    m_backgroundColorLabel = new QLabel(editorText("map_style_background_color_section"), this);
    m_backgroundColorWell = namedWidget<ColorWell>("backgroundColorWell", this);
    m_fontColorLabel = new QLabel(editorText("text_color_title"), this);
    m_fontColorWell = namedWidget<ColorWell>("fontColorWell", this);
    m_checkboxColorLabel = new QLabel(editorText("map_style_checkbox_color_section"), this);
    m_checkboxColorWell = namedWidget<ColorWell>("checkboxColorWell", this);
    m_makeCheckboxColorTintedBtn =
        namedWidget<QPushButton>("makeCheckboxColorTintedBtn", autoColorTitle(), this);
    m_makeCheckboxColorTintedBtn->setToolTip(editorText("color_make_auto_tinted"));
    m_connectionLabel = new QLabel(editorText("map_style_connections_condensed"), this);
    m_connectionStylePopup = namedWidget<QComboBox>("connectionStylePopup", this);
    // The entry's position is cast to and from ConnectionStyle when a sheet is loaded and saved,
    // so the entries must stay in the order of that enum's values.
    for (const char *key : {"relations_center_connected", "relations_baseline_connected",
                            "relations_left_right_connected"})
        m_connectionStylePopup->addItem(editorText(key));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(m_generalLabel, 0, 0, 1, 3);
    grid->addWidget(m_backgroundColorLabel, 1, 0);
    grid->addWidget(m_backgroundColorWell, 1, 1, Qt::AlignLeft);
    grid->addWidget(m_fontColorLabel, 2, 0);
    grid->addWidget(m_fontColorWell, 2, 1, Qt::AlignLeft);
    grid->addWidget(m_checkboxColorLabel, 3, 0);
    auto *checkbox = new QHBoxLayout;
    checkbox->setSpacing(8);
    checkbox->addWidget(m_checkboxColorWell);
    checkbox->addWidget(m_makeCheckboxColorTintedBtn);
    grid->addLayout(checkbox, 3, 1, Qt::AlignLeft);
    grid->addWidget(m_connectionLabel, 4, 0);
    grid->addWidget(m_connectionStylePopup, 4, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);

    for (ColorWell *well : {m_backgroundColorWell, m_fontColorWell, m_checkboxColorWell})
        connect(well, &ColorWell::colorSelected, this, &GeneralStyleOptionsController::notifyStyleModified);
    // The activated signal comes from the user's choice alone, so the setCurrentIndex call made
    // while loading a sheet does not mark the window as modified.
    connect(m_connectionStylePopup, &QComboBox::activated, this,
            &GeneralStyleOptionsController::notifyStyleModified);
    connect(m_makeCheckboxColorTintedBtn, &QPushButton::clicked, this,
            &GeneralStyleOptionsController::makeCheckboxColorTintedClicked);
}

void GeneralStyleOptionsController::loadFromStyleSheet(const StyleSheet *sheet) {
    if (!sheet)
        return;
    if (const QmColorScheme *scheme = sheet->colorScheme().get()) {
        m_backgroundColorWell->setColor(scheme->backgroundColor());
        m_fontColorWell->setColor(scheme->fontColor());
    }
    // The clear colour stands for "tinted automatically" in this well. saveToStyleSheet reads it
    // back the same way, so the state survives a load followed by a save.
    m_checkboxColorWell->setColor(sheet->tintedCheckboxColor() ? normalizedClearColor() : sheet->checkboxColor());
    m_connectionStylePopup->setCurrentIndex(int(sheet->connectionStyle()));
}

// Counterpart of loadFromStyleSheet. Background and font colour go into the sheet's custom palette
// and are skipped when it has none; checkbox colour and connection style belong to the sheet
// itself.
void GeneralStyleOptionsController::saveToStyleSheet(CustomStyleSheet *sheet) const {
    if (!sheet)
        return;
    if (const std::shared_ptr<CustomColorScheme> palette = sheet->customColors()) {
        palette->setBackgroundColor(backgroundColor());
        palette->setFontColor(fontColor());
    }
    const Color checkbox = m_checkboxColorWell->color();
    // A clear well removes the customized bit, so the checkbox colour counts as automatic again;
    // any other colour sets the bit. The connection style below is marked as customized in either
    // case.
    sheet->setPropCustomized(MindMapStyleBase::CheckboxColorBit, !isNormalizedClearColor(checkbox));
    sheet->setCheckboxColor(checkbox);
    sheet->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
    // A combo box without a current entry reports -1, which becomes 0 here, the first connection
    // style, instead of a value outside the enum.
    sheet->setConnectionStyle(ConnectionStyle(qMax(0, m_connectionStylePopup->currentIndex())));
}

Color GeneralStyleOptionsController::backgroundColor() const {
    return wellRgb(m_backgroundColorWell->color());
}

Color GeneralStyleOptionsController::fontColor() const {
    return wellRgb(m_fontColorWell->color());
}

void GeneralStyleOptionsController::markDocumentModified() {
    // Once the page is embedded in a tab, window() is the editor dialog, so the mark lands on the
    // window whose closing asks about unsaved changes.
    if (QWidget *view = window())
        view->setWindowModified(true);
}

void GeneralStyleOptionsController::notifyStyleModified() {
    markDocumentModified();
}

// Puts the clear marker into the well, which the next saveToStyleSheet turns into an uncustomized
// checkbox colour. The change comes from code, not from a colour picked in the well, so the window
// is marked here directly.
void GeneralStyleOptionsController::makeCheckboxColorTintedClicked() {
    m_checkboxColorWell->deactivate();
    m_checkboxColorWell->setColor(normalizedClearColor());
    markDocumentModified();
}

// ---- StyleEditorOutlineModel ----

QModelIndex StyleEditorOutlineModel::index(int row, int column, const QModelIndex &parent) const {
    // Two kinds of index exist. A section row carries the id cSectionRowId; a level row carries
    // its section number as id, so its parent can be rebuilt without any stored node. Topic level
    // 1, for example, is row 1 with id 2.
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < CustomStyleEditorController::SectionCount ? createIndex(row, 0, cSectionRowId) : QModelIndex();
    // Level rows have no children, and the row limit is read from the sheet being edited at the
    // time of the call. A change in the number of levels therefore has to be followed by reload().
    if (parent.internalId() != cSectionRowId || row >= m_editor->levelCount(parent.row()))
        return QModelIndex();
    return createIndex(row, 0, quintptr(parent.row()));
}

// Reverses index(): a level row with id 2 yields section row 2, and a section row has no parent.
// This works as long as section numbers stay below cSectionRowId.
QModelIndex StyleEditorOutlineModel::parent(const QModelIndex &child) const {
    if (!child.isValid() || child.internalId() == cSectionRowId)
        return QModelIndex();
    return createIndex(int(child.internalId()), 0, cSectionRowId);
}

int StyleEditorOutlineModel::rowCount(const QModelIndex &parent) const {
    if (!parent.isValid())
        return CustomStyleEditorController::SectionCount;
    if (parent.internalId() != cSectionRowId)
        return 0;
    return m_editor->levelCount(parent.row());
}

QVariant StyleEditorOutlineModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    if (index.internalId() == cSectionRowId)
        return m_editor->sectionTitle(index.row());
    // For a level row the id gives the section and the row gives the level.
    return m_editor->levelTitle(int(index.internalId()), index.row());
}

Qt::ItemFlags StyleEditorOutlineModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Returns the section for both kinds of row and tells them apart through isSectionRow, which must
// not be null. Topic level 1 gives 2 and false, the topics row itself 2 and true, an invalid index
// -1 and false.
int StyleEditorOutlineModel::sectionOf(const QModelIndex &index, bool *isSectionRow) {
    if (!index.isValid()) {
        *isSectionRow = false;
        return -1;
    }
    *isSectionRow = index.internalId() == cSectionRowId;
    return *isSectionRow ? index.row() : int(index.internalId());
}

// ---- CustomStyleEditorController ----

CustomStyleEditorController::CustomStyleEditorController(QWidget *parent)
    : QDialog(parent), m_styleSheet(CustomStyleSheet::initDefault()),
      m_colorSchemeEditor(ColorSchemeViewController::initDefault()),
      m_generalOptionsFrame(GeneralStyleOptionsController::initDefault()),
      m_nodeStyleFrame(NodeStyleFrame::initDefault()), m_parentRelationStyleFrame(RelationStyleFrame::initDefault()),
      m_crossLinkStyleFrame(RelationStyleFrame::initDefault()), m_labelStyleFrame(TextStyleFrame::initDefault()) {
    setObjectName(QStringLiteral("CustomStyleEditorController"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowModality(Qt::ApplicationModal);
    // The model asks this controller for level counts as soon as the view uses it, so m_styleSheet
    // has to exist by now; the initializer list has created it.
    m_outlineModel = new StyleEditorOutlineModel(this);
    m_navigationOutline = namedWidget<QTreeView>("navigationOutline", this);
    m_navigationOutline->setModel(m_outlineModel);
    m_navigationOutline->setHeaderHidden(true);
    m_navigationOutline->setItemsExpandable(false);
    m_navigationOutline->setRootIsDecorated(false);
    m_navigationOutline->setExpandsOnDoubleClick(false);
    m_navigationOutline->setSelectionMode(QAbstractItemView::SingleSelection);
    m_navigationOutline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_navigationOutline->setFixedWidth(200);
    m_tabView = namedWidget<QStackedWidget>("tabView", this);
    m_tabView->setFrameShape(QFrame::StyledPanel);
    m_addLevelButton = namedWidget<QPushButton>("addLevelButton", this);
    m_deleteLevelButton = namedWidget<QPushButton>("deleteLevelButton", QString(QChar(0x2212)), this);
    windowDidLoad();
    // Connected after windowDidLoad, so the first selectRow call there does not reach the slot and
    // m_shownSection stays -1 until a sheet is loaded. The selection model must also be fetched
    // after setModel, which installs a new one.
    connect(m_navigationOutline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CustomStyleEditorController::outlineViewSelectionDidChange);
    connect(m_addLevelButton, &QPushButton::clicked, this, &CustomStyleEditorController::addStyleLevel);
    connect(m_deleteLevelButton, &QPushButton::clicked, this, &CustomStyleEditorController::deleteStyleLevel);
}

// Runs while the controller is still whole. Qt deletes the child widgets later, in the QWidget
// destructor, when the ActionResponder part that the segments point to is already destroyed.
CustomStyleEditorController::~CustomStyleEditorController() {
    if (m_saveItem)
        m_saveItem->dropTargetReferences();
}

void CustomStyleEditorController::windowDidLoad() {
    setupToolbar();
    m_addLevelButton->setText(editorText("action_add_level"));
    m_deleteLevelButton->setToolTip(editorText("action_delete"));

    // The order must match the Section enum, because showSelection uses the section number as the
    // tab index. The blank page added after these six gets index 6, which is EmptyTab.
    QWidget *pages[] = {m_colorSchemeEditor, m_generalOptionsFrame, m_nodeStyleFrame,
                        m_parentRelationStyleFrame, m_crossLinkStyleFrame, m_labelStyleFrame};
    for (QWidget *page : pages) {
        // The tab has no parent here; addWidget hands it to the stacked widget, and embedInTabView
        // then makes the tab the parent of the page.
        auto *tab = new QWidget;
        m_tabView->addWidget(tab);
        embedInTabView(page, tab);
    }
    m_tabView->addWidget(new QWidget); // the empty page
    m_nodeStyleFrame->makeImplicitCustomProps();
    m_parentRelationStyleFrame->makeImplicitCustomProps();
    m_crossLinkStyleFrame->makeImplicitCustomProps();
    m_labelStyleFrame->makeImplicitCustomProps();
    m_nodeStyleFrame->setTrackDocumentChanges(true);
    m_parentRelationStyleFrame->setTrackDocumentChanges(true);
    m_crossLinkStyleFrame->setTrackDocumentChanges(true);
    m_labelStyleFrame->setTrackDocumentChanges(true);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(8, 4, 8, 4);
    toolbar->addWidget(m_saveItem);
    toolbar->addStretch(1);
    auto *levelButtons = new QHBoxLayout;
    levelButtons->addWidget(m_addLevelButton);
    levelButtons->addWidget(m_deleteLevelButton);
    levelButtons->addStretch(1);
    auto *navigation = new QVBoxLayout;
    navigation->addWidget(m_navigationOutline, 1);
    navigation->addLayout(levelButtons);
    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    body->addLayout(navigation);
    body->addWidget(m_tabView, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addLayout(body, 1);

    updateButtonImagePositionsRecursive(this, true);
    for (int i = 0; i < m_tabView->count(); ++i)
        updateButtonImagePositionsRecursive(m_tabView->widget(i), true);
    layout->activate();
    // The user cannot fold rows in this tree, so levels become visible only through this call,
    // which has to be repeated after each model reset.
    m_navigationOutline->expandAll();
    selectRow(0);
    // At least 860 by 600, and larger when the layout asks for more.
    resize(std::max(860, sizeHint().width()), std::max(600, sizeHint().height()));
}

void CustomStyleEditorController::embedInTabView(QWidget *page, QWidget *tab) {
    auto *layout = new QGridLayout(tab);
    layout->setContentsMargins(20, 12, 20, 8);
    page->setParent(tab);
    page->resize(page->sizeHint());
    layout->addWidget(page, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    // The empty row 1 and column 1 take up the spare space, which keeps the page at its own size
    // in the top left corner.
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
    layout->activate();
}

void CustomStyleEditorController::setupToolbar() {
    ToolbarSegments segments;
    segments << ToolbarSegment::toolbarSegment(windowImage(QStringLiteral("save"), QStringLiteral("document-save")),
                                               this, cSaveAction, editorText("action_save_document"));
    segments << ToolbarSegment::toolbarSegment(
        windowImage(QStringLiteral("save_as_16"), QStringLiteral("document-save-as")), this, cSaveAsAction,
        editorText("action_save_document_as"));
    m_saveItem = new SegmentedToolbarItem(QStringLiteral("Save"), segments, this);
    m_saveItem->setObjectName(QStringLiteral("Save"));
    m_saveItem->setLabel(editorText("action_save_document"));
    m_saveItem->setLabelVisible(true);
    m_saveItem->validate();
}

bool CustomStyleEditorController::respondsToAction(const QString &action) const {
    return action == cSaveAction || action == cSaveAsAction;
}

// The answer depends on the action name alone and not on the modified mark, so an unchanged sheet
// can still be saved under a new name.
bool CustomStyleEditorController::validateUserInterfaceItem(UIValidator &item) {
    return respondsToAction(item.action());
}

void CustomStyleEditorController::performAction(const QString &action, qint64, QAction *) {
    if (action == cSaveAction)
        saveStyle();
    else if (action == cSaveAsAction)
        saveStyleAs();
}

// ---- rows ----

int CustomStyleEditorController::levelCount(int section) const {
    // Topics and parent lines are the sections with levels. The 0 for the others makes the outline
    // model show them without child rows.
    if (section == SectionTopics)
        return m_styleSheet->leveledNodeStyle()->numberOfLevels();
    if (section == SectionParentLines)
        return m_styleSheet->leveledRelationStyle()->numberOfLevels();
    return 0;
}

QString CustomStyleEditorController::sectionTitle(int section) const {
    return section >= 0 && section < SectionCount ? editorText(cSectionTitleKeys[section]) : QString();
}

// The last level is tested first, so it has the default title even where another would fit. With
// four topic levels the titles are central themes, main branches, the numbered title with 3, and
// default; with a single level, row 0 is already the default.
QString CustomStyleEditorController::levelTitle(int section, int level) const {
    const int count = levelCount(section);
    if (level == count - 1)
        return editorText("default_button_title");
    if (section == SectionTopics && level == 0)
        return editorText("mindmap_central_themes");
    if (section == SectionTopics && level == 1)
        return editorText("mindmap_main_branches");
    return editorText("style_level_title_fmt").arg(level + 1);
}

// Moves the current row and the selection together, which triggers outlineViewSelectionDidChange
// when the selection changes and the slot is connected. A section or level that does not exist
// leaves the selection as it was.
void CustomStyleEditorController::selectRow(int section, int level) {
    QModelIndex index = m_outlineModel->index(section, 0);
    if (level >= 0)
        index = m_outlineModel->index(level, 0, index);
    if (!index.isValid())
        return;
    m_navigationOutline->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// Writes the page on screen back into the level it was loaded from. One frame serves all levels of
// a section, so edits would be lost if another level were loaded first. The pages without levels
// are left to commitToEditingStyleSheet.
void CustomStyleEditorController::commitCurrentTab() {
    if (m_shownLevel < 0)
        return;
    if (m_shownSection == SectionTopics) {
        const auto &levels = m_styleSheet->leveledNodeStyle()->styles();
        if (m_shownLevel < levels.size())
            m_nodeStyleFrame->commitToNodeStyle(levels[m_shownLevel].get());
    } else if (m_shownSection == SectionParentLines) {
        const auto &levels = m_styleSheet->leveledRelationStyle()->styles();
        if (m_shownLevel < levels.size())
            m_parentRelationStyleFrame->commitToRelationStyle(levels[m_shownLevel].get());
    }
}

void CustomStyleEditorController::outlineViewSelectionDidChange() {
    // Set while rows are rebuilt by code. The callers then call showSelection themselves, so
    // nothing is committed or loaded halfway through.
    if (m_selecting)
        return;
    // The page left is committed into its level before the next one loads.
    commitCurrentTab();
    const QModelIndexList selected = m_navigationOutline->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        showSelection(-1, -1);
        return;
    }
    bool sectionRow = false;
    const int section = StyleEditorOutlineModel::sectionOf(selected.first(), &sectionRow);
    showSelection(section, sectionRow ? -1 : selected.first().row());
}

// Records the row first, as later commits, additions and deletions act on m_shownSection and
// m_shownLevel. It then picks the page and the state of the level buttons. It does not commit, so
// the caller must have committed or dropped the page that was shown.
void CustomStyleEditorController::showSelection(int section, int level) {
    m_shownSection = section;
    m_shownLevel = level;
    if (section < 0) {
        m_tabView->setCurrentIndex(EmptyTab);
        m_addLevelButton->setEnabled(false);
        m_deleteLevelButton->setEnabled(false);
        return;
    }
    const bool leveled = section == SectionTopics || section == SectionParentLines;
    if (!leveled) {
        m_tabView->setCurrentIndex(section);
        m_addLevelButton->setEnabled(false);
        m_deleteLevelButton->setEnabled(false);
        return;
    }
    // Adding needs only a section, so it is also possible from the section row, where the empty
    // page is shown; deleting needs a level.
    m_addLevelButton->setEnabled(true);
    if (level < 0) {
        m_tabView->setCurrentIndex(EmptyTab);
        m_deleteLevelButton->setEnabled(false);
        return;
    }
    if (section == SectionTopics)
        m_nodeStyleFrame->loadFromNodeStyle(m_styleSheet->leveledNodeStyle()->styles().value(level).get());
    else
        m_parentRelationStyleFrame->loadFromRelationStyle(
            m_styleSheet->leveledRelationStyle()->styles().value(level).get());
    m_tabView->setCurrentIndex(section);
    // The last remaining level cannot be deleted from here: with two levels the button is enabled,
    // and after one deletion it is disabled.
    m_deleteLevelButton->setEnabled(levelCount(section) > 1);
}

// Appends a level at the end as a copy of the level that was last until then, and selects it. The
// new level takes over the default title, while the former last one gets an ordinary title.
void CustomStyleEditorController::addStyleLevel() {
    if (m_shownSection < 0)
        return;
    // Must come before the copy: if the last level is on screen, its unsaved edits would otherwise
    // be missing from the new level.
    commitCurrentTab();
    setWindowModified(true);
    const int section = m_shownSection;
    int newLevel = -1;
    if (section == SectionTopics) {
        const auto leveled = m_styleSheet->leveledNodeStyle();
        const int n = leveled->numberOfLevels();
        // With n levels the valid indexes are 0 to n - 1, so the list has to grow before index n
        // is written. With three levels, level 3 is created and filled from level 2.
        leveled->setNumberOfLevels(n + 1);
        leveled->styles()[n]->assign(leveled->styles()[n - 1].get());
        newLevel = n;
    } else if (section == SectionParentLines) {
        const auto leveled = m_styleSheet->leveledRelationStyle();
        const int n = leveled->numberOfLevels();
        leveled->setNumberOfLevels(n + 1);
        leveled->styles()[n]->assign(leveled->styles()[n - 1].get());
        newLevel = n;
    } else {
        return;
    }
    // The page shown was committed: nothing is committed again while the rows change.
    ++m_selecting;
    m_outlineModel->reload();
    // The reset dropped the selection and the expanded state of the tree, so both are restored
    // here, with the new level as the selected row.
    m_navigationOutline->expandAll();
    m_shownLevel = -1;
    selectRow(section, newLevel);
    --m_selecting;
    showSelection(section, newLevel);
}

void CustomStyleEditorController::deleteStyleLevel() {
    if (m_shownSection < 0)
        return;
    setWindowModified(true);
    const int section = m_shownSection;
    const int level = m_shownLevel;
    if (level < 0 || (section != SectionTopics && section != SectionParentLines))
        return;
    const bool deleted = section == SectionTopics ? m_styleSheet->leveledNodeStyle()->deleteLevelAtIndex(level)
                                                  : m_styleSheet->leveledRelationStyle()->deleteLevelAtIndex(level);
    if (!deleted)
        return;
    // The deleted level's page is dropped, not committed.
    ++m_selecting;
    // With no level recorded as shown, a later commit cannot write the deleted level's page into
    // the level that has moved into its place.
    m_shownLevel = -1;
    m_outlineModel->reload();
    m_navigationOutline->expandAll();
    // The following level moves into the freed index and is selected; after deleting the end of
    // the list the new last level is taken. Deleting index 3 of four levels gives min(3, 2) = 2,
    // deleting index 1 keeps 1.
    const int next = std::min(level, levelCount(section) - 1);
    selectRow(section, next);
    --m_selecting;
    showSelection(section, next);
}

// ---- loading and saving ----

void CustomStyleEditorController::loadFromStyleSheet(const StyleSheet *sheet) {
    if (!sheet)
        return;
    // The pages below are filled from this copy and not from the caller's sheet, so that loading
    // and committing work on the same objects.
    m_styleSheet->assign(*sheet);
    m_colorSchemeEditor->loadFromStyleSheet(m_styleSheet.get());
    m_generalOptionsFrame->loadFromStyleSheet(m_styleSheet.get());
    // first() needs a list that is not empty, so both leveled styles must have at least one level.
    m_nodeStyleFrame->loadFromNodeStyle(m_styleSheet->leveledNodeStyle()->styles().first().get());
    m_parentRelationStyleFrame->loadFromRelationStyle(m_styleSheet->leveledRelationStyle()->styles().first().get());
    m_crossLinkStyleFrame->loadFromRelationStyle(m_styleSheet->crossLinkStyle().get());
    m_labelStyleFrame->loadFromTextStyle(m_styleSheet->textStyle().get());
    // Only a custom sheet brings a file name with it. For another sheet m_fileName stays as it
    // was, empty in a new editor, and Save then asks for a name.
    const auto *custom = dynamic_cast<const CustomStyleSheet *>(sheet);
    if (custom && sheet->isCustomStyle())
        m_fileName = custom->fileName();
    updateTitle();
    // The page contents already belong to the new sheet. Resetting the shown row under this guard
    // keeps them from being committed because of the row that was selected before.
    ++m_selecting;
    m_shownSection = -1;
    m_shownLevel = -1;
    m_outlineModel->reload();
    m_navigationOutline->expandAll();
    selectRow(0);
    --m_selecting;
    showSelection(0, -1);
    // Comes last, so a mark set while the pages were being filled does not count as an edit by the
    // user.
    setWindowModified(false);
}

// Brings the copy up to date with the pages. For topics and parent lines the level on screen is
// enough, as the others were committed when the selection left them; the remaining pages are
// written here in full.
void CustomStyleEditorController::commitToEditingStyleSheet() {
    commitCurrentTab();
    m_colorSchemeEditor->saveToStyleSheet(m_styleSheet.get());
    m_generalOptionsFrame->saveToStyleSheet(m_styleSheet.get());
    m_crossLinkStyleFrame->commitToRelationStyle(m_styleSheet->crossLinkStyle().get());
    m_labelStyleFrame->commitToTextStyle(m_styleSheet->textStyle().get());
}

void CustomStyleEditorController::setFileName(const QString &path) {
    m_fileName = path;
    updateTitle();
}

void CustomStyleEditorController::updateTitle() {
    // Drops only the last suffix: "Blue.v2.qvrstyle" is shown as "Blue.v2".
    const QString name = m_fileName.isEmpty() ? editorText("custom_style_editor_unnamed_style")
                                              : QFileInfo(m_fileName).completeBaseName();
    // Qt shows its modified mark at the "[*]" placeholder, so setWindowModified needs it in the
    // title.
    setWindowTitle(editorText("action_edit_stylesheet") + QStringLiteral(" - ") + name + QStringLiteral("[*]"));
}

QString CustomStyleEditorController::isValidStyleName(const QString &name) {
    if (name.isEmpty())
        return editorText("db_upload_empty_filename_error");
    // Separators, NUL and control characters, "." and ".." and names that begin
    // with a dot never name a sheet file.
    if (containsInvalidFilenameChars(name) || !CustomStyleSheet::isPlainFileNameKey(name))
        return editorText("db_upload_invalid_filename_error");
    return QString();
}

// Asks again in a loop, carrying the reason for the last refusal into the next dialog. A name has
// to pass the checks for its characters, the registered style keys, the target folder and existing
// files, in that order. Nothing is created on disk here.
QString CustomStyleEditorController::getNewFileName() {
    QString error;
    for (;;) {
        StyleNameDialog dialog(error, this);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        // Outer spaces are removed before the checks, so a name of spaces alone is refused as
        // empty.
        const QString name = dialog.name().trimmed();
        error = isValidStyleName(name);
        if (!error.isEmpty())
            continue;
        if (StyleManager::styleManager()->indexOfStyleKey(name) >= 0) {
            error = editorText("custom_style_already_exists").arg(name);
            continue;
        }
        const QString folder = AppPaths::instance().documentsDirectory();
        const QString path =
            canonicalForFileSystem(QDir(folder).filePath(name + QStringLiteral(".qvrstyle")));
        // Checks the finished path once more, since a name that passed the text checks must also
        // end up directly in the documents folder. An empty folder name is refused as well.
        if (folder.isEmpty() || !liesDirectlyInsideFolder(path, folder)) {
            error = editorText("db_upload_invalid_filename_error");
            continue;
        }
        // exists() follows links and is false for a link whose target is gone; the second test
        // treats such a name as taken too.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            error = editorText("custom_style_already_exists").arg(name);
            continue;
        }
        return path;
    }
}

bool CustomStyleEditorController::saveToFile(const QString &path) {
    if (path.isEmpty())
        return false;
    commitToEditingStyleSheet();
    // The key is the file name without its last suffix, the same text that getNewFileName compared
    // with the registered styles: "Blue.v2.qvrstyle" gives "Blue.v2".
    const QString key = QFileInfo(path).completeBaseName();
    const std::shared_ptr<StyleSheet> registered = StyleManager::styleManager()->getStyleOnKey(key, false);
    QuorvixError error;
    bool saved = true;
    if (!registered) {
        // A separate sheet is registered rather than m_styleSheet itself, so that further edits in
        // this window do not reach the registered sheet before the next save.
        auto sheet = CustomStyleSheet::initDefault();
        sheet->assign(*m_styleSheet);
        // The file name is taken over only after success. After a failed Save As the window still
        // belongs to its former file.
        saved = CustomStyleSheet::registerWithFileName(sheet, path, &error);
        if (saved)
            setFileName(path);
    } else if (auto custom = std::dynamic_pointer_cast<CustomStyleSheet>(registered);
               custom && registered->isCustomStyle()) {
        // The existing sheet object is updated instead of being replaced, so the style manager
        // keeps the same object for this key.
        saved = custom->commitStyleSheet(*m_styleSheet, &error);
    }
    if (!saved) {
        // The edits stay marked: the user can try again or save elsewhere.
        QMessageBox alert(QMessageBox::Warning, windowTitle().remove(QStringLiteral("[*]")),
                          editorText("custom_style_save_failed"), QMessageBox::Ok, this);
        alert.setTextFormat(Qt::PlainText);
        QStringList details;
        for (const QString &part : {error.description, error.failureReason})
            if (!part.isEmpty())
                details << part;
        alert.setInformativeText(details.isEmpty() ? QStringLiteral(" ") : details.join(QLatin1Char('\n')));
        // The details name the sheet and its file: plain text, like the message.
        for (QLabel *label : alert.findChildren<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        alert.exec();
        return false;
    }
    setWindowModified(false);
    return true;
}

// The result is not needed here, as saveToFile has already shown a failure and left the modified
// mark set.
void CustomStyleEditorController::saveStyle() {
    if (!m_fileName.isEmpty())
        saveToFile(m_fileName);
    else
        saveStyleAs();
}

void CustomStyleEditorController::saveStyleAs() {
    const QString path = getNewFileName();
    if (!path.isEmpty())
        saveToFile(path);
}

// ---- closing ----

bool CustomStyleEditorController::windowShouldClose() {
    if (!isWindowModified())
        return true;
    QMessageBox ask(QMessageBox::Information, windowTitle().remove(QStringLiteral("[*]")),
                    editorText("map_style_close_query_message"), QMessageBox::NoButton, this);
    ask.setInformativeText(QStringLiteral(" "));
    QPushButton *save = ask.addButton(editorText("save_changes_title"), QMessageBox::AcceptRole);
    ask.addButton(editorText("discard_changes_title"), QMessageBox::DestructiveRole);
    ask.setDefaultButton(save);
    ask.exec();
    // Any other answer counts as discarding: the mark is cleared below and the window may close.
    if (ask.clickedButton() == save) {
        // A save that failed was shown to the user; the window stays open with the edits.
        if (!m_fileName.isEmpty() && !saveToFile(m_fileName))
            return false;
        // Saving a sheet without a file asks for its name; cancelling that question saves
        // nothing, so the window stays open with the edits rather than dropping them.
        if (m_fileName.isEmpty()) {
            // Reached when the sheet has no file yet. After a successful save to a known file
            // m_fileName is not empty, so the sheet is not saved twice.
            const QString path = getNewFileName();
            if (path.isEmpty() || !saveToFile(path))
                return false;
        }
    }
    // Needed for discarded edits too: if the window receives another close request, the question
    // is not asked again.
    setWindowModified(false);
    return true;
}

// Does not call the QDialog version, which would call reject(); that is overridden to call close()
// and would lead back here.
void CustomStyleEditorController::closeEvent(QCloseEvent *event) {
    if (!windowShouldClose()) {
        event->ignore();
        return;
    }
    // The colour dialog is shared by the wells and is a window of its own, so it would stay open
    // after the editor has gone.
    if (QColorDialog *panel = ColorWell::sharedColorDialog(); panel && panel->isVisible())
        panel->hide();
    event->accept();
    // Ends the exec() loop in editStyleSheet with a result that is neither Accepted nor Rejected.
    done(ResponseClosed);
}

// Qt calls this for the Escape key. Going through close() asks about unsaved changes, while the
// inherited version would hide the dialog at once.
void CustomStyleEditorController::reject() {
    close();
}

void CustomStyleEditorController::editStyleSheet(const std::shared_ptr<StyleSheet> &sheet) {
    // exec() runs its own event loop, in which the previous window may be destroyed; the QPointer
    // then becomes null and the activation below is skipped.
    QPointer<QWidget> previous = QApplication::activeWindow();
    auto editor = std::make_unique<CustomStyleEditorController>(previous);
    editor->loadFromStyleSheet(sheet.get());
    editor->exec();
    // The editor is destroyed before the previous window is brought back to the front.
    editor.reset();
    if (previous) {
        previous->activateWindow();
        previous->raise();
    }
}

} // namespace quorvix
