/*
 * Shared state codes and bit flags for a mind map, some of them made to be combined with a bitwise
 * or.
 */
#pragma once

#include <QFlags>
#include <QtGlobal>

namespace quorvix {

// Signals collected in an update batch, fired once each when the outermost batch ends.
enum MindMapChangeFlag : qint64 {
    ChangeRepaint = 0x001,
    ChangeSelection = 0x002,
    ChangeElementTools = 0x004,
    ChangeTitle = 0x008,
    ChangeScrollSelectionVisible = 0x010,
    ChangeApplyScrollState = 0x020,
    ChangeSearchMatches = 0x040,
    ChangeHierarchy = 0x080,
    ChangeStyleSheet = 0x100,
    // Sets the low 32 bits, so it also covers bits that have no name above.
    ChangeAll = 0xFFFFFFFF,
};

// Pasting contains the bit of Loading (3 = 1 | 2), so a test of that bit holds for both.
enum class MindMapLoadingState : quint64 { Idle = 0, Loading = 1, Pasting = 3 };

enum MindMapLoadKind : qint32 { LoadKindCleared = 0, LoadKindNew = 1, LoadKindLoaded = 2 };

enum AutoNumberStyle : qint32 { AutoNumberOff = 0, AutoNumberInside = 1, AutoNumberBelow = 2 };

enum ElementType : int {
    ElementTypeNone = 0,
    ElementTypeNode = 1,
    ElementTypeCrossLink = 2,
    ElementTypeParentRelation = 4,
    ElementTypeImage = 8,
    ElementTypeText = 16,
    ElementTypeGroup = 32,
};

// A topic's pending derived-state updates.
enum NodeUpdateState : quint32 {
    NodeUpdateStyleSheetDefaults = 0x01,
    NodeUpdateFont = 0x02,
    NodeUpdateDisplayText = 0x04,
    NodeUpdateSize = 0x10,
    NodeUpdateAppearance = 0x20,
    NodeUpdateOutlineNumber = 0x40,
    NodeUpdateDateText = 0x80,
    // 0x80 + 0x40 + 0x02 + 0x01: date text, outline number, font and style sheet defaults, without
    // the display text, size and appearance bits.
    NodeUpdateNewNode = 0xC3,
};

enum TextFormat : int { TextFormatMarkdown = 0, TextFormatPlain = 1, TextFormatRich = 2 };

enum class EditingState : int { NotEdited = 0, Created = 1, Editing = 2, EditingNew = 3 };

} // namespace quorvix
