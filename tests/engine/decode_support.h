// Decoder checks through the real print path: the library is loaded as a host loads it, a
// request prints onto a page DC at a given resolution and rotation, and the page is read back
// by ZXingReader or compared, bar by bar, with the pattern zint prints for the same data.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "barcode/frontend/barcode.h"
#include "engine_test_support.h"
#include "platform/win32.h"

namespace decodetest {

// The library, bound by name as a print host binds it.
struct Host {
  HMODULE module = nullptr;
  BarcodePrintProc print = nullptr;

  static Host& Get() {
    static Host host = [] {
      enginetest::TestRoot();
      Host h;
      h.module = LoadLibraryA("barcode");
      if (h.module)
        h.print = reinterpret_cast<BarcodePrintProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(h.module, "BarcodePrint")));
      return h;
    }();
    return host;
  }
};

// Space the symbol may take, in modules along its length and pixels across it.
struct Extent {
  int lengthPx;  // bars with quiet zones on both sides
  int acrossPx;  // bar height, text and margins
};

struct Printed {
  std::unique_ptr<enginetest::Page> page;
  int width = 0, height = 0;
  int result = 0;
  std::string error;
};

// Prints `request` with the bottom-left corner of the bars (anchor 16) placed so that the whole
// symbol lies inside a page of `extent`, turned by `rotation`, with `quiet` pixels all round.
inline Printed PrintOnPage(const std::string& request, int dpi, int rotation, Extent extent,
                           int quiet, int barHeightPx) {
  Printed p;
  const bool turned = rotation == 1 || rotation == 3;
  p.width = turned ? extent.acrossPx + 2 * quiet : extent.lengthPx + 2 * quiet;
  p.height = turned ? extent.lengthPx + 2 * quiet : extent.acrossPx + 2 * quiet;
  p.page = std::make_unique<enginetest::Page>(p.width, p.height, dpi);
  const int textRoom = extent.acrossPx - barHeightPx;
  PrintRequestItem item{};
  item.structVersion = 3;
  switch (rotation) {
    case 0: item.x = quiet; item.y = quiet + barHeightPx; break;
    case 1: item.x = quiet + barHeightPx; item.y = p.height - quiet; break;
    case 2: item.x = p.width - quiet; item.y = quiet + textRoom; break;
    default: item.x = quiet + textRoom; item.y = quiet; break;
  }
  item.text = request.c_str();
  item.textLength = static_cast<int32_t>(request.size());
  Host& host = Host::Get();
  if (!host.print) {
    p.error = "library not loaded";
    return p;
  }
  p.result = host.print(p.page->dc, &item);
  if (item.errorText) p.error = item.errorText;
  return p;
}

inline std::string TempPng(const std::string& name) {
  return enginetest::TestRoot() + "/" + name + ".png";
}

// Text of the first symbol ZXingReader finds (non-graphical bytes escaped as <GS> etc.),
// "format|text"; empty when none.
inline std::string ZXingRead(const std::string& png, const std::string& format) {
  // -noscale: ZXingReader 1.4 aborts on an assertion when its downscaled pass finds a symbol
  // with large modules a second time.
  std::string command = "ZXingReader -noscale -escape";
  if (!format.empty()) command += " -format " + format;
  command += " '" + png + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string text, fmt;
  char line[4096];
  while (std::fgets(line, sizeof(line), pipe)) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (text.empty() && s.rfind("Text:", 0) == 0) {
      size_t open = s.find('"'), close = s.rfind('"');
      if (open != std::string::npos && close > open) text = s.substr(open + 1, close - open - 1);
    } else if (fmt.empty() && s.rfind("Format:", 0) == 0) {
      size_t start = s.find_first_not_of(" \t", 7);
      fmt = start == std::string::npos ? "" : s.substr(start);
    }
  }
  pclose(pipe);
  if (fmt.empty()) return "";
  return fmt + "|" + text;
}

