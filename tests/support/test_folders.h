// A fresh Windows directory for one test program, with the data folder of the build and a
// clipboard file and cache folder inside it. Made before main (as a global), because the
// library reads its folders on first use; removed when the program ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class TestFolders {
 public:
  explicit TestFolders(const char* name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("quellor-") + name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    setenv("QUELLOR_WINDIR", dir_.c_str(), 1);
    setenv("QUELLOR_SYSDIR", QUELLOR_BINARY_DIR "/share/quellor", 1);
    setenv("QUELLOR_CLIPBOARD", (dir_ + "/clipboard.bmp").c_str(), 1);
    // The font matches that the platform keeps between processes stay out of the user's cache.
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
  }
  ~TestFolders() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  TestFolders(const TestFolders&) = delete;
  TestFolders& operator=(const TestFolders&) = delete;

  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace testsupport
