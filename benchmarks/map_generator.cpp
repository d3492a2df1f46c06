#include "map_generator.h"
