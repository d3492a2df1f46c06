#pragma once

// The fuzz targets' entry functions: each takes one input as outside data,
// the way the program meets it, and must return without crashing, hanging or
// touching memory it does not own. The libFuzzer programs (fuzz_main.cpp,
// built with clang and the sanitizers) and the replay test of the ordinary
// build (tests/fuzz) call the same functions.
#include <cstddef>
#include <cstdint>

namespace quorvix::fuzz {

using EntryFunction = int (*)(const std::uint8_t *data, std::size_t size);

struct FuzzTarget {
    const char *name; // also the corpus folder under tests/data/fuzz
    EntryFunction entry;
};

// Sets the process up once: a headless GUI application when there is none,
// private data, settings and cache folders, and every core service.
void setUpProcess();

// A map document: read, laid out, drawn into a thumbnail and written back.
int readMapDocument(const std::uint8_t *data, std::size_t size);
// A map container: scanned for its properties, opened into a working copy,
// taken apart entry by entry and read into a map that is drawn.
int readMapContainer(const std::uint8_t *data, std::size_t size);
// A clipboard parcel of topics pasted into a small map, below a topic or as
// central themes (the first byte chooses), drawn, then undone.
int pasteParcel(const std::uint8_t *data, std::size_t size);

// Every target, in a fixed order; null for an unknown name.
const FuzzTarget *fuzzTargets(std::size_t *count);
EntryFunction fuzzTargetNamed(const char *name);

} // namespace quorvix::fuzz
