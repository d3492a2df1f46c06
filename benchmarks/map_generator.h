#pragma once

// Deterministic generator of large maps for the benchmarks.
namespace quorvix::bench {}
