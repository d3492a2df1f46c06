#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

class QAction;
class QMenu;

namespace quorvix {

// What the style controls show for a value of a style value set: a small
// picture, a title or a whole menu of choices. Every styling control takes
// them from here, so a value looks and reads the same everywhere. A value
// outside its set gives no picture (a null icon, an empty name) and no title
// (a null string), except the two condensed titles, which give the empty text.

// The names of the pictures in the resources.
QString nodeBorderStyleImageName(int style);
QString groupBorderStyleImageName(int style);
QString borderStrokeStyleImageName(int style);
QString relationLineStyleImageName(int style);
QString relationPathStyleImageName(int style);
QString callOutStyleImageName(int style);
QString textAlignmentImageName(int alignment);
// The source end's picture is the mirrored one where a marker points along the line.
QString relationArrowStyleImageName(int style, bool sourceEnd);

// The pictures (drawn on demand at the size asked for, cached by the resources).
QIcon nodeBorderStyleImage(int style);
QIcon groupBorderStyleImage(int style);
QIcon borderStrokeStyleImage(int style);
QIcon relationLineStyleImage(int style);
QIcon relationPathStyleImage(int style);
QIcon callOutStyleImage(int style);
QIcon textAlignmentImage(int alignment);
QIcon relationArrowStyleImage(int style, bool sourceEnd);
// A named picture of the style controls (the strip's commands, the drop-down arrow).
QIcon styleControlImage(const QString &name);

// Localised titles.
QString nodeBorderStyleTitle(int style);
QString groupBorderStyleTitle(int style);
QString borderStrokeStyleTitle(int style);
QString relationLineStyleTitle(int style);
QString relationPathStyleTitle(int style);
QString relationArrowStyleTitle(int style);
QString textAlignmentTitle(int alignment);
QString autoNumberStyleShortTitle(int style);
QString connectionStyleShortTitle(int style);

// Menu fillers: items with their title, picture and the value as tag
// (styleItemTag), no command of their own; all but addBorderStrokeStyleItems
// empty the menu first.
void fillNodeBorderStyleMenu(QMenu *menu);
void fillGroupBorderStyleMenu(QMenu *menu);
void addBorderStrokeStyleItems(QMenu *menu);
void fillRelationLineStyleMenu(QMenu *menu);
// The four paths, a separator and the command that clears the line's own path
// ("clearPathCustomization", tag 3), which keeps its own command.
void fillRelationPathStyleMenu(QMenu *menu);
// Left (1), centre (0), right (2).
void fillTextAlignmentMenu(QMenu *menu);
void fillRelationArrowStyleMenu(QMenu *menu, bool targetEnd);
// The value an item of the fillers stands for.
qint64 styleItemTag(const QAction *item);

// The picture of the transparent colour: white, its upper-left half (above
// the diagonal from the top-right to the bottom-left corner) black. Drawn at
// the size asked for, every time.
QImage transparentColorImage(double width, double height, double devicePixelRatio = 1.0);
QIcon transparentColorIcon();
// The title of the buttons that make a colour automatic: "Auto", never translated.
QString autoColorTitle();

// Numbers in titles are read left to right: the mark that precedes them.
inline const QChar leftToRightMark = QChar(0x200E);

} // namespace quorvix
