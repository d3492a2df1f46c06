/*
 * Shows and edits a list of fill and stroke pairs, plus a choice between branch-based and
 * level-based colouring. Loading copies the pairs of a sheet's scheme into entries held by the
 * controller, and saving writes them back into the sheet's custom colours. In between, the user's
 * edits change only these entries and mark the window modified. The list model reads the
 * controller's own list through a pointer, so a change to that list must be followed by a model
 * reload. A reload drops the selection, so handlers take the current row or entry first and select
 * again afterwards.
 */
#include "panels/stylesheets/color_scheme_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/feedback_center.h"
#include "panels/style/color_well.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "styles/custom_color_scheme.h"
#include "styles/custom_style_sheet.h"
#include "styles/qm_color_scheme.h"
#include "styles/rgb_normalization.h"
#include "styles/style_sheet.h"
#include "window/kit/named_widget.h"
#include "window/kit/picture_row_delegate.h"

namespace quorvix {

namespace {

QString paletteText(const char *key) {
    return localizedString(QString::fromLatin1(key));
}

// The generic RGB form of a well's colour: its components as they are; the clear colour stays clear.
Color rgbColor(const Color &color) {
    return color.isClear() ? color : Color::fromRgb(color.red(), color.green(), color.blue(), color.alpha());
}

QToolButton *makeListButton(QWidget *parent, const QString &text, const char *name, const char *tipKey) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setFixedSize(26, 24);
    button->setToolTip(paletteText(tipKey));
    return button;
}

} // namespace

const QString ColorSchemeViewController::DeriveStrokeColorKey = QStringLiteral("CustomStyleEditor.DeriveStrokeColor");

// ---- ColorPaletteEntry ----

ColorPaletteEntry::ColorPaletteEntry() : m_fillColor(normalizedWhiteColor()), m_strokeColor(normalizedBlackColor()) {}

void ColorPaletteEntry::setFillColor(const Color &color) {
    // The clear state is compared beside the colours, so switching between clear and a real colour
    // counts as a change even where the two compare equal.
    if (color == m_fillColor && color.isClear() == m_fillColor.isClear())
        return;
    m_fillColor = color;
    // A null image marks the preview as stale, and getPreviewImage() draws it anew on the next
    // request.
    m_previewImage = QImage();
}

void ColorPaletteEntry::setStrokeColor(const Color &color) {
    if (color == m_strokeColor)
        return;
    m_strokeColor = color;
    m_previewImage = QImage();
}

// Returns a reference to the cached member, so a caller that must outlive the entry or its next
// colour change needs a copy.
const QImage &ColorPaletteEntry::getPreviewImage() {
    if (m_previewImage.isNull())
        m_previewImage = createPalettePreviewImage();
    return m_previewImage;
}

QImage ColorPaletteEntry::createPalettePreviewImage() const {
    QImage image(cPreviewWidth, cPreviewHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The inset of 2 is half the pen width used below. The rectangle is 104 by 36, and a pen 4
    // wide, centred on its edge, reaches 2 pixels outwards and so just fills the 108 by 40 picture
    // without being cut off.
    const QRectF rect(2, 2, cPreviewWidth - 4, cPreviewHeight - 4);
    // A clear fill has no colour to show, so it is drawn as a black rectangle whose lower right
    // half is covered by a white triangle.
    if (m_fillColor.isClear()) {
        painter.fillRect(rect, Qt::black);
        QPolygonF triangle;
        triangle << rect.bottomLeft() << rect.topRight() << rect.bottomRight();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(triangle);
    } else {
        painter.fillRect(rect, m_fillColor.toQColor());
    }
    // The triangle leaves a white brush set. Without this reset drawRect() would paint the inside
    // white and hide the sample.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_strokeColor.toQColor(), 4));
    painter.drawRect(rect);
    return image;
}

// ---- PaletteEntryListModel ----

int PaletteEntryListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_entries->size());
}

QVariant PaletteEntryListModel::data(const QModelIndex &index, int role) const {
    // The row is checked against the live list, which the controller may already have shortened
    // before it calls reload().
    if (!index.isValid() || index.row() >= m_entries->size())
        return QVariant();
    if (role == Qt::DecorationRole)
        return (*m_entries)[index.row()]->getPreviewImage();
    // Leaves a margin round the picture: 108 + 12 = 120 wide, and 48 high for a preview of 40.
    if (role == Qt::SizeHintRole)
        return QSize(ColorPaletteEntry::cPreviewWidth + 12, 48);
    return QVariant();
}

