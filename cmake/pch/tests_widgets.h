// Precompiled for the test programs of the user interface libraries.
#pragma once

#include "tests.h"
#include "widgets.h"
