#include "model/mind_map_types.h"
