#pragma once

// The canvas's element tools under their earlier name.
#include "canvas/node_creator_tools.h"

namespace quorvix {
using ElementTools = NodeCreatorTools;
} // namespace quorvix
