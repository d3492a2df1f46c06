#pragma once

namespace quorvix {

class MindMap;
class MindMapNode;
class StyleSheet;

// Applying a style sheet to a map, a branch or one topic.

// Copies the sheet into the map's default style and colours every topic.
void applyStyleToDiagram(StyleSheet *sheet, MindMap *map);
// Colours a branch, parents before children.
void applyStyleToSubTree(StyleSheet *sheet, MindMapNode *node);
// Whether a branch is being styled right now: a topic whose style level changes
// during the pass need not restyle its own branch, the pass reaches it anyway.
bool isApplyingStyleSheetToSubTree();
// The scheme colours, style levels and style-sheet font of one topic.
void applyDefaultNodeStyle(StyleSheet *sheet, MindMapNode *node);

} // namespace quorvix
