#pragma once

#include <QtGlobal>

// The enumerated value sets shared by the model, the styles, the layouters and
// the file formats. Their file words and conversions live with the formats.
namespace quorvix {

enum CheckboxMode : int {
    CheckboxNone = 0,
    CheckboxCheck = 1,
    CheckboxProgress = 2,
    CheckboxRollUpProgress = 3
};

enum RelationLineStyle : int {
    PenCable = 0,
    PenSolidThick = 1,
    PenDouble = 2,
    PenSolidThin = 3,
    PenWideCable = 4,
    PenDashedDouble = 5,
    PenDashedThin = 6,
    PenTapered = 7,
    PenReverseTapered = 8,
    PenAutoTapered = 9,
};

enum RelationPathStyle : int { PathBezier = 0, PathOrtho = 1, PathRounded = 2, PathStraight = 3 };

enum RelationArrowStyle : int {
    ArrowNone = 0,
    ArrowSingle = 1,
    ArrowFilled = 2,
    ArrowOpen = 3,
    ArrowInhibit = 4,
    ArrowOpenCircle = 5,
    ArrowFilledCircle = 6,
    ArrowOpenDiamond = 7,
    ArrowFilledDiamond = 8,
};

enum NodeBorderStyle : int {
    BorderRoundRect = 0,
    BorderHalfRound = 1,
    BorderDropRoundRect = 2,
    BorderEllipse = 3,
    BorderCircle = 4,
    BorderRectangle = 5,
    BorderDiamond = 6,
    BorderCloud = 7,
    BorderRightArrow = 8,
    BorderLeftArrow = 9,
    BorderParallelogram = 10,
    BorderNone = 11,
};

enum GroupBorderStyle : int {
    GroupRoundRect = 0,
    GroupRectangle = 1,
    GroupEllipse = 2,
    GroupCircle = 3,
    GroupDiamond = 4,
    GroupCloud = 5,
    GroupHull = 6,
    GroupCloudHull = 7,
};

enum BorderStrokeStyle : int { StrokeSolid = 0, StrokeDashS = 1, StrokeDashM = 2, StrokeDashL = 3 };

enum TextAlignment : int { AlignCenter = 0, AlignLeft = 1, AlignRight = 2 };

enum CallOutStyle : int { CallOutNone = 0, CallOutTapered = 1, CallOutLine = 2 };

enum ConnectionStyle : int { ConnectionCentered = 0, ConnectionBaseline = 1, ConnectionLeftRight = 2 };

enum LayoutMode : qint32 {
    LayoutFree = 0,
    LayoutStrictHorizontal = 1,
    LayoutStrictVertical = 2,
    LayoutList = 3,
    LayoutTopDown = 4,
    LayoutHLinear = 5,
    LayoutRadial = 6,
};
inline constexpr int highLayoutMode = 6;

enum LayoutDirection : int {
    DirectionAuto = 0,
    DirectionRight = 1,
    DirectionLeft = 2,
    DirectionTop = 3,
    DirectionBottom = 4,
    DirectionManual = 5,
    DirectionAlternating = 6,
    DirectionAlternatingCompact = 7,
    DirectionEqualAngles = 8,
};

// The older single direction code that files still carry.
enum LayoutDirection1 : int {
    Direction1Auto = 0,
    Direction1Left = 1,
    Direction1Right = 2,
    Direction1Top = 3,
    Direction1TopLtr = 4,
    Direction1TopRtl = 5,
    Direction1Bottom = 6,
    Direction1BottomRtl = 7,
    Direction1Manual = 8,
};

enum LayoutFlow : int { FlowDefault = 0, FlowLtr = 1, FlowRtl = 2, FlowAuto = 3, FlowCompact = 4 };

// Path layout directions written into a line's path by the layouters.
enum PathLayoutDirection : quint64 {
    PathDirectionNone = 0,
    PathDirectionLeftToRight = 1,
    PathDirectionRightToLeft = 2,
    PathDirectionTopToBottom = 3,
    PathDirectionBottomToTop = 4,
};

// Where a placed picture came from.
enum class ImageSourceType : quint64 {
    Cache = 0,   // a captured copy in the image-source cache
    Drawing = 1, // a drawing
};

} // namespace quorvix
