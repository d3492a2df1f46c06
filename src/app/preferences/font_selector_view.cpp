/*
 * Shows a sample text in a chosen font and lets the user change it in one shared, non-modal font
 * panel. A FontSelectorView that gains focus makes itself the panel's target and loads its font
 * into the panel. A choice there runs through fontChosen to the target's changeFont, which stores
 * it and tells the delegate. The view's setSelectedFont only stores and repaints, so setting a
 * font from code does not reach the delegate.
 */
#include "app/preferences/font_selector_view.h"

#include <QApplication>
#include <QFontDialog>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quorvix {

// ---- the font panel ----------------------------------------------------------------------------

FontPanel &FontPanel::shared() {
    static FontPanel *panel = new FontPanel; // lives as long as the program
    return *panel;
}

QFontDialog *FontPanel::dialog() {
    if (!m_dialog) {
        m_dialog = new QFontDialog;
        m_dialog->setObjectName(QStringLiteral("fontPanel"));
        m_dialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        m_dialog->setModal(false);
        // An open panel must not keep the program running after its last other window closes.
        m_dialog->setAttribute(Qt::WA_QuitOnClose, false);
        connect(m_dialog, &QFontDialog::currentFontChanged, this, [this](const QFont &font) {
            // Fonts set by setSelectedFont raise this signal too; without the guard they would
            // come back to the view as user choices.
            if (!m_settingFont)
                fontChosen(font);
        });
    }
    return m_dialog;
}

void FontPanel::orderFront() {
    QFontDialog *panel = dialog();
    panel->show();
    panel->raise();
}

void FontPanel::close() {
    if (m_dialog)
        m_dialog->hide();
}

bool FontPanel::isVisible() const {
    return m_dialog && m_dialog->isVisible();
}

void FontPanel::setSelectedFont(const QFont &font) {
    m_settingFont = true;
    // dialog() creates the panel if needed but does not show it, so a font can be set before the
    // first orderFront.
    dialog()->setCurrentFont(font);
    m_settingFont = false;
}

void FontPanel::fontChosen(const QFont &font) {
    if (m_target)
        m_target->changeFont(font);
}

// ---- the selector ------------------------------------------------------------------------------

FontSelectorView::FontSelectorView(QWidget *parent) : QWidget(parent) {
    m_font = QApplication::font();
    m_font.setPointSizeF(12);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 28);
}

FontSelectorView::~FontSelectorView() {
    if (FontPanel::shared().target() == this)
        FontPanel::shared().setTarget(nullptr);
}

void FontSelectorView::setSelectedFont(const QFont &font) {
    if (font == m_font || font.family().isEmpty())
        return;
    m_font = font;
    update();
}

void FontSelectorView::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void FontSelectorView::changeFont(const QFont &font) {
    // Compared before setSelectedFont, which overwrites m_font, so the delegate hears only of real
    // changes.
    if (font.family().isEmpty() || font == m_font)
        return;
    setSelectedFont(font);
    if (m_delegate)
        m_delegate->fontSelectorView(this, m_font);
}

QPointF FontSelectorView::textOrigin() const {
    const QFontMetricsF metrics(m_font);
    const QSizeF used = metrics.size(0, m_text);
    // The rounded top-left corner puts text on whole pixels: a text 51 wide in a width of 120
    // would start at 34.5 and is moved to 35. Text wider than the view gets a negative x and is
    // cut at both ends.
    return QPointF(std::round((width() - used.width()) / 2.0), std::round((height() - used.height()) / 2.0));
}

void FontSelectorView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRectF bounds = rect();
    painter.fillRect(bounds, palette().color(QPalette::Base));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(bounds.adjusted(1, 1, -1, -1));
    }
    if (m_text.isEmpty())
        return;
    painter.setFont(m_font);
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetricsF metrics(m_font);
    // drawText takes the baseline, so the ascent is added to the top edge.
    painter.drawText(textOrigin() + QPointF(0, metrics.ascent()), m_text);
}

void FontSelectorView::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    update();
    FontPanel &panel = FontPanel::shared();
    panel.setTarget(this);
    // The panel comes with the focus the user moves here. The focus handed back as this window
    // becomes active again (the panel just put away by Escape or the window manager, say) leaves
    // the panel as it is: it would otherwise open again the moment it was closed.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        panel.orderFront();
    panel.setSelectedFont(m_font);
}

void FontSelectorView::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    // The target is kept, so a choice made in the panel after focus moves there still reaches this
    // view.
    update();
}

void FontSelectorView::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

} // namespace quorvix