// zint --dump rows for the data, each row as a string of '1' (bar) and '0' (space) modules.
inline std::vector<std::string> ZintDump(int symbology, const std::string& data,
                                         const std::string& options = "") {
  std::string command = "zint --dump -b " + std::to_string(symbology) + " " + options + " -d '" +
                        data + "' 2>&1";
  std::vector<std::string> rows;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return rows;
  char line[8192];
  while (std::fgets(line, sizeof(line), pipe)) {
    std::string bits;
    for (const char* c = line; *c; ++c) {
      int v;
      if (*c >= '0' && *c <= '9') v = *c - '0';
      else if (*c >= 'A' && *c <= 'F') v = *c - 'A' + 10;
      else continue;
      for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
    }
    if (!bits.empty()) rows.push_back(bits);
  }
  pclose(pipe);
  return rows;
}

// Runs of a module row: widths of alternating bars and spaces from the first bar to the last.
inline std::vector<int> ModuleRuns(const std::string& row) {
  std::vector<int> runs;
  size_t first = row.find('1'), last = row.rfind('1');
  if (first == std::string::npos) return runs;
  char current = '1';
  int length = 0;
  for (size_t i = first; i <= last; ++i) {
    if (row[i] == current) {
      ++length;
    } else {
      runs.push_back(length);
      current = row[i];
      length = 1;
    }
  }
  runs.push_back(length);
  return runs;
}

inline std::string Joined(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += std::to_string(x) + " ";
  return s;
}

// Each run as N (narrow), W (wide) or X (wider still, the Matrix 2 of 5 start and stop bar),
// measured against the narrowest run.
inline std::string NarrowWide(const std::vector<int>& runs) {
  if (runs.empty()) return "";
  int narrow = runs[0];
  for (int r : runs) narrow = std::min(narrow, r);
  std::string out;
  for (int r : runs) {
    double units = static_cast<double>(r) / narrow;
    out += units < 1.6 ? 'N' : (units < 3.6 ? 'W' : 'X');
  }
  return out;
}

// Runs along the symbol's own axis through the middle of its bars.
inline std::vector<int> SymbolRuns(const Printed& p, int rotation) {
  RECT r = enginetest::DarkBounds(p.page->dc, p.width, p.height);
  if (r.left < 0) return {};
  if (rotation == 0 || rotation == 2) return enginetest::RowRuns(p.page->dc, (r.top + r.bottom) / 2, 0, p.width);
  return enginetest::ColumnRuns(p.page->dc, (r.left + r.right) / 2, 0, p.height);
}

// Rotations 2 and 3 read the symbol backwards along the page axes.
inline std::vector<int> InReadingOrder(std::vector<int> runs, int rotation) {
  if (rotation == 1 || rotation == 2) return std::vector<int>(runs.rbegin(), runs.rend());
  return runs;
}

}  // namespace decodetest

