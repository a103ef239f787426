// Map modes, window and viewport origins and extents, and the world transform.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "tests/platform/gdi_test_support.h"

using gdi_test::Box;
using gdi_test::kBlack;
using gdi_test::Page;
using gdi_test::ScanColor;

namespace {

TEST(GdiMapping, LogicalToDeviceByMapMode) {
  struct Case {
    int mode, dpi;
    POINT windowOrg, viewportOrg;
    POINT logical, device;
    const char* comment;
  };
  const Case cases[] = {
      {MM_TEXT, 96, {0, 0}, {0, 0}, {5, 7}, {5, 7}, "pixels"},
      {MM_TEXT, 96, {2, 3}, {10, 10}, {5, 7}, {13, 14}, "origins shift"},
      {MM_LOMETRIC, 254, {0, 0}, {0, 0}, {100, 100}, {100, -100}, "0.1 mm, y up"},
      {MM_HIMETRIC, 254, {0, 0}, {0, 0}, {1000, -500}, {100, 50}, "0.01 mm"},
      {MM_LOENGLISH, 100, {0, 0}, {0, 0}, {37, -12}, {37, 12}, "0.01 inch"},
      {MM_HIENGLISH, 300, {0, 0}, {0, 0}, {1000, -1000}, {300, 300}, "0.001 inch"},
      {MM_TWIPS, 600, {0, 0}, {0, 0}, {1440, -720}, {600, 300}, "1/1440 inch"},
      {MM_TWIPS, 300, {0, 0}, {0, 0}, {3, -7}, {1, 1}, "0.625 and 1.458 round to nearest"},
      {MM_TWIPS, 300, {0, 0}, {0, 0}, {2, -2}, {0, 0}, "0.417 rounds down"},
      {MM_TWIPS, 600, {100, -200}, {50, 60}, {1540, -920}, {650, 360}, "origins in their own units"},
      {MM_LOMETRIC, 600, {0, 0}, {0, 0}, {254, -508}, {600, 1200}, "one inch at 600 dpi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    Page page(10, 10, c.dpi, c.dpi);
    EXPECT_EQ(SetMapMode(page, c.mode), MM_TEXT);
    SetWindowOrgEx(page, c.windowOrg.x, c.windowOrg.y, nullptr);
    SetViewportOrgEx(page, c.viewportOrg.x, c.viewportOrg.y, nullptr);
    POINT p = c.logical;
    ASSERT_TRUE(LPtoDP(page, &p, 1));
    EXPECT_EQ(p.x, c.device.x);
    EXPECT_EQ(p.y, c.device.y);
    // Back again: exact where the device point is a whole number of logical units.
    POINT q = c.device;
    ASSERT_TRUE(DPtoLP(page, &q, 1));
    POINT r = q;
    LPtoDP(page, &r, 1);
    EXPECT_EQ(r.x, c.device.x);
    EXPECT_EQ(r.y, c.device.y);
  }
}

TEST(GdiMapping, FixedModesIgnoreExtentsAndReportTheirOwn) {
  Page page(10, 10, 600, 600);
  SetMapMode(page, MM_TWIPS);
  SIZE s{};
  EXPECT_TRUE(SetWindowExtEx(page, 5, 5, nullptr));  // accepted and ignored, as in GDI
  GetWindowExtEx(page, &s);
  EXPECT_EQ(s.cx, 1440);
  EXPECT_EQ(s.cy, 1440);
  GetViewportExtEx(page, &s);
  EXPECT_EQ(s.cx, 600);
  EXPECT_EQ(s.cy, -600);
  EXPECT_EQ(SetMapMode(page, 0), 0);  // unknown modes are refused
  EXPECT_EQ(SetMapMode(page, 9), 0);
  EXPECT_EQ(GetMapMode(page), MM_TWIPS);
  // MM_ANISOTROPIC starts from the extents of the mode before it.
  EXPECT_EQ(SetMapMode(page, MM_ANISOTROPIC), MM_TWIPS);
  GetWindowExtEx(page, &s);
  EXPECT_EQ(s.cx, 1440);
  EXPECT_EQ(SetMapMode(page, MM_TEXT), MM_ANISOTROPIC);
  GetWindowExtEx(page, &s);
  EXPECT_EQ(s.cx, 1);
  // MM_ISOTROPIC starts as MM_LOMETRIC, whatever the mode before it.
  EXPECT_EQ(SetMapMode(page, MM_ISOTROPIC), MM_TEXT);
  POINT p{254, 254};
  EXPECT_TRUE(LPtoDP(page, &p, 1));
  EXPECT_EQ(p.x, 600);
  EXPECT_EQ(p.y, -600);
}

TEST(GdiMapping, AnisotropicAndIsotropicExtents) {
  Page page(10, 10, 300, 300);
  SetMapMode(page, MM_ANISOTROPIC);
  EXPECT_TRUE(SetWindowExtEx(page, 10, 20, nullptr));
  EXPECT_TRUE(SetViewportExtEx(page, 30, -40, nullptr));
  EXPECT_FALSE(SetWindowExtEx(page, 0, 20, nullptr));
  POINT p{10, 20};
  LPtoDP(page, &p, 1);
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, -40);

  struct Case {
    SIZE window, viewport, fixed;
  };
  const Case cases[] = {
      {{100, 100}, {200, 100}, {100, 100}},   // x shrinks to y's scale
      {{100, 100}, {300, -150}, {150, -150}},  // the sign stays
      {{100, 50}, {100, 100}, {100, 50}},      // y shrinks
  };
  for (const Case& c : cases) {
    SetMapMode(page, MM_ISOTROPIC);
    SetWindowExtEx(page, c.window.cx, c.window.cy, nullptr);
    SetViewportExtEx(page, c.viewport.cx, c.viewport.cy, nullptr);
    SIZE s{};
    GetViewportExtEx(page, &s);
    EXPECT_EQ(s.cx, c.fixed.cx);
    EXPECT_EQ(s.cy, c.fixed.cy);
    SetMapMode(page, MM_TEXT);
  }
}

TEST(GdiMapping, WorldTransformNeedsTheAdvancedMode) {
  Page page(20, 20);
  const XFORM scaleShift{2, 0, 0, 2, 5, 6};
  EXPECT_FALSE(SetWorldTransform(page, &scaleShift));
  EXPECT_EQ(SetGraphicsMode(page, GM_ADVANCED), GM_COMPATIBLE);
  ASSERT_TRUE(SetWorldTransform(page, &scaleShift));
  POINT p{1, 1};
  LPtoDP(page, &p, 1);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 8);
  DPtoLP(page, &p, 1);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 1);
  SelectObject(page, GetStockObject(BLACK_BRUSH));
  PatBlt(page, 1, 1, 2, 2, PATCOPY);  // device 7..10
  Box b = ScanColor(page, 20, 20, kBlack);
  EXPECT_EQ(b.left, 7);
  EXPECT_EQ(b.right, 11);
  EXPECT_EQ(b.top, 8);
  EXPECT_EQ(b.bottom, 12);
  // Leaving the advanced mode needs the identity first.
  EXPECT_EQ(SetGraphicsMode(page, GM_COMPATIBLE), 0);
  const XFORM singular{0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(SetWorldTransform(page, &singular));
  EXPECT_TRUE(ModifyWorldTransform(page, nullptr, MWT_IDENTITY));
  EXPECT_EQ(SetGraphicsMode(page, GM_COMPATIBLE), GM_ADVANCED);
  // Right-multiplying applies the new transform after the current one.
  SetGraphicsMode(page, GM_ADVANCED);
  const XFORM shift{1, 0, 0, 1, 3, 0};
  const XFORM twice{2, 0, 0, 2, 0, 0};
  SetWorldTransform(page, &shift);
  ModifyWorldTransform(page, &twice, MWT_RIGHTMULTIPLY);
  p = POINT{1, 0};
  LPtoDP(page, &p, 1);
  EXPECT_EQ(p.x, 8);  // (1 + 3) * 2
}

}  // namespace
