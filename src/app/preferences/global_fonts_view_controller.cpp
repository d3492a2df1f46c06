/*
 * Lets the user choose the five style sheet fonts and the editor scale, and applies each change at
 * once. A font picked in the shared FontPanel reaches a selector, which calls fontSelectorView
 * here, and that sends all five fonts to the StyleSheet. Font changes made elsewhere come back
 * through a notification to styleSheetFontsChanged, which refreshes the selectors. Both directions
 * share fontsLock, so neither sets off the other. The scale takes a separate path, from the slider
 * through globalScaleFactorChanged into the user defaults.
 */
#include "app/preferences/global_fonts_view_controller.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "app/preferences/preferences_icons.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "styles/style_notifications.h"
#include "styles/style_sheet.h"

namespace quorvix {

namespace {

const QString GlobalScaleKey = QStringLiteral("editorGlobalScaleFactor");

} // namespace

GlobalFontsViewController::GlobalFontsViewController(QWidget *parent)
    : PreferencesPane({"GlobalFonts", "font_options", "global_fonts_tab_title"}, parent) {}

GlobalFontsViewController::~GlobalFontsViewController() {
    // The observer added in loadView captures this pointer, so it has to be removed before the
    // object is gone.
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

// The delegate is set last, so while the first font and text are filled in the selector has no one
// to report a change to.
void GlobalFontsViewController::initFontSelector(FontSelectorView *selector, const QFont &font,
                                                 const QString &text) {
    selector->setSelectedFont(font);
    selector->setText(text);
    selector->setDelegate(this);
}

void GlobalFontsViewController::loadView() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    // Stores the new selector in the member through the reference and also returns it, so that it
    // can be added to a layout in the same statement.
    auto selector = [this](FontSelectorView *&view, const char *name) {
        view = new FontSelectorView(this);
        view->setObjectName(QString::fromLatin1(name));
        return view;
    };
    fontsBox = new QGroupBox(text("global_fonts_message"), this);
    auto *fonts = new QVBoxLayout(fontsBox);
    fonts->addWidget(selector(centralThemeFontSelector, "centralThemeFontSelector"));
    fonts->addWidget(selector(mainBranchFontSelector, "mainBranchFontSelector"));
    fonts->addWidget(selector(subBranchFontSelector, "subBranchFontSelector"));
    fonts->addWidget(selector(textFontSelector, "textFontSelector"));
    outlineFontBox = new QGroupBox(text("outline_export_font_message"), this);
    auto *outline = new QVBoxLayout(outlineFontBox);
    outline->addWidget(selector(outlineFontSelector, "outlineFontSelector"));
    layout->addWidget(fontsBox);
    layout->addWidget(outlineFontBox);

    // All five selectors are created before the first one gets its delegate, because
    // fontSelectorView reads every one of them.
    initFontSelector(centralThemeFontSelector, StyleSheet::centralThemeFont(),
                     text("mindmap_central_themes"));
    initFontSelector(mainBranchFontSelector, StyleSheet::mainBranchFont(), text("mindmap_main_branches"));
    initFontSelector(subBranchFontSelector, StyleSheet::subBranchFont(), text("mindmap_sub_branches"));
    initFontSelector(textFontSelector, StyleSheet::textFont(), text("map_style_labels_style"));
    initFontSelector(outlineFontSelector, StyleSheet::outlineFont(), text("node_style_dialog_outline"));

    fontButton = new QPushButton(text("font_selector_button_title"), this);
    fontButton->setObjectName(QStringLiteral("fontButton"));
    connect(fontButton, &QPushButton::clicked, this, [] { FontPanel::shared().orderFront(); });

    editorScaleHintLabel = new QLabel(text("global_style_editor_scale_message"), this);
    editorScaleHintLabel->setWordWrap(true);
    editorScaleLabel = new QLabel(text("global_style_editor_scale"), this);
    globalScaleSlider = new QSlider(Qt::Horizontal, this);
    globalScaleSlider->setObjectName(QStringLiteral("globalScaleSlider"));
    globalScaleSlider->setRange(-2 * SliderSteps, 2 * SliderSteps);
    // A page step is 25 positions, a quarter of a doubling, so it multiplies the scale by about
    // 1.19.
    globalScaleSlider->setPageStep(SliderSteps / 4);
    globalScaleSlider->setMinimumWidth(220);
    scaleLabel = new QLabel(this);
    scaleLabel->setObjectName(QStringLiteral("scaleLabel"));
    scaleLabel->setMinimumWidth(50);
    auto *scaleRow = new QHBoxLayout;
    scaleRow->addWidget(editorScaleLabel);
    scaleRow->addWidget(globalScaleSlider, 1);
    scaleRow->addWidget(scaleLabel);
    layout->addWidget(editorScaleHintLabel);
    layout->addLayout(scaleRow);

    defaultsButton = new QPushButton(text("global_style_options_restore_defaults"), this);
    defaultsButton->setObjectName(QStringLiteral("defaultsButton"));
    connect(defaultsButton, &QPushButton::clicked, this, &GlobalFontsViewController::restoreDefaults);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(fontButton);
    buttons->addStretch();
    buttons->addWidget(defaultsButton);
    layout->addLayout(buttons);

    // Registered with this pane as the owner, which is what the destructor uses to find and remove
    // it.
    NotificationCenter::defaultCenter().addObserver(
        QuorvixStyleFontsChangeNotification, nullptr,
        [this](const Notification &) { styleSheetFontsChanged(); }, this);

    const double stored = double(float(UserDefaults::standardUserDefaults().doubleForKey(GlobalScaleKey)));
    // The logarithm below needs a positive number, so zero or a negative value counts as 1.0,
    // which puts the slider at 0.
    const double scale = stored <= 0 ? 1.0 : stored;
    {
        const QSignalBlocker blocker(globalScaleSlider);
        // Turns the factor into a position: 2.0 gives 100 and 0.5 gives -100. A factor beyond the
        // range is held at the end of the slider, so 8.0 would give 300 but becomes 200.
        globalScaleSlider->setValue(int(std::lround(std::log2(scale) * SliderSteps)));
    }
    connect(globalScaleSlider, &QSlider::valueChanged, this,
            &GlobalFontsViewController::globalScaleFactorChanged);
    // Called by hand because the slider was set with its signals blocked. It fills in the
    // percentage label and stores the factor that matches the slider position.
    globalScaleFactorChanged();
}

// The font panel is shared by the application, so it is opened when this pane appears and closed
// when it goes. The font button brings it back if the user closed it in between.
void GlobalFontsViewController::paneWillAppear() {
    FontPanel::shared().orderFront();
}

void GlobalFontsViewController::paneDidDisappear() {
    FontPanel::shared().close();
}

// Position 50 gives 2 to the power 0.5, or 1.414, which is shown as 141% and stored as 1.41. The
// setting therefore matches the label and not the exact slider position.
void GlobalFontsViewController::globalScaleFactorChanged() {
    const double v = double(globalScaleSlider->value()) / SliderSteps;
    // Whole percents, halves away from zero.
    const double percent = std::round(std::exp2(v) * 100.0);
    const float factor = float(percent / 100.0);
    UserDefaults::standardUserDefaults().setDouble(GlobalScaleKey, double(factor));
    // The left-to-right mark in front keeps the number and the percent sign in order when the
    // surrounding text runs from right to left.
    scaleLabel->setText(QChar(0x200E) + QString::asprintf("%.0f%%", percent));
}

// The arguments are not needed, since the style sheets take all five fonts together and they are
// read from the selectors.
void GlobalFontsViewController::fontSelectorView(FontSelectorView *, const QFont &) {
    if (fontsLock != 0)
        return;
    // While this is 1, a font change notification raised by the call below is ignored by
    // styleSheetFontsChanged. The method is entered only at 0, so the decrement at the end returns
    // it to 0.
    fontsLock = 1;
    StyleSheet::changeStyleSheetFonts(centralThemeFontSelector->selectedFont(),
                                      mainBranchFontSelector->selectedFont(),
                                      subBranchFontSelector->selectedFont(), textFontSelector->selectedFont(),
                                      outlineFontSelector->selectedFont());
    --fontsLock;
}

void GlobalFontsViewController::styleSheetFontsChanged() {
    // The selectors are null until loadView has run, so an earlier call has to stop here.
    if (fontsLock != 0 || !isViewLoaded())
        return;
    // Keeps fontSelectorView from sending fonts back while only some of the selectors have been
    // updated.
    fontsLock = 1;
    centralThemeFontSelector->setSelectedFont(StyleSheet::centralThemeFont());
    mainBranchFontSelector->setSelectedFont(StyleSheet::mainBranchFont());
    subBranchFontSelector->setSelectedFont(StyleSheet::subBranchFont());
    textFontSelector->setSelectedFont(StyleSheet::textFont());
    outlineFontSelector->setSelectedFont(StyleSheet::outlineFont());
    --fontsLock;
}

void GlobalFontsViewController::restoreDefaults() {
    // The lock is left at 0 here, so a font change notification raised by this call can still
    // refresh the selectors.
    StyleSheet::restoreDefaultFonts();
}

} // namespace quorvix
