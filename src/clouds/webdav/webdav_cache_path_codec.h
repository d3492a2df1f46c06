#pragma once

#include <QString>

namespace quorvix {

// The local name of a WebDAV path in a provider's cache folder: every byte of
// the path's UTF-8 form as two upper-case hexadecimal digits, "/" kept, so the
// cache mirrors the server's folders whatever letter case, normalisation or
// characters the server's names have, and no name can climb out of the cache
// folder (".." becomes "2E2E"). Unless `wholeName` is set, a file's extension
// stays readable in lower case ("a.b" becomes "61.b"); a folder's name is
// encoded whole. Null for an empty path.
QString encodeWebDAVCachePath(const QString &path, bool wholeName);
// The path back from its cache name; an extension comes back in lower case.
// Pairs that are not hexadecimal, and bytes that are no UTF-8, give a null
// string (a name the encoder did not make). Null for an empty text.
QString decodeWebDAVCachePath(const QString &encoded);
// One step of the self-check: logs a mismatch of the encoding of `input` with
// `expected` (null for none), or of its decoding with `input`; true when both agree.
bool checkWebDAVCachePathCodec(const QString &input, const QString &expected);
// Runs the self-check's table once; logs only what does not agree.
void checkWebDAVCachePathCodecTable();

} // namespace quorvix
