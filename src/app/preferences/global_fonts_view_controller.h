#pragma once

#include "app/preferences/font_selector_view.h"
#include "app/preferences/preferences_pane.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace quorvix {

// The Global fonts pane: the five fonts of the style sheets (central themes,
// main branches, sub-branches, free texts, outline) and the editor's global
// scale factor, kept in "editorGlobalScaleFactor" for the canvas.
class GlobalFontsViewController : public PreferencesPane, public FontSelectorViewDelegate {
    Q_OBJECT
public:
    // The slider holds the base-2 logarithm of the scale in hundredths: -200 .. 200 is 25 % .. 400 %.
    static constexpr int SliderSteps = 100;

    explicit GlobalFontsViewController(QWidget *parent = nullptr);
    ~GlobalFontsViewController() override;

    void paneWillAppear() override;
    void paneDidDisappear() override;

    void initFontSelector(FontSelectorView *selector, const QFont &font, const QString &text);
    void styleSheetFontsChanged();
    void fontSelectorView(FontSelectorView *view, const QFont &font) override;
    void globalScaleFactorChanged();
    void restoreDefaults();

    QGroupBox *fontsBox = nullptr;
    QGroupBox *outlineFontBox = nullptr;
    QPushButton *fontButton = nullptr;
    QLabel *editorScaleHintLabel = nullptr;
    QLabel *editorScaleLabel = nullptr;
    QPushButton *defaultsButton = nullptr;
    FontSelectorView *centralThemeFontSelector = nullptr;
    FontSelectorView *mainBranchFontSelector = nullptr;
    FontSelectorView *subBranchFontSelector = nullptr;
    FontSelectorView *textFontSelector = nullptr;
    FontSelectorView *outlineFontSelector = nullptr;
    QSlider *globalScaleSlider = nullptr;
    QLabel *scaleLabel = nullptr;
    qint64 fontsLock = 0;

protected:
    void loadView() override;
};

} // namespace quorvix
