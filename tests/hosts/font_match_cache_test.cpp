// Font matches that one print process leaves for the next: a later process takes them instead
// of starting fontconfig, and only while everything fontconfig read is unchanged.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/run_command.h"
#include "support/test_folders.h"

namespace {

testsupport::TestFolders g_folders("font-matches");

using testsupport::RunCommand;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each line of `text` with `edit` applied to the lines that start with `prefix`.
template <class Edit>
std::string EditLines(const std::string& text, const std::string& prefix, Edit edit) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) out += (line.rfind(prefix, 0) == 0 ? edit(line) : line) + "\n";
  return out;
}

class FontMatchCache : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_ = g_folders.dir() + "/cache";
    std::filesystem::remove_all(cache_);
  }
  // Prints a Code 128 symbol with its text into page `name` in a process of its own.
  std::string Print(const std::string& name) {
    const std::string page = g_folders.dir() + "/" + name + ".png";
    std::string out;
    EXPECT_EQ(RunCommand("XDG_CACHE_HOME='" + cache_ + "' '" QUELLOR_BINARY_DIR "/bin/bcprint' --page 60x30 -o '" + page +
                      "' 'C=128,A=1,H=10,d=FONTS 123'",
                  &out),
              0)
        << out;
    return Bytes(page);
  }
  std::string File() const { return cache_ + "/quellor/font-matches"; }

  std::string cache_;
};

TEST_F(FontMatchCache, LaterProcessTakesTheMatchWhileTheConfigurationHolds) {
  const std::string fromFontconfig = Print("first");
  const std::string text = Bytes(File());
  ASSERT_NE(text.find("\nmatch "), std::string::npos) << text;
  EXPECT_NE(text.find("\npath "), std::string::npos) << text;
  EXPECT_EQ(Print("again"), fromFontconfig);

  // A process takes the file's answer without asking fontconfig: pointed at another face, the
  // text changes.
  std::string mono;
  if (RunCommand("fc-match -f '%{file}' monospace", &mono) != 0 || mono.empty() || text.find(mono) != std::string::npos)
    GTEST_SKIP() << "no second face to point the match at";
  auto toMono = [&](const std::string& line) { return line.substr(0, line.rfind('\t') + 1) + mono; };
  Write(File(), EditLines(text, "match ", toMono));
  EXPECT_NE(Print("pointed"), fromFontconfig);

  // Once something fontconfig read has changed (here: a folder's time as the file has it), the
  // file's answers are dropped and fontconfig's count again; the file is made anew.
  bool first = true;
  auto stale = [&](const std::string& line) {
    if (!first) return line;
    first = false;
    return "path 1.0.0" + line.substr(line.find(' ', 5));
  };
  Write(File(), EditLines(EditLines(text, "match ", toMono), "path ", stale));
  EXPECT_EQ(Print("stale"), fromFontconfig);
  EXPECT_EQ(Bytes(File()), text);

  // A face file that no longer opens is matched again.
  Write(File(), EditLines(text, "match ", [&](const std::string& line) {
          return line.substr(0, line.rfind('\t') + 1) + g_folders.dir() + "/gone.ttf";
        }));
  EXPECT_EQ(Print("gone"), fromFontconfig);
}

}  // namespace
