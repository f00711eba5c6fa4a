// A fresh folder under the system's temporary folder for one test, removed with everything in
// it at the end. Under Wine this is a Windows path inside the Wine prefix.
#ifndef KPX_TESTS_PLATFORM_TEMP_DIR_H_
#define KPX_TESTS_PLATFORM_TEMP_DIR_H_

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace kpx::testing {

class ScopedTempDir {
 public:
  ScopedTempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("kpx-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~ScopedTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to the file `name` in the folder and answers its path.
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }

  // How many entries the folder holds (a leftover temporary file shows here).
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kpx::testing

#endif  // KPX_TESTS_PLATFORM_TEMP_DIR_H_
