/*
 * Builds a search field that differs here only in object name.
 */
#include "window/toolbar/map_search_field.h"

namespace quorvix {

MapSearchField::MapSearchField(QWidget *parent) : MindMapSearchField(parent) {
    setObjectName(QStringLiteral("mapSearchField"));
}

} // namespace quorvix