namespace decodetest {

// Narrow bar in request units (dots of the 600-dpi reference resolution) and in device pixels.
// The interpreter scales by a whole percentage (33 % at 200 dpi), hence 7 there.
// Modules of 4, 4 and 6 pixels: fine devices draw every bar one pixel narrower, which smaller
// modules do not survive.
inline int RequestS1(int dpi) { return dpi == 200 ? 13 : (dpi == 300 ? 8 : 6); }
inline int ModulePx(int dpi) { return RequestS1(dpi) * (dpi * 100 / 600) / 100; }
inline int BarHeightPx(int dpi) { return dpi * 150 / 254; }  // H=15 (mm)

struct DecodeCase {
  const char* code;      // symbology short code of the request
  const char* data;      // data of the request
  const char* options;   // further keywords ("" for none), e.g. "P=0"
  const char* format;    // ZXingReader format
  const char* expected;  // the decoded text, non-graphical bytes escaped
  int modules;           // length of the symbol in narrow modules, roughly, at ratio 3
  const char* addOn = nullptr;  // EAN/UPC add-on digits, which ZXingReader may report too
};

inline std::string RequestFor(const DecodeCase& c, int dpi, int rotation, const char* annotation) {
  std::string r = std::string("C=") + c.code + ",B=0,H=15,S1=" + std::to_string(RequestS1(dpi)) +
                  ",RA=30,R=" +
                  std::to_string(rotation) + ",A=" + annotation + ",";
  if (*c.options) r += std::string(c.options) + ",";
  return r + "D=" + c.data;
}

inline Printed PrintCase(const DecodeCase& c, int dpi, int rotation, const char* annotation) {
  const int px = ModulePx(dpi);
  const int bar = BarHeightPx(dpi);
  const int text = dpi * 10 * 10 / 254;  // room for a 5 mm text line
  const int quiet = 15 * px + dpi * 5 * 10 / 254;
  Extent extent{c.modules * px, bar + text};
  return PrintOnPage(RequestFor(c, dpi, rotation, annotation), dpi, rotation, extent, quiet, bar);
}

// The rotations a case of a linear table is printed in at a resolution. A rotation's drawing is
// the same for every case of a family, so each case takes one rotation per resolution, moved on
// by its place in the table and by the resolution: over 200, 300 and 600 dpi a case meets three
// rotations, and in a table of four cases or more every rotation is met at every resolution.
// Smaller tables print every case in all four.
inline std::vector<int> RotationsFor(size_t index, size_t tableSize, int dpi) {
  if (tableSize < 4) return {0, 1, 2, 3};
  const size_t step = dpi <= 200 ? 0 : (dpi <= 300 ? 1 : 2);
  return {static_cast<int>((index + step) % 4)};
}

// Prints every case at the resolution (see RotationsFor) and reads each page back.
template <size_t N>
void ExpectDecodes(const DecodeCase (&cases)[N], int dpi, const char* family) {
  for (size_t i = 0; i < N; ++i) {
    const DecodeCase& c = cases[i];
    for (int rotation : RotationsFor(i, N, dpi)) {
      Printed p = PrintCase(c, dpi, rotation, "1");
      const std::string where = std::string(c.code) + " '" + c.data + "' at " +
                                std::to_string(dpi) + " dpi, rotation " + std::to_string(rotation);
      ASSERT_EQ(p.result, 1) << where << ": " << p.error;
      const std::string png = TempPng(std::string(family) + "-" + std::to_string(dpi) + "-" +
                                      std::to_string(rotation));
      ASSERT_TRUE(QuellorSavePng(p.page->dc, png.c_str())) << where;
      std::string expected = std::string(c.format) + "|" + c.expected;
      std::string read = ZXingRead(png, c.format);
      // The reader reports an add-on in some orientations only; when it does, it must be right.
      if (c.addOn && read.size() > expected.size()) expected += std::string(" ") + c.addOn;
      EXPECT_EQ(read, expected) << where;
    }
  }
}

// Bar and space widths in narrow units as the page shows them, in reading order. Fine devices
// draw every bar one pixel short of its space, which is put back here.
inline std::vector<int> PrintedRuns(const DecodeCase& c, int dpi, int rotation) {
  Printed p = PrintCase(c, dpi, rotation, "0");
  EXPECT_EQ(p.result, 1) << c.code << " " << c.data << ": " << p.error;
  std::vector<int> runs = InReadingOrder(SymbolRuns(p, rotation), rotation);
  if (dpi > 150) {
    for (size_t i = 0; i < runs.size(); ++i) runs[i] += (i % 2 == 0) ? 1 : -1;
  }
  return runs;
}

// A symbol that ZXingReader cannot read, compared element by element with zint's pattern
// (zint symbology, data and options for the same symbol).
struct PatternCase {
  DecodeCase request;
  int zintSymbology;
  const char* zintData;
  const char* zintOptions;
};

template <size_t N>
void ExpectZintPatterns(const PatternCase (&cases)[N], int dpi) {
  for (size_t i = 0; i < N; ++i) {
    const PatternCase& c = cases[i];
    std::vector<std::string> rows = ZintDump(c.zintSymbology, c.zintData, c.zintOptions);
    ASSERT_FALSE(rows.empty()) << c.zintData;
    const std::string expected = NarrowWide(ModuleRuns(rows.back()));
    for (int rotation : RotationsFor(i, N, dpi)) {
      std::string got = NarrowWide(PrintedRuns(c.request, dpi, rotation));
      EXPECT_EQ(got, expected) << c.request.code << " " << c.zintData << " at " << dpi
                               << " dpi, rotation " << rotation;
    }
  }
}

}  // namespace decodetest
