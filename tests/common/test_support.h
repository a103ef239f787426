// Temporary folders standing in for the Windows, System and current directories.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quellor_test {

namespace fs = std::filesystem;

inline std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline fs::path FixturePath(const char* name) {
  return fs::path(QUELLOR_TESTS_DIR) / "common" / "fixtures" / name;
}

// Fresh Windows (win/), System (sys/) and current (cur/) directories for one test.
class TempDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quellor-common-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    winDir_ = root_ / "win";
    sysDir_ = root_ / "sys";
    curDir_ = root_ / "cur";
    fs::create_directories(winDir_);
    fs::create_directories(sysDir_);
    fs::create_directories(curDir_);
    setenv("QUELLOR_WINDIR", winDir_.c_str(), 1);
    setenv("QUELLOR_SYSDIR", sysDir_.c_str(), 1);
    savedCwd_ = fs::current_path();
    fs::current_path(curDir_);
  }
  void TearDown() override {
    fs::current_path(savedCwd_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path root_, winDir_, sysDir_, curDir_, savedCwd_;
};

}  // namespace quellor_test

#include "common/log.h"

namespace quellor_test {

// Sends this process's log to <root>/test.log at the given level for the length of a test.
class LoggedTempDirsTest : public TempDirsTest {
 protected:
  void StartLog(int level) {
    CloseLogFile();
    logPath_ = root_ / "test.log";
    WriteWholeFile(root_ / "log.ini",
                   "[Log]\nLogEnabled=" + std::to_string(level) + "\nLogFile=" + logPath_.string() + "\n");
    ASSERT_EQ(InitLogFile((root_ / "log.ini").c_str(), "Log"), level);
  }
  std::string LogContents() const { return ReadWholeFile(logPath_); }
  void TearDown() override {
    CloseLogFile();
    TempDirsTest::TearDown();
  }

  fs::path logPath_;
};

}  // namespace quellor_test
