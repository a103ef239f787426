// Data Matrix inside the engine: codewords of each encodation, the size choice and its C40/Text
// endings, padding, the module matrix against zint's, measured sizes in every rotation, and
// the build errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "barcode/engine/barcode_object.h"
#include "barcode/engine/datamatrix/dm_symbol.h"
#include "barcode/engine/engine.h"
#include "barcode/frontend/CbcHDC.h"
#include "common/log.h"
#include "decode_support.h"
#include "engine_test_support.h"

namespace {

SymbolParams DmParams(int dme, int dmf, int module = 1, int rotation = 0) {
  SymbolParams p{};
  p.barCodeType = kTypeDataMatrix;
  p.rotation = rotation;
  p.moduleWidth = module;
  p.DME = dme;
  p.DMF = dmf;
  return p;
}

int Randomised255(int value, int p) {
  int r = value + (149 * p) % 255 + 1;
  return r > 255 ? r - 256 : r;
}

std::vector<int> DataCodewords(const CDataMatrix& dm) {
  std::vector<int> out;
  for (int i = 0; i < dm.m_dataCodewords; ++i) out.push_back(dm.Codewords().GetAt(i));
  return out;
}

}  // namespace

TEST(DataMatrix, CodewordsAndSize) {
  std::string base256Run = "\xC0\xC1\xC2\xC3\xC4\xC5" "1234";
  std::vector<int> base256Expected = {231, Randomised255(6, 2)};
  for (int i = 0; i < 6; ++i) base256Expected.push_back(Randomised255(0xC0 + i, 3 + i));
  base256Expected.insert(base256Expected.end(), {142, 164});
  struct Case {
    std::string data;
    int dme, dmf;
    std::vector<int> codewords;  // the leading data codewords
    int rows, columns;
  } cases[] = {
      {"123456", kDmAuto, -1, {142, 164, 186}, 10, 10},
      {"A", kDmAscii, -1, {66, 129}, 10, 10},
      {"\xE4", kDmAscii, -1, {235, 101, 129}, 10, 10},
      // A full C40 triplet at the end of a full symbol: the unlatch becomes a pad.
      {"AIMAIMAIM", kDmC40, -1, {230, 91, 11, 91, 11, 91, 11, 129}, 14, 14},
      {"AB", kDmC40, -1, {230, 254, 66, 67, 129}, 12, 12},
      {"ABCD", kDmAuto, -1, {66, 67, 68, 69, 129}, 12, 12},
      // Two values pending: one codeword over 12 x 12 cannot be saved, so 14 x 14.
      {"ABCDE", kDmAuto, -1, {230, 89, 233, 254, 69, 70, 129}, 14, 14},
      // One codeword over 12 x 12 and no value pending: the unlatch goes.
      {"ABCDEF", kDmC40, -1, {230, 89, 233, 109, 36}, 12, 12},
      // One value pending: the last ASCII codeword takes the unlatch's place.
      {"ABCDEFGHIJ", kDmC40, -1, {230, 89, 233, 109, 36, 128, 95, 75}, 14, 14},
      {"ab", kDmText, -1, {239, 254, 98, 99, 129}, 12, 12},
      {"IJK", kDmNone, -1, {73, 74, 75}, 10, 10},
      {base256Run, kDmAuto, -1, base256Expected, 16, 16},
      // Three codewords in 12 x 12: the pads 129 and 115 (129 + 745 mod 253 + 1 - 254).
      {"123456", kDmAuto, 1, {142, 164, 186, 129, 115}, 12, 12},
      {"ABCDE", kDmAscii, 24, {66, 67, 68, 69, 70}, 8, 18},
      // Too much for 8 x 18: the search starts again at 10 x 10, among the squares only.
      {"ABCDEF", kDmAscii, 24, {66, 67, 68, 69, 70, 71, 129}, 14, 14},
      {std::string(49, 'A'), kDmAscii, 29, std::vector<int>(49, 66), 16, 48},
      {std::string(50, 'A'), kDmAscii, 29, std::vector<int>(50, 66), 32, 32},
  };
  for (const Case& c : cases) {
    CDataMatrix dm(c.data.data(), static_cast<int>(c.data.size()), c.dme, c.dmf, 0, 1, 0);
    ASSERT_TRUE(dm.Generate()) << c.data;
    EXPECT_EQ(dm.m_rows, c.rows) << c.data;
    EXPECT_EQ(dm.m_columnsCount, c.columns) << c.data;
    std::vector<int> got = DataCodewords(dm);
    got.resize(std::min(got.size(), c.codewords.size()));
    EXPECT_EQ(got, c.codewords) << c.data << " DME " << c.dme;
  }
}

