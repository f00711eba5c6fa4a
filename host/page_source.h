// Where the page commands get their pages: the FILE arguments in order, a folder's pages found
// recursively (-r) and sorted by path, a list of names (--files-from FILE or "-"), and one page
// from standard input ("-", named by --stdin-filename). Each page is then read and decoded into a
// Document, as SourceKindOf its name says.
#ifndef KPX_HOST_PAGE_SOURCE_H_
#define KPX_HOST_PAGE_SOURCE_H_

#include <array>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_report.h"
#include "host/document.h"

namespace kpx::host {

// The extensions of the pages that -r finds by default.
inline constexpr std::array<std::string_view, 8> kPageExtensions = {
    ".htm", ".html", ".asp", ".asa", ".inc", ".php", ".js", ".vbs"};

// The pages that a command line names.
struct PageSelection {
  std::vector<std::string> files;       // FILE arguments; "-" is standard input
  bool recursive = false;               // -r: a folder stands for its pages
  std::vector<std::string> extensions;  // --ext: "htm", ".htm" or "htm,asp"; empty: the defaults
  std::vector<std::string> excludes;    // --exclude GLOB
  std::string files_from;               // --files-from FILE, or "-"; empty: none
  std::string stdin_filename;           // --stdin-filename NAME: the name of "-"
};

// One page to read: a file, or standard input under a name.
struct PageInput {
  std::string name;
  bool standard_input = false;
};

// The pages, in a stable order: arguments in order, then the names of --files-from in order, a
// folder standing for its pages sorted by path (with -r; without it a folder is an error). A
// GLOB of --exclude without "/" leaves out every file and folder of that name at any depth, one
// with "/" the path relative to the folder argument. An error line on `report` for a name that
// cannot be listed; the others are still listed. Lists of names are read from `in` for "-".
std::vector<PageInput> ListPages(const PageSelection& selection, std::istream& in,
                                 CommandReport& report);

// A page read from a file or standard input, read as SourceKindOf its name says.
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

// The page of `input`, standard input read from `in`; nullopt with `error` set.
std::optional<PageFile> ReadPageInput(const PageInput& input, std::istream& in, KeepBytes keep,
                                      std::string* error);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_SOURCE_H_
