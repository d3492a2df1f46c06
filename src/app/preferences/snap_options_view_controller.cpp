/*
 * Carries the snapping options between the user defaults and the pane's controls. loadView reads
 * the stored values once to fill the controls; from then on the controls hold the current state. A
 * change to one of them ends in commit, which collects the whole set into a new SnapOptionValues
 * and writes it. The grid size is limited on reading as well as on writing, so an out-of-range
 * stored number does not reach the field.
 */
#include "app/preferences/snap_options_view_controller.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "app/preferences/preferences_icons.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {

// These strings are the storage format: after a change to one, the value stored under the old
// string is no longer found and the default applies.
const QString SnapEnabledKey = QStringLiteral("Editor.Snap.SnapEnabled");
const QString GuideLinesKey = QStringLiteral("Editor.Snap.ActiveGuideLines");
const QString SnapToGridKey = QStringLiteral("Editor.Snap.SnapToGrid");
const QString GridSizeKey = QStringLiteral("Editor.Snap.GridSize");

} // namespace

qint64 SnapOptionValues::limitedGridSize(qint64 size) {
    // 5 becomes 8, 250 becomes 100, and 20 stays.
    return std::clamp(size, MinimumGridSize, MaximumGridSize);
}

SnapOptionValues SnapOptionValues::fromDefaults() {
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    SnapOptionValues values;
    if (defaults.objectForKey(SnapEnabledKey).isValid())
        values.snapEnabled = defaults.boolForKey(SnapEnabledKey);
    if (defaults.objectForKey(GuideLinesKey).isValid())
        values.activeGuideLines = quint64(defaults.integerForKey(GuideLinesKey));
    if (defaults.objectForKey(SnapToGridKey).isValid())
        values.snapToGrid = defaults.boolForKey(SnapToGridKey);
    if (defaults.objectForKey(GridSizeKey).isValid())
        values.gridSize = limitedGridSize(defaults.integerForKey(GridSizeKey));
    return values;
}

void SnapOptionValues::saveToDefaults() const {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(SnapEnabledKey, snapEnabled);
    // The six guide bits add up to 63 at most, so the signed cast loses nothing.
    defaults.setInteger(GuideLinesKey, qint64(activeGuideLines));
    defaults.setBool(SnapToGridKey, snapToGrid);
    // commit passes the number as typed, so the limit has to be applied here.
    defaults.setInteger(GridSizeKey, limitedGridSize(gridSize));
}

// The second string must be a name that preferencesPaneIcon knows, or the toolbar button has no
// picture.
SnapOptionsViewController::SnapOptionsViewController(QWidget *parent)
    : PreferencesPane({"SnapOptions", "grid", "snap_options_title"}, parent) {}

