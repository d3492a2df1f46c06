/*
 * Builds a preferences page whose controls change application settings as soon as they are used,
 * with no separate save step. loadView creates the controls and fills in the stored choices. The
 * delay slider and the check boxes are handed to the DefaultsBinder, while the appearance, topic
 * tools and layout controls have handlers here that store their own values. A click on the layout
 * button asks the chooser passed in from outside or, without one, shows a menu of modes. Either
 * answer goes through layoutModeSelected, which saves it and refreshes the button.
 */
#include "app/preferences/general_options_view_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include "app/preferences/defaults_binder.h"
#include "app/preferences/preferences_icons.h"
#include "base/value_set_strings.h"
#include "canvas/element_tools.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {

// Stores the index of the appearance popup: 0 is the default, 1 light and 2 dark. Reordering the
// popup's items would change the meaning of values already stored.
const QString AppearanceKey = QStringLiteral("appAppearance");
// This flag and the next hold one choice between them: both false is the popup's first entry, hide
// is entry 1 and resize is entry 2.
const QString HideToolKey = QStringLiteral("topicHasHideTool");
const QString ResizeToolKey = QStringLiteral("topicHasResizeTool");

// The branch move delay in tenths of a second, as the canvas clamps it.
constexpr int DelayMinimum = 2;
// At ten steps to the second, 2 to 30 covers 0.2 to 3 seconds.
constexpr int DelayMaximum = 30;

} // namespace

GeneralOptionsViewController::GeneralOptionsViewController(QWidget *parent)
    : PreferencesPane({"GeneralOptions", "general_options", "general_options_title"}, parent) {}