// ---- ColorSchemeViewController ----

ColorSchemeViewController::ColorSchemeViewController(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ColorSchemeViewController"));
    // Starts with the two entries that the page keeps as its minimum, so the table has rows before
    // a sheet is loaded.
    m_colorEntries << std::make_shared<ColorPaletteEntry>() << std::make_shared<ColorPaletteEntry>();
    // The model gets the address of the list, not a copy. The list must therefore be changed in
    // place and stay alive as long as the model is used.
    m_model = new PaletteEntryListModel(&m_colorEntries, this);

    m_topicColorLabel = new QLabel(paletteText("custom_style_editor_selected_palette_color"), this);
    setBoldFont(m_topicColorLabel);
    m_fillColorLabel = new QLabel(paletteText("node_style_fill_color"), this);
    m_fillColorWell = namedWidget<ColorWell>("fillColorWell", this);
    m_transparentCheck =
        namedWidget<QCheckBox>("transparentCheck", paletteText("node_style_transparent"), this);
    m_strokeColorLabel = new QLabel(paletteText("node_style_stroke_color"), this);
    m_strokeColorWell = namedWidget<ColorWell>("strokeColorWell", this);
    m_deriveStrokeColorBox = namedWidget<QCheckBox>(
        "deriveStrokeColorBox", paletteText("custom_style_editor_derive_stroke_color"), this);
    // Deriving is on by default. A stored setting, read further down, replaces this.
    m_deriveStrokeColorBox->setChecked(true);
    m_colorStyleLabel = new QLabel(paletteText("map_style_palette_style"), this);
    m_levelBasedPopup = namedWidget<QComboBox>("levelBasedPopup", this);
    m_addButton = makeListButton(this, QStringLiteral("+"), "addButton", "add_palette_color");
    m_deleteButton = makeListButton(this, QString(QChar(0x2212)), "deleteButton", "action_delete");
    m_moveUpButton = makeListButton(this, QString(QChar(0x25B2)), "moveUpButton", "action_move_up");
    m_moveDownButton = makeListButton(this, QString(QChar(0x25BC)), "moveDownButton", "action_move_down");

    m_colorsTable = namedWidget<QListView>("colorsTable", this);
    m_colorsTable->setModel(m_model);
    m_colorsTable->setIconSize(QSize(ColorPaletteEntry::cPreviewWidth, ColorPaletteEntry::cPreviewHeight));
    // The row's highlight round the sample, the sample in its own colours.
    m_colorsTable->setItemDelegate(new PictureRowDelegate(4, m_colorsTable));
    m_colorsTable->setUniformItemSizes(true);
    m_colorsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_colorsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_colorsTable->setFixedWidth(ColorPaletteEntry::cPreviewWidth + 40);
    // Room for five rows of 48, the height that the model gives as its size hint, which makes 240.
    m_colorsTable->setMinimumHeight(5 * 48);

    auto *listButtons = new QHBoxLayout;
    listButtons->setSpacing(2);
    for (QToolButton *button : {m_addButton, m_deleteButton, m_moveUpButton, m_moveDownButton})
        listButtons->addWidget(button);
    listButtons->addStretch(1);
    auto *list = new QVBoxLayout;
    list->addWidget(m_colorsTable, 1);
    list->addLayout(listButtons);

    auto *entry = new QGridLayout;
    entry->setHorizontalSpacing(12);
    entry->setVerticalSpacing(8);
    entry->addWidget(m_topicColorLabel, 0, 0, 1, 3);
    entry->addWidget(m_fillColorLabel, 1, 0);
    entry->addWidget(m_fillColorWell, 1, 1);
    entry->addWidget(m_transparentCheck, 1, 2);
    entry->addWidget(m_strokeColorLabel, 2, 0);
    entry->addWidget(m_strokeColorWell, 2, 1);
    entry->addWidget(m_deriveStrokeColorBox, 3, 1, 1, 2);
    entry->addWidget(m_colorStyleLabel, 5, 0, 1, 3);
    entry->addWidget(m_levelBasedPopup, 6, 0, 1, 3, Qt::AlignLeft);
    entry->setRowMinimumHeight(4, 12);
    entry->setRowStretch(7, 1);
    entry->setColumnStretch(2, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addLayout(list);
    layout->addLayout(entry, 1);

    initPaletteStyleSelector();
    const QVariant derive = UserDefaults::standardUserDefaults().objectForKey(DeriveStrokeColorKey);
    // An invalid value means that nothing usable is stored, and the box then keeps its checked
    // default.
    if (derive.isValid())
        m_deriveStrokeColorBox->setChecked(derive.toBool());

    connect(m_fillColorWell, &ColorWell::colorSelected, this, &ColorSchemeViewController::fillColorSelected);
    connect(m_strokeColorWell, &ColorWell::colorSelected, this, &ColorSchemeViewController::strokeColorSelected);
    // The check boxes use clicked, which setChecked() does not emit. Loading an entry can
    // therefore set the box without being taken for an edit by the user.
    connect(m_transparentCheck, &QCheckBox::clicked, this, &ColorSchemeViewController::transparentButtonClicked);
    connect(m_deriveStrokeColorBox, &QCheckBox::clicked, this,
            &ColorSchemeViewController::deriveStrokeColorCheckboxClicked);
    connect(m_addButton, &QToolButton::clicked, this, &ColorSchemeViewController::addPaletteEntry);
    connect(m_deleteButton, &QToolButton::clicked, this, &ColorSchemeViewController::deletePaletteEntry);
    connect(m_moveUpButton, &QToolButton::clicked, this, &ColorSchemeViewController::moveEntryUp);
    connect(m_moveDownButton, &QToolButton::clicked, this, &ColorSchemeViewController::moveEntryDown);
    // This must come after setModel(), which gives the view a new selection model. A connection
    // made earlier would listen to the old one.
    connect(m_colorsTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { loadEntryProperties(currentEntry()); });
    selectEntryAtIndex(0);
}

// Each item carries 0 or 1 as its data, so the choice is read from the data and not from the
// localized text. The signal is connected here as well, so a second call would connect it twice.
// Since activated comes only from the user, setIsLevelBased() does not mark the window modified.
void ColorSchemeViewController::initPaletteStyleSelector() {
    m_levelBasedPopup->clear();
    m_levelBasedPopup->addItem(paletteText("colors_branch_based"), 0);
    m_levelBasedPopup->addItem(paletteText("colors_level_based"), 1);
    m_levelBasedPopup->setCurrentIndex(0);
    connect(m_levelBasedPopup, &QComboBox::activated, this, &ColorSchemeViewController::levelBasedChanged);
}

// Replaces the entries with new ones built from the sheet's scheme, so pointers to earlier entries
// must not be kept. Without a sheet or scheme the page shows two default entries and the popup
// keeps its present choice. Loading does not itself mark the window modified.
void ColorSchemeViewController::loadFromStyleSheet(const StyleSheet *sheet) {
    const QmColorScheme *scheme = sheet ? sheet->colorScheme().get() : nullptr;
    m_colorEntries.clear();
    if (scheme) {
        setIsLevelBased(scheme->isLevelBased());
        for (int i = 0; i < scheme->paletteCount(); ++i)
            m_colorEntries << std::make_shared<ColorPaletteEntry>(scheme->fillColorAtIndex(i),
                                                                  scheme->strokeColorAtIndex(i));
    }
    // Fills a short palette up to two entries: a scheme with one pair gets one white and black
    // entry after it, an empty one gets two.
    while (m_colorEntries.size() < 2)
        m_colorEntries << std::make_shared<ColorPaletteEntry>();
    // The reset clears the selection, so the first row can only be selected after it.
    m_model->reload();
    selectEntryAtIndex(0);
}

// Rewrites the custom colours of the sheet in place, with the entries in table order. Nothing is
// written when there is no sheet or it has no custom colours.
void ColorSchemeViewController::saveToStyleSheet(CustomStyleSheet *sheet) const {
    if (!sheet)
        return;
    const std::shared_ptr<CustomColorScheme> palette = sheet->customColors();
    if (!palette)
        return;
    palette->setIsLevelBased(isLevelBased());
    // The pairs below are added one by one, so the old ones have to go first or the palette would
    // grow with each save.
    palette->clear();
    for (const std::shared_ptr<ColorPaletteEntry> &entry : m_colorEntries)
        palette->addFillColor(rgbColor(entry->fillColor()), rgbColor(entry->strokeColor()));
}

// Reads the well, not the entry. Handlers must therefore set the well before they copy its colour
// into the entry.
Color ColorSchemeViewController::fillColor() const {
    return rgbColor(m_fillColorWell->color());
}

Color ColorSchemeViewController::strokeColor() const {
    return rgbColor(m_strokeColorWell->color());
}

bool ColorSchemeViewController::isLevelBased() const {
    const int index = m_levelBasedPopup->currentIndex();
    // An index of -1 means that the popup has no current item, which counts as branch-based.
    return index >= 0 && m_levelBasedPopup->itemData(index).toInt() != 0;
}

void ColorSchemeViewController::setIsLevelBased(bool levelBased) {
    m_levelBasedPopup->setCurrentIndex(m_levelBasedPopup->findData(levelBased ? 1 : 0));
}

// The row comes from the selection and is -1 when nothing is selected, as is the case right after
// a model reload.
int ColorSchemeViewController::currentRow() const {
    const QModelIndexList rows = m_colorsTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// The entry stays owned by the list, so the pointer is for short use only: removing the entry or
// loading another sheet can destroy it.
ColorPaletteEntry *ColorSchemeViewController::currentEntry() const {
    const int row = currentRow();
    return row >= 0 && row < m_colorEntries.size() ? m_colorEntries[row].get() : nullptr;
}

void ColorSchemeViewController::selectEntryAtIndex(int index) {
    // An index outside the list is ignored and leaves the selection as it was.
    if (index < 0 || index >= m_colorEntries.size())
        return;
    const QModelIndex row = m_model->index(index);
    m_colorsTable->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    m_colorsTable->scrollTo(row);
    // The row-change signal is not sent when the row is already current, so the fields are filled
    // here explicitly.
    loadEntryProperties(m_colorEntries[index].get());
}

// Copies the entry's colours into the controls. With a null entry they keep what they last showed.
void ColorSchemeViewController::loadEntryProperties(ColorPaletteEntry *entry) {
    if (!entry)
        return;
    const bool transparent = entry->fillColor().isClear();
    m_transparentCheck->setChecked(transparent);
    if (transparent)
        m_fillColorWell->deactivate();
    // A clear fill leaves no colour to pick, so the well stays disabled until the transparent box
    // is unchecked or an entry with a real fill is loaded.
    m_fillColorWell->setEnabled(!transparent);
    m_fillColorWell->setColor(entry->fillColor());
    m_strokeColorWell->setColor(entry->strokeColor());
}

void ColorSchemeViewController::markDocumentModified() {
    if (QWidget *view = window())
        view->setWindowModified(true);
}

// The shared last step of edits to an existing entry. The reload makes the table fetch the new
// preview but loses the selection. The entry is then found again by its address, not its old row,
// because a move may have put it elsewhere.
void ColorSchemeViewController::paletteEntryChanged(ColorPaletteEntry *entry) {
    markDocumentModified();
    m_model->reload();
    for (int i = 0; i < m_colorEntries.size(); ++i)
        if (m_colorEntries[i].get() == entry) {
            const QModelIndex row = m_model->index(i);
            m_colorsTable->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
            m_colorsTable->scrollTo(row);
            break;
        }
}

void ColorSchemeViewController::levelBasedChanged() {
    markDocumentModified();
}

void ColorSchemeViewController::fillColorSelected() {
    ColorPaletteEntry *entry = currentEntry();
    if (!entry)
        return;
    entry->setFillColor(fillColor());
    // A clear fill has no colour to derive a stroke from, so the entry then keeps its stroke.
    // Otherwise the derived stroke replaces the present one, even one that the user picked by
    // hand.
    if (m_deriveStrokeColorBox->isChecked() && !entry->fillColor().isClear()) {
        entry->setStrokeColor(QmColorScheme::getReducedLuminanceStrokeColor(entry->fillColor()));
        m_strokeColorWell->setColor(entry->strokeColor());
    }
    paletteEntryChanged(entry);
}

// By the time the click arrives, the box already shows its new state. The earlier fill is not
// remembered: unchecking the box gives white, not the colour from before. The handler sets no
// stroke, whatever the derive box says.
void ColorSchemeViewController::transparentButtonClicked() {
    ColorPaletteEntry *entry = currentEntry();
    if (!entry)
        return;
    if (m_transparentCheck->isChecked()) {
        m_fillColorWell->deactivate();
        m_fillColorWell->setEnabled(false);
        m_fillColorWell->setColor(normalizedClearColor());
    } else {
        m_fillColorWell->setEnabled(true);
        m_fillColorWell->setColor(normalizedWhiteColor());
    }
    // fillColor() reads the well, so this has to follow the setColor() calls above.
    entry->setFillColor(fillColor());
    paletteEntryChanged(entry);
}

// The picked stroke holds until a new fill is chosen while the derive box is checked.
void ColorSchemeViewController::strokeColorSelected() {
    ColorPaletteEntry *entry = currentEntry();
    if (!entry)
        return;
    entry->setStrokeColor(strokeColor());
    paletteEntryChanged(entry);
}

// Stores a preference of the user, not a part of the sheet, so the window is not marked modified.
// Existing strokes stay as they are; the setting takes effect with the next fill chosen.
void ColorSchemeViewController::deriveStrokeColorCheckboxClicked() {
    UserDefaults::standardUserDefaults().setBool(DeriveStrokeColorKey, m_deriveStrokeColorBox->isChecked());
}

void ColorSchemeViewController::addPaletteEntry() {
    // The row and the entry are read before the reload below, which clears the selection.
    const int row = currentRow();
    ColorPaletteEntry *selected = currentEntry();
    // Without a selection the new entry (white and black) goes to the end.
    auto entry = selected ? std::make_shared<ColorPaletteEntry>(selected->fillColor(), selected->strokeColor())
                          : std::make_shared<ColorPaletteEntry>();
    // The copy goes right below its source: with three entries and row 1 selected it is inserted
    // at 2. With no selection the new entry is inserted at 3, the end.
    const int at = row >= 0 ? row + 1 : int(m_colorEntries.size());
    m_colorEntries.insert(at, entry);
    m_model->reload();
    selectEntryAtIndex(at);
    // Added entries are edits of the sheet too: closing the editor must ask about them.
    markDocumentModified();
}

void ColorSchemeViewController::deletePaletteEntry() {
    // Keeps the minimum of two entries. This is tested before the selection, so the notification
    // also appears when no row is selected.
    if (m_colorEntries.size() <= 2) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            paletteText("error_caption"), paletteText("palette_color_dialog_two_palette_colors_required"), 2);
        return;
    }
    const int row = currentRow();
    if (row < 0)
        return;
    m_colorEntries.removeAt(row);
    m_model->reload();
    // Selects the entry that moved into the freed row, or the new last one. Deleting row 3 of four
    // leaves three entries and selects min(3, 2) = 2; deleting row 1 selects row 1 again.
    selectEntryAtIndex(std::min(row, int(m_colorEntries.size()) - 1));
    markDocumentModified();
}

void ColorSchemeViewController::swapEntries(int a, int b) {
    if (a == b)
        return;
    m_colorEntries.swapItemsAt(a, b);
}

// Swaps the selected entry with the one above. The first row wraps round by changing places with
// the last, while those between stay put: moving A up in A B C D gives D B C A.
void ColorSchemeViewController::moveEntryUp() {
    const int row = currentRow();
    if (row < 0)
        return;
    // Taken before the swap, because afterwards this row holds the other entry. The pointer stays
    // good, since the swap moves only the shared pointers, and it lets the selection follow the
    // moved entry.
    ColorPaletteEntry *entry = m_colorEntries[row].get();
    swapEntries(row, row == 0 ? int(m_colorEntries.size()) - 1 : row - 1);
    paletteEntryChanged(entry);
}

// The mirror of moveEntryUp(): the last row changes places with the first, so moving D down in A B
// C D also gives D B C A.
void ColorSchemeViewController::moveEntryDown() {
    const int row = currentRow();
    if (row < 0)
        return;
    ColorPaletteEntry *entry = m_colorEntries[row].get();
    const int last = int(m_colorEntries.size()) - 1;
    swapEntries(row, row == last ? 0 : row + 1);
    paletteEntryChanged(entry);
}

} // namespace quorvix
