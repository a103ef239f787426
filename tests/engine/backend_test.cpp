// Symbol fitting and the back-end switch, with the stand-in older engine library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "barcode/engine/backend.h"
#include "barcode/engine/engine.h"
#include "barcode/frontend/CbcHDC.h"
#include "barcode/frontend/barcode.h"
#include "barcode/frontend/print_options.h"
#include "common/translate.h"
#include "engine_test_support.h"

using enginetest::Page;

namespace {

// Bundles the item and options that one CreateFittedSymbol call takes. Width and rotation stay
// zero, so by default nothing is fitted and the narrow bar width s1 becomes the module width
// unchanged. The position 500/400 is the base against which the origin tests measure a shift.
struct Request {
  PrintRequestItem item{};
  PrintOptions options{};
  Request(int id, int s1) {
    item.symbologyId = id;
    item.narrowBarWidth = s1;
    item.height = 100;
    item.x = 500;
    item.y = 400;
    options.barRatio = 30;
    options.anchor = 16;
  }
};

// Reads the parameters straight out of a symbol made by the internal engine, whose handle is the
// address of the object. It must not be given a handle from the older library, and the reference
// is dead once the symbol is freed.
const SymbolParams& ParamsOf(SymbolHandle h) { return *reinterpret_cast<const SymbolParams*>(h); }

// Measures a throwaway symbol and keeps the low 16 bits of the result, which hold the width. The
// mask would turn a negative error code into a plausible width, so pass data that the type can
// encode.
int MeasuredWidth(CbcHDC* surface, int type, int module, int ads, int adb, const char* data) {
  SymbolHandle h = InternalEngineCreate(type, 0, 0, module, 100, 0, "", 0, 0, 0, 30, 0, 0, 0, 0,
                                        ads, adb, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  int w = InternalEngineMeasure(surface, h, data, "") & 0xFFFF;
  InternalEngineFree(h);
  return w;
}

// The outcome of a library search is remembered for the process, so each test starts and ends with
// the binding reset and the profile entry deleted. Otherwise one test's library, or its failed
// search, would decide the next test's result.
class Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::TestRoot();
    ResetLegacyBindingForTest();
    WriteProfileStringA("Barcode", "LegacyEnginePath", nullptr);
  }
  void TearDown() override {
    WriteProfileStringA("Barcode", "LegacyEnginePath", nullptr);
    ResetLegacyBindingForTest();
  }
};

}  // namespace

