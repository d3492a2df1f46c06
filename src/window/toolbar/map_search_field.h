#pragma once

#include "window/toolbar/mind_map_search_field.h"

namespace quorvix {

// The toolbar's map search field: the explorers' search field made by the
// toolbar's "Search MindMaps" item. The main window gives it the mode key
// "MainTopicSearchMode" and makes it send the whole text on Return (no search
// while typing); the explorer of the selected sidebar tab takes it over.
class MapSearchField : public MindMapSearchField {
    Q_OBJECT
public:
    explicit MapSearchField(QWidget *parent = nullptr);
    // 0 titles, 1 full text.
    int searchMode() const { return fullTextSearch() ? 1 : 0; }
    void setSearchMode(int mode) { setFullTextSearch(mode != 0); }
};

} // namespace quorvix
