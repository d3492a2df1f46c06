#pragma once

// The fuzz targets' entry functions: each takes one input as outside data,
// the way the program meets it, and must return without crashing, hanging or
// touching memory it does not own. The libFuzzer programs (fuzz_main.cpp,
// built with clang and the sanitizers) and the replay test of the ordinary
// build (tests/fuzz) call the same functions.
#include <cstddef>
#include <cstdint>

#include <QString>

class QCoreApplication;

namespace quorvix::fuzz {

using EntryFunction = int (*)(const std::uint8_t *data, std::size_t size);

struct FuzzTarget {
    const char *name; // also the corpus folder under tests/data/fuzz
    EntryFunction entry;
};

// Sets the process up once: an application when there is none (a headless GUI
// application unless `makeApplication` makes another kind), private data,
// settings and cache folders, and every core service.
using ApplicationFactory = QCoreApplication *(*)(int &argc, char **argv);
void setUpProcess(ApplicationFactory makeApplication = nullptr);
// The folder for everything the process writes, removed when it ends.
QString workFolderPath();

// A map document: read, laid out, drawn into a thumbnail and written back.
int readMapDocument(const std::uint8_t *data, std::size_t size);
// A map container: scanned for its properties, opened into a working copy,
// taken apart entry by entry and read into a map that is drawn.
int readMapContainer(const std::uint8_t *data, std::size_t size);
// A clipboard parcel of topics pasted into a small map, below a topic or as
// central themes (the first byte chooses), drawn, then undone.
int pasteParcel(const std::uint8_t *data, std::size_t size);

// A map of the older property-list format, XML or binary: read, drawn and written.
int readOlderMap(const std::uint8_t *data, std::size_t size);
// An OPML or a FreeMind file imported into a new map and drawn.
int importOpml(const std::uint8_t *data, std::size_t size);
int importFreeMind(const std::uint8_t *data, std::size_t size);
// An indented text outline: imported as a file, or (odd first byte) pasted as a list below a
// topic, drawn and undone.
int importTextOutline(const std::uint8_t *data, std::size_t size);
// HTML text reduced to its characters, as an OPML outline's text is.
int htmlToText(const std::uint8_t *data, std::size_t size);
// A PDF whose outline becomes a map (odd first byte: a PDF in a cloud).
int importPdfOutline(const std::uint8_t *data, std::size_t size);
// A store archive imported into an empty local store of its own, folder index and all.
int importStoreArchive(const std::uint8_t *data, std::size_t size);
// vCard text read into contacts with their pictures drawn round (even first byte), or an
// iCalendar item file read back from a calendar folder (odd first byte).
int readContactsAndCalendars(const std::uint8_t *data, std::size_t size);

// Every target of this library, in a fixed order; null for an unknown name.
const FuzzTarget *fuzzTargets(std::size_t *count);
EntryFunction fuzzTargetNamed(const char *name);

} // namespace quorvix::fuzz
