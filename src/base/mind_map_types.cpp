#include "base/mind_map_types.h"
