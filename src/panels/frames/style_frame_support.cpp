#include "panels/frames/style_frame_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

#include "panels/style/style_images.h"
#include "platform/string_table.h"
#include "window/kit/segmented_control.h"

namespace quorvix {

void setFrameCheckBox(QCheckBox *check, bool checked) {
    if (!check)
        return;
    const QSignalBlocker blocker(check);
    check->setChecked(checked);
}

QLabel *replaceFrameCheckboxWithLabel(QWidget *frame, QCheckBox *check, const QString &captionKey) {
    auto *label = new QLabel(localizedString(captionKey), frame);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setObjectName(check->objectName() + QStringLiteral("Label"));
    QWidget *holder = check->parentWidget();
    QLayout *layout = holder ? holder->layout() : nullptr;
    if (layout && layout->indexOf(check) >= 0) {
        label->setParent(holder);
        delete layout->replaceWidget(check, label);
    } else {
        label->setGeometry(check->geometry());
    }
    check->hide();
    label->show();
    return label;
}

void markFrameWindowEdited(QWidget *view) {
    if (QWidget *window = view ? view->window() : nullptr)
        window->setWindowModified(true);
}

SegmentedControl *makeFrameSegments(QWidget *parent, int count, int width) {
    auto *segments = new SegmentedControl(parent);
    segments->setSegmentCount(count);
    segments->setTrackingMode(SegmentedControl::TrackingSelectOne);
    for (int i = 0; i < count; ++i)
        segments->segmentButton(i)->setFixedWidth(width);
    segments->sizeToFit();
    return segments;
}

SegmentedControl *makeValueSegments(QWidget *parent, const char *name, int count, QIcon (*image)(int),
                                    QString (*title)(int), const int *values) {
    SegmentedControl *segments = makeFrameSegments(parent, count);
    segments->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < count; ++i) {
        const int value = values ? values[i] : i;
        segments->setTag(i, value);
        segments->setImage(i, image(value));
        if (title)
            segments->setToolTip(i, title(value));
    }
    return segments;
}

QString frameText(const char *key) {
    return localizedString(QString::fromLatin1(key));
}

QCheckBox *makeFrameCheck(QWidget *parent, const char *name, const char *titleKey) {
    auto *check = titleKey ? new QCheckBox(frameText(titleKey), parent) : new QCheckBox(parent);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

QLabel *makeFrameValueLabel(QWidget *parent, const char *name) {
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(40);
    return label;
}

QGridLayout *makeFrameGrid(QWidget *frame) {
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(2, 1);
    return grid;
}

void addFrameRow(QGridLayout *grid, QWidget *title, QWidget *value, QWidget *extra, int spacing) {
    const int row = grid->rowCount();
    grid->addWidget(title, row, 0, Qt::AlignVCenter);
    if (!extra) {
        if (value)
            grid->addWidget(value, row, 1, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    auto *both = new QHBoxLayout;
    both->setSpacing(spacing);
    both->addWidget(value);
    both->addWidget(extra);
    grid->addLayout(both, row, 1, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
}

QToolButton *makeTransparentButton(QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("transparentButton"));
    button->setFixedSize(24, 24);
    button->setAutoRaise(true);
    const QSize picture = button->size() - QSize(8, 8);
    button->setIconSize(picture);
    button->setIcon(QIcon(QPixmap::fromImage(transparentColorImage(
        picture.width(), picture.height(), parent ? parent->devicePixelRatioF() : 1.0))));
    button->setToolTip(localizedString(QStringLiteral("color_make_transparent")));
    return button;
}

void fillPopupFromMenu(QComboBox *popup, const std::function<void(QMenu *)> &filler) {
    QMenu menu;
    filler(&menu);
    popup->clear();
    for (QAction *item : menu.actions()) {
        if (item->isSeparator())
            continue;
        popup->addItem(item->icon(), item->text(), QVariant::fromValue<qint64>(styleItemTag(item)));
    }
}

void selectPopupTag(QComboBox *popup, qint64 tag) {
    const int index = popup->findData(QVariant::fromValue<qint64>(tag));
    popup->setCurrentIndex(index);
}

qint64 selectedPopupTag(const QComboBox *popup) {
    const int index = popup->currentIndex();
    return index < 0 ? -1 : popup->itemData(index).toLongLong();
}

int segmentWithTag(const SegmentedControl *segments, qint64 tag) {
    for (int i = 0; i < segments->segmentCount(); ++i)
        if (segments->tag(i) == tag)
            return i;
    return -1;
}

FrameValueSlider::FrameValueSlider(QSlider *slider, int decimals, double minimum, double maximum)
    : m_slider(slider), m_decimals(decimals), m_scale(std::pow(10.0, decimals)) {
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setRange(int(std::lround(minimum * m_scale)), int(std::lround(maximum * m_scale)));
}

std::unique_ptr<FrameValueSlider> FrameValueSlider::create(QWidget *parent, const char *name, int decimals,
                                                           double minimum, double maximum) {
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setMinimumWidth(160);
    return std::make_unique<FrameValueSlider>(slider, decimals, minimum, maximum);
}

void FrameValueSlider::load(double value) {
    m_loaded = value;
    m_moved = false;
    const double steps = std::isfinite(value) ? std::round(value * m_scale) : 0.0;
    m_slider->setValue(int(qBound<double>(m_slider->minimum(), steps, m_slider->maximum())));
}

double FrameValueSlider::value() const {
    return m_moved ? m_slider->value() / m_scale : m_loaded;
}

QString FrameValueSlider::valueText() const {
    return QString(leftToRightMark) + QString::number(value(), 'f', m_decimals);
}

} // namespace quorvix
