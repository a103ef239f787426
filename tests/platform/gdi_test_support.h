// Small helpers for the GDI tests: a page DC that cleans up after itself and pixel scans.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32.h"

namespace gdi_test {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class Page {
 public:
  Page(int width, int height, int dpiX = 96, int dpiY = 96)
      : dc_(QuellorCreateImageDC(width, height, dpiX, dpiY)), width_(width), height_(height) {}
  ~Page() {
    if (dc_) DeleteDC(dc_);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  operator HDC() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  HDC dc_;
  int width_, height_;
};

// Pixels are read in device units: the scans switch the DC to MM_TEXT without origins for
// their duration.
class DeviceView {
 public:
  explicit DeviceView(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {
    SetGraphicsMode(dc, GM_ADVANCED);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
  }
  ~DeviceView() { RestoreDC(dc_, saved_); }
  DeviceView(const DeviceView&) = delete;
  DeviceView& operator=(const DeviceView&) = delete;

 private:
  HDC dc_;
  int saved_;
};

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // half-open; empty when right <= left
  int count = 0;
  bool empty() const { return count == 0; }
};

// Bounding box and count of the device pixels for which pred(colour) holds.
template <class Pred>
Box Scan(HDC dc, int width, int height, Pred pred) {
  Box b;
  b.left = width;
  b.top = height;
  DeviceView view(dc);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pred(GetPixel(dc, x, y))) {
        ++b.count;
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  if (!b.count) b = Box{};
  return b;
}

inline Box ScanColor(HDC dc, int width, int height, COLORREF c) {
  return Scan(dc, width, height, [c](COLORREF p) { return p == c; });
}

// Any pixel noticeably darker than white (antialiased text included).
inline Box ScanInk(HDC dc, int width, int height) {
  return Scan(dc, width, height, [](COLORREF p) {
    return GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 160;
  });
}

}  // namespace gdi_test
