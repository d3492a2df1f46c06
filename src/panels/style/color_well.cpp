#include "panels/style/color_well.h"

#include <QApplication>
#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "panels/style/style_images.h"

namespace quorvix {

namespace {

QPointer<ColorWell> &activeWellRef() {
    static QPointer<ColorWell> well;
    return well;
}

int &dialogLoading() {
    static int loading = 0;
    return loading;
}

} // namespace

ColorWell::ColorWell(QWidget *parent) : QToolButton(parent) {
    setCheckable(true);
    setFixedSize(44, 22);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QToolButton::clicked, this, [this] {
        if (isActive())
            deactivate();
        else
            activate();
    });
}

ColorWell::~ColorWell() {
    if (activeWellRef() == this)
        activeWellRef() = nullptr;
}

QColorDialog *ColorWell::sharedColorDialog() {
    static QPointer<QColorDialog> dialog;
    if (!dialog) {
        dialog = new QColorDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // No opacity: a map, its undo steps and a sheet file keep a colour without it, so a
        // see-through pick would look right only until the map is read again.
        dialog->setOptions(QColorDialog::NoButtons);
        dialog->setModal(false);
        QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog, [](const QColor &color) {
            if (dialogLoading() > 0)
                return;
            if (ColorWell *well = activeWellRef())
                well->takeDialogColor(color);
        });
        QObject::connect(dialog, &QColorDialog::finished, dialog, [] {
            if (ColorWell *well = activeWellRef())
                well->deactivate();
        });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog, [] { delete dialog.data(); });
    }
    return dialog;
}

ColorWell *ColorWell::activeWell() {
    return activeWellRef();
}

bool ColorWell::isActive() const {
    return activeWellRef() == this;
}

void ColorWell::setColor(const Color &color) {
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void ColorWell::activate() {
    if (isActive())
        return;
    if (ColorWell *previous = activeWellRef())
        previous->deactivate();
    activeWellRef() = this;
    static quint64 pickSessions = 0;
    m_pickSession = ++pickSessions;
    setChecked(true);
    QColorDialog *dialog = sharedColorDialog();
    // The dialog belongs to the window that holds the well: over a modal dialog (the style-sheet
    // editor, a property or style dialog) it opens as that dialog's child, above it and usable.
    if (QWidget *holder = window(); dialog->parentWidget() != holder)
        dialog->setParent(holder, Qt::Dialog);
    ++dialogLoading();
    dialog->setCurrentColor(m_color.isClear() ? QColor(255, 255, 255, 0) : m_color.toQColor());
    --dialogLoading();
    dialog->show();
    dialog->raise();
}

void ColorWell::deactivate() {
    if (activeWellRef() == this)
        activeWellRef() = nullptr;
    setChecked(false);
}

void ColorWell::takeDialogColor(const QColor &color) {
    // Opaque whatever the dialog carried over (a well showing no colour hands it a clear one).
    QColor opaque = color;
    opaque.setAlpha(255);
    setColor(Color::fromQColor(opaque));
    emit colorSelected();
}

void ColorWell::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const QRect swatch = rect().adjusted(5, 5, -5, -5);
    if (m_color.isClear()) {
        painter.drawImage(swatch,
                          transparentColorImage(swatch.width(), swatch.height(), devicePixelRatioF()));
    } else {
        QColor shown = m_color.toQColor();
        if (!isEnabled())
            shown.setAlphaF(shown.alphaF() * 0.5);
        painter.fillRect(swatch, shown);
    }
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

} // namespace quorvix