// Both popups get their index before their handlers are connected, so filling them in stores
// nothing. The loading flag, raised for the whole build, makes appearanceChanged ignore calls too.
void GeneralOptionsViewController::loadView() {
    loading = true;
    m_binder = new DefaultsBinder(this);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->setColumnMinimumWidth(1, 300);
    // A caption is placed at row and the control beside it at row++, so the control has to be
    // added second, or its caption would land one row lower.
    int row = 0;
    auto rightAligned = [](QLabel *label) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };

    // Appearance
    appearanceLabel = rightAligned(new QLabel(text("app_appearance_title"), this));
    appearancePopup = new QComboBox(this);
    appearancePopup->setObjectName(QStringLiteral("appearancePopup"));
    appearancePopup->addItems(
        {text("default_button_title"), text("app_appearance_light"), text("app_appearance_dark")});
    const qint64 stored = UserDefaults::standardUserDefaults().integerForKey(AppearanceKey);
    // A stored number that matches no entry falls back to the default: with three entries, 2
    // selects dark, while -1 and 3 both select entry 0. The range is checked on the 64-bit value,
    // before it is narrowed to int.
    appearancePopup->setCurrentIndex(stored < 0 || stored >= appearancePopup->count() ? 0 : int(stored));
    // This signal also reports index changes made by code, unlike the activated signal used for
    // the topic tools popup.
    connect(appearancePopup, &QComboBox::currentIndexChanged, this,
            &GeneralOptionsViewController::appearanceChanged);
    grid->addWidget(appearanceLabel, row, 0);
    grid->addWidget(appearancePopup, row++, 1, Qt::AlignLeft);

    // Layout of new maps
    layoutLabel = rightAligned(new QLabel(text("layout_default_layout_mode"), this));
    // Replaces the vertical centring set by rightAligned, so the caption sits level with the top
    // of the tall button.
    layoutLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layoutModeButton = new QToolButton(this);
    layoutModeButton->setObjectName(QStringLiteral("layoutModeButton"));
    layoutModeButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layoutModeButton->setIconSize(QSize(48, 48));
    layoutModeButton->setMinimumWidth(160);
    connect(layoutModeButton, &QToolButton::clicked, this,
            &GeneralOptionsViewController::layoutModeButtonClicked);
    // Has to follow the creation of the button, because the method returns at once while
    // layoutModeButton is null.
    updateDefaultLayoutParams(NodeLayoutParams::getNewMindMapLayoutParams());
    grid->addWidget(layoutLabel, row, 0);
    grid->addWidget(layoutModeButton, row++, 1, Qt::AlignLeft);

    // Branch move delay
    branchMoveDelayLabel = rightAligned(new QLabel(text("branch_move_delay_message"), this));
    branchMoveDelaySlider = new QSlider(Qt::Horizontal, this);
    branchMoveDelaySlider->setObjectName(QStringLiteral("branchMoveDelaySlider"));
    branchMoveDelaySlider->setRange(DelayMinimum, DelayMaximum);
    branchMoveDelaySlider->setTickPosition(QSlider::TicksBelow);
    branchMoveDelaySlider->setTickInterval(2);
    // A slider holds whole numbers only, so it counts tenths and the factor 10.0 is passed along
    // with the key: position 15 stands for 1.5 seconds.
    m_binder->bindSlider(branchMoveDelaySlider, QStringLiteral("editorChildMoveDelay"), 10.0);
    branchMoveFastLabel = new QLabel(text("branch_move_delay_fast"), this);
    branchMoveSlowLabel = new QLabel(text("branch_move_delay_slow"), this);
    QFont small = branchMoveFastLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    branchMoveFastLabel->setFont(small);
    branchMoveSlowLabel->setFont(small);
    // The caption beside the slider itself, the two ends of its scale on a row of their own below.
    auto *delayScale = new QWidget(this);
    auto *delayScaleLayout = new QHBoxLayout(delayScale);
    delayScaleLayout->setContentsMargins(0, 0, 0, 0);
    delayScaleLayout->addWidget(branchMoveFastLabel);
    delayScaleLayout->addStretch(1);
    delayScaleLayout->addWidget(branchMoveSlowLabel);
    grid->addWidget(branchMoveDelayLabel, row, 0);
    grid->addWidget(branchMoveDelaySlider, row++, 1);
    grid->addWidget(delayScale, row++, 1);

    // Topic tools
    topicToolsLabel = rightAligned(new QLabel(text("general_options_topic_tools_title"), this));
    topicToolsPopup = new QComboBox(this);
    topicToolsPopup->setObjectName(QStringLiteral("topicToolsPopup"));
    topicToolsPopup->addItems({text("default_button_title"), text("global_style_options_topic_hide_tool"),
                               text("global_style_options_topic_resize_tool")});
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The hide flag is tested first, so it wins if both flags are stored as true.
    topicToolsPopup->setCurrentIndex(defaults.boolForKey(HideToolKey)     ? 1
                                     : defaults.boolForKey(ResizeToolKey) ? 2
                                                                          : 0);
    connect(topicToolsPopup, &QComboBox::activated, this, &GeneralOptionsViewController::topicToolsChanged);
    grid->addWidget(topicToolsLabel, row, 0);
    grid->addWidget(topicToolsPopup, row++, 1, Qt::AlignLeft);

    // Word wrap
    wordWrapLabel = rightAligned(new QLabel(text("global_style_options_default_word_wrap_message"), this));
    wordWrapCheck = new QCheckBox(text("action_default_word_wrap"), this);
    m_binder->bindCheckBox(wordWrapCheck, QStringLiteral("applyDefaultWordWrap"));
    grid->addWidget(wordWrapLabel, row, 0);
    grid->addWidget(wordWrapCheck, row++, 1);

    // Zoom, central themes, saving
    zoomFactorLabel = rightAligned(new QLabel(text("general_options_restore_zoom_factor_hint"), this));
    zoomFactorCheck = new QCheckBox(text("general_options_restore_zoom_factor"), this);
    m_binder->bindCheckBox(zoomFactorCheck, QStringLiteral("restoreZoomFactor"));
    grid->addWidget(zoomFactorLabel, row, 0);
    grid->addWidget(zoomFactorCheck, row++, 1);
    // This check box and the next have no caption in column 0, so they line up below the zoom
    // check box.
    centerConnectedCTsCheck = new QCheckBox(text("option_center_connected_central_themes"), this);
    m_binder->bindCheckBox(centerConnectedCTsCheck, QStringLiteral("centerConnectedCentralThemes"));
    grid->addWidget(centerConnectedCTsCheck, row++, 1);
    autoSaveCheck = new QCheckBox(text("general_options_auto_save"), this);
    m_binder->bindCheckBox(autoSaveCheck, QStringLiteral("autoSaveMindMaps"));
    grid->addWidget(autoSaveCheck, row++, 1);
    // At least 20 points below the last check box.
    grid->setRowMinimumHeight(row, 10);
    loading = false;
}

