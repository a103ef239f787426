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

inline bool IsDark(COLORREF c) {
  return c != CLR_INVALID && (GetRValue(c) + GetGValue(c) + GetBValue(c)) < 3 * 128;
}

// Widths of the alternating dark and light runs along a row, from the first dark pixel to the
// last one.
inline std::vector<int> RowRuns(HDC dc, int y, int x0, int x1) {
  std::vector<int> runs;
  int first = -1, last = -1;
  for (int x = x0; x < x1; ++x) {
    if (IsDark(GetPixel(dc, x, y))) {
      if (first < 0) first = x;
      last = x;
    }
  }
  if (first < 0) return runs;
  bool dark = true;
  int length = 0;
  for (int x = first; x <= last; ++x) {
    bool d = IsDark(GetPixel(dc, x, y));
    if (d == dark) {
      ++length;
    } else {
      runs.push_back(length);
      dark = d;
      length = 1;
    }
  }
  runs.push_back(length);
  return runs;
}

// Same along a column.
inline std::vector<int> ColumnRuns(HDC dc, int x, int y0, int y1) {
  std::vector<int> runs;
  int first = -1, last = -1;
  for (int y = y0; y < y1; ++y) {
    if (IsDark(GetPixel(dc, x, y))) {
      if (first < 0) first = y;
      last = y;
    }
  }
  if (first < 0) return runs;
  bool dark = true;
  int length = 0;
  for (int y = first; y <= last; ++y) {
    bool d = IsDark(GetPixel(dc, x, y));
    if (d == dark) {
      ++length;
    } else {
      runs.push_back(length);
      dark = d;
      length = 1;
    }
  }
  runs.push_back(length);
  return runs;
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
