#pragma once

#include <QtGlobal>

namespace quorvix {

// The process's pseudo-random source behind every generated identifier:
// seeded once per process from the system's entropy. Answers 31 random bits,
// like the C library's random().
quint32 randomValue31();

} // namespace quorvix
