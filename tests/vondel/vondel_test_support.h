// Shared by the test program's tests: a scripted message-box handler, the INI files of the
// test's Windows directory, and reading a page back with ZXingReader.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "platform/win32.h"

namespace vondeltest {

namespace fs = std::filesystem;

struct Box {
  std::string caption;
  std::string text;
  UINT type;
  HWND owner;
};

// Records every box and answers it. While expectations are queued, each box must match the
// next one (its text containing the expected part); a box beyond them fails the test.
class ScriptedBoxes {
 public:
  ScriptedBoxes() {
    Current() = this;
    m_previous = SetMessageBoxHandler(&Handle);
  }
  ~ScriptedBoxes() {
    SetMessageBoxHandler(m_previous);
    Current() = nullptr;
  }
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  void Expect(const std::string& textPart, int answer = IDOK) { m_expected.push_back({textPart, answer}); }
  const std::vector<Box>& Seen() const { return m_seen; }
  bool AllAnswered() const { return m_expected.empty(); }

 private:
  struct Expected {
    std::string textPart;
    int answer;
  };
  static ScriptedBoxes*& Current() {
    static ScriptedBoxes* current = nullptr;
    return current;
  }
  static int Handle(HWND owner, const char* text, const char* caption, UINT type) {
    ScriptedBoxes* self = Current();
    self->m_seen.push_back({caption, text, type, owner});
    if (self->m_expected.empty()) {
      ADD_FAILURE() << "unexpected message box [" << caption << "] " << text;
      return QuellorDefaultMessageBoxAnswer(type);
    }
    Expected e = self->m_expected.front();
    self->m_expected.pop_front();
    EXPECT_NE(std::string(text).find(e.textPart), std::string::npos)
        << "box [" << caption << "] " << text << "\nexpected it to contain: " << e.textPart;
    return e.answer;
  }

  MessageBoxHandler m_previous = nullptr;
  std::deque<Expected> m_expected;
  std::vector<Box> m_seen;
};

// The process log into a temporary file at a level, for one scope.
class CapturedLog {
 public:
  explicit CapturedLog(int level) : m_file(std::tmpfile()), m_saved(g_logState) {
    g_logState.file = m_file;
    g_logState.level = level;
  }
  ~CapturedLog() {
    g_logState = m_saved;
    if (m_file) std::fclose(m_file);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  std::string Text() const {
    std::string text;
    if (!m_file) return text;
    std::fflush(m_file);
    std::rewind(m_file);
    char buffer[1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  FILE* m_file;
  LogState m_saved;
};

inline std::string WindowsDir() {
  char dir[1000] = {};
  GetWindowsDirectoryA(dir, sizeof dir);
  return dir;
}

// Removes the test's INI files so that each test starts from nothing.
inline void ClearProfiles() {
  std::error_code ignored;
  for (const char* name : {"barcode.ini", "win.ini", "Win.ini"}) fs::remove(fs::path(WindowsDir()) / name, ignored);
}

inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// "format|text" of the first symbol ZXingReader finds in the image; empty when none.
inline std::string ZXingRead(const std::string& image) {
  const std::string out = RunCommand("ZXingReader -noscale '" + image + "'");
  size_t at = out.find("Text:");
  size_t formatAt = out.find("Format:");
  if (at == std::string::npos || formatAt == std::string::npos) return "";
  size_t open = out.find('"', at), close = out.find('"', open + 1);
  size_t start = out.find_first_not_of(" \t", formatAt + 7);
  size_t end = out.find('\n', start);
  return out.substr(start, end - start) + "|" + out.substr(open + 1, close - open - 1);
}

}  // namespace vondeltest
