#pragma once

#include <QString>

#include "platform/quorvix_error.h"

namespace quorvix {

class MindMap;
class MindMapStorage;

// Copies the map's selected branch into a new map that the storage's provider
// makes beside it, titled by the topic's text: the branch travels in a parcel
// of the map's clipboard format of its own (the user's clipboard is left
// alone), the pictures it shows are copied into the new map's store and the
// new map takes the sheet of the current one; then it is committed. Answers
// the new map's id, or "" with the error filled when a map was tried but not
// committed.
QString createMapFromSelectedBranch(MindMap *map, MindMapStorage *storage, QuorvixError *error);

} // namespace quorvix
