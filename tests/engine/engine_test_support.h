// Shared set-up of the engine tests: folders and translation file, page surfaces, pixel rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace enginetest {

// Windows and System directories and the clipboard file of the test process; set before the
// first text lookup of the process. Idempotent.
inline const std::string& TestRoot() {
  static const std::string root = [] {
    char pattern[] = "/tmp/quellor-engine-XXXXXX";
    const char* made = mkdtemp(pattern);
    std::string dir = made ? made : "/tmp";
    setenv("QUELLOR_WINDIR", dir.c_str(), 1);
    setenv("QUELLOR_SYSDIR", QUELLOR_BINARY_DIR "/share/quellor", 1);
    setenv("QUELLOR_CLIPBOARD", (dir + "/clipboard.bmp").c_str(), 1);
    return dir;
  }();
  // The folder and the pages written into it go when the test process ends.
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ignored;
      if (dir.rfind("/tmp/quellor-engine-", 0) == 0) std::filesystem::remove_all(dir, ignored);
    }
  };
  static Cleanup cleanup{root};
  return root;
}

// A white RGB page, deleted with the object.
struct Page {
  Page(int width, int height, int dpi) : dc(QuellorCreateImageDC(width, height, dpi, dpi)) {}
  ~Page() {
    if (dc) DeleteDC(dc);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  HDC dc;
};

// An environment variable set for one scope and given back its former value (or unset) at the
// end, also when an assertion leaves the test early: later tests of the process keep their
// files inside the test root.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) had_ = true, old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

inline bool IsDark(COLORREF c) {
  return c != CLR_INVALID && (GetRValue(c) + GetGValue(c) + GetBValue(c)) < 3 * 128;
}

// Widths of the alternating dark and light runs along a row (at y) or a column (at x), from
// the first dark pixel to the last one.
inline std::vector<int> LineRuns(HDC dc, bool alongRow, int fixed, int from, int to) {
  auto dark = [&](int i) {
    return IsDark(alongRow ? GetPixel(dc, i, fixed) : GetPixel(dc, fixed, i));
  };
  std::vector<int> runs;
  int first = -1, last = -1;
  for (int i = from; i < to; ++i) {
    if (dark(i)) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return runs;
  bool inDark = true;
  int length = 0;
  for (int i = first; i <= last; ++i) {
    bool d = dark(i);
    if (d == inDark) {
      ++length;
    } else {
      runs.push_back(length);
      inDark = d;
      length = 1;
    }
  }
  runs.push_back(length);
  return runs;
}
inline std::vector<int> RowRuns(HDC dc, int y, int x0, int x1) { return LineRuns(dc, true, y, x0, x1); }
inline std::vector<int> ColumnRuns(HDC dc, int x, int y0, int y1) {
  return LineRuns(dc, false, x, y0, y1);
}

// Bounding box of the dark pixels of a page region: {left, top, right, bottom} (exclusive),
// all -1 when the region is white.
inline RECT DarkBounds(HDC dc, int width, int height) {
  RECT r{-1, -1, -1, -1};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!IsDark(GetPixel(dc, x, y))) continue;
      if (r.left < 0 || x < r.left) r.left = x;
      if (r.top < 0) r.top = y;
      if (x + 1 > r.right) r.right = x + 1;
      r.bottom = y + 1;
    }
  }
  return r;
}

}  // namespace enginetest
