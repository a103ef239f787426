/*
 * Checks the process-wide log: its set-up from an ini section, the level threshold, and the
 * escaping of control characters. The LogTest cases write an ini file in a fresh temporary folder,
 * call InitLogFile and compare what reached the disk. The log's state outlives a single test, so
 * it is closed before and after each one.
 */
#include "common/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"

using ::testing::HasSubstr;
using quellor_test::ReadWholeFile;
using quellor_test::WriteWholeFile;
namespace fs = std::filesystem;

namespace {

class LogTest : public quellor_test::TempDirsTest {
 protected:
  void SetUp() override {
    TempDirsTest::SetUp();
    // A log left open by an earlier test would make InitLogFile keep the old level and file
    // instead of reading the new ini.
    CloseLogFile();
    ini_ = (root_ / "barcode.ini").string();
    logPath_ = root_ / "run.log";
  }
  void TearDown() override {
    // Closed before the base class deletes the folder that holds the file.
    CloseLogFile();
    TempDirsTest::TearDown();
  }
  // The section name is fixed, so a first InitLogFile has to be given "Trace" to find these
  // values.
  void WriteIni(const std::string& body) { WriteWholeFile(ini_, "[Trace]\n" + body); }

  std::string ini_;
  fs::path logPath_;
};

TEST_F(LogTest, MissingLevelLeavesAnOldLogUntouched) {
  WriteWholeFile(logPath_, "old run\n");
  WriteIni("LogFile=" + logPath_.string() + "\n");
  EXPECT_EQ(InitLogFile(ini_.c_str(), "Trace"), 0);
  EXPECT_FALSE(LogWouldWrite(1));
  LogLine(1, "not written\n");
  EXPECT_EQ(ReadWholeFile(logPath_), "old run\n");
}

TEST_F(LogTest, OneCharacterFileNameKeepsLoggingOff) {
  WriteIni("LogEnabled=1\nLogFile=x\n");
  EXPECT_EQ(InitLogFile(ini_.c_str(), "Trace"), 0);
  EXPECT_EQ(LogLevel(), 0);
  // A relative name would land in the current directory, which the fixture has set to curDir_.
  EXPECT_FALSE(fs::exists(curDir_ / "x"));
}

TEST_F(LogTest, SetUpEmptiesTheFileAndWritesByThreshold) {
  WriteWholeFile(logPath_, "old run\n");
  WriteIni("LogEnabled=5\nLogFile=" + logPath_.string() + "\n");
  // With threshold 5 the calls at levels 5, 1 and 3 are written, those at 6 and 7 dropped.
  EXPECT_EQ(InitLogFile(ini_.c_str(), "Trace"), 5);
  LogLine(5, "at %d", 5);   // no line end is added
  LogLine(6, "hidden\n");
  LogLine(1, "|%s|\n", "one");
  LogText(3, "%s %d\n", "text", 3);
  LogText(7, "%s\n", "hidden");
  // Flushed at once: readable while the log stays open.
  EXPECT_EQ(ReadWholeFile(logPath_),
            "[Trace] log level 5, log file \"" + logPath_.string() + "\"\nat 5|one|\ntext 3\n");
  EXPECT_TRUE(LogWouldWrite(5));
  EXPECT_FALSE(LogWouldWrite(6));
}

TEST_F(LogTest, SecondSetUpChangesNothingAndReportsAtLevel99) {
  struct {
    int level;
    bool reinitLine;
  } cases[] = {{5, false}, {98, false}, {99, true}, {120, true}};
  for (const auto& c : cases) {
    // Without this, the second pass would count as a repeated set-up and return 5 instead of 98.
    CloseLogFile();
    WriteIni("LogEnabled=" + std::to_string(c.level) + "\nLogFile=" + logPath_.string() + "\n");
    ASSERT_EQ(InitLogFile(ini_.c_str(), "Trace"), c.level);
    WriteIni("LogEnabled=1\nLogFile=" + (root_ / "other.log").string() + "\n");  // not read again
    EXPECT_EQ(InitLogFile(ini_.c_str(), "Again"), c.level);
    // The line carries the new section name but the level and file of the first set-up.
    const std::string reinit = "[Again] reinit log level " + std::to_string(c.level) + ", log file \"" +
                               logPath_.string() + "\"\n";
    EXPECT_EQ(ReadWholeFile(logPath_).find(reinit) != std::string::npos, c.reinitLine) << c.level;
    EXPECT_FALSE(fs::exists(root_ / "other.log"));
  }
}

TEST_F(LogTest, NegativeLevelEmptiesTheFileButWritesNothing) {
  WriteWholeFile(logPath_, "old run\n");
  WriteIni("LogEnabled=-3\nLogFile=" + logPath_.string() + "\n");
  // A level other than 0 opens and so empties the file, but even the opening line stays out below
  // the threshold.
  EXPECT_EQ(InitLogFile(ini_.c_str(), "Trace"), -3);
  LogLine(1, "never\n");
  EXPECT_EQ(ReadWholeFile(logPath_), "");
}

TEST_F(LogTest, UnopenableFileKeepsLoggingOff) {
  WriteIni("LogEnabled=3\nLogFile=" + (root_ / "no-such-dir" / "x.log").string() + "\n");
  EXPECT_EQ(InitLogFile(ini_.c_str(), "Trace"), 0);
  EXPECT_FALSE(LogWouldWrite(1));
}

TEST_F(LogTest, DefaultFileIsTheRootOfDriveC) {
  const fs::path drive = root_ / "driveC";
  fs::create_directories(drive);
  setenv("QUELLOR_DRIVE_C", drive.c_str(), 1);
  WriteIni("LogEnabled=1\n");
  EXPECT_EQ(InitLogFile(ini_.c_str(), "Trace"), 1);
  // Cleared so that later tests do not inherit the mapping; the log is already open by now.
  unsetenv("QUELLOR_DRIVE_C");
  EXPECT_STREQ(g_logState.fileName, "C:\\Barcode.Log");
  EXPECT_THAT(ReadWholeFile(drive / "Barcode.Log"), HasSubstr("log file \"C:\\Barcode.Log\""));
}

// Length -1 means up to the terminator. A control byte becomes "^" and the character 64 higher:
// 0x1b is 27, and 27 + 64 = 91 is "[". "^" and the backslash therefore get a backslash themselves,
// and bytes from 0x80 up pass unchanged.
TEST(EscapeForLog, Bytes) {
  struct {
    const char* text;
    int length;
    const char* escaped;
  } cases[] = {
      {"a\nb", -1, "a\\nb"},
      {"\r\t", -1, "\\r\\t"},
      {"\x1b", -1, "^["},
      {"\x01", 1, "^A"},
      {"a\0b", 3, "a^@b"},  // an explicit length goes past a zero byte
      {"^\\", -1, "\\^\\\\"},
      {"caf\xe9 \x80", -1, "caf\xe9 \x80"},
      {"abcdef", 3, "abc"},
      {"", -1, ""},
      {"abc", 0, ""},
      {nullptr, 5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(EscapeForLog(c.text, c.length), c.escaped) << (c.text ? c.text : "null");
  }
}

TEST(EscapeForLog, StopsAtTheBufferLimit) {
  const std::string newlines(3000, '\n');
  const char* out = EscapeForLog(newlines.c_str(), static_cast<int>(newlines.size()));
  // Each newline becomes two characters: after 2498 of them the length is 4996, still under the
  // limit, and one more pair makes 4998.
  EXPECT_EQ(std::strlen(out), 4998u);  // the pair that passes 4997 is the last
  const std::string plain(6000, 'x');
  EXPECT_EQ(std::strlen(EscapeForLog(plain.c_str(), -1)), 4997u);
}

}  // namespace
