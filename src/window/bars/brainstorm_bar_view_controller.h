#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QLabel;
class QLineEdit;
class QToolButton;

namespace quorvix {

class MindMapEditor;
class MindMapElement;
class SearchBarContainer;

// The brainstorm bar: the user types one idea after another and each becomes
// a new central theme, placed by the layout's brainstorm rule. Return adds the
// trimmed text (nothing when it is blank or the map is read-only); Escape
// empties a field with text, and on an empty field closes the bar. The hint
// turns short once four ideas have been added in total ("BrainstormHint.counter").
class BrainstormBarViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int BarWidth = 360; // at least; wider where the hint needs it
    static constexpr int BarHeight = 34;
    static constexpr int HintLimit = 4;

    explicit BrainstormBarViewController(MindMapEditor *editor, QObject *parent = nullptr);
    ~BrainstormBarViewController() override;

    SearchBarContainer *view() const { return m_view; }
    QSize brainstormBarSize() const { return m_originalSize; }
    // Empties the field, shows the bar and puts the focus into the field.
    void startSession();
    void addButtonClick();
    // Hides a visible bar (slide up and fade) and gives the focus to the canvas.
    void closeButtonClick();
    void setHintCounter(qint64 count);
    qint64 hintCounter() const { return m_hintCounter; }
    void scrollElement(MindMapElement *element);

    QLineEdit *inputField() const { return m_inputField; }
    QToolButton *closeButton() const { return m_closeButton; }
    QLabel *iconView() const { return m_iconView; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<MindMapEditor> m_editor;
    QPointer<SearchBarContainer> m_view;
    QSize m_originalSize;
    qint64 m_hintCounter = 0;
    QLineEdit *m_inputField = nullptr;
    QToolButton *m_closeButton = nullptr;
    QLabel *m_iconView = nullptr;
    quint64 m_notificationToken = 0;
};

} // namespace quorvix
