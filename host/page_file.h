// Reading a page, whole or decoded a piece at a time, and writing it back without ever leaving it
// half-written.
//
// ReplaceFileContents writes the new bytes to a fresh temporary file in the page's own folder
// and renames it over the page, so a reader of the page sees either all of the old bytes or
// all of the new ones. When any step fails the page is left as it was and the temporary file
// is removed.
#ifndef KPX_HOST_PAGE_FILE_H_
#define KPX_HOST_PAGE_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/encoding.h"

namespace kpx::host {

// The bytes of a file, or nullopt with `error` set to the reason ("no such file", ...).
std::optional<std::string> ReadFileBytes(const std::string& path, std::string* error);

// The text of a file, decoded as DecodeCompact decodes its bytes, read a piece at a time so that
// the bytes are never held whole; nullopt with `error` set as for ReadFileBytes.
std::optional<CompactText> ReadFileDecoded(const std::string& path, std::string* error);

// Replaces the contents of the file at `path` by `bytes` through a temporary file renamed over
// it; the file keeps its permissions. False with `error` set when it could not; the file is then
// unchanged and no temporary file is left.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_FILE_H_
