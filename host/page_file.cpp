#include "host/page_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "common/platform.h"

namespace kpx::host {
namespace {

namespace fs = std::filesystem;

// A name beside `target` that no file has yet.
std::optional<fs::path> FreshTemporaryPath(const fs::path& target) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << '.' << target.filename().string() << ".kpxhost-" << std::hex << random() << ".tmp";
    fs::path candidate = target.parent_path() / name.str();
    std::error_code ec;
    if (!fs::exists(candidate, ec) && !ec) return candidate;
  }
  return std::nullopt;
}

// Removes the temporary file on every path out unless the rename took it.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) {
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const fs::path& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  fs::path path_;
};

}  // namespace

namespace {

// Opens a file for reading, or says why it cannot be read.
std::optional<std::ifstream> OpenForReading(const fs::path& path, std::string* error) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    *error = "no such file";
    return std::nullopt;
  }
  if (fs::is_directory(status)) {
    *error = "is a folder, not a file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot be opened for reading";
    return std::nullopt;
  }
  return in;
}

// The size that the file has now, or 0 when it has none to tell (a pipe, say).
std::size_t CurrentSize(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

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

std::optional<CompactText> ReadFileDecoded(const std::string& name, std::string* error) {
  const fs::path path = platform::PathFromUtf8(name);
  std::optional<std::ifstream> in = OpenForReading(path, error);
  if (!in) return std::nullopt;
  PieceDecoder decoder(CurrentSize(path));
  // Pieces small enough to stay in the processor's caches between reading and decoding.
  std::string piece(256 * 1024, '\0');
  while (in->read(piece.data(), static_cast<std::streamsize>(piece.size())) || in->gcount() > 0) {
    decoder.Add(std::string_view(piece).substr(0, static_cast<std::size_t>(in->gcount())));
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
  const fs::perms permissions = fs::status(target, ec).permissions();
  if (ec) {
    *error = "cannot be written: " + ec.message();
    return false;
  }
  const std::optional<fs::path> temporary_path = FreshTemporaryPath(target);
  if (!temporary_path) {
    *error = "cannot be written: no free name for a temporary file in its folder";
    return false;
  }
  TemporaryFile temporary(*temporary_path);
  {
    std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
    if (!out) {
      *error = "cannot be written: cannot create a temporary file in its folder";
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      *error = "cannot be written: writing the temporary file failed";
      return false;
    }
  }
  fs::permissions(temporary.path(), permissions, ec);  // best effort: a copy keeps going
  fs::rename(temporary.path(), target, ec);
  if (ec) {
    *error = "cannot be written: " + ec.message();
    return false;
  }
  temporary.Release();
  return true;
}

}  // namespace kpx::host
