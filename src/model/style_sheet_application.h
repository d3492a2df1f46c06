#pragma once

#include <QList>

namespace quorvix {

class MindMap;
class MindMapNode;
class StyleSheet;

// Applying a style sheet to a map, a branch or one topic.

// Copies the sheet into the map's default style and colours every topic.
void applyStyleToDiagram(StyleSheet *sheet, MindMap *map);
// The same for a map just read, whose topics all wait for their first validation: when the sheet
// is the map's own, that validation finds the sheet's defaults in place and does not apply them a
// second time.
void applyStyleToReadDiagram(StyleSheet *sheet, MindMap *map);
// The same for a map whose topics were put back with the sheet's defaults in place: only the map's
// default style takes the sheet.
void applyStyleToSettledDiagram(StyleSheet *sheet, MindMap *map);
// applyStyleToReadDiagram() in parts: the map's default style and the list of its topics in the
// order the sheet is applied to them (into `order`) with the first part, then `count` of those
// topics a call from `first`. Answers the index after the last topic styled, the list's size once
// all are.
qsizetype applyStyleToReadDiagramInParts(StyleSheet *sheet, MindMap *map, QList<MindMapNode *> &order,
                                         qsizetype first, qsizetype count);
// Colours a branch, parents before children.
void applyStyleToSubTree(StyleSheet *sheet, MindMapNode *node);
// Whether a branch is being styled right now: a topic whose style level changes
// during the pass need not restyle its own branch, the pass reaches it anyway.
bool isApplyingStyleSheetToSubTree();
// The scheme colours, style levels and style-sheet font of one topic.
void applyDefaultNodeStyle(StyleSheet *sheet, MindMapNode *node);

} // namespace quorvix
