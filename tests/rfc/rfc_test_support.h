// The SAP system stand-in as the RFC tests meet it: bound once as Vondel binds it, a fresh copy
// of the sample system for every test, its journal, and the connection record of the sample
// user.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../vondel/vondel_test_support.h"
#include "platform/win32.h"
#include "vondel/configurator/rfc_connection.h"
#include "vondel/library_binding.h"

namespace rfctest {

namespace fs = std::filesystem;
using vondeltest::ScriptedBoxes;

// The library stays loaded for the program's run, as in Vondel.
inline void BindStandIn() {
  if (TheBinding().rfcAvailable) return;
  WritePrivateProfileStringA("Barcode", "RFC-location", RFCSIM_LIBRARY_DIR, "barcode.ini");
  BindRfcLibrary();
  ASSERT_TRUE(TheBinding().rfcAvailable) << "librfcsim.so not bound from " RFCSIM_LIBRARY_DIR;
}

// Tables and connections the stand-in holds open (its test hook).
inline int OpenObjects() {
  auto hook = reinterpret_cast<int (*)()>(
      reinterpret_cast<void (*)()>(GetProcAddress(TheBinding().rfcLibraryHandle, "RfcSimOpenObjects")));
  return hook ? hook() : -1;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A fresh sample system per test; faults switched off.
class SapSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BindStandIn();
    std::string pattern = (fs::temp_directory_path() / "quellor-sapsim-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    data_ = (dir_ / "system.txt").string();
    journal_ = (dir_ / "journal.txt").string();
    fs::copy_file(SAPSIM_SAMPLE, data_);
    setenv("QUELLOR_SAPSIM_DATA", data_.c_str(), 1);
    setenv("QUELLOR_SAPSIM_JOURNAL", journal_.c_str(), 1);
    unsetenv("QUELLOR_SAPSIM_FAULTS");
    record_ = Logon();
    openBefore_ = OpenObjects();
  }
  void TearDown() override {
    EXPECT_EQ(OpenObjects(), openBefore_) << "the stand-in holds tables or connections the client left open";
    unsetenv("QUELLOR_SAPSIM_FAULTS");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static RfcConnectionRecord Logon() {
    RfcConnectionRecord r;
    r.SetHost("sapsim");
    r.SetSystemNumber(0);
    r.SetClient("100");
    r.SetUser("DEMO");
    r.SetPassword("demo1234");
    r.SetSystemName("QSM");
    return r;
  }
  static void Faults(const char* list) { setenv("QUELLOR_SAPSIM_FAULTS", list, 1); }
  // Appends lines to the system's data file.
  void AddToSystem(const std::string& lines) {
    std::ofstream out(data_, std::ios::app | std::ios::binary);
    out << lines;
  }
  std::string Journal() const { return ReadFile(journal_); }
  // The lines of the last program the system received, in order.
  std::vector<std::string> JournaledProgramLines() const {
    std::vector<std::string> program;
    for (const std::string& line : Lines(Journal())) {
      if (line == "program") program.clear();
      if (line.rfind("| ", 0) == 0) program.push_back(line.substr(2));
    }
    return program;
  }

  fs::path dir_;
  std::string data_;
  std::string journal_;
  RfcConnectionRecord record_;
  int openBefore_ = 0;
};

}  // namespace rfctest
