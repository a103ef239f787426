// A 1-bit image stretched straight from memory (StretchDIBits) gives the pixels that the general
// path gives for the same bits in a monochrome memory bitmap (StretchBlt), at the sizes a
// MaxiCode symbol is copied with, in every destination box of its four rotations, with origins
// and scaled map modes, stretch modes, raster operations, colour and monochrome pages, clipped
// at the page's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gdi_test_support.h"

using gdi_test::Page;

namespace {

// A 1-bit image: pixel (x, y) of the pattern is light (bit 1) where light(x, y).
struct Image {
  // Rows come in groups of `sameRows` equal ones, as a symbol's rows do.
  Image(int w, int h, uint32_t seed, int longestRun = 8, int sameRows = 1) : width(w), height(h) {
    dibStride = (w + 31) / 32 * 4;
    const int ddbStride = (w + 15) / 16 * 2;
    dib.assign(static_cast<size_t>(dibStride * h), 0);
    ddb.assign(static_cast<size_t>(ddbStride * h), 0);
    // Runs of random length, as hexagons and rings make them, and single pixels between.
    uint32_t state = seed;
    bool light = true;
    int run = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (run-- <= 0) {
          state = state * 1103515245u + 12345u;
          run = static_cast<int>((state >> 16) % static_cast<uint32_t>(longestRun + 1));
          light = !light;
        }
        if (!light) continue;
        dib[static_cast<size_t>(y * dibStride + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        ddb[static_cast<size_t>(y * ddbStride + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    for (int y = 0; y < h; ++y) {
      if (y % sameRows == 0) continue;
      std::copy_n(dib.begin() + (y - 1) * dibStride, dibStride, dib.begin() + y * dibStride);
      std::copy_n(ddb.begin() + (y - 1) * ddbStride, ddbStride, ddb.begin() + y * ddbStride);
    }
  }
  int width, height, dibStride;
  std::vector<uint8_t> dib, ddb;
};

struct Dib {
  BITMAPINFOHEADER header;
  RGBQUAD colors[2];
};

Dib InfoOf(const Image& image, COLORREF zero, COLORREF one) {
  Dib info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = image.width;
  info.header.biHeight = -image.height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  info.colors[0] = RGBQUAD{GetBValue(zero), GetGValue(zero), GetRValue(zero), 0};
  info.colors[1] = RGBQUAD{GetBValue(one), GetGValue(one), GetRValue(one), 0};
  return info;
}

struct Target {
  int left, top, width, height;  // the destination box in logical units
};

struct Setting {
  const char* name;
  int mapMode;  // MM_TEXT with origins, or MM_ANISOTROPIC with a scale
  int stretchMode;
  DWORD rop;
  bool monochrome;  // the page is a monochrome memory bitmap
};

// A page with a pattern of its own under the copy, so that a pixel that should stay shows.
struct Surface {
  Surface(int w, int h, bool mono) : page(w, h) {
    if (mono) {
      dc = CreateCompatibleDC(page);
      bitmap = CreateBitmap(w, h, 1, 1, nullptr);
      previous = SelectObject(dc, bitmap);
    } else {
      dc = page;
    }
    for (int y = 0; y < h; y += 7) PatBlt(dc, 0, y, w, 3, (y / 7) % 2 ? WHITENESS : BLACKNESS);
    HBRUSH ground = CreateSolidBrush(RGB(90, 180, 60));
    if (!mono) {
      RECT band{0, 0, w / 3, h};
      FillRect(dc, &band, ground);
    }
    DeleteObject(ground);
  }
  ~Surface() {
    if (bitmap) {
      SelectObject(dc, previous);
      DeleteObject(bitmap);
      DeleteDC(dc);
    }
  }
  Page page;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
};

void Prepare(HDC dc, const Setting& s) {
  SetStretchBltMode(dc, s.stretchMode);
  if (s.mapMode == MM_TEXT) {
    SetWindowOrgEx(dc, 13, -5, nullptr);
    SetViewportOrgEx(dc, -4, 9, nullptr);
  } else {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1440, 1440, nullptr);
    SetViewportExtEx(dc, 600, 600, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 11, 3, nullptr);
  }
  HBRUSH brush = CreateSolidBrush(RGB(40, 90, 200));
  DeleteObject(SelectObject(dc, brush));
}

// The page after each path, read back pixel by pixel; the first difference is reported.
void ExpectSamePixels(const Image& image, int pageW, int pageH, const Target& t, const Setting& s,
                      COLORREF ink, const std::string& where) {
  const COLORREF paper = RGB(255, 255, 255);
  Surface general(pageW, pageH, s.monochrome), direct(pageW, pageH, s.monochrome);

  Prepare(general.dc, s);
  HDC memory = CreateCompatibleDC(general.page);
  HBITMAP bits = CreateBitmap(image.width, image.height, 1, 1, image.ddb.data());
  HGDIOBJ previous = SelectObject(memory, bits);
  SetTextColor(general.dc, s.monochrome ? RGB(0, 0, 0) : ink);
  SetBkColor(general.dc, paper);
  ASSERT_TRUE(StretchBlt(general.dc, t.left, t.top, t.width, t.height, memory, 0, 0, image.width, image.height,
                         s.rop))
      << where;
  SelectObject(memory, previous);
  DeleteObject(bits);
  DeleteDC(memory);

  Prepare(direct.dc, s);
  const Dib info = InfoOf(image, s.monochrome ? RGB(0, 0, 0) : ink, paper);
  ASSERT_EQ(StretchDIBits(direct.dc, t.left, t.top, t.width, t.height, 0, 0, image.width, image.height,
                          image.dib.data(), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, s.rop),
            image.height)
      << where;

  gdi_test::DeviceView a(general.dc), b(direct.dc);
  int changed = 0;
  for (int y = 0; y < pageH; ++y)
    for (int x = 0; x < pageW; ++x) {
      const COLORREF g = GetPixel(general.dc, x, y), d = GetPixel(direct.dc, x, y);
      if (g == d) continue;
      ADD_FAILURE() << where << ": pixel " << x << "," << y << " is " << std::hex << d << ", not " << g;
      if (++changed == 3) return;
    }
}

}  // namespace

TEST(GdiDib, StretchedAsFromAMonochromeBitmap) {
  const Setting settings[] = {
      {"MM_TEXT, BLACKONWHITE, SRCCOPY", MM_TEXT, BLACKONWHITE, SRCCOPY, false},
      {"scaled, BLACKONWHITE, SRCCOPY", MM_ANISOTROPIC, BLACKONWHITE, SRCCOPY, false},
      {"MM_TEXT, COLORONCOLOR, SRCCOPY", MM_TEXT, COLORONCOLOR, SRCCOPY, false},
      {"MM_TEXT, WHITEONBLACK, SRCAND", MM_TEXT, WHITEONBLACK, SRCAND, false},
      {"MM_TEXT, BLACKONWHITE, MERGECOPY", MM_TEXT, BLACKONWHITE, MERGECOPY, false},
      {"monochrome page, BLACKONWHITE, SRCCOPY", MM_TEXT, BLACKONWHITE, SRCCOPY, true},
  };
  struct Size {
    int sourceW, sourceH;  // the canvas
    int symbolW, symbolH;  // the symbol on the page, unturned
    int longestRun = 8;    // of pixels of one value in the canvas
    int sameRows = 1;      // equal canvas rows in a group
  } sizes[] = {
      {1200, 1200, 630, 600},    // 600 dpi
      {1200, 1200, 630, 600, 90},  // 600 dpi, runs as long as a module: bytes of one value
      {1200, 1200, 630, 600, 90, 7},  // 600 dpi, rows repeated: rows of the page repeat
      {1200, 1200, 1260, 1201, 8, 5},  // 1200 dpi, the same
      {1200, 1200, 100, 96, 90},   // 96 dpi, the same
      {1200, 1200, 100, 96},     // 96 dpi
      {1200, 1200, 1260, 1201},  // 1200 dpi: enlarged
      {300, 300, 300, 300},      // 300 dpi: copied as it is
      {210, 200, 210, 200},      // 200 dpi
      {200, 210, 200, 210},      // 200 dpi, turned canvas
  };
  const COLORREF ink = RGB(200, 30, 10);
  for (const Size& z : sizes) {
    const Image image(z.sourceW, z.sourceH, static_cast<uint32_t>(z.symbolW * 31 + z.sourceH), z.longestRun,
                      z.sameRows);
    for (int rotation = 0; rotation < 4; ++rotation) {
      const bool turned = rotation % 2 == 1;
      const int w = turned ? z.symbolH : z.symbolW, h = turned ? z.symbolW : z.symbolH;
      // The destination boxes of the four rotations around an origin; the page cuts the box on
      // the right and at the bottom.
      const int ox = 20, oy = 30;
      Target t{ox, oy, w, h};
      if (rotation == 1) t = Target{ox, oy + 5, w, h};
      if (rotation == 2) t = Target{ox + 7, oy + 2, w, h};
      if (rotation == 3) t = Target{ox - 9, oy, w, h};
      const int pageW = w * 3 / 4 + 40, pageH = h * 4 / 5 + 40;
      for (const Setting& s : settings) {
        // The large cases are slow to compare; one of them under each setting is enough.
        if (z.symbolW > 600 && rotation != (&s - settings) % 4) continue;
        ExpectSamePixels(image, pageW, pageH, t, s, ink,
                         std::string(s.name) + ", " + std::to_string(z.sourceW) + "x" + std::to_string(z.sourceH) +
                             " onto " + std::to_string(w) + "x" + std::to_string(h) + ", rotation " +
                             std::to_string(rotation));
      }
    }
  }
  // Mirrored by a negative extent, and a source box that runs past the image.
  const Image image(120, 90, 7);
  const Setting plain = settings[0];
  ExpectSamePixels(image, 200, 160, Target{150, 120, -101, -77}, plain, ink, "mirrored");
  Page general(200, 160), direct(200, 160);
  HDC memory = CreateCompatibleDC(general);
  HBITMAP bits = CreateBitmap(image.width, image.height, 1, 1, image.ddb.data());
  HGDIOBJ previous = SelectObject(memory, bits);
  SetTextColor(general, ink);
  ASSERT_TRUE(StretchBlt(general, 10, 10, 170, 140, memory, 30, 20, 130, 100, SRCCOPY));
  SelectObject(memory, previous);
  DeleteObject(bits);
  DeleteDC(memory);
  const Dib info = InfoOf(image, ink, RGB(255, 255, 255));
  ASSERT_EQ(StretchDIBits(direct, 10, 10, 170, 140, 30, 20, 130, 100, image.dib.data(),
                          reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
            image.height);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(GetPixel(direct, x, y), GetPixel(general, x, y)) << x << "," << y;
}

TEST(GdiDib, RefusesWhatItDoesNotTake) {
  Page page(40, 40);
  const Image image(16, 16, 3);
  Dib info = InfoOf(image, RGB(0, 0, 0), RGB(255, 255, 255));
  const auto draw = [&](const Dib& i, UINT usage) {
    return StretchDIBits(page, 0, 0, 16, 16, 0, 0, 16, 16, image.dib.data(), reinterpret_cast<const BITMAPINFO*>(&i),
                         usage, SRCCOPY);
  };
  EXPECT_EQ(draw(info, DIB_RGB_COLORS), 16);
  EXPECT_EQ(draw(info, 1), 0);  // palette indices
  Dib bottomUp = info;
  bottomUp.header.biHeight = 16;
  EXPECT_EQ(draw(bottomUp, DIB_RGB_COLORS), 0);
  Dib colour = info;
  colour.header.biBitCount = 24;
  EXPECT_EQ(draw(colour, DIB_RGB_COLORS), 0);
  EXPECT_EQ(StretchDIBits(page, 0, 0, 16, 16, 0, 0, 16, 16, nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                          DIB_RGB_COLORS, SRCCOPY),
            0);
}
