#pragma once

namespace quorvix {

// Lets the storages that read maps from bytes (DataMindMapStorage) unpack
// zipped maps: installs the container reader and a picture store over each
// working folder's "images". Call once at start, before the first map is read
// (the application and the thumbnail plug-in do); calling again is harmless.
void installMapContainerSupport();

} // namespace quorvix
