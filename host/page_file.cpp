#include "host/page_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "common/platform_host.h"

namespace kpx::host {
namespace {

namespace fs = std::filesystem;

// The state in which each page was read, by the path it was read from, so that a rewrite can
// tell whether another program changed the page meanwhile.
std::map<fs::path, platform::FileState>& StatesAtRead() {
  static std::map<fs::path, platform::FileState> states;
  return states;
}

}  // namespace

namespace {

// Opens a file for reading, or says why it cannot be read. Only a regular file is opened: a
// pipe or a device could block the read or never end it. The state of the file before it is
// opened is kept for a later rewrite; a change during the read then shows as a change.
std::optional<std::ifstream> OpenForReading(const fs::path& path, std::string* error) {
  const std::optional<platform::FileState> state = platform::StateOfFile(path);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!state || ec || !fs::exists(status)) {
    *error = "no such file";
    return std::nullopt;
  }
  if (fs::is_directory(status)) {
    *error = "is a folder, not a file";
    return std::nullopt;
  }
  if (!state->regular || !fs::is_regular_file(status)) {
    *error = "is not a regular file (a pipe, device or socket)";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot be opened for reading";
    return std::nullopt;
  }
  StatesAtRead()[path] = *state;
  return in;
}

// The size that the file has now, or 0 when it has none to tell (a pipe, say).
std::size_t CurrentSize(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

// Input bytes enough for more than a page of the system's memory (4 KiB) beyond a piece's text.
constexpr std::size_t kPageAhead = 4096;

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& name, std::string* error) {
  const fs::path path = platform::PathFromUtf8(name);
  std::optional<std::ifstream> in = OpenForReading(path, error);
  if (!in) return std::nullopt;
  // One read of the size that the file has now, straight into the result; a file that grows
  // meanwhile is read on to its end.
  std::string bytes(CurrentSize(path), '\0');
  in->read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in->gcount()));
  if (!in->bad() && !in->eof()) {
    std::ostringstream rest;
    rest << in->rdbuf();
    bytes += std::move(rest).str();
  }
  if (in->bad()) {
    *error = "cannot be read";
    return std::nullopt;
  }
  return bytes;
}

std::optional<IndexedText> ReadFileDecoded(const std::string& name, std::string* error) {
  const fs::path path = platform::PathFromUtf8(name);
  std::optional<std::ifstream> in = OpenForReading(path, error);
  if (!in) return std::nullopt;
  IndexingDecoder decoder(CurrentSize(path));
  // The index's checkpoints, a few bytes for every few hundred units, come in one request
  // rather than a fault for each of their pages.
  const PieceDecoder::Room checkpoints = decoder.CheckpointRoom();
  platform::PopulateForWriting(checkpoints.begin, checkpoints.size);
  // Pieces small enough to stay in the processor's caches from reading through indexing.
  std::string piece(kIndexedPieceSize, '\0');
  while (in->read(piece.data(), static_cast<std::streamsize>(piece.size())) || in->gcount() > 0) {
    const auto count = static_cast<std::size_t>(in->gcount());
    // The text's next pages come in one request rather than a fault each as the piece is
    // decoded into them: a large page's text is mostly fresh memory. The request covers whole
    // pages only, so it reaches a page beyond what the piece can fill: the page on which the
    // piece ends, which the next piece's request begins inside, comes with it.
    const PieceDecoder::Room room = decoder.RoomAhead(count + kPageAhead);
    platform::PopulateForWriting(room.begin, room.size);
    decoder.Add(std::string_view(piece).substr(0, count));
  }
  if (in->bad()) {
    *error = "cannot be read";
    return std::nullopt;
  }
  return decoder.Finish();
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error) {
  std::error_code ec;
  // Through a symbolic link the file it points to is replaced, and the link stays.
  const fs::path target = fs::weakly_canonical(fs::absolute(platform::PathFromUtf8(path)), ec);
  if (ec) {
    *error = "cannot be written: " + ec.message();
    return false;
  }
  const std::optional<platform::FileState> now = platform::StateOfFile(target);
  if (!now) {
    *error = "no longer exists; it is not written again";
    return false;
  }
  const auto read = StatesAtRead().find(platform::PathFromUtf8(path));
  if (read != StatesAtRead().end() && !now->SameAs(read->second)) {
    *error = "changed on disk since it was read; not overwritten";
    return false;
  }
  if (!now->regular) {
    *error = "is not a regular file; not written";
    return false;
  }
  if (now->read_only) {
    *error = "is read-only; not written";
    return false;
  }
  // A new file renamed over one name of several would part it from the others; writing through
  // the shared file could leave it half-written. Such a page is left alone.
  if (now->links > 1) {
    *error = "has " + std::to_string(now->links) +
             " hard links, which a rewrite would part from it; not written";
    return false;
  }
  if (!platform::ReplaceFileAtomically(target, bytes, *now, error)) {
    *error = "cannot be written: " + *error;
    return false;
  }
  if (read != StatesAtRead().end()) {
    if (const std::optional<platform::FileState> written = platform::StateOfFile(target)) {
      read->second = *written;
    }
  }
  return true;
}

}  // namespace kpx::host
