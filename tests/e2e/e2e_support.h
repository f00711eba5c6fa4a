// Helpers of the end-to-end tests: the paths of the built modules (compile definitions set by
// CMake) and a scratch folder that removes itself.
#ifndef KPX_TESTS_E2E_E2E_SUPPORT_H_
#define KPX_TESTS_E2E_E2E_SUPPORT_H_

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace kpx::host::testing {

// A fresh, empty folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("kpx-e2e-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Copies a file into the folder; returns the copy's path.
  std::string Add(const std::string& file, const std::string& name) const {
    const std::filesystem::path copy = path_ / name;
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    return copy.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kpx::host::testing

#endif  // KPX_TESTS_E2E_E2E_SUPPORT_H_
