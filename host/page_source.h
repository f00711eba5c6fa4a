// Where the page commands get their pages: a file read and decoded into a Document.
#ifndef KPX_HOST_PAGE_SOURCE_H_
#define KPX_HOST_PAGE_SOURCE_H_

#include <optional>
#include <string>

#include "host/document.h"

namespace kpx::host {

// A page read from a file, read as SourceKindOf its name says.
struct PageFile {
  std::string path;
  std::string bytes;  // kept only when asked for: the commands that rewrite the page need them
  Document document;
};

// Whether a command needs the bytes of its pages. The others read their pages a piece at a time
// and never hold the bytes of a page whole.
enum class KeepBytes { kNo, kYes };

// The page at `path`, or nullopt with `error` set to the reason ("no such file", ...).
std::optional<PageFile> ReadPageFile(const std::string& path, KeepBytes keep, std::string* error);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_SOURCE_H_
