/*
 * Draws a folder path as a row of clickable buttons, a root button and then one for each folder,
 * and reports the path of the button clicked. setPathItems measures the captions and builds the
 * full list; updateVisibleButtons picks those that fit and puts a back arrow in front when the row
 * is too wide. Painting, hit testing and the arrow's menu work from that result, so it is rebuilt
 * when the path, the font or the width changes. A click on a folder ends in navigate, which tells
 * the listeners but leaves the shown path alone.
 */
#include "explorers/cloud/breadcrumb_bar.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

#include "explorers/base/explorer_texts.h"
#include "platform/resource_images.h"
#include "window/kit/toolbar_background.h"

namespace quorvix {

namespace {

constexpr double BreadcrumbTextInset = 2;
constexpr double BreadcrumbChevronSize = 6;
constexpr double BreadcrumbRootImageSize = 14;

// The picture drawn in one colour, keeping its shape (a template picture).
QImage tintedBreadcrumbImage(const QImage &image, const QColor &color) {
    if (image.isNull() || !color.isValid())
        return image;
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceIn keeps the alpha already in the picture and replaces its colour, so the fill shows
    // only where the picture was drawn. This needs an alpha channel, hence the conversion above.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

QImage breadcrumbPicture(const char *name) {
    // Drawn at three times the square it fills, so it stays sharp at scale 2 and 3.
    return ResourceImages::imageNamed(QString::fromLatin1(name), QSize(18, 18));
}

} // namespace

BreadcrumbBar::BreadcrumbBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("breadcrumbBar"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // A click gives the bar the keyboard focus, so that Escape can reach keyPressEvent while the
    // mouse button is held.
    setFocusPolicy(Qt::ClickFocus);
    m_rootButton.kind = BreadcrumbBarButton::Root;
    m_rootButton.width = RootButtonWidth;
    m_backArrowButton.kind = BreadcrumbBarButton::BackArrow;
    m_backArrowButton.width = BackArrowButtonWidth;
    updateFont();
    updateColors();
}

BreadcrumbBar::~BreadcrumbBar() {
    // The menu is a child of the bar. Deleting it here also takes it off the list of children, so
    // the base class's destructor doesn't delete it again.
    delete m_backArrowMenu;
}

QSize BreadcrumbBar::sizeHint() const {
    // Rounds the text height up and adds 8 pixels of room: a height of 14.4 gives 15 + 8 = 23.
    return QSize(200, int(std::ceil(m_textHeight)) + 8);
}

void BreadcrumbBar::updateFont() {
    m_font = QApplication::font();
    m_textHeight = QFontMetricsF(m_font).height();
    // "Wyg": ascent to descent of the font, the same for every caption.
}

void BreadcrumbBar::updateColors() {
    // A nested call returns at once while the colours are being set.
    if (m_updatingColors)
        return;
    m_updatingColors = true;
    const QPalette &colors = palette();
    const bool dark = isDarkPalette(colors);
    m_buttonColor = colors.color(QPalette::Active, QPalette::Button);
    m_buttonTextColor = colors.color(QPalette::Active, QPalette::ButtonText);
    QColor frame = colors.color(QPalette::Active, QPalette::WindowText);
    frame.setAlphaF(0.26);
    m_buttonFrameColor = frame;
    m_pressedButtonColor = QColor::fromRgbF(0.6274509803921569f, 0.6274509803921569f, 0.6274509803921569f);
    // Loaded afresh on each change, because the dark branch replaces these pictures with white
    // ones. Going back to a light palette then restores their own colours.
    m_arrowImage = breadcrumbPicture("breadcrumb_chevron");
    m_backArrowImage = breadcrumbPicture("breadcrumb_back");
    if (dark) {
        m_arrowImage = tintedBreadcrumbImage(m_arrowImage, Qt::white);
        m_backArrowImage = tintedBreadcrumbImage(m_backArrowImage, Qt::white);
        m_buttonColor = QColor::fromRgbF(0.3686274509803922f, 0.3843137254901961f, 0.396078431372549f);
        // The accent colour of the desktop.
        m_pressedButtonColor = colors.color(QPalette::Active, QPalette::Highlight);
    }
    m_updatingColors = false;
    update();
}

void BreadcrumbBar::changeEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::PaletteChange:
        updateColors();
        break;
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        // The font must be updated first, since setPathItems measures the captions with it. The
        // items are copied out of the buttons because setPathItems clears m_pathButtons before it
        // reads its argument.
        updateFont();
        setPathItems([this] {
            BreadcrumbBarPathItems items;
            for (const BreadcrumbBarButton &button : std::as_const(m_pathButtons))
                items << BreadcrumbBarPathItem{button.caption, button.path};
            return items;
        }());
        break;
    case QEvent::EnabledChange:
        // Disabling the bar drops a press in progress, so letting go after it is enabled again
        // doesn't navigate.
        if (!isEnabled())
            m_mouseDown = false;
        update();
        break;
    case QEvent::LayoutDirectionChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void BreadcrumbBar::setRootImage(const QImage &image) {
    m_rootImage = image;
    update();
}

QSizeF BreadcrumbBar::measureTextSize(const QString &text) const {
    if (text.isEmpty())
        return QSizeF(0, 0);
    // Plain text: no mnemonics, no markup.
    return QFontMetricsF(m_font).size(Qt::TextSingleLine, displayTitle(text));
}

void BreadcrumbBar::setPathItems(const BreadcrumbBarPathItems &items) {
    m_pathButtons.clear();
    m_pathButtons.reserve(items.size());
    for (const BreadcrumbBarPathItem &item : items) {
        BreadcrumbBarButton button;
        button.kind = BreadcrumbBarButton::Path;
        button.caption = item.caption;
        button.path = item.path;
        button.textWidth = measureWidth(item.caption);
        // The 12 extra pixels hold the gaps and the chevron. A text 50 wide gives a button of 62
        // (if that exceeds the minimum): text from 2 to 52, chevron from 54 to 60, and 2 left
        // over.
        button.width = std::max(MinimumButtonWidth, button.textWidth + 6 + 6);
        m_pathButtons << button;
    }
    if (!m_pathButtons.isEmpty()) {
        // The last button has no chevron, so it needs only 2 pixels on each side of its text: a
        // text 50 wide gives 54 instead of 62.
        BreadcrumbBarButton &last = m_pathButtons.last();
        last.kind = BreadcrumbBarButton::Last;
        last.width = std::max(MinimumButtonWidth, last.textWidth + 4);
    }
    updateVisibleButtons();
}

// Each item carries the full path down to its folder, with a slash at both ends: "/a/b/" gives "a"
// with "/a/" and "b" with "/a/b/". An empty path or a single "/" gives no items, which leaves only
// the root button.
BreadcrumbBarPathItems BreadcrumbBar::relativePathToPathItems(const QString &path) {
    QString rest = path;
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    BreadcrumbBarPathItems items;
    if (rest.isEmpty())
        return items;
    QString prefix = QStringLiteral("/");
    for (const QString &component : rest.split(QLatin1Char('/'))) {
        prefix += component + QLatin1Char('/');
        items << BreadcrumbBarPathItem{component, prefix};
    }
    return items;
}

void BreadcrumbBar::updateVisibleButtons() {
    m_visibleButtons.clear();
    m_droppedButtons = 0;
    m_visibleButtons.reserve(m_pathButtons.size() + 2);
    m_visibleButtons << m_rootButton;
    double total = m_rootButton.width;
    for (const BreadcrumbBarButton &button : std::as_const(m_pathButtons)) {
        m_visibleButtons << button;
        total += button.width;
    }
    const double barWidth = width();
    if (total > barWidth) {
        const double available = barWidth - m_backArrowButton.width;
        qsizetype dropped = 0;
        // Drops buttons from the root end until the rest fits beside the back arrow, but keeps at
        // least one, however wide. In a bar of 100 with an arrow of 10, buttons of 30, 40, 40 and
        // 40 add up to 150; dropping two leaves 80, within the 90 available.
        while (total > available && m_visibleButtons.size() - dropped >= 2) {
            total -= m_visibleButtons[dropped].width;
            ++dropped;
        }
        m_visibleButtons.remove(0, dropped);
        // This count includes the root button, which makeBackArrowMenu relies on when it works out
        // the hidden folders.
        m_droppedButtons = dropped;
        m_visibleButtons.prepend(m_backArrowButton);
    }
    update();
}

// The offset adds up the widths before the index and is measured from the right in a right-to-left
// layout. The half pixel puts the thin frame on pixel centres. An index out of range gives an
// empty rectangle.
QRectF BreadcrumbBar::visibleButtonRect(int index) const {
    if (index < 0 || index >= m_visibleButtons.size())
        return QRectF();
    const QRectF bounds = rect();
    double offset = 0;
    for (int i = 0; i < index; ++i)
        offset += m_visibleButtons[i].width;
    const double buttonWidth = m_visibleButtons[index].width;
    const double top = std::ceil(bounds.top()) + 0.5;
    const double height = std::floor(bounds.height());
    if (rtl()) {
        const double right = std::floor(bounds.right() + 1) - 0.5 - offset;
        return QRectF(right - buttonWidth, top, buttonWidth, height);
    }
    return QRectF(std::ceil(bounds.left()) + 0.5 + offset, top, buttonWidth, height);
}

// Adds up widths from the leading edge until the point is covered, and returns -1 past the last
// button. With widths of 20 and 30 from left to right, x = 20 gives 0, x = 21 gives 1 and x = 51
// gives -1.
int BreadcrumbBar::visibleButtonIndexAt(const QPointF &point) const {
    if (rtl()) {
        double left = width();
        for (int i = 0; i < m_visibleButtons.size(); ++i) {
            left -= m_visibleButtons[i].width;
            if (point.x() >= left)
                return i;
        }
        return -1;
    }
    double sum = 0;
    for (int i = 0; i < m_visibleButtons.size(); ++i) {
        sum += m_visibleButtons[i].width;
        if (sum >= point.x())
            return i;
    }
    return -1;
}

void BreadcrumbBar::paintEvent(QPaintEvent *) {
    if (m_visibleButtons.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(m_font);
    const bool enabled = isEnabled();
    const bool rightToLeft = rtl();
    QPen frame(m_buttonFrameColor, 0.5);
    for (int i = 0; i < m_visibleButtons.size(); ++i) {
        const BreadcrumbBarButton &button = m_visibleButtons[i];
        const QRectF box = visibleButtonRect(i);
        // The highlight follows the pointer while the mouse button is held, so it can move away
        // from the button first pressed.
        const bool pressed = m_mouseDown && box.contains(m_mousePoint);
        // A disabled bar gets no fill, but its frames, captions and pictures are still drawn.
        if (enabled)
            painter.fillRect(box, pressed ? m_pressedButtonColor : m_buttonColor);
        painter.setPen(frame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        const double middle = box.top() + box.height() / 2;
        if ((button.kind == BreadcrumbBarButton::Last || button.kind == BreadcrumbBarButton::Path) &&
            !button.caption.isEmpty()) {
            painter.setPen(m_buttonTextColor);
            const double textTop = box.top() + (box.height() - m_textHeight) / 2;
            QRectF textBox(box.left() + BreadcrumbTextInset, textTop, button.textWidth + 1, m_textHeight);
            if (rightToLeft)
                textBox.moveRight(box.right() - BreadcrumbTextInset);
            painter.save();
            // Keeps a caption from running into the neighbouring button.
            painter.setClipRect(box.adjusted(0, 0, 0, 0));
            painter.drawText(textBox, int(Qt::AlignVCenter | Qt::TextSingleLine |
                                          (rightToLeft ? Qt::AlignRight : Qt::AlignLeft)),
                             displayTitle(button.caption));
            painter.restore();
        }
        if (button.kind == BreadcrumbBarButton::BackArrow && !m_backArrowImage.isNull()) {
            const QRectF square(box.left() + 2, middle - BreadcrumbChevronSize / 2, BreadcrumbChevronSize,
                                BreadcrumbChevronSize);
            painter.drawImage(square, rightToLeft ? m_backArrowImage.mirrored(true, false) : m_backArrowImage);
        }
        if (button.kind == BreadcrumbBarButton::Root && !m_rootImage.isNull()) {
            QRectF square(box.left() + 2, middle - BreadcrumbRootImageSize / 2, BreadcrumbRootImageSize,
                          BreadcrumbRootImageSize);
            if (rightToLeft)
                square.moveRight(box.right() - 2);
            painter.drawImage(square, m_rootImage);
        }
        if ((button.kind == BreadcrumbBarButton::Root || button.kind == BreadcrumbBarButton::Path) &&
            !m_arrowImage.isNull()) {
            // The chevron is 6 wide and stays 2 pixels from the button's trailing edge, hence the
            // 8. In a right-to-left layout that edge is the left one, and the picture is mirrored
            // to point the other way.
            const double x = rightToLeft ? box.left() + 2 : box.left() + box.width() - 8;
            const QRectF square(x, middle - BreadcrumbChevronSize / 2, BreadcrumbChevronSize,
                                BreadcrumbChevronSize);
            painter.drawImage(square, rightToLeft ? m_arrowImage.mirrored(true, false) : m_arrowImage);
        }
    }
}

void BreadcrumbBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_mousePoint = event->position();
    // A press on a disabled bar is not recorded, so the moves and the release that follow do
    // nothing.
    m_mouseDown = isEnabled();
    update();
}

void BreadcrumbBar::mouseMoveEvent(QMouseEvent *event) {
    if (!isEnabled() || !m_mouseDown)
        return;
    m_mousePoint = event->position();
    update();
}

void BreadcrumbBar::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (!isEnabled() || !m_mouseDown) {
        m_mouseDown = false;
        update();
        return;
    }
    // Uses the last point that a press or a move recorded, so dragging to another button before
    // letting go picks that one.
    const int index = visibleButtonIndexAt(m_mousePoint);
    m_mouseDown = false;
    update();
    if (index < 0)
        return;
    // A copy, because navigating may lead a listener to call setPathItems, which rebuilds
    // m_visibleButtons and would leave a reference dangling.
    const BreadcrumbBarButton button = m_visibleButtons[index];
    if (button.kind == BreadcrumbBarButton::BackArrow)
        invokeBackArrowMenu();
    else
        navigate(button.path);
}

void BreadcrumbBar::keyPressEvent(QKeyEvent *event) {
    // Escape is taken only during a press, which it cancels; otherwise it goes on to the base
    // class.
    if (event->key() == Qt::Key_Escape && m_mouseDown) {
        cancelOperation();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BreadcrumbBar::cancelOperation() {
    m_mouseDown = false;
    update();
}

void BreadcrumbBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Which buttons fit depends on the width, so the choice is made again after each resize.
    updateVisibleButtons();
}

QMenu *BreadcrumbBar::makeBackArrowMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("breadcrumbBackArrowMenu"));
    menu->setSeparatorsCollapsible(false);
    // Hidden path buttons, the nearest to the folder shown first.
    const qsizetype hiddenFolders = std::max<qsizetype>(0, m_droppedButtons - 1);
    for (qsizetype i = std::min(hiddenFolders, m_pathButtons.size()) - 1; i >= 0; --i) {
        QAction *item = menu->addAction(menuTitle(m_pathButtons[i].caption));
        item->setData(m_pathButtons[i].path);
    }
    if (m_droppedButtons > 0) {
        QAction *item = menu->addAction(menuTitle(m_rootButton.caption));
        item->setData(m_rootButton.path);
        if (!m_rootImage.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(m_rootImage)));
    }
    connect(menu, &QMenu::triggered, this,
            [this](QAction *item) { backArrowItemClicked(item->data().toString()); });
    return menu;
}

void BreadcrumbBar::invokeBackArrowMenu() {
    // The menu of the last click is kept until the next one, since popup returns at once and the
    // choice arrives later through the triggered signal. Not deleting it on close keeps the stored
    // pointer valid until then.
    delete m_backArrowMenu;
    m_backArrowMenu = makeBackArrowMenu();
    m_backArrowMenu->setAttribute(Qt::WA_DeleteOnClose, false);
    // Opens the menu under the bar at its leading edge. From right to left the menu's right side
    // lines up with the bar's, so its own width is subtracted.
    const QPoint at = rtl() ? mapToGlobal(QPoint(width() - m_backArrowMenu->sizeHint().width(), height()))
                            : mapToGlobal(QPoint(0, height()));
    m_backArrowMenu->popup(at);
}

void BreadcrumbBar::backArrowItemClicked(const QString &path) {
    navigate(path);
}

// The signal goes out before the listener is called, and the listener may be null. The buttons
// change only when setPathItems is called with the new path.
void BreadcrumbBar::navigate(const QString &path) {
    emit navigationRequested(path);
    if (m_listener)
        m_listener->navigateToBreadcrumbPath(path);
}

} // namespace quorvix
