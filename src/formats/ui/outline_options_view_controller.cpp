/*
 * Builds the form for the outline output and turns its check boxes into one bit mask and back. The
 * boxes themselves hold the state: outlineOptions() collects the mask from them on request, and
 * setOutlineOptions() writes a whole mask to them for the defaults, the stored choice and the
 * presets alike. Nothing reaches the user defaults until commitSettings() runs, so a view dropped
 * without it leaves the stored choices as they were.
 */
#include "formats/ui/outline_options_view_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "formats/ui/image_export_options.h"
#include "formats/ui/page_format_popup.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {

// The box starts without a parent; it becomes the parent of the given widgets, and the form's
// addRow() later takes the box itself.
QWidget *column(const QList<QWidget *> &widgets) {
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return box;
}

} // namespace

OutlineOptionsViewController::OutlineOptionsViewController(bool allowSelectionRange, QWidget *parent)
    : QWidget(parent), m_range(this, allowSelectionRange), m_outlinePresetPopup(new QComboBox),
      m_pageFormatPopup(new QComboBox) {
    QWidget *range = m_range.row();

    // Filled before the stored format is applied below, because selectPageFormat() ignores a code
    // that has no row yet.
    fillPageFormatPopup(m_pageFormatPopup);

    // An item's position is its preset number in presetClearedBits() and presetSetBits(), so both
    // switches must follow a change of this order. Item 0 is only the prompt.
    for (const char *key :
         {"outline_options_select_preset", "outline_options_hierarchy_outline",
          "outline_options_notes_report", "outline_options_check_list", "outline_options_dates_report"})
        m_outlinePresetPopup->addItem(localizedString(QString::fromLatin1(key)));
    m_outlinePresetPopup->setCurrentIndex(0);

    // The order here does not decide the layout, as the form fetches each box by its bit. A new
    // bit needs an entry here and a place in one of the columns below.
    static const struct {
        OutlineOption bit;
        const char *key;
    } boxes[] = {
        {OutlineHierarchy, "outline_options_show_hierarchy"},
        {OutlineNumbering, "outline_options_show_numbering"},
        {OutlineCheckboxes, "outline_options_show_checkboxes"},
        {OutlineNotes, "outline_options_show_notes"},
        {OutlineDates, "outline_options_show_dates"},
        {OutlineHiddenTopics, "outline_options_filter_hidden_topics"},
        {OutlineOnlyNotes, "outline_options_filter_notes"},
        {OutlineOnlyCheckboxes, "outline_options_filter_checkboxes"},
        {OutlineOnlyUnchecked, "outline_options_filter_unchecked_checkbox"},
        {OutlineOnlyDates, "outline_options_filter_dates"},
    };
    for (const auto &b : boxes)
        m_checks.append({b.bit, new QCheckBox(localizedString(QString::fromLatin1(b.key)))});


    // The unchecked filter sits below the checkbox filter it refines, indented.
    QCheckBox *unchecked = checkBox(OutlineOnlyUnchecked);
    auto *uncheckedRow = new QWidget;
    auto *uncheckedLayout = new QHBoxLayout(uncheckedRow);
    uncheckedLayout->setContentsMargins(20, 0, 0, 0);
    uncheckedLayout->addWidget(unchecked);

    auto *form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(localizedString(QStringLiteral("share_dialog_print_range")), range);
    form->addRow(localizedString(QStringLiteral("outline_options_outline_style")), m_outlinePresetPopup);
    form->addRow(localizedString(QStringLiteral("outline_options_options")),
                 column({checkBox(OutlineHierarchy), checkBox(OutlineNumbering), checkBox(OutlineCheckboxes),
                         checkBox(OutlineNotes), checkBox(OutlineDates)}));
    form->addRow(localizedString(QStringLiteral("outline_options_filter")),
                 column({checkBox(OutlineHiddenTopics), checkBox(OutlineOnlyNotes),
                         checkBox(OutlineOnlyCheckboxes), uncheckedRow, checkBox(OutlineOnlyDates)}));
    form->addRow(localizedString(QStringLiteral("page_size_caption")), m_pageFormatPopup);

    // The defaults go in first and a stored mask then replaces them whole. Asking whether a value
    // is stored keeps a saved 0, all boxes off, apart from nothing saved.
    setOutlineOptions(DefaultOptions);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.hasStoredValue(QLatin1String(OptionsKey)))
        setOutlineOptions(OutlineOptions(defaults.integerForKey(QLatin1String(OptionsKey))));
    if (defaults.hasStoredValue(QLatin1String(PageFormatKey)))
        setPageFormat(int(defaults.integerForKey(QLatin1String(PageFormatKey))));
    // The unchecked filter starts enabled only under a checkbox filter that is on.
    unchecked->setEnabled(checkBox(OutlineOnlyCheckboxes)->isChecked());

    // activated comes only from a user's choice, so setting the index back to 0 in the slot does
    // not call it again.
    connect(m_outlinePresetPopup, &QComboBox::activated, this,
            &OutlineOptionsViewController::outlinePresetSelected);
    connect(checkBox(OutlineOnlyCheckboxes), &QCheckBox::clicked, this,
            &OutlineOptionsViewController::filterCheckboxClicked);
}

