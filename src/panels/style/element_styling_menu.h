#pragma once

#include <QMenu>
#include <QString>

#include <functional>
#include <memory>

#include "base/mind_map_types.h"
#include "platform/notification_center.h"
#include "window/kit/toolbar_segment.h"

namespace quorvix {

class EditorWindowController;
class MindMap;
class QmColorScheme;
class StyleSheet;

// The map a menu serves, asked for when it needs it (the window's map now).
using StylingMapSource = std::function<MindMap *()>;
StylingMapSource windowMapSource(EditorWindowController *window);

// A drop-down menu of the values of one style property. Picking an item sends
// the menu's command along the window's command chain with the item as
// sender: its data() holds the value as a number, which the map's style
// commands read (they ignore a sender without one). Items that carry a
// command of their own (the path menu's clear command) send that command.
class ElementStylingMenu : public QMenu {
    Q_OBJECT
public:
    explicit ElementStylingMenu(const QString &action, QWidget *parent = nullptr);

    const QString &action() const { return m_action; }
    // Sends the command of a hooked item (what a pick does).
    void menuItemClicked(QAction *item);

protected:
    // Adds the menu's items; the base adds none.
    virtual void defineItems() {}
    // Just before the menu opens; the selection-dependent menus follow the focused element here.
    virtual void menuNeedsUpdate() {}
    void setupMenuItems();
    // Every item without a command of its own gets the value (its tag) as its number.
    void hookActionToItems();
    void itemTriggered(QAction *item);

private:
    QString m_action;
};

// The border widths of topics (12, from 0.25) or groups (15, from no border)
// or the widths of lines (14), following the focused element.
class StrokeWidthMenu : public ElementStylingMenu {
    Q_OBJECT
public:
    enum WidthType { NodeBorderWidths = 0, GroupBorderWidths = 1, RelationLineWidths = 2 };
    explicit StrokeWidthMenu(StylingMapSource map, QWidget *parent = nullptr);

    WidthType strokeWidthType() const { return m_strokeWidthType; }
    void loadNodeBorderWidths();
    void loadGroupBorderWidths();
    void loadRelationLineWidths();
    void menuNeedsUpdate() override;

private:
    void loadStrokeWidths(const double *widths, int count);

    StylingMapSource m_map;
    WidthType m_strokeWidthType = NodeBorderWidths;
};

// A menu of one of two lists of items, following the focused element: the first list
// while `firstFor` answers true for its kind (and before the menu first opens), the
// second otherwise. Each filler clears the menu first.
class TwoListStylingMenu : public ElementStylingMenu {
    Q_OBJECT
public:
    using Fill = void (*)(QMenu *menu);
    TwoListStylingMenu(const QString &action, StylingMapSource map, bool (*firstFor)(ElementType type),
                       Fill fillFirst, Fill fillSecond, QWidget *parent = nullptr);
    void menuNeedsUpdate() override;

protected:
    void defineItems() override;

private:
    StylingMapSource m_map;
    bool (*m_firstFor)(ElementType type);
    Fill m_fillFirst;
    Fill m_fillSecond;
    bool m_showsFirst = true;
};

// The ten relation line styles, or the four border dash patterns of a topic or group.
class LineStyleMenu : public TwoListStylingMenu {
    Q_OBJECT
public:
    explicit LineStyleMenu(StylingMapSource map, QWidget *parent = nullptr);
};

// The twelve topic shapes, or the eight group outlines when a group is focused.
class BorderStyleMenu : public TwoListStylingMenu {
    Q_OBJECT
public:
    explicit BorderStyleMenu(StylingMapSource map, QWidget *parent = nullptr);
};

class TextAlignmentMenu : public ElementStylingMenu {
    Q_OBJECT
public:
    explicit TextAlignmentMenu(QWidget *parent = nullptr);

protected:
    void defineItems() override;
};

class SourceArrowStyleMenu : public ElementStylingMenu {
    Q_OBJECT
public:
    explicit SourceArrowStyleMenu(QWidget *parent = nullptr);

protected:
    void defineItems() override;
};

class TargetArrowStyleMenu : public ElementStylingMenu {
    Q_OBJECT
public:
    explicit TargetArrowStyleMenu(QWidget *parent = nullptr);

protected:
    void defineItems() override;
};

class RelationPathStyleMenu : public ElementStylingMenu {
    Q_OBJECT
public:
    explicit RelationPathStyleMenu(QWidget *parent = nullptr);

protected:
    void defineItems() override;
};

// The palette of the map's style sheet, one item per entry with its preview.
// The items are rebuilt before a drop-down when another sheet is shown or the
// sheet reported a change since the last one.
class PaletteMenu : public ToolbarSegmentMenu {
    Q_OBJECT
public:
    PaletteMenu(StylingMapSource map, const QString &title, QWidget *parent = nullptr);
    ~PaletteMenu() override;

    MindMap *currentMindMap() const;
    void updateMenuBeforeDropDown() override;
    void validateColorPalette(const std::shared_ptr<StyleSheet> &sheet);
    // A 16 x 16 rounded square in the entry's fill and border colours.
    static QIcon createPalettePreviewImage(const std::shared_ptr<QmColorScheme> &scheme, int index);
    // Picks the entry (its index).
    virtual void paletteMenuItemClicked(qint64 index) { (void)index; }

private:
    StylingMapSource m_map;
    std::weak_ptr<StyleSheet> m_styleSheet;
    bool m_shown = false;
    bool m_hadSheet = false;
    bool m_stale = false;
    NotificationCenter::Token m_observer{};
};

// Applies the picked palette entry to the selected topics.
class ApplyPaletteIndexMenu : public PaletteMenu {
    Q_OBJECT
public:
    using PaletteMenu::PaletteMenu;
    void paletteMenuItemClicked(qint64 index) override;
};

} // namespace quorvix
