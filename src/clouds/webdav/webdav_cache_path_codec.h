#pragma once

#include <QString>

namespace quorvix {

// The local name of a WebDAV path in a provider's cache folder: every byte of
// the path's UTF-8 form as two upper-case hexadecimal digits, "/" kept, so the
// cache mirrors the server's folders whatever letter case, normalisation or
// characters the server's names have, and no name can climb out of the cache
// folder (".." becomes "2E2E"). Unless `wholeName` is set, a file's extension
// stays readable as it is spelt ("a.b" becomes "61.b", "a.B" "61.B": the
// server holds "Plan.qvrx" and "Plan.QVRX" as two files, and so does the
// cache); a folder's name is encoded whole. Null for an empty path.
//
// A name whose encoding would pass the file systems' limit of
// MaxCacheNameBytes (a name of more than 125 bytes) is written instead as
// "~" and the upper-case hexadecimal SHA-1 of its UTF-8 bytes, its extension
// kept as above: such a name cannot be decoded, and the file's record (which
// holds its whole path) tells which file it is.
QString encodeWebDAVCachePath(const QString &path, bool wholeName);
inline constexpr int MaxCacheNameBytes = 255;
// Whether a cache entry's name is the digest form of a long name.
bool isWebDAVCacheDigestName(const QString &entry);
// The path back from its cache name, its extension as spelt there.
// Pairs that are not hexadecimal, and bytes that are no UTF-8, give a null
// string (a name the encoder did not make), and so does a digest of a long
// name. Null for an empty text.
QString decodeWebDAVCachePath(const QString &encoded);
// One step of the self-check: logs a mismatch of the encoding of `input` with
// `expected` (null for none), or of its decoding with `input`; true when both agree.
bool checkWebDAVCachePathCodec(const QString &input, const QString &expected);
// Runs the self-check's table once; logs only what does not agree.
void checkWebDAVCachePathCodecTable();

} // namespace quorvix
