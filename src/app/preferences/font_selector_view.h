#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

class QFontDialog;

namespace quorvix {

class FontSelectorView;

class FontSelectorViewDelegate {
public:
    virtual ~FontSelectorViewDelegate() = default;
    virtual void fontSelectorView(FontSelectorView *view, const QFont &font) = 0;
};

// The shared font panel: a non-modal font dialog whose choices go to the font
// selector that last took the keyboard focus.
class FontPanel : public QObject {
    Q_OBJECT
public:
    static FontPanel &shared();

    void orderFront();
    void close();
    bool isVisible() const;
    // Shows the target's font without passing it back.
    void setSelectedFont(const QFont &font);
    void setTarget(FontSelectorView *view) { m_target = view; }
    FontSelectorView *target() const { return m_target; }
    // A font chosen in the panel: handed to the target.
    void fontChosen(const QFont &font);
    QFontDialog *dialog();

private:
    FontPanel() = default;
    QFontDialog *m_dialog = nullptr;
    QPointer<FontSelectorView> m_target;
    bool m_settingFont = false;
};

// A small framed field that shows a sample text in its font, takes the
// keyboard focus, and receives the font panel's choices while it has it.
class FontSelectorView : public QWidget {
    Q_OBJECT
public:
    explicit FontSelectorView(QWidget *parent = nullptr);
    ~FontSelectorView() override;

    const QFont &selectedFont() const { return m_font; }
    // Ignores a font equal to the current one.
    void setSelectedFont(const QFont &font);
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    FontSelectorViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(FontSelectorViewDelegate *delegate) { m_delegate = delegate; }

    // A font chosen in the font panel: taken and passed to the delegate when it differs.
    void changeFont(const QFont &font);
    // Where the sample text is drawn (its top-left corner), centred with halves rounded away from zero.
    QPointF textOrigin() const;

    QSize sizeHint() const override { return {220, 34}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QFont m_font;
    QString m_text = QStringLiteral("Text");
    FontSelectorViewDelegate *m_delegate = nullptr;
};

} // namespace quorvix
