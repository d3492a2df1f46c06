/*
 * Shows three slide settings as controls and keeps them in the user defaults. The constructor
 * fills the controls from the stored values; afterwards a change by the user is written at once,
 * without a confirm step. Other code reads the settings through the static getters, which need no
 * instance and fall back to a default.
 */
#include "window/slides/slides_options_view_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <climits>

#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/kit/view_layout_helpers.h"

namespace quorvix {

const QString SlidesOptionsViewController::ZoomKey = QStringLiteral("slideshow.options.zoom");
const QString SlidesOptionsViewController::AnimatedScrollKey =
    QStringLiteral("slideshow.options.animatedScroll");
const QString SlidesOptionsViewController::SuppressDimmedKey = QStringLiteral("suppressDimmedElements");

namespace {

// The key's presence is asked first, so a missing key counts as yes while a stored no stays no.
bool boolOrYes(const QString &key) {
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    return defaults.objectForKey(key).isValid() ? defaults.boolForKey(key) : true;
}

} // namespace

SlidesOptionsViewController::SlidesOptionsViewController(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("slidesOptionsView"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    m_zoomLabel = new QLabel(localizedString(QStringLiteral("editor_menu_zoom")), this);
    m_zoomButton = new QComboBox(this);
    m_zoomButton->setObjectName(QStringLiteral("zoomButton"));
    // The item data is the bare number that is stored and searched for. U+200E, the left-to-right
    // mark, keeps the percent sign behind the digits in right-to-left text.
    for (int value : {70, 80, 90, 100, 120, 150, 200, 250, 300, 400, 500})
        m_zoomButton->addItem(QChar(0x200E) + QStringLiteral("%1%").arg(value), value);
    m_animatedScrollCheck = new QCheckBox(localizedString(QStringLiteral("option_animated_scrolling")), this);
    m_animatedScrollCheck->setObjectName(QStringLiteral("animatedScrollCheck"));
    m_suppressDimmedCheck =
        new QCheckBox(localizedString(QStringLiteral("option_suppress_elements_not_in_slide")), this);
    m_suppressDimmedCheck->setObjectName(QStringLiteral("suppressDimmedCheck"));
    grid->addWidget(m_zoomLabel, 0, 0);
    grid->addWidget(m_zoomButton, 0, 1);
    grid->addWidget(m_animatedScrollCheck, 1, 0, 1, 2);
    grid->addWidget(m_suppressDimmedCheck, 2, 0, 1, 2);

    const int stored = storedZoom();
    // A stored zoom without an item, such as 110, makes the box fall back to 100.
    const int item = m_zoomButton->findData(stored);
    m_zoomButton->setCurrentIndex(item >= 0 ? item : m_zoomButton->findData(100));
    m_animatedScrollCheck->setChecked(animatedScroll());
    // The suppress box is bound to its key: it shows the stored value and stores every change.
    m_suppressDimmedCheck->setChecked(suppressDimmed());
    updateButtonImagePositionsRecursive(this, true);

    // Connected after the controls are filled, so showing the stored values does not write them
    // back.
    connect(m_zoomButton, &QComboBox::activated, this, [this] { commitSettings(); });
    connect(m_animatedScrollCheck, &QCheckBox::toggled, this, [this] { commitSettings(); });
    connect(m_suppressDimmedCheck, &QCheckBox::toggled, this,
            [](bool on) { UserDefaults::standardUserDefaults().setBool(SuppressDimmedKey, on); });
}

// Values below 21 read as 100: 20 gives 100, 21 stays 21. The upper bound is applied before the
// cast, so a huge value cannot overflow int.
int SlidesOptionsViewController::storedZoom() {
    const qint64 stored = UserDefaults::standardUserDefaults().integerForKey(ZoomKey);
    return stored < 21 ? 100 : int(std::min<qint64>(stored, INT_MAX));
}

bool SlidesOptionsViewController::animatedScroll() {
    return boolOrYes(AnimatedScrollKey);
}

bool SlidesOptionsViewController::suppressDimmed() {
    return boolOrYes(SuppressDimmedKey);
}

// Writes zoom and animation together, whichever of them changed; the suppress box has its own
// connection.
void SlidesOptionsViewController::commitSettings() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(ZoomKey, m_zoomButton->currentData().toInt());
    defaults.setBool(AnimatedScrollKey, m_animatedScrollCheck->isChecked());
}

} // namespace quorvix
