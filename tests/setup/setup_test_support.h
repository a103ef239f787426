// Shared by the installer's tests: a private root for each test (Windows directory, registry
// store, XDG folders, media and destinations) and the installation media built from fixtures.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "setup/file_version.h"
#include "vondel/vondel_test_support.h"

namespace setuptest {

namespace fs = std::filesystem;
using vondeltest::ScriptedBoxes;

inline std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Spit(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file of `size` bytes, carrying `version` as product version when one is given.
inline std::string FileBytes(const std::string& tag, size_t size = 160, const std::string& version = "") {
  std::string bytes = tag + "\n";
  if (!version.empty()) bytes += std::string(setup::kProductVersionEntry) + version + '\0';
  bytes.resize(std::max(size, bytes.size()), '.');
  return bytes;
}

// Files that nobody can delete while it lives: immutable where the file system and our rights
// allow it (root), else in a folder made read-only (anyone else).
class Undeletable {
 public:
  ~Undeletable() { Release(); }
  bool Add(const std::string& path) {
    if (SetImmutable(path, true)) {
      m_immutable.push_back(path);
      return true;
    }
    const std::string folder = fs::path(path).parent_path().string();
    if (geteuid() == 0 || ::chmod(folder.c_str(), 0555) != 0) return false;
    m_readOnly.push_back(folder);
    return true;
  }
  void Release() {
    for (const std::string& path : m_immutable) SetImmutable(path, false);
    for (const std::string& folder : m_readOnly) ::chmod(folder.c_str(), 0755);
    m_immutable.clear();
    m_readOnly.clear();
  }

 private:
  static bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return set;
  }
  std::vector<std::string> m_immutable, m_readOnly;
};

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quellor-setup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = fs::canonical(pattern).string();
    fs::create_directories(root + "/win");
    setenv("QUELLOR_WINDIR", (root + "/win").c_str(), 1);
    setenv("QUELLOR_SYSDIR", (root + "/sys").c_str(), 1);
    setenv("QUELLOR_DRIVE_C", (root + "/C").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/home-share").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root + "/common-share").c_str(), 1);
    setenv("LC_ALL", "C", 1);
    unsetenv("ProgramFiles");
    media = root + "/media";
    program = root + "/dest/Barcode";
    system = root + "/dest/Barcode/DLL";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // The library edition's media as the build assembles them; the library under its "_" name.
  void MakeLibraryMedia() {
    Spit(media + "/vondel", FileBytes("vondel", 300, "4.1.3.0"));
    Spit(media + "/libplatform.so", FileBytes("platform", 200));
    Spit(media + "/ReadMe.txt", FileBytes("readme"));
    Spit(media + "/setup", FileBytes("setup", 250, "4.1.3.0"));
    Spit(media + "/libbarcode.s_", FileBytes("library", 400, "4.1.3.0"));
    Spit(media + "/Barcode.dat", FileBytes("texts", 500));
  }

  std::string root, media, program, system;
};

}  // namespace setuptest
