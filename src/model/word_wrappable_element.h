#pragma once

#include <QSizeF>
#include <QString>

namespace quorvix {

// Measures a string the way the wrapped element draws it.
class TextSizeProvider {
public:
    virtual ~TextSizeProvider() = default;
    virtual QSizeF calcTextSize(const QString &text) = 0;
};

// A topic or free text whose text the wrap tool rewrites with line breaks.
class WordWrappableElement {
public:
    virtual ~WordWrappableElement() = default;
    virtual QString text() const = 0;
    // Size of a given string in the element's font and text format.
    virtual QSizeF calcTextSize(const QString &text) = 0;
    virtual QSizeF textSize() const = 0;
    virtual QSizeF minTextSize() const = 0;
    // Takes the string as the new text, keeping the text format.
    virtual void applyWrappedText(const QString &text) = 0;
    virtual bool isWordWrapping() const = 0;
};

} // namespace quorvix