void SnapOptionsViewController::loadView() {
    const SnapOptionValues values = SnapOptionValues::fromDefaults();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    snapEnabledCheck = new QCheckBox(text("snap_enabled_title"), this);
    snapEnabledCheck->setObjectName(QStringLiteral("snapEnabledCheck"));
    snapEnabledCheck->setChecked(values.snapEnabled);
    snapEnabledLabel = new QLabel(text("snap_enabled_hint_mac"), this);
    snapEnabledLabel->setWordWrap(true);
    snapEnabledLabel->setContentsMargins(22, 0, 0, 0);
    layout->addWidget(snapEnabledCheck);
    layout->addWidget(snapEnabledLabel);

    snapGuidesLabel = new QLabel(text("snap_to_guide_lines"), this);
    layout->addWidget(snapGuidesLabel);
    // Makes one guide check box and stores it in the member passed by reference. The box needs its
    // layout beforehand. The state is set before the connection, so filling in stored bits does
    // not report a change: a stored 9 ticks Left (1) and Top (8).
    auto guide = [&](QGroupBox *box, QCheckBox *&check, const char *key, quint64 bit) {
        check = new QCheckBox(text(key), box);
        check->setObjectName(QString::fromLatin1(key));
        check->setChecked(values.activeGuideLines & bit);
        box->layout()->addWidget(check);
        connect(check, &QCheckBox::toggled, this, &SnapOptionsViewController::snapOptionsChanged);
    };
    auto *boxes = new QHBoxLayout;
    horizontalBox = new QGroupBox(text("snap_horizontal_guides"), this);
    horizontalBox->setLayout(new QVBoxLayout);
    verticalBox = new QGroupBox(text("snap_vertical_guides"), this);
    verticalBox->setLayout(new QVBoxLayout);
    // Vertical guide lines align edges along x, horizontal ones along y.
    guide(verticalBox, guideLeftCheck, "snap_guide_left", SnapOptionValues::Left);
    guide(verticalBox, guideCenterXCheck, "snap_guide_center_x", SnapOptionValues::CenterX);
    guide(verticalBox, guideRightCheck, "snap_guide_right", SnapOptionValues::Right);
    guide(horizontalBox, guideTopCheck, "snap_guide_top", SnapOptionValues::Top);
    guide(horizontalBox, guideCenterYCheck, "snap_guide_center_y", SnapOptionValues::CenterY);
    guide(horizontalBox, guideBottomCheck, "snap_guide_bottom", SnapOptionValues::Bottom);
    boxes->addWidget(horizontalBox);
    boxes->addWidget(verticalBox);
    layout->addLayout(boxes);

    snapToGridCheck = new QCheckBox(text("snap_to_grid"), this);
    snapToGridCheck->setObjectName(QStringLiteral("snapToGridCheck"));
    snapToGridCheck->setChecked(values.snapToGrid);
    gridSizeLabel = new QLabel(text("snap_grid_size"), this);
    gridEdit = new QLineEdit(this);
    gridEdit->setObjectName(QStringLiteral("gridEdit"));
    // Whole numbers only; the stored value is limited when it is written.
    gridEdit->setValidator(new QIntValidator(0, 9999, gridEdit));
    gridEdit->setMaximumWidth(60);
    gridEdit->setText(QString::number(values.gridSize));
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(snapToGridCheck);
    gridRow->addSpacing(16);
    gridRow->addWidget(gridSizeLabel);
    gridRow->addWidget(gridEdit);
    gridRow->addStretch();
    layout->addLayout(gridRow);
    layout->addStretch();

    connect(snapEnabledCheck, &QCheckBox::toggled, this, &SnapOptionsViewController::snapOptionsChanged);
    connect(snapToGridCheck, &QCheckBox::toggled, this, &SnapOptionsViewController::snapGridLinesChange);
    // Waits for the end of editing. Reacting to each keystroke would turn the 5 of an intended 50
    // into 8 at once.
    connect(gridEdit, &QLineEdit::editingFinished, this, &SnapOptionsViewController::snapOptionsChanged);
    // Sets the field's enabled state for the loaded values. ensureViewLoaded has already marked
    // the view as loaded, so this also commits, and keys that were missing get their defaults
    // written.
    snapGridLinesChange();
}

void SnapOptionsViewController::snapGridLinesChange() {
    // Disabling the field does not clear it: commit still reads it, so the size survives while the
    // grid is off.
    gridEdit->setEnabled(snapToGridCheck->isChecked());
    commit();
}

void SnapOptionsViewController::snapOptionsChanged() {
    commit();
}

bool SnapOptionsViewController::commitEditing() {
    // A pane that was not opened has no controls to read. The answer is true either way, so this
    // pane does not hold up closing.
    if (isViewLoaded())
        commit();
    return true;
}

void SnapOptionsViewController::commit() {
    // The loaded flag is set before loadView runs, so it does not prove that the controls exist.
    // gridEdit is made after the check boxes read below, so once it is there they are too.
    if (!isViewLoaded() || !gridEdit)
        return;
    SnapOptionValues values;
    values.snapEnabled = snapEnabledCheck->isChecked();
    // Built up from zero: Left and Top ticked give 1 | 8 = 9, and stored bits without a check box
    // are dropped.
    values.activeGuideLines = 0;
    const std::pair<QCheckBox *, quint64> guides[] = {
        {guideLeftCheck, SnapOptionValues::Left},       {guideCenterXCheck, SnapOptionValues::CenterX},
        {guideRightCheck, SnapOptionValues::Right},     {guideTopCheck, SnapOptionValues::Top},
        {guideCenterYCheck, SnapOptionValues::CenterY}, {guideBottomCheck, SnapOptionValues::Bottom}};
    for (const auto &[check, bit] : guides)
        if (check->isChecked())
            values.activeGuideLines |= bit;
    values.snapToGrid = snapToGridCheck->isChecked();
    // An empty field reads as 0 and is therefore stored as 8.
    values.gridSize = gridEdit->text().toLongLong();
    values.saveToDefaults();
    // The field shows what was stored.
    const QString shown = QString::number(SnapOptionValues::limitedGridSize(values.gridSize));
    // Typing 250 stores 100 and the field changes to 100. setText does not emit editingFinished,
    // so this does not commit again.
    if (gridEdit->text() != shown)
        gridEdit->setText(shown);
}

} // namespace quorvix
