#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "canvas/spelling_panel.h"

namespace quorvix {

class CompositeElement;
class MindMap;
class MindMapEditor;
class MindMapElement;
class UndoManager;

// The whole-map spell check of one editing canvas: walks every topic text and
// the labels on topics and lines in document order, selects and centres each
// element that holds a misspelled word, and lets the spelling panel's Change,
// Ignore and Find Next act on it. All corrections of one check are one undo
// step. While it runs, the canvas focuses on the selected element only.
class MindMapSpellChecker {
public:
    explicit MindMapSpellChecker(MindMapEditor *editor);
    ~MindMapSpellChecker();

    // Find Next.
    void checkSpelling();
    void changeSpelling(const QString &replacement);
    void ignoreSpelling(const QString &word);
    void cancelSpellCheck() { stopSpellingCheck(); }
    void stopSpellingCheck();
    void assureSpellingPanelVisible();
    void spellingPanelClosed();
    // Puts the panel beside the element being checked, on the screen.
    void placeSpellingPanel(MindMapElement *element);

    QList<MindMapElement *> collectElements() const;
    static void collectLabels(QList<MindMapElement *> &list, CompositeElement *composite);
    // The text checked of an element: a rich text's visible characters, else its stored text.
    static QString checkedText(MindMapElement *element);

    MindMapElement *currentElement() const { return m_currentElement.lock().get(); }
    QString misspelled() const { return m_misspelled; }
    bool isBusy() const { return m_busy; }
    qint64 currentLocation() const { return m_currentLocation; }
    SpellingPanel *panel() const { return m_panel; }

private:
    void showMessage(const char *key, quint64 state);

    MindMap *m_mindMap;
    MindMapEditor *m_editor;
    qint64 m_spellingTag = 0;
    qint64 m_currentLocation = 0;
    qint64 m_correctionLocation = 0;
    qint64 m_correctionLength = 0;
    bool m_busy = false;
    int m_saveAutoFocusMode = 0;
    bool m_undoCaptured = false;
    // The undo manager and its change count right after the check's step was taken: any other
    // step, undo or redo since makes the next correction take a step of its own.
    const UndoManager *m_capturedUndoManager = nullptr;
    quint64 m_capturedUndoChange = 0;
    std::weak_ptr<MindMapElement> m_currentElement;
    QString m_misspelled;
    QPointer<SpellingPanel> m_panel;
};

} // namespace quorvix
