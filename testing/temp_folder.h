// A real temporary folder for tests and benchmarks, removed with everything
// in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace cb::testsupport {

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "cb-test") {
    std::string name =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's UTF-8 path; all file names here are UTF-8 too.
  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path Write(std::string_view name, std::string_view content) const {
    const auto file = path_ / std::filesystem::u8path(name);
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }
  std::filesystem::path MakeFolder(std::string_view name) const {
    const auto folder = path_ / std::filesystem::u8path(name);
    std::filesystem::create_directory(folder);
    return folder;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace cb::testsupport
