#pragma once

#include <QtGlobal>

namespace quorvix {

// The bits of an outline rendering (kept by the outline options view).
enum OutlineOption : quint64 {
    OutlineHierarchy = 1,        // indent by level, connecting lines unless a filter is on
    OutlineNumbering = 2,        // the outline number before the text
    OutlineCheckboxes = 4,       // checkbox or progress icon before the text
    OutlineNotes = 8,            // the note below the topic's line
    OutlineDates = 16,           // the date below the topic's line, with a calendar icon
    OutlineHiddenTopics = 32,    // topics not visible on the map are included
    OutlineOnlyNotes = 64,       // filter: topics with a note
    OutlineOnlyCheckboxes = 128, // filter: topics that show a checkbox or progress
    OutlineOnlyUnchecked = 256,  // filter, with 128: those not checked
    OutlineOnlyDates = 512,      // filter: topics with a date
};
using OutlineOptions = quint64;

inline constexpr OutlineOptions OutlineFilterBits =
    OutlineOnlyNotes | OutlineOnlyCheckboxes | OutlineOnlyUnchecked | OutlineOnlyDates;

} // namespace quorvix
