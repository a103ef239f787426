// The bounding rectangle of what is drawn: gathered only while enabled, from every kind of
// drawing a symbol uses, off the surface as well as on it, and read in logical units.
#include "gdi_test_support.h"

namespace {

RECT Bounds(HDC dc, UINT* state = nullptr) {
  RECT r{};
  const UINT s = GetBoundsRect(dc, &r, DCB_RESET);
  if (state) *state = s;
  return r;
}

TEST(GdiBounds, GathersWhatIsDrawnOnAndOffTheSurface) {
  gdi_test::Page page(100, 80, 300, 300);
  HDC dc = page;
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  UINT state = 0;
  PatBlt(dc, 10, 10, 5, 5, PATCOPY);
  Bounds(dc, &state);
  EXPECT_EQ(state, static_cast<UINT>(DCB_RESET | DCB_DISABLE)) << "gathered while disabled";

  EXPECT_EQ(SetBoundsRect(dc, nullptr, DCB_ENABLE | DCB_RESET), static_cast<UINT>(DCB_RESET | DCB_DISABLE));
  PatBlt(dc, 90, -20, 30, 25, PATCOPY);  // reaches above and right of the surface
  const POLYPATBLT bars[] = {{-7, 30, 3, 10, nullptr}, {20, 70, 2, 15, nullptr}};
  PolyPatBlt(dc, PATCOPY, bars, 2, 0);
  RECT r = Bounds(dc, &state);
  EXPECT_EQ(state, static_cast<UINT>(DCB_SET | DCB_ENABLE));
  EXPECT_EQ(r.left, -7);
  EXPECT_EQ(r.top, -20);
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.bottom, 85);
  Bounds(dc, &state);
  EXPECT_EQ(state, static_cast<UINT>(DCB_RESET | DCB_ENABLE)) << "read with DCB_RESET: cleared";

  // Text: its cells, from the reference point as aligned.
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  TextOutA(dc, 40, 50, "Wide text", 9);
  r = Bounds(dc);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  EXPECT_GT(r.right, 60);
  EXPECT_GT(r.bottom, 55);

  // Logical units of the map mode: twips, y up.
  SetMapMode(dc, MM_TWIPS);
  PatBlt(dc, 1440, -1440, 144, -288, PATCOPY);  // one inch in, a tenth wide, a fifth down
  r = Bounds(dc);
  EXPECT_EQ(r.left, 1440);
  EXPECT_EQ(r.right, 1584);
  EXPECT_EQ(r.top, -1728);
  EXPECT_EQ(r.bottom, -1440);

  SetBoundsRect(dc, nullptr, DCB_DISABLE);
  PatBlt(dc, 0, 0, 10, -10, PATCOPY);
  Bounds(dc, &state);
  EXPECT_EQ(state, static_cast<UINT>(DCB_RESET | DCB_DISABLE));
}

}  // namespace