TEST(DataMatrix, Base256LengthOfLongField) {
  const std::string data(300, 'x');
  CDataMatrix dm(data.data(), 300, kDmBase256, -1, 0, 1, 0);
  ASSERT_TRUE(dm.Generate());
  EXPECT_EQ(dm.Codewords().GetAt(0), 231);
  EXPECT_EQ(dm.Codewords().GetAt(1), Randomised255(250, 2));  // 1 x 250 + 50
  EXPECT_EQ(dm.Codewords().GetAt(2), Randomised255(50, 3));
  EXPECT_EQ(dm.m_rows, 72);
}

// The largest symbol takes 1558 codewords, the next one is too many; so does the codeword array.
TEST(DataMatrix, CapacityOfTheLargestSize) {
  const std::string full(2 * 1558, '7');
  CDataMatrix dm(full.data(), static_cast<int>(full.size()), kDmAuto, -1, 0, 1, 0);
  ASSERT_TRUE(dm.Generate());
  EXPECT_EQ(dm.m_rows, 144);
  EXPECT_EQ(dm.m_blocks, 10);

  const std::string over = full + "77";
  CDataMatrix tooLong(over.data(), static_cast<int>(over.size()), kDmAuto, -1, 0, 1, 0);
  EXPECT_FALSE(tooLong.Generate());
  EXPECT_EQ(tooLong.m_error, kErrDataTooLong);
  EXPECT_FALSE(tooLong.HasSize());

  const std::string huge(4000, '\xF0');  // 8000 codewords in ASCII
  CDataMatrix capped(huge.data(), static_cast<int>(huge.size()), kDmAscii, -1, 0, 1, 0);
  EXPECT_FALSE(capped.Generate());
  EXPECT_EQ(capped.m_error, kErrDataTooLong);
}

// Where both encoders choose ASCII at a fixed size, every module equals zint's. The sizes with a
// fixed corner (12, 16, 20, 24), several regions and several blocks are among them, and the six
// rectangles.
TEST(DataMatrix, ModuleMatrixEqualsZint) {
  struct Case {
    const char* data;
    int dmf;
  } cases[] = {
      {"123456", 0},  {"Hello", 1},   {"Lot 4711", 3}, {"Lot 4711-2026", 5}, {"x", 7},
      {"Quellor 4.1.3", 9}, {"Quellor 4.1.3", 15}, {"1234567890", 20},
      {"Quellor 4.1.3", 23}, {"Ab 12", 24}, {"Clip 8x32", 25}, {"Lot 4711-2026", 26},
      {"Lot 4711 / 2026-12", 27}, {"Lot 4711 / 2026-12-17 b", 28}, {"Lot 4711 / 2026-12-17", 29},
  };
  for (const Case& c : cases) {
    CBarcodeObject symbol(DmParams(kDmAscii, c.dmf), c.data, "");
    ASSERT_EQ(symbol.m_error, 0) << c.data;
    CDataMatrix& dm = *symbol.m_dataMatrix;
    std::vector<std::string> rows = decodetest::ZintDump(
        71, c.data, std::string(c.dmf < 24 ? "--square " : "") + "--vers=" + std::to_string(c.dmf + 1));
    ASSERT_EQ(static_cast<int>(rows.size()), dm.m_rows) << c.data;
    std::string mismatch;
    for (int r = 0; r < dm.m_rows; ++r) {
      std::string ours;
      for (int col = 0; col < dm.m_columnsCount; ++col) ours += dm.Module(r, col) ? '1' : '0';
      if (rows[r].substr(0, ours.size()) != ours) mismatch += " row " + std::to_string(r);
    }
    EXPECT_EQ(mismatch, "") << c.data << " at size row " << c.dmf;
  }
}

