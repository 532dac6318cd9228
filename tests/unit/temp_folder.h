// A folder of its own under the system's temporary folder, made with the
// object and removed with it, for the tests that write real files.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TTempFolder {
 public:
  // `prefix` begins the folder's name; a random part follows.
  explicit TTempFolder(const char* prefix) {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            (std::string(prefix) + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};
