/*
 * Turns the selected names into a flat list of inputs, then loads one input at a time into a
 * decoded document. ListPages sends both the arguments and the listed names through AddName, which
 * expands a folder by walking it and otherwise passes the name on untested. Listing problems
 * become report lines and the listing goes on, while a page that cannot be read comes back as
 * nullopt with a reason. Listing and reading share the stream `in`, each taking from where the
 * last reader stopped.
 */
#include "host/page_source.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "host/html_chars.h"
#include "host/page_file.h"
#include "host/path_glob.h"

namespace kpx::host {
namespace {

namespace fs = std::filesystem;

// The four-iterator std::equal also compares lengths, so ".htm" does not match ".html".
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// The extensions of --ext as ".ext" texts; the defaults when none is given.
std::vector<std::string> Extensions(const std::vector<std::string>& options) {
  std::vector<std::string> extensions;
  for (const std::string& option : options) {
    std::size_t begin = 0;
    // Each round takes the piece up to the next comma or the end: "htm,.asp" gives begin 0, end 3,
    // then begin 4, end 8, and stops at begin 9. Empty pieces, as in "htm,,asp", are dropped.
    while (begin <= option.size()) {
      const std::size_t end = std::min(option.find(',', begin), option.size());
      std::string extension = option.substr(begin, end - begin);
      if (!extension.empty() && extension.front() != '.') extension.insert(0, ".");
      if (!extension.empty()) extensions.push_back(std::move(extension));
      begin = end + 1;
    }
  }
  // Options that hold nothing but commas also end up with the defaults.
  if (extensions.empty()) extensions.assign(kPageExtensions.begin(), kPageExtensions.end());
  return extensions;
}

bool Excluded(const std::vector<std::string>& excludes, const std::string& relative,
              const std::string& name) {
  return std::any_of(excludes.begin(), excludes.end(), [&](const std::string& glob) {
    return GlobMatches(glob, glob.find('/') == std::string::npos ? name : relative);
  });
}

// The pages under a folder, as paths relative to it with "/" between their parts, sorted.
std::vector<std::string> PagesUnder(const std::string& folder, const PageSelection& selection,
                                    CommandReport& report) {
  const std::vector<std::string> extensions = Extensions(selection.extensions);
  std::vector<std::string> pages;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  // A failed open or increment sets `ec` and ends the walk; the pages found until then are still
  // sorted and returned, beside the error line.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string relative = path.lexically_relative(folder).generic_string();
    const std::string name = path.filename().string();
    // Kept apart from `ec`, so that an entry whose status cannot be read is passed over without
    // ending the walk.
    std::error_code status_error;
    if (Excluded(selection.excludes, relative, name)) {
      // This must come before the increment that `continue` leads to, or the walk would enter the
      // excluded folder and test its files one by one.
      if (it->is_directory(status_error)) it.disable_recursion_pending();
      continue;
    }
    // Regular files, also through a link; links to folders are not followed.
    if (!it->is_regular_file(status_error)) continue;
    // The text from the last dot on: "page.inc.php" has ".php", so a wanted extension with two
    // dots matches nothing.
    const std::string extension = path.extension().string();
    const bool known = std::any_of(extensions.begin(), extensions.end(), [&](const auto& wanted) {
      return SameIgnoringAsciiCase(extension, wanted);
    });
    if (known) pages.push_back(relative);
  }
  if (ec) report.Error(folder, "cannot list the folder: " + ec.message());
  // The walk's own order is unspecified. The sort compares whole paths as strings, so "a-b.htm"
  // comes before "a/b.htm".
  std::sort(pages.begin(), pages.end());
  return pages;
}

// One name of the command line or of a list: a page, a folder's pages, or standard input.
void AddName(const std::string& name, const PageSelection& selection, CommandReport& report,
             std::vector<PageInput>* inputs) {
  if (name == "-") {
    inputs->push_back({selection.stdin_filename.empty() ? "-" : selection.stdin_filename, true});
    return;
  }
  std::error_code ec;
  // A name that does not exist, or whose status fails, also counts as no folder; it is listed as a
  // page, and its error appears when it is read.
  if (!fs::is_directory(name, ec)) {
    inputs->push_back({name, false});
    return;
  }
  if (!selection.recursive) {
    report.Error(name, "is a folder (-r reads the pages in it)");
    return;
  }
  // The pages of "." are named as they stand below it; others below the folder as written.
  const bool separated =
      name.ends_with('/') || name.ends_with(static_cast<char>(fs::path::preferred_separator));
  // With page "a/b.htm", "site" and "site/" both give "site/a/b.htm", and "." gives "a/b.htm".
  const std::string prefix = name == "." || name == "./" ? "" : separated ? name : name + "/";
  for (const std::string& page : PagesUnder(name, selection, report)) {
    inputs->push_back({prefix + page, false});
  }
}

// The names of a --files-from list, one a line; blank lines are passed over.
std::vector<std::string> ReadNameList(std::istream& list) {
  std::vector<std::string> names;
  std::string line;
  while (std::getline(list, line)) {
    // The list file is opened in binary mode, so a CRLF line end leaves its "\r" here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.push_back(std::move(line));
  }
  return names;
}

}  // namespace

std::vector<PageInput> ListPages(const PageSelection& selection, std::istream& in,
                                 CommandReport& report) {
  std::vector<PageInput> inputs;
  for (const std::string& name : selection.files) AddName(name, selection, report, &inputs);
  if (selection.files_from.empty()) return inputs;
  std::vector<std::string> names;
  if (selection.files_from == "-") {
    names = ReadNameList(in);
  } else {
    std::ifstream list(selection.files_from, std::ios::binary);
    if (!list) {
      report.Error(selection.files_from, "cannot read the list of files");
      return inputs;
    }
    names = ReadNameList(list);
  }
  for (const std::string& name : names) AddName(name, selection, report, &inputs);
  return inputs;
}

std::optional<PageFile> ReadPageFile(const std::string& path, KeepBytes keep, std::string* error) {
  const SourceKind kind = SourceKindOf(path);
  if (keep == KeepBytes::kYes) {
    std::optional<std::string> bytes = ReadFileBytes(path, error);
    if (!bytes) return std::nullopt;
    // The document is read before the bytes are moved into the result, since the move gives up
    // their content.
    Document document = Document::Read(*bytes, kind);
    return PageFile{path, std::move(*bytes), std::move(document)};
  }
  std::optional<IndexedText> decoded = ReadFileDecoded(path, error);
  if (!decoded) return std::nullopt;
  return PageFile{path, std::string(), Document::Read(std::move(*decoded), kind)};
}

std::optional<PageFile> ReadPageInput(const PageInput& input, std::istream& in, KeepBytes keep,
                                      std::string* error) {
  if (!input.standard_input) return ReadPageFile(input.name, keep, error);
  std::string bytes;
  std::string piece(64 * 1024, '\0');
  // The last, short read fails but still delivers units counted by gcount: 100000 bytes come as
  // 65536, then 34464, then none, which ends the loop.
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    bytes.append(piece, 0, static_cast<std::size_t>(in.gcount()));
  }
  // Running into the end sets the fail bit too, so only the bad bit tells a real read error.
  if (in.bad()) {
    *error = "cannot be read";
    return std::nullopt;
  }
  Document document = Document::Read(bytes, SourceKindOf(input.name));
  if (keep == KeepBytes::kNo) bytes.clear();
  return PageFile{input.name, std::move(bytes), std::move(document)};
}

}  // namespace kpx::host