// The painted rectangles cover exactly the dark modules: every pixel of the symbol is dark where
// its module is, for symbols whose rows are one 64-bit word and for wider ones, in each rotation.
TEST(DataMatrix, PaintedPixelsEqualModules) {
  struct Case {
    const char* data;
    int dmf;
  } cases[] = {{"123456", 0}, {"Lot 4711 / 2026-12-17 Quellor", 15}, {"Lot 4711", 17}, {"Quellor 4.1.3", 23},
               {"Lot 4711 / 2026-12-17 b", 28}};
  const int module = 2;
  for (const Case& c : cases) {
    CBarcodeObject symbol(DmParams(kDmAscii, c.dmf, module), c.data, "");
    ASSERT_EQ(symbol.m_error, 0) << c.data;
    CDataMatrix& dm = *symbol.m_dataMatrix;
    const int w = dm.m_columnsCount * module, h = dm.m_rows * module;
    for (int rotation = 0; rotation < 4; ++rotation) {
      enginetest::Page page(std::max(w, h) + 8, std::max(w, h) + 8, 300);
      CbcWinHDC surface(page.dc);
      HBRUSH brush = CreateSolidBrush(0);
      HGDIOBJ previous = SelectObject(page.dc, brush);
      // The origin is the corner the rotation turns the symbol about.
      dm.m_rotation = rotation;
      dm.m_originX = rotation == 2 ? 4 + w : (rotation == 3 ? 4 + h : 4);
      dm.m_originY = rotation == 1 ? 4 + w : (rotation == 2 ? 4 + h : 4);
      dm.Paint(&surface, &symbol);
      SelectObject(page.dc, previous);
      DeleteObject(brush);
      std::string mismatch;
      for (int r = 0; r < dm.m_rows; ++r) {
        for (int col = 0; col < dm.m_columnsCount; ++col) {
          for (int dy = 0; dy < module; ++dy) {
            for (int dx = 0; dx < module; ++dx) {
              const int x = col * module + dx, y = r * module + dy;
              int px = 4 + x, py = 4 + y;  // rotation 0
              if (rotation == 1) px = 4 + y, py = 4 + w - 1 - x;
              if (rotation == 2) px = 4 + w - 1 - x, py = 4 + h - 1 - y;
              if (rotation == 3) px = 4 + h - 1 - y, py = 4 + x;
              if (enginetest::IsDark(GetPixel(page.dc, px, py)) != dm.Module(r, col))
                mismatch += " (" + std::to_string(r) + "," + std::to_string(col) + ")";
            }
          }
        }
      }
      EXPECT_EQ(mismatch, "") << c.data << " size row " << c.dmf << " rotation " << rotation;
    }
  }
}

// The measure reports the symbol in its own axes in every rotation: a rectangular symbol is
// 32 modules wide and 8 high whichever way it is turned.
TEST(DataMatrix, MeasureKeepsUnrotatedSize) {
  enginetest::Page page(400, 400, 300);
  CbcWinHDC surface(page.dc);
  for (int rotation = 0; rotation < 4; ++rotation) {
    SymbolHandle h = InternalEngineCreate(kTypeDataMatrix, rotation, 0, 3, 10, 0, "", 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, kDmAscii, 25, 0, 0, 0, 0, 0, 0);
    const int32_t size = InternalEngineMeasure(&surface, h, "ABCDEFGH", "");
    EXPECT_EQ(size & 0xFFFF, 96) << rotation;
    EXPECT_EQ(size >> 16, 24) << rotation;
    InternalEngineFree(h);
  }
}

TEST(DataMatrix, BuildErrors) {
  struct Case {
    SymbolParams params;
    std::string data;
    int error;
  } cases[] = {
      {DmParams(kDmAuto, -1, 1, 4), "A", kErrRotation},
      {DmParams(6, -1), "A", kErrDmEncodation},
      {DmParams(-1, -1), "A", kErrDmEncodation},
      {DmParams(kDmAuto, 30), "A", kErrDmFormat},
      {DmParams(kDmAuto, -2), "A", kErrDmFormat},
      {DmParams(kDmAuto, -1, 0), "A", kErrDmModuleSize},
      {DmParams(kDmAuto, -1, -3), "A", kErrDmModuleSize},
      {DmParams(kDmAuto, -1, 1000), std::string(1000, 'A'), kErrDmModuleSize},
      {DmParams(kDmAuto, -1), "", kErrNoData},
      {DmParams(kDmAscii, -1), std::string(1559, 'A'), kErrDataTooLong},
  };
  for (const Case& c : cases) {
    CBarcodeObject symbol(c.params, c.data.c_str(), "");
    EXPECT_EQ(symbol.m_error, c.error) << c.data.size() << " bytes";
    EXPECT_EQ(symbol.m_width, 0);
    EXPECT_EQ(symbol.m_height, 0);
  }
}

// At log level 42 exactly, the data codewords go to the log with their reading.
TEST(DataMatrix, CodewordTraceAtLevel42) {
  const std::string path = enginetest::TestRoot() + "/dm-trace.log";
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  const LogState saved = g_logState;
  g_logState.file = file;
  g_logState.level = 42;
  const std::string data = "12ABCDE\xE4\xF6\xFC\xC4\xD6";
  CDataMatrix dm(data.data(), static_cast<int>(data.size()), kDmAuto, -1, 0, 1, 0);
  EXPECT_TRUE(dm.Generate());
  g_logState.level = 43;  // any other level writes nothing
  CDataMatrix quiet("AB", 2, kDmAuto, -1, 0, 1, 0);
  EXPECT_TRUE(quiet.Generate());
  std::fclose(file);
  g_logState = saved;

  FILE* in = std::fopen(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  std::string log;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) log.append(buffer, n);
  std::fclose(in);
  EXPECT_EQ(log.rfind("Datamatrix raw data codewords: \n142(1,2) ", 0), 0u) << log;
  EXPECT_NE(log.find("(Latch"), std::string::npos) << log;
  EXPECT_EQ(log.find("67('B')"), std::string::npos) << "level 43 traced: " << log;
  EXPECT_EQ(log.back(), '\n');
}
