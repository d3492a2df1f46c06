#pragma once

#include "app/preferences/preferences_pane.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace quorvix {

// The snapping options as the user defaults keep them ("Editor.Snap.*"); the
// canvas's snap engine reads the same keys.
struct SnapOptionValues {
    // Bits of activeGuideLines.
    enum GuideLine : quint64 { Left = 1, CenterX = 2, Right = 4, Top = 8, CenterY = 16, Bottom = 32 };
    static constexpr qint64 MinimumGridSize = 8;
    static constexpr qint64 MaximumGridSize = 100;

    bool snapEnabled = true;
    quint64 activeGuideLines = 0;
    bool snapToGrid = false;
    qint64 gridSize = 20;

    // The stored values; a missing key keeps its default, the grid size is limited.
    static SnapOptionValues fromDefaults();
    // Writes all four keys (the grid size limited to 8 .. 100).
    void saveToDefaults() const;
    static qint64 limitedGridSize(qint64 size);
};

// The Snap pane: snapping on or off, the guide lines to align to, and the grid.
class SnapOptionsViewController : public PreferencesPane {
    Q_OBJECT
public:
    explicit SnapOptionsViewController(QWidget *parent = nullptr);

    bool commitEditing() override;

    void snapOptionsChanged();
    void snapGridLinesChange();
    // Writes the controls' values.
    void commit();

    QCheckBox *snapEnabledCheck = nullptr;
    QLabel *snapEnabledLabel = nullptr;
    QLabel *snapGuidesLabel = nullptr;
    QGroupBox *horizontalBox = nullptr;
    QGroupBox *verticalBox = nullptr;
    QCheckBox *guideLeftCheck = nullptr;
    QCheckBox *guideCenterXCheck = nullptr;
    QCheckBox *guideRightCheck = nullptr;
    QCheckBox *guideTopCheck = nullptr;
    QCheckBox *guideCenterYCheck = nullptr;
    QCheckBox *guideBottomCheck = nullptr;
    QCheckBox *snapToGridCheck = nullptr;
    QLabel *gridSizeLabel = nullptr;
    QLineEdit *gridEdit = nullptr;

protected:
    void loadView() override;
};

} // namespace quorvix