// Writes both flags on each choice, so picking one tool clears the other: index 2 stores hide as
// false and resize as true, and index 0 clears both. The resize state is also passed straight to
// ElementTools.
void GeneralOptionsViewController::topicToolsChanged(int index) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(HideToolKey, index == 1);
    defaults.setBool(ResizeToolKey, index == 2);
    ElementTools::setTopicHasResizeTool(index == 2);
}

void GeneralOptionsViewController::appearanceChanged(int index) {
    // A combo box reports -1 when nothing is selected, and that must not be stored as an
    // appearance.
    if (loading || index < 0)
        return;
    UserDefaults::standardUserDefaults().setInteger(AppearanceKey, index);
}

QString GeneralOptionsViewController::layoutButtonTitle(const NodeLayoutParams &params) {
    QString second = localizedLayoutDirectionName(params.direction());
    // The default flow is converted to the unsigned 64-bit type of the layout's own flow, so the
    // two compare without mixing signs.
    if (params.flow() != quint64(defaultLayoutFlow(params.mode())))
        second = QStringLiteral("%1 - %2").arg(second, localizedLayoutFlowName(int(params.flow())));
    // Passing both texts to one arg call fills the markers in a single pass, so a marker inside a
    // translated name would be left as it is.
    return QStringLiteral("%1\n%2").arg(localizedLayoutModeName(params.mode()), second);
}

// Changes only what the button shows and saves nothing, so it can be called with any layout.
void GeneralOptionsViewController::updateDefaultLayoutParams(const NodeLayoutParams &params) {
    if (!layoutModeButton)
        return;
    const QString name = layoutModeImageName(params.mode());
    // Asks for 96 by 96 pixels, twice the button's 48 by 48 icon size, which gives enough detail
    // for a screen with a scale of 2.
    const QImage image = name.isEmpty() ? QImage() : ResourceImages::imageNamed(name, QSize(96, 96));
    // Without an image an empty icon is set, so the picture of the previous mode does not stay
    // beside the new title.
    layoutModeButton->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    layoutModeButton->setText(layoutButtonTitle(params));
}

void GeneralOptionsViewController::layoutModeButtonClicked() {
    const NodeLayoutParams current = NodeLayoutParams::getNewMindMapLayoutParams();
    // Once a chooser is set it has the last word: an empty result changes nothing, and the menu
    // below is not shown after a cancel.
    if (m_chooser) {
        if (const std::optional<NodeLayoutParams> chosen = m_chooser(this, current))
            layoutModeSelected(*chosen);
        return;
    }
    // Until the layout dialog exists: the modes, each with its default direction and flow.
    QMenu menu(this);
    for (int mode = LayoutFree; mode <= highLayoutMode; ++mode) {
        QAction *action = menu.addAction(localizedLayoutModeName(mode));
        action->setCheckable(true);
        action->setChecked(mode == current.mode());
        // The mode number travels with the action, so the choice is read back without relying on
        // the translated title or the position in the menu.
        action->setData(mode);
    }
    // Opens at the button's lower left corner and waits. Dismissing the menu gives a null action,
    // which leaves the layout unchanged.
    if (QAction *chosen = menu.exec(layoutModeButton->mapToGlobal(QPoint(0, layoutModeButton->height())))) {
        const int mode = chosen->data().toInt();
        // Direction and flow are taken from the mode's defaults, so picking the mode that is
        // already checked resets those two as well.
        layoutModeSelected(
            NodeLayoutParams(mode, defaultLayoutDirection2(mode), quint64(defaultLayoutFlow(mode))));
    }
}

// Common end of the chooser and the menu. The button is redrawn from the same params that were
// saved, so it needs no second read of the settings.
void GeneralOptionsViewController::layoutModeSelected(const NodeLayoutParams &params) {
    NodeLayoutParams::saveNewMindMapLayoutParams(params);
    updateDefaultLayoutParams(params);
}

} // namespace quorvix
