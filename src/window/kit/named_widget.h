#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <utility>

namespace quorvix {

// A new widget (or other object) of type W, made with the given arguments, with its object name.
template <class W, class... Args> W *namedWidget(const char *name, Args &&...arguments) {
    auto *widget = new W(std::forward<Args>(arguments)...);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Shows a widget's text in the bold face of its font.
inline void setBoldFont(QWidget *widget) {
    QFont bold = widget->font();
    bold.setBold(true);
    widget->setFont(bold);
}

} // namespace quorvix
