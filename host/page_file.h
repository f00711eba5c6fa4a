// Reading a page, whole or decoded a piece at a time, and writing it back without ever leaving it
// half-written.
//
// Only regular files are read; a pipe, device or socket is refused, never waited on. The state
// of each file as it was read (identity, size, modification time) is kept by path.
//
// ReplaceFileContents refuses a page that changed on disk since it was read, no longer exists,
// is read-only, or has several hard links. Otherwise it writes the new bytes to a new file in
// the page's own folder, created exclusively with the page's permissions and (POSIX) owner and
// group, synced, and renamed over the page, then syncs the folder, so a reader of the page sees
// either all of the old bytes or all of the new ones. When any step fails, or the process is
// interrupted, the page is left as it was and the new file is removed.
#ifndef KPX_HOST_PAGE_FILE_H_
#define KPX_HOST_PAGE_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/indexed_text.h"

namespace kpx::host {

// The bytes of a file, or nullopt with `error` set to the reason ("no such file", ...).
std::optional<std::string> ReadFileBytes(const std::string& path, std::string* error);

// The text of a file and its index, as DecodeIndexed gives them for its bytes, read a piece at a
// time so that the bytes are never held whole; nullopt with `error` set as for ReadFileBytes.
std::optional<IndexedText> ReadFileDecoded(const std::string& path, std::string* error);

// Replaces the contents of the file at `path` by `bytes` as described above. False with `error`
// set when it could not or would not; the file is then unchanged and no temporary file is left.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_FILE_H_