QCheckBox *OutlineOptionsViewController::checkBox(OutlineOption bit) const {
    return pairedCheckBox(m_checks, bit);
}

int OutlineOptionsViewController::pageFormat() const {
    return selectedPageFormat(m_pageFormatPopup);
}

void OutlineOptionsViewController::setPageFormat(int format) {
    selectPageFormat(m_pageFormatPopup, format);
}

OutlineOptions OutlineOptionsViewController::outlineOptions() const {
    // Disabled boxes count too. Bits without a box are lost, so a stored mask shrinks to the bits
    // in m_checks at the next commit.
    OutlineOptions options = 0;
    for (const auto &entry : m_checks)
        if (entry.second->isChecked())
            options |= entry.first;
    return options;
}

void OutlineOptionsViewController::setOutlineOptions(OutlineOptions options) {
    for (const auto &entry : m_checks)
        entry.second->setChecked(options & entry.first);
}

// A bit in neither this mask nor presetSetBits() keeps the user's choice: preset 1 clears 0x3E1,
// so the bits in 0x01E stay as they were.
OutlineOptions OutlineOptionsViewController::presetClearedBits(int preset) {
    switch (preset) {
    case 1:
        return 0x3E1;
    case 2:
        return 0x3CF;
    case 3:
        return 0x2CD;
    case 4:
        return 0x3D1;
    default:
        return 0;
    }
}

OutlineOptions OutlineOptionsViewController::presetSetBits(int preset) {
    switch (preset) {
    case 1:
        return OutlineHierarchy | OutlineHiddenTopics;
    case 2:
        return OutlineNumbering | OutlineNotes | OutlineOnlyNotes;
    case 3:
        return OutlineCheckboxes | OutlineOnlyCheckboxes;
    case 4:
        return OutlineDates | OutlineOnlyDates;
    default:
        return 0;
    }
}

void OutlineOptionsViewController::outlinePresetSelected(int index) {
    // Clearing comes before setting, so a bit in both masks ends up on. From the default 43
    // (0x2B), preset 1 keeps 0x0A and then adds its two bits.
    if (index >= 1 && index <= 4)
        setOutlineOptions((outlineOptions() & ~presetClearedBits(index)) | presetSetBits(index));
    m_outlinePresetPopup->setCurrentIndex(0);
}

void OutlineOptionsViewController::filterCheckboxClicked() {
    // clicked arrives after the box has changed, so this is the new state.
    const bool on = checkBox(OutlineOnlyCheckboxes)->isChecked();
    QCheckBox *unchecked = checkBox(OutlineOnlyUnchecked);
    unchecked->setEnabled(on);
    // Unchecked as well as disabled, since outlineOptions() would still report a disabled box that
    // is checked.
    if (!on)
        unchecked->setChecked(false);
}

void OutlineOptionsViewController::commitSettings() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(QLatin1String(OptionsKey), qint64(outlineOptions()));
    defaults.setInteger(QLatin1String(PageFormatKey), pageFormat());
}

} // namespace quorvix
