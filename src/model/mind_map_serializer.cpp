/*
 * Holds the installed serializer as a plain pointer, null until setInstance(); nothing here
 * deletes it.
 */
#include "model/mind_map_serializer.h"

namespace quorvix {

namespace {
MindMapSerializer *g_serializer = nullptr;
} // namespace

MindMapSerializer *MindMapSerializer::instance() {
    return g_serializer;
}

void MindMapSerializer::setInstance(MindMapSerializer *serializer) {
    g_serializer = serializer;
}

} // namespace quorvix
