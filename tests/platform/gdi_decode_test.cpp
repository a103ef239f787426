// End to end: a QR Code matrix from zint, drawn module by module through the GDI calls the
// engine uses, must read back with ZXingReader in every coordinate setup.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

const char kData[] = "Quellor GDI";

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool HaveTools() {
  return RunCommand("command -v zint >/dev/null && command -v ZXingReader >/dev/null && echo yes") == "yes\n";
}

// Rows of dark (true) and light modules, from zint's hex dump of a square symbol.
std::vector<std::vector<bool>> QrMatrix() {
  std::istringstream in(RunCommand(std::string("zint -b 58 --dump -d '") + kData + "'"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  const size_t n = lines.size();
  std::vector<std::vector<bool>> rows;
  for (const std::string& line : lines) {
    std::vector<bool> row;
    std::istringstream hex(line);
    for (std::string byte; hex >> byte && row.size() < n;) {
      const unsigned v = std::stoul(byte, nullptr, 16);
      const int bits = static_cast<int>(byte.size()) * 4;
      for (int b = bits - 1; b >= 0 && row.size() < n; --b) row.push_back((v >> b) & 1);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string Decode(HDC page, const char* name) {
  const std::string png = testing::TempDir() + name;
  if (!QuellorSavePng(page, png.c_str())) return "";
  std::string out = RunCommand("ZXingReader '" + png + "' 2>&1");
  unlink(png.c_str());
  return out;
}

std::string Expected() { return std::string("Text:       \"") + kData + "\""; }

struct DrawSetup {
  const char* name;
  int dpi;
  int mapMode;
  int module;  // logical units
  int sign;    // +1: y down, -1: y up (metric modes)
  int modulePixels;
};

TEST(GdiDecode, PatBltModulesReadBackInEveryMapMode) {
  if (!HaveTools()) GTEST_SKIP() << "zint or ZXingReader missing";
  const auto matrix = QrMatrix();
  ASSERT_EQ(matrix.size(), 21u);
  const DrawSetup setups[] = {
      {"gdi_qr_text96.png", 96, MM_TEXT, 4, 1, 4},
      {"gdi_qr_text600.png", 600, MM_TEXT, 12, 1, 12},
      {"gdi_qr_twips300.png", 300, MM_TWIPS, 24, -1, 5},
      {"gdi_qr_lometric254.png", 254, MM_LOMETRIC, 4, -1, 4},
      {"gdi_qr_hienglish200.png", 200, MM_HIENGLISH, 20, -1, 4},
  };
  for (const DrawSetup& s : setups) {
    SCOPED_TRACE(s.name);
    const int pixels = 40 + 21 * s.modulePixels;
    HDC page = QuellorCreateImageDC(pixels, pixels, s.dpi, s.dpi);
    ASSERT_NE(page, nullptr);
    SetMapMode(page, s.mapMode);
    POINT origin{20, 20};  // device quiet zone
    DPtoLP(page, &origin, 1);
    HGDIOBJ old = SelectObject(page, GetStockObject(BLACK_BRUSH));
    for (size_t r = 0; r < matrix.size(); ++r)
      for (size_t c = 0; c < matrix[r].size(); ++c)
        if (matrix[r][c]) {
          ASSERT_TRUE(PatBlt(page, origin.x + static_cast<int>(c) * s.module,
                             origin.y + s.sign * static_cast<int>(r) * s.module, s.module,
                             s.sign * s.module, PATCOPY));
        }
    SelectObject(page, old);
    EXPECT_NE(Decode(page, s.name).find(Expected()), std::string::npos);
    DeleteDC(page);
  }
}

TEST(GdiDecode, MonochromeCanvasStretchedOntoThePage) {
  if (!HaveTools()) GTEST_SKIP() << "zint or ZXingReader missing";
  const auto matrix = QrMatrix();
  ASSERT_EQ(matrix.size(), 21u);
  HDC page = QuellorCreateImageDC(300, 300, 300, 300);
  HDC mem = CreateCompatibleDC(page);
  const int n = static_cast<int>(matrix.size());
  // One pixel a module on a monochrome canvas, dark modules ANDed in from a black stamp.
  HBITMAP canvas = CreateCompatibleBitmap(mem, n, n);
  HGDIOBJ oldCanvas = SelectObject(mem, canvas);
  PatBlt(mem, 0, 0, n, n, WHITENESS);
  HDC stampDc = CreateCompatibleDC(page);
  HBITMAP stamp = CreateCompatibleBitmap(stampDc, 1, 1);
  HGDIOBJ oldStamp = SelectObject(stampDc, stamp);
  PatBlt(stampDc, 0, 0, 1, 1, BLACKNESS);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (matrix[static_cast<size_t>(r)][static_cast<size_t>(c)]) {
        ASSERT_TRUE(BitBlt(mem, c, r, 1, 1, stampDc, 0, 0, SRCAND));
      }
  SetBkColor(page, RGB(255, 255, 255));
  SetTextColor(page, RGB(0, 0, 0));
  ASSERT_TRUE(StretchBlt(page, 40, 40, n * 8, n * 8, mem, 0, 0, n, n, SRCCOPY));
  EXPECT_NE(Decode(page, "gdi_qr_stretched.png").find(Expected()), std::string::npos);
  SelectObject(stampDc, oldStamp);
  DeleteDC(stampDc);
  DeleteObject(stamp);
  SelectObject(mem, oldCanvas);
  DeleteDC(mem);
  DeleteObject(canvas);
  DeleteDC(page);
}

}  // namespace
