#pragma once

// The fuzz targets of the cloud services: what a server answers, what a
// local program sends to the sign-in listener, and the caches' own files,
// which a crash or a full disk may leave damaged. Each goes through the
// functions the services themselves call. An answer comes as the bytes of an
// HTTP response, read by the HTTP layer's own response reader; its first
// byte (before the response) chooses the kind of answer.
#include "fuzz/fuzz_entries.h"

namespace quorvix::fuzz {

// WebDAV: a PROPFIND answer as a whole response (first byte even) or as the
// multistatus body alone (odd, the second byte choosing the DAV root), each
// resource's path put through the cache path codec; or (first byte a multiple
// of 3) a path or a cache name through the codec both ways.
int readWebDAVAnswer(const std::uint8_t *data, std::size_t size);
// Dropbox: list_folder and its continuation, search, metadata (of an answer
// or of the "Dropbox-API-Result" header), errors and token answers.
int readDropboxAnswer(const std::uint8_t *data, std::size_t size);
// Google Drive: files.list pages, file metadata, generateIds, errors and token answers.
int readGDriveAnswer(const std::uint8_t *data, std::size_t size);
// OneDrive: children pages, item metadata, errors, token answers and upload sessions.
int readOneDriveAnswer(const std::uint8_t *data, std::size_t size);
// What a local program sends to the sign-in listener, taken in two pieces.
int readSignInRequest(const std::uint8_t *data, std::size_t size);
// A cache file of a cloud as the service loads it at start: the first byte
// chooses the file-info cache of a service, a folder cache, Drive's
// identifier pool or the sync queue; the loaded cache is walked and saved.
int readCloudCacheFile(const std::uint8_t *data, std::size_t size);

// The targets of this library; null for an unknown name.
const FuzzTarget *cloudFuzzTargets(std::size_t *count);

} // namespace quorvix::fuzz
