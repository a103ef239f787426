// A private Windows directory, System directory and clipboard file for each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Gives each test a fresh temporary tree and points the QUELLOR_ variables at it before the test
// body runs, so that the functions under test work on files the test lays down with Spit and reads
// back with Slurp.
class SysTest : public ::testing::Test {
 public:
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quellor-sys-XXXXXX";
    // mkdtemp fills in the X's in place, hence the writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    win_ = root_ + "/win";
    std::filesystem::create_directories(win_);
    std::filesystem::create_directories(root_ + "/sys");
    setenv("QUELLOR_WINDIR", win_.c_str(), 1);
    setenv("QUELLOR_SYSDIR", (root_ + "/sys").c_str(), 1);
    setenv("QUELLOR_CLIPBOARD", (root_ + "/clip.bmp").c_str(), 1);
    unsetenv("QUELLOR_DRIVE_C");
    unsetenv("QUELLOR_DRIVE_D");
  }
  void TearDown() override {
    // With an error_code, a failed removal does not throw.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  static void Spit(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  std::string root_;
  std::string win_;
};
