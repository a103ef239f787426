// PolyPatBlt draws what PatBlt draws for each rectangle in turn: the same pixels for bars,
// mirrored and clipped rectangles, overlapping XOR, rectangles with brushes of their own, and
// scaled map modes.
#include <vector>

#include "gdi_test_support.h"

namespace {

bool SamePixels(HDC a, HDC b, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (GetPixel(a, x, y) != GetPixel(b, x, y)) return false;
  return true;
}

TEST(GdiPolyPatBlt, DrawsAsPatBltOneAfterAnother) {
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
  // With the DC's brush only (drawn together), and with a brush of its own in one of them.
  const std::vector<POLYPATBLT> rects = {
      {2, 2, 3, 30, nullptr},   {7, 2, 5, 30, nullptr},   {20, 40, -6, -9, nullptr},
      {-5, 10, 12, 4, nullptr}, {60, 30, 40, 20, nullptr}, {0, 0, 0, 5, nullptr},
      {10, 12, 9, 9, nullptr},  {4, 5, 30, 3, nullptr},
  };
  std::vector<POLYPATBLT> mixed = rects;
  mixed[7].hBrush = red;
  struct Case {
    DWORD rop;
    int mapMode;
  };
  for (const Case c : {Case{PATCOPY, MM_TEXT}, Case{PATINVERT, MM_TEXT}, Case{DSTINVERT, MM_TEXT},
                       Case{PATCOPY, MM_LOMETRIC}})
  for (const std::vector<POLYPATBLT>* list : {&rects, static_cast<const std::vector<POLYPATBLT>*>(&mixed)}) {
    gdi_test::Page one(70, 50, 300, 300), batch(70, 50, 300, 300);
    HBRUSH blue = CreateSolidBrush(RGB(0, 40, 220));
    for (HDC dc : {static_cast<HDC>(one), static_cast<HDC>(batch)}) {
      SetMapMode(dc, c.mapMode);
      if (c.mapMode != MM_TEXT) SetWindowOrgEx(dc, 0, 40, nullptr);  // keep the rectangles on the page
      SelectObject(dc, blue);
    }
    for (const POLYPATBLT& r : *list) {
      HGDIOBJ previous = r.hBrush ? SelectObject(one, r.hBrush) : nullptr;
      PatBlt(one, r.nXLeft, r.nYLeft, r.nWidth, r.nHeight, c.rop);
      if (previous) SelectObject(one, previous);
    }
    EXPECT_TRUE(PolyPatBlt(batch, c.rop, list->data(), static_cast<DWORD>(list->size()), 0));
    gdi_test::DeviceView viewOne(one), viewBatch(batch);
    EXPECT_TRUE(SamePixels(one, batch, 70, 50))
        << "rop " << c.rop << ", map mode " << c.mapMode << (list == &mixed ? ", own brush" : "");
    DeleteObject(blue);
  }
  DeleteObject(red);
  // Like PatBlt, it refuses source operations, a null DC and a missing array.
  gdi_test::Page page(10, 10);
  EXPECT_FALSE(PolyPatBlt(page, SRCCOPY, rects.data(), 1, 0));
  EXPECT_FALSE(PolyPatBlt(nullptr, PATCOPY, rects.data(), 1, 0));
  EXPECT_FALSE(PolyPatBlt(page, PATCOPY, nullptr, 1, 0));
  EXPECT_TRUE(PolyPatBlt(page, PATCOPY, nullptr, 0, 0));
}

// Bars and modules of one symbol lie inside the page as a rule and are drawn without a clip of
// their own; a batch that reaches one pixel past any edge is clipped. Both draw what PatBlt draws,
// also with the window origin moved.
TEST(GdiPolyPatBlt, BatchInsideThePageAndOnePixelPastEachEdge) {
  const std::vector<POLYPATBLT> inside = {
      {0, 0, 3, 50, nullptr}, {67, 0, 3, 50, nullptr}, {10, 0, 5, 1, nullptr}, {10, 49, 5, 1, nullptr},
      {20, 20, 2, 2, nullptr}, {24, 20, 6, 4, nullptr}, {30, 10, 17, 9, nullptr}, {5, 30, 64, 3, nullptr},
  };
  std::vector<std::vector<POLYPATBLT>> lists{inside};
  for (const POLYPATBLT past : {POLYPATBLT{-1, 5, 3, 4, nullptr}, POLYPATBLT{68, 5, 3, 4, nullptr},
                                POLYPATBLT{40, -1, 3, 4, nullptr}, POLYPATBLT{40, 47, 3, 4, nullptr}}) {
    lists.push_back(inside);
    lists.back().push_back(past);
  }
  for (const POINT origin : {POINT{0, 0}, POINT{-5, 3}})
    for (size_t k = 0; k < lists.size(); ++k) {
      gdi_test::Page one(70, 50, 300, 300), batch(70, 50, 300, 300);
      HBRUSH blue = CreateSolidBrush(RGB(0, 40, 220));
      std::vector<POLYPATBLT> list = lists[k];
      for (POLYPATBLT& r : list) r.nXLeft += origin.x, r.nYLeft += origin.y;  // the same device pixels
      for (HDC dc : {static_cast<HDC>(one), static_cast<HDC>(batch)}) {
        SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
        SelectObject(dc, blue);
      }
      for (const POLYPATBLT& r : list) PatBlt(one, r.nXLeft, r.nYLeft, r.nWidth, r.nHeight, PATCOPY);
      EXPECT_TRUE(PolyPatBlt(batch, PATCOPY, list.data(), static_cast<DWORD>(list.size()), 0));
      gdi_test::DeviceView viewOne(one), viewBatch(batch);
      EXPECT_TRUE(SamePixels(one, batch, 70, 50)) << "list " << k << ", origin " << origin.x << "," << origin.y;
      DeleteObject(blue);
    }
}

}  // namespace