// Both tables are indexed by symbology id and belong together: ids 14 and 15 share engine type 3
// and differ just in their add-on of 2 or 5 digits. Ids 0 and 53 map to type 0, which stands for
// no symbol.
TEST_F(Backend, EngineTypeTable) {
  struct Case {
    int id, type, addOn;
  } cases[] = {{0, 0, 0},   {1, 84, 0},  {2, 7, 0},   {9, 8, 0},   {12, 21, 0}, {14, 3, 2},
               {15, 3, 5},  {18, 4, 5},  {22, 83, 0}, {26, 1, 5},  {28, 2, 2},  {30, 10, 0},
               {31, 11, 0}, {33, 15, 0}, {36, 17, 5}, {38, 18, 2}, {47, 89, 0}, {48, 89, 0},
               {51, 28, 0}, {52, 90, 0}, {53, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(EngineTypeTable[c.id], c.type) << c.id;
    EXPECT_EQ(AddOnDigitsTable[c.id], c.addOn) << c.id;
  }
}

// Font heights are millimetres turned into dots and cut to whole numbers: 5 mm at 600 dpi is 5 *
// 600 / 25.4 = 118, and 8 mm at 300 dpi is 94. Annotations 0 and 1 both give the 5 mm height. The
// ratio rows pin the steps: 21 becomes 20, 22 and 28 become 25, 29 becomes 30.
TEST_F(Backend, DerivedParameters) {
  struct Case {
    int id, dpi, annotation, check, ratio;
    int textPosition, fontHeight, checkSum, engineRatio;
  } cases[] = {
      {9, 600, 1, 1, 30, 2, 118, 1, 30},   // A = 1: a 5 mm font
      {9, 600, 5, 1, 30, 2, 118, 1, 30},
      {9, 300, 8, 1, 30, 2, 94, 1, 30},
      {9, 300, 0, 1, 21, 0, 59, 1, 20},    // A = 0: no text
      {5, 300, 0, 2, 22, 0, 59, 2, 25},
      {5, 300, 0, 2, 28, 0, 59, 2, 25},
      {5, 300, 0, 2, 29, 0, 59, 2, 30},
      {31, 300, 0, 0, 30, 0, 59, 0, 30},   // MSI: P 0 stays 0
      {31, 300, 0, 2, 30, 0, 59, 1, 30},   // MSI: P 2 passes 1
  };
  for (const Case& c : cases) {
    // The page is made anew for each case because its resolution feeds the font height.
    Page page(100, 100, c.dpi);
    CbcWinHDC surface(page.dc);
    Request r(c.id, 3);
    r.item.annotation = c.annotation;
    r.item.checkDigit = c.check;
    r.options.barRatio = c.ratio;
    int mode = kBackendInternal;
    SymbolHandle h = CreateFittedSymbol(&r.item, &r.options, &surface, "1234", "1234", &mode);
    ASSERT_NE(h, 0u) << c.id;
    const SymbolParams& p = ParamsOf(h);
    EXPECT_EQ(p.barCodeType, EngineTypeTable[c.id]);
    EXPECT_EQ(p.textPosition, c.textPosition) << c.id << "/" << c.annotation;
    EXPECT_EQ(p.fontHeight, c.fontHeight) << c.id << "/" << c.annotation;
    EXPECT_EQ(p.checkSum, c.checkSum) << c.id << "/" << c.check;
    EXPECT_EQ(p.ratio, c.engineRatio) << c.ratio;
    EXPECT_EQ(p.moduleWidth, 3);  // no fitting: S1
    EXPECT_EQ(mode, kBackendInternal);
    InternalEngineFree(h);
  }
  Page page(100, 100, 300);
  CbcWinHDC surface(page.dc);
  // Ids 0 and 53 have no engine type and -1 lies before the table, so the id has to be checked
  // before it is used as an index. The zero handle leaves nothing to free.
  for (int id : {0, 53, -1}) {
    Request r(id, 3);
    int mode = kBackendInternal;
    EXPECT_EQ(CreateFittedSymbol(&r.item, &r.options, &surface, "1", "1", &mode), 0u) << id;
  }
}

// The text face comes from the translation: a changed text counts from the next symbol on.
TEST_F(Backend, TextFaceFollowsTheTranslation) {
  CTranslate& tr = TheTranslator();
  // The translator is shared by the whole process, so the shipped text is kept and put back at the
  // end. The checks in between are EXPECTs, which let the test run on to that restore even when
  // one fails.
  const std::string shipped = tr.GetText(106, 1, true);
  Page page(100, 100, 300);
  CbcWinHDC surface(page.dc);
  // Builds a fresh symbol on each call, since an existing one keeps the face it was made with. The
  // face is copied into a string before the symbol that owns it is freed.
  auto faceOfNextSymbol = [&] {
    Request r(9, 3);
    int mode = kBackendInternal;
    SymbolHandle h = CreateFittedSymbol(&r.item, &r.options, &surface, "1234", "1234", &mode);
    std::string face = h ? ParamsOf(h).fontFace : "(none)";
    InternalEngineFree(h);
    return face;
  };
  // A face name is cut to 31 characters, what a Windows font name holds beside its terminator.
  EXPECT_EQ(faceOfNextSymbol(), shipped.substr(0, 31));
  tr.SetText(106, 1, "Courier", true);
  EXPECT_EQ(faceOfNextSymbol(), "Courier");
  tr.SetText(106, 1, shipped.c_str(), true);
  EXPECT_EQ(faceOfNextSymbol(), shipped.substr(0, 31));
}

// Recomputes the fitted module width independently: the symbol is measured at one dot a module,
// and the wanted width is divided by that, rounding down. A width of w0 * 3 + 2 thus gives 3, and
// the two dots left over stay unused.
TEST_F(Backend, WidthFitting) {
  Page page(100, 100, 300);
  CbcWinHDC surface(page.dc);
  const char* data = "HELLO";
  const int w0 = MeasuredWidth(&surface, kTypeCode39, 1, 0, 0, data);
  struct Case {
    int total, ads, adb;
    const char* comment;
  } cases[] = {
      {0, 0, 0, "no fitting: S1"},
      {5, 0, 0, "narrower than one module: 1"},
      {w0 * 3 + 2, 0, 0, "three modules fit"},
      {300 * 2, 2, 0, "extra dots come off the width first"},
      {600, -1, 0, "negative extra dots add to the width"},
      {20, 3, 0, "more extra dots than width: 1"},
  };
  for (const Case& c : cases) {
    Request r(5, 7);  // Code 39
    r.item.width = c.total;
    r.options.extraDotsPerSpace = c.ads;
    r.options.extraDotsPerBar = c.adb;
    int mode = kBackendInternal;
    SymbolHandle h = CreateFittedSymbol(&r.item, &r.options, &surface, data, data, &mode);
    ASSERT_NE(h, 0u) << c.comment;
    // A total width of 0 turns fitting off, so the 7 from the request must come through.
    int expected = 7;
    if (c.total != 0) {
      int available = c.total;
      if (c.ads || c.adb) {
        // Extra dots do not grow with the module width, so their share is measured once at module
        // 1 and taken off before the division. With negative extra dots d is negative and the
        // available width grows.
        int d = MeasuredWidth(&surface, kTypeCode39, 1, c.ads, c.adb, data) - w0;
        // Without this cap the available width could fall below zero. At a total of 20 with 3
        // extra dots a space, d is cut to 20, nothing is left, and the quotient of 0 is raised to
        // 1.
        if (d > c.total) d = c.total;
        available = c.total - d;
      }
      expected = available / w0;
      if (expected == 0) expected = 1;
    }
    EXPECT_EQ(ParamsOf(h).moduleWidth, expected) << c.comment;
    InternalEngineFree(h);
  }
}

// The fitting takes the symbol's width alone: a bar height whose measure does not fit 16 bits
// must not switch it off, and a negative one moves the origin by the whole height.
TEST_F(Backend, FittingHoldsForTallBars) {
  Page page(100, 100, 300);
  CbcWinHDC surface(page.dc);
  const int w0 = MeasuredWidth(&surface, kTypeCode128, 1, 0, 0, "A");
  for (int height : {100, 32767, 100000, -100000, 2000000}) {
    Request r(9, 2);  // Code 128
    // Five modules fit with three dots to spare, so the result must be 5 whatever the height.
    r.item.width = w0 * 5 + 3;
    r.item.height = height;
    int mode = kBackendInternal;
    SymbolHandle h = CreateFittedSymbol(&r.item, &r.options, &surface, "A", "A", &mode);
    ASSERT_NE(h, 0u) << height;
    EXPECT_EQ(ParamsOf(h).moduleWidth, 5) << height;
    // The request is changed in place: a height of -100000 moves y from 400 to 100400, while a
    // positive height leaves it alone.
    EXPECT_EQ(r.item.y, 400 + (height < 0 ? -height : 0)) << height;
    InternalEngineFree(h);
  }
}

// A negative height is made positive and the origin moves by that amount along the direction the
// rotation gives. At rotation 1 x goes from 500 to 540 and y stays; at rotation 3 x goes to 460.
// As the item is rewritten, each case needs a new Request.
TEST_F(Backend, NegativeHeightShiftsOrigin) {
  Page page(100, 100, 300);
  CbcWinHDC surface(page.dc);
  struct Case {
    int rotation, dx, dy;
  } cases[] = {{0, 0, 40}, {1, 40, 0}, {2, 0, -40}, {3, -40, 0}};
  for (const Case& c : cases) {
    Request r(9, 2);
    r.item.height = -40;
    r.options.rotation = c.rotation;
    int mode = kBackendInternal;
    SymbolHandle h = CreateFittedSymbol(&r.item, &r.options, &surface, "AB", "AB", &mode);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(r.item.height, 40);
    EXPECT_EQ(ParamsOf(h).barHeight, 40);
    EXPECT_EQ(r.item.x, 500 + c.dx) << c.rotation;
    EXPECT_EQ(r.item.y, 400 + c.dy) << c.rotation;
    InternalEngineFree(h);
  }
}

TEST_F(Backend, NoOlderLibraryMeansNoBackEnd) {
  int mode = kBackendInternal;
  // Type 8 is one the internal engine takes itself, so binding succeeds with no older library and
  // leaves the mode alone.
  EXPECT_EQ(BindSymbolBackend(8, &mode), 1);
  EXPECT_EQ(mode, kBackendInternal);
  EXPECT_EQ(BindSymbolBackend(29, &mode), 0);  // a type the internal engine refuses
  EXPECT_EQ(mode, kBackendNone);
  // The failure is final: even with the library in reach it is not searched again.
  WriteProfileStringA("Barcode", "LegacyEnginePath", LEGACY_ENGINE_DIR);
  // The failed call left the mode at kBackendNone, so it is set back to make the second attempt
  // start like the first.
  mode = kBackendInternal;
  EXPECT_EQ(BindSymbolBackend(29, &mode), 0);
  EXPECT_EQ(mode, kBackendNone);
  // Without a back end nothing is created, and a draw is no success.
  EXPECT_EQ(BackendCreateSymbol(&mode, 29, 0, 0, 1, 1, 0, "", 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0),
            0u);
  Page page(100, 100, 300);
  CbcWinHDC surface(page.dc);
  // The handle 1 belongs to no symbol, so the refusal has to follow from the mode before the
  // handle is used.
  EXPECT_NE(BackendDrawSymbol(&mode, &surface, 0, 0, 6, 1, "A", "A"), 0);
}

// A library that loads but lacks an entry point counts as no library at all. Accepting it would
// leave a later call without a function behind it.
TEST_F(Backend, OlderLibraryLackingAnEntryIsRefused) {
  WriteProfileStringA("Barcode", "LegacyEnginePath", LEGACY_ENGINE_INCOMPLETE_DIR);
  int mode = kBackendInternal;
  EXPECT_EQ(BindSymbolBackend(29, &mode), 0);
  EXPECT_EQ(mode, kBackendNone);
}

TEST_F(Backend, OlderLibraryTakesWhatTheEngineRefuses) {
  WriteProfileStringA("Barcode", "LegacyEnginePath", LEGACY_ENGINE_DIR);
  // The test takes its own reference to the library to reach BCLegacyLastType, which reports the
  // type last passed to it. The module must stay loaded for as long as lastType is called.
  HMODULE fixture = LoadLegacyEngineLibrary("LegacyEnginePath", "libbclegacy.so");
  ASSERT_NE(fixture, nullptr);
  // The detour through void (*)() keeps the compiler from warning about a cast between unlike
  // function types.
  auto lastType = reinterpret_cast<int (*)()>(
      reinterpret_cast<void (*)()>(GetProcAddress(fixture, "BCLegacyLastType")));
  ASSERT_NE(lastType, nullptr);

  int mode = kBackendInternal;
  EXPECT_EQ(BindSymbolBackend(29, &mode), 1);
  EXPECT_EQ(mode, kBackendLegacy);

  // Mode 1 on entry: EAN 128 Subset B becomes Code 128 set B for the older library.
  Page page(400, 300, 300);
  CbcWinHDC surface(page.dc);
  Request r(21, 2);
  mode = kBackendLegacy;
  SymbolHandle h = CreateFittedSymbol(&r.item, &r.options, &surface, "AB", "AB", &mode);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(lastType(), 20);
  EXPECT_EQ(mode, kBackendLegacy);
  const SymbolExtent measured = BackendMeasureSymbol(&mode, &surface, h, "AB", "AB");
  EXPECT_EQ(measured.error, 0);
  EXPECT_EQ(measured.width, 80);
  EXPECT_EQ(measured.height, 100);
  EXPECT_EQ(BackendDrawSymbol(&mode, &surface, 10, 10, 6, h, "AB", "AB"), 0);
  EXPECT_EQ(BackendCopySymbolToClipboard(&mode, 300, 300, h, "AB", "AB"), -21);
  EXPECT_EQ(BackendFreeSymbol(&mode, h), 1);
  // Drawn at x = 10 with a measured width of 80, the symbol must end at 90, the right edge being
  // exclusive. This ties the measured size to the pixels on the page.
  RECT drawn = enginetest::DarkBounds(page.dc, 400, 300);
  EXPECT_EQ(drawn.left, 10);
  EXPECT_EQ(drawn.right, 90);
  FreeLibrary(fixture);
}
