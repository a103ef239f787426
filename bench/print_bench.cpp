// What a print host sees: the time of our print path (library loaded as a host loads it, an A4
// page DC at 203, 300 and 600 dpi) against what a host printing with libzint must do: encode
// with libzint, then write its bitmap into the page. libzint alone draws into a buffer of its
// own and never touches a page, so it is timed together with a plain loop that writes its
// bitmap into a page-sized buffer. The floor is a memset of our symbol's rows on such a page:
// no print can write those rows faster.
//
// Every call meets a page blanked whole just before it (outside the clock), as a host's label
// meets memory not touched since the page was made; the three sides (ours, libzint + page
// write, floor) take turns, each call on new data. One round is a few calls of each side; it
// gives the ratios of our time to the other two. The tables show their median and
// interquartile range over the rounds, per resolution.
//
// Two further rows come from fresh child processes of this program: the first ten clipboard
// prints of a process, and the first print call of a process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zint.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "barcode/frontend/barcode.h"
#include "platform/win32.h"

extern char** environ;

namespace {

constexpr int kResolutions[] = {203, 300, 600};
constexpr int kBarHeightMm = 15;

struct Symbology {
  const char* name;
  // Request code, data and libzint's data. In each, '#' stands for a digit and '@' for a
  // capital letter that change with every iteration (the same ones on both sides), so that
  // every symbol is new and the character classes stay those of the data.
  const char* code;
  const char* data;
  int zintSymbology;
  const char* zintData;
  const char* keys = "";  // further request keys (they follow the common ones and win)
  int zintOption1 = 0;    // libzint's option_1 when not 0 (QR Code: the error-correction level)
  int rowHeightMm = 0;    // stacked symbols: height of one row (0: the common bar height)
  bool zintRowHeight = false;  // libzint's own row height (PDF417: 3 modules, as ours)
};

// Fills the placeholders of a template with the digits of `iteration`.
std::string Fill(const char* pattern, long iteration) {
  std::string d = pattern;
  long digits = iteration, letters = iteration;
  for (size_t k = d.size(); k-- > 0;) {
    if (d[k] == '#') {
      d[k] = static_cast<char>('0' + digits % 10);
      digits /= 10;
    } else if (d[k] == '@') {
      d[k] = static_cast<char>('A' + letters % 26);
      letters /= 26;
    }
  }
  return d;
}

const Symbology kSymbologies[] = {
    {"Code128", "128", "QUELLOR-4.1.3-AB####", BARCODE_CODE128, "QUELLOR-4.1.3-AB####"},
    {"Code39", "39", "QUELLOR-39 AB@@@@", BARCODE_CODE39, "QUELLOR-39 AB@@@@"},
    {"EAN13", "E13", "4006381#####", BARCODE_EANX, "4006381#####"},
    {"ITF14", "I14", "12345678#####", BARCODE_ITF14, "12345678#####"},
    {"PDF417", "PDF417", "Quellor PDF417 bench: lot 20261217, box ####, ABCDEFGHIJKLMN",
     BARCODE_PDF417, "Quellor PDF417 bench: lot 20261217, box ####, ABCDEFGHIJKLMN", "", 2, 0, true},
    {"MicroPDF417", "PDF417M", "Quellor MicroPDF417 lot 2026 ####", BARCODE_MICROPDF417,
     "Quellor MicroPDF417 lot 2026 ####", "", 0, 0, true},
    // Five rows of 3 mm: as tall as the linear symbols.
    {"Code16K", "C16K", "Quellor-16K/20-##@@", BARCODE_CODE16K, "Quellor-16K/20-##@@", "", 0, 3},
    {"Code49", "C49", "Quellor-49/20-##@@", BARCODE_CODE49, "Quellor-49/20-##@@", "", 0, 3},
    {"DataMatrix", "DM", "Lot #### / 2026-12-17 / Quellor bench 40", BARCODE_DATAMATRIX,
     "Lot #### / 2026-12-17 / Quellor bench 40"},
    // 50 characters at level M: version 4, 33 modules (330 mil).
    {"QRCode", "QR", "https://quellor.example/item/####?lot=2026-12-17-A", BARCODE_QRCODE,
     "https://quellor.example/item/####?lot=2026-12-17-A", "QRL=M,B=330mil", 2},
    // The shipment fields ride in the request code; the data stays empty.
    {"MaxiCode",
     "MC,MCPC=152382802,MCCC=840,MCCS=001,MCTR=1Z1234####,MCSN=12345A,MCJD=089,MCPN=1,MCPT=1,"
     "MCPW=10,MCAV=Y,MCAD=MAIN,MCCI=PITTSBURGH,MCST=PA",
     "", BARCODE_MAXICODE,
     "[)>\x1e" "01\x1d" "961Z1234####\x1dUPSN\x1d" "12345A\x1d" "089\x1d\x1d" "1/1\x1d" "10\x1dY\x1d"
     "MAIN\x1dPITTSBURGH\x1dPA\x1e\x04", "", 2},
};

// Data of so many calls is made before the clock runs; the rounds go round them.
constexpr long kVariants = 4096;
// Calls of each side per round.
constexpr int kCallsPerRound = 8;
// An A4 sheet, in pixels at a resolution.
int A4WidthPx(int dpi) { return static_cast<int>(std::lround(210.0 * dpi / 25.4)); }
int A4HeightPx(int dpi) { return static_cast<int>(std::lround(297.0 * dpi / 25.4)); }
// A label for the child processes' prints (300 dpi).
constexpr int kChildDpi = 300;
constexpr int kLabelWidthPx = 1181, kLabelHeightPx = 591;
constexpr uint32_t kWhitePixel = 0x00FFFFFF;

BarcodePrintProc g_print = nullptr;
BarcodePrintCBProc g_printCB = nullptr;

std::string RequestText(const Symbology& s, long iteration) {
  const int height = s.rowHeightMm ? s.rowHeightMm : kBarHeightMm;
  return "C=" + Fill(s.code, iteration) + ",B=0,H=" + std::to_string(height) + ",S1=6,A=1," +
         (*s.keys ? std::string(s.keys) + "," : std::string()) + "D=" + Fill(s.data, iteration);
}

std::vector<std::string> Variants(const Symbology& s, bool zint) {
  std::vector<std::string> out;
  out.reserve(kVariants);
  for (long i = 0; i < kVariants; ++i) out.push_back(zint ? Fill(s.zintData, i) : RequestText(s, i));
  return out;
}

PrintRequestItem ItemOf(const std::string& request, int x, int y) {
  PrintRequestItem item{};
  item.structVersion = 3;
  item.x = x;
  item.y = y;
  item.text = request.c_str();
  item.textLength = static_cast<int32_t>(request.size());
  return item;
}

// ---------------------------------------------------------------------------------------------
// The pages

// Our page: an A4 image DC. Blanked as a host blanks it, with one fill of the whole page.
struct OurPage {
  int dpi = 0, width = 0, height = 0;
  HDC dc = nullptr;
  void Blank() const { PatBlt(dc, 0, 0, width, height, WHITENESS); }
};

// The host's page for libzint and the floor: as many pixels as ours, 32 bits each, blanked the
// way our page is (a wide fill, row by row).
struct HostPage {
  int width = 0, height = 0;
  std::unique_ptr<uint32_t[]> pixels;
  uint32_t* Row(int y) const { return pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  void Blank() const {
    for (int y = 0; y < height; ++y)
      std::wmemset(reinterpret_cast<wchar_t*>(Row(y)), static_cast<wchar_t>(kWhitePixel), static_cast<size_t>(width));
  }
};

std::map<int, OurPage> g_ourPages;
std::map<int, HostPage> g_hostPages;

struct ZintShape {
  float scale = 1;   // libzint's scale (2 pixels a module at 1)
  float height = 0;  // libzint's height (0: its own)
};

// libzint encodes and rasterises; the host writes the bitmap into its page at (x, y), every
// pixel, as a plain loop does (no page: libzint alone). False when libzint fails; the bitmap's
// size through `widthPx` and `heightPx`.
bool ZintPrint(const Symbology& s, const ZintShape& shape, const std::string& data, const HostPage* page, int x,
               int y, int* widthPx = nullptr, int* heightPx = nullptr) {
  zint_symbol* symbol = ZBarcode_Create();
  symbol->symbology = s.zintSymbology;
  symbol->scale = shape.scale;
  symbol->height = shape.height;
  symbol->show_hrt = 1;
  if (s.zintSymbology == BARCODE_MAXICODE) std::strcpy(symbol->primary, "152382802840001");
  if (s.zintOption1) symbol->option_1 = s.zintOption1;
  const int error = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<int>(data.size()), 0);
  const bool ok = error < ZINT_ERROR;
  if (ok && page) {
    const int w = std::min(symbol->bitmap_width, page->width - x);
    const int h = std::min(symbol->bitmap_height, page->height - y);
    const unsigned char* from = symbol->bitmap;
    for (int row = 0; row < h; ++row) {
      uint32_t* to = page->Row(y + row) + x;
      const unsigned char* rgb = from + static_cast<size_t>(row) * static_cast<size_t>(symbol->bitmap_width) * 3;
      for (int col = 0; col < w; ++col, rgb += 3)
        to[col] = (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | uint32_t{rgb[2]};
    }
  }
  if (widthPx) *widthPx = symbol->bitmap_width;
  if (heightPx) *heightPx = symbol->bitmap_height;
  benchmark::DoNotOptimize(symbol->bitmap);
  ZBarcode_Delete(symbol);
  return ok;
}

double NowNs() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// ---------------------------------------------------------------------------------------------
// Rounds

struct Family {
  const Symbology* symbology = nullptr;
  int dpi = 0;
  std::vector<std::string> requests, zintData;
  POINT place{};        // where every print stands (the page is blank before each)
  RECT box{};           // our symbol's ink on the page, at `place`
  ZintShape zint;       // libzint's size, as near ours as its scale steps allow
  int zintWidth = 0, zintHeight = 0;
  long next = 0;        // index of the next data
  // Per round: the ratios, and the time per symbol of each side (microseconds).
  std::vector<double> ratios, floorRatios, oursUs, zintUs, zintWriteUs, floorUs;
};

std::map<std::string, Family> g_families;

std::string FamilyKey(const Symbology& s, int dpi) { return std::string(s.name) + "/" + std::to_string(dpi); }

OurPage& OurPageAt(int dpi) {
  OurPage& p = g_ourPages[dpi];
  if (!p.dc) {
    p.dpi = dpi;
    p.width = A4WidthPx(dpi);
    p.height = A4HeightPx(dpi);
    p.dc = QuellorCreateImageDC(p.width, p.height, dpi, dpi);
  }
  return p;
}

HostPage& HostPageAt(int dpi) {
  HostPage& p = g_hostPages[dpi];
  if (!p.pixels) {
    p.width = A4WidthPx(dpi);
    p.height = A4HeightPx(dpi);
    p.pixels.reset(new uint32_t[static_cast<size_t>(p.width) * static_cast<size_t>(p.height)]);
    p.Blank();
  }
  return p;
}

// The ink of a few of our prints at (x, y): its bounding box.
RECT InkBox(const Family& f, const OurPage& page, int x, int y) {
  page.Blank();
  for (long i = 0; i < 8; ++i) {
    PrintRequestItem item = ItemOf(f.requests[static_cast<size_t>(i * 511 % kVariants)], x, y);
    g_print(page.dc, &item);
  }
  RECT box{page.width, page.height, 0, 0};
  const int bottom = std::min(page.height, y + 4 * page.dpi);
  for (int row = 0; row < bottom; ++row) {
    for (int col = 0; col < page.width; ++col) {
      if (GetPixel(page.dc, col, row) == RGB(255, 255, 255)) continue;
      box = RECT{std::min<LONG>(box.left, col), std::min<LONG>(box.top, row), std::max<LONG>(box.right, col + 1),
                 std::max<LONG>(box.bottom, row + 1)};
    }
  }
  if (box.right <= box.left) box = RECT{x, y, x + 1, y + 1};
  return box;
}

// libzint's scale (in its steps of half a unit) whose bitmap is nearest our symbol's width, and
// the height (in modules) that makes its bars as tall as ours.
ZintShape ZintShapeFor(const Family& f) {
  const Symbology& s = *f.symbology;
  const int oursWidth = static_cast<int>(f.box.right - f.box.left);
  const int barPx = static_cast<int>(std::lround(kBarHeightMm * f.dpi / 25.4));
  ZintShape best;
  int bestGap = -1;
  for (float scale = 0.5f; scale <= 8.0f; scale += 0.5f) {
    ZintShape shape{scale, s.zintRowHeight ? 0.0f : static_cast<float>(barPx) / (2 * scale)};
    int width = 0;
    if (!ZintPrint(s, shape, f.zintData[0], nullptr, 0, 0, &width)) continue;
    const int gap = std::abs(width - oursWidth);
    if (bestGap < 0 || gap < bestGap) best = shape, bestGap = gap;
  }
  return best;
}

Family& Prepare(const Symbology& s, int dpi) {
  Family& f = g_families[FamilyKey(s, dpi)];
  if (f.symbology) return f;
  f.symbology = &s;
  f.dpi = dpi;
  f.requests = Variants(s, false);
  f.zintData = Variants(s, true);
  OurPage& page = OurPageAt(dpi);
  HostPageAt(dpi);
  // Near the top of the page, as a first label: the memory a blanking fill wrote first.
  const int x = dpi / 3, y = 4 * dpi / 3;
  f.box = InkBox(f, page, x, y);
  f.place = POINT{x, y};
  f.zint = ZintShapeFor(f);
  for (long i = 0; i < 8; ++i)  // libzint's first calls too
    ZintPrint(s, f.zint, f.zintData[static_cast<size_t>(i)], nullptr, 0, 0, &f.zintWidth, &f.zintHeight);
  return f;
}

enum Side { kOurs, kZint, kFloor, kSides };

// One call of a side on a freshly blanked page: its nanoseconds, or a negative value when the
// call failed.
double TimeCall(const Family& f, Side side, long k) {
  const OurPage& ours = g_ourPages.at(f.dpi);
  const HostPage& host = g_hostPages.at(f.dpi);
  const size_t index = static_cast<size_t>(k % kVariants);
  if (side == kOurs) {
    ours.Blank();
    PrintRequestItem item = ItemOf(f.requests[index], f.place.x, f.place.y);
    const double start = NowNs();
    const int result = g_print(ours.dc, &item);
    const double ns = NowNs() - start;
    return result == 1 ? ns : -1;
  }
  host.Blank();
  if (side == kZint) {
    const double start = NowNs();
    const bool ok = ZintPrint(*f.symbology, f.zint, f.zintData[index], &host, static_cast<int>(f.box.left),
                              static_cast<int>(f.box.top));
    const double ns = NowNs() - start;
    return ok ? ns : -1;
  }
  // The floor: our symbol's rows, each one memset.
  const size_t bytes = static_cast<size_t>(f.box.right - f.box.left) * sizeof(uint32_t);
  const double start = NowNs();
  for (LONG row = f.box.top; row < f.box.bottom; ++row) std::memset(host.Row(row) + f.box.left, 0, bytes);
  benchmark::ClobberMemory();
  return NowNs() - start;
}

// An iteration is one round; its manual time is our side's time per symbol.
void BM_Round(benchmark::State& state, const Symbology* s, int dpi) {
  Family& f = Prepare(*s, dpi);
  for (auto _ : state) {
    double ns[kSides] = {};
    for (int call = 0; call < kCallsPerRound; ++call) {
      // The sides take turns going first.
      const int first = static_cast<int>((f.next + call) % kSides);
      for (int turn = 0; turn < kSides; ++turn) {
        const Side side = static_cast<Side>((first + turn) % kSides);
        const double t = TimeCall(f, side, f.next + call);
        if (t < 0) {
          state.SkipWithError(side == kOurs ? "print failed" : "zint failed");
          return;
        }
        ns[side] += t;
      }
    }
    f.next += kCallsPerRound;
    // libzint alone, for the table: the same data again, without a page.
    double zintOnly = 0;
    for (int call = 0; call < kCallsPerRound; ++call) {
      const double start = NowNs();
      ZintPrint(*f.symbology, f.zint, f.zintData[static_cast<size_t>((f.next + call) % kVariants)], nullptr, 0, 0);
      zintOnly += NowNs() - start;
    }
    f.ratios.push_back(ns[kOurs] / ns[kZint]);
    f.floorRatios.push_back(ns[kOurs] / ns[kFloor]);
    f.oursUs.push_back(ns[kOurs] / kCallsPerRound / 1e3);
    f.zintWriteUs.push_back(ns[kZint] / kCallsPerRound / 1e3);
    f.zintUs.push_back(zintOnly / kCallsPerRound / 1e3);
    f.floorUs.push_back(ns[kFloor] / kCallsPerRound / 1e3);
    state.SetIterationTime(ns[kOurs] / kCallsPerRound / 1e9);
  }
}

// ---------------------------------------------------------------------------------------------
// Statistics and the table

// The q-quantile with linear interpolation between neighbours.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t low = static_cast<size_t>(at);
  const size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

// Child-process rows: per symbology, one vector of samples per position (the first print has
// one position; the clipboard row ten).
std::map<std::string, std::vector<std::vector<double>>> g_firstPrints, g_clipboardCalls;

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const int dpi : kResolutions) {
      bool header = false;
      for (const Symbology& s : kSymbologies) {
        auto it = g_families.find(FamilyKey(s, dpi));
        if (it == g_families.end() || it->second.ratios.empty()) continue;
        const Family& f = it->second;
        if (!header) {
          std::printf("\n%d dpi, A4 page %d x %d px\n%-12s %9s %9s %9s %9s %19s %19s %6s %19s\n", dpi, A4WidthPx(dpi),
                      A4HeightPx(dpi), "family", "ours us", "zint us", "z+page us", "floor us", "ours/(z+page)",
                      "ours/floor", "rounds", "px ours / zint");
          header = true;
        }
        std::printf("%-12s %9.2f %9.2f %9.2f %9.2f %6.2fx [%4.2f-%4.2f] %6.2fx [%4.2f-%4.2f] %6zu %4ldx%-4ld/%4dx%-4d\n",
                    s.name, Quantile(f.oursUs, 0.5), Quantile(f.zintUs, 0.5), Quantile(f.zintWriteUs, 0.5),
                    Quantile(f.floorUs, 0.5), Quantile(f.ratios, 0.5), Quantile(f.ratios, 0.25),
                    Quantile(f.ratios, 0.75), Quantile(f.floorRatios, 0.5), Quantile(f.floorRatios, 0.25),
                    Quantile(f.floorRatios, 0.75), f.ratios.size(), static_cast<long>(f.box.right - f.box.left),
                    static_cast<long>(f.box.bottom - f.box.top), f.zintWidth, f.zintHeight);
      }
    }
    std::printf("(a whole A4 page blanked before every call, outside the clock; new data on every call; the\n"
                " sides take turns, %d calls of each per round; wall time per symbol on the pinned processors,\n"
                " medians over the rounds. zint = libzint alone; z+page = libzint and a plain loop writing its\n"
                " bitmap into a page-sized buffer blanked like ours; floor = a memset of our symbol's rows on\n"
                " that page. Ratios per round: median [p25-p75]. Target: ours/(z+page) <= 0.8; linear symbols\n"
                " ours/floor <= 1.5 at 300 and 600 dpi)\n",
                kCallsPerRound);
    PrintChildRows("clipboard", g_clipboardCalls,
                   "ms wall time of each of the first ten clipboard prints of a process (after one page print\n"
                   " that set the library up): median [p25-p75] over the processes");
    PrintChildRows("first print", g_firstPrints, "ms wall time of the first print call of a fresh process: median [p25-p75]");
  }

 private:
  static void PrintChildRows(const char* what, const std::map<std::string, std::vector<std::vector<double>>>& rows,
                             const char* note) {
    if (rows.empty()) return;
    std::printf("\n");
    for (const auto& [name, positions] : rows) {
      std::printf("%s %-8s", what, name.c_str());
      for (const std::vector<double>& samples : positions)
        std::printf(" %.3f [%.3f-%.3f]", Quantile(samples, 0.5), Quantile(samples, 0.25), Quantile(samples, 0.75));
      std::printf("  (%zu processes)\n", positions.empty() ? size_t{0} : positions[0].size());
    }
    std::printf("(%s)\n", note);
  }
};

// ---------------------------------------------------------------------------------------------
// Child processes

const Symbology* FindSymbology(const std::string& name) {
  for (const Symbology& s : kSymbologies)
    if (name == s.name) return &s;
  return nullptr;
}

bool LoadLibrary() {
  HMODULE library = LoadLibraryA("barcode");
  if (!library) {
    std::fprintf(stderr, "libbarcode.so not found\n");
    return false;
  }
  g_print = reinterpret_cast<BarcodePrintProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "BarcodePrint")));
  g_printCB = reinterpret_cast<BarcodePrintCBProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "BarcodePrintCB")));
  return g_print && g_printCB;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The child's side of a first-print sample: the process loads the library, makes a label page
// and prints one symbol; it writes the milliseconds of that print call. With marks, lines on
// stderr enclose the call, so that a system-call trace can pick out the call's own.
int FirstPrintChild(const char* name, bool marks) {
  const Symbology* s = FindSymbology(name);
  if (!s || !LoadLibrary()) return 1;
  HDC page = QuellorCreateImageDC(kLabelWidthPx, kLabelHeightPx, kChildDpi, kChildDpi);
  const std::string request = RequestText(*s, getpid());
  PrintRequestItem item = ItemOf(request, 60, 300);
  if (marks) std::fputs("first print begins\n", stderr);
  const auto start = std::chrono::steady_clock::now();
  const int result = g_print(page, &item);
  const double ms = MillisecondsSince(start);
  if (marks) std::fputs("first print ends\n", stderr);
  std::printf("%.4f\n", ms);
  DeleteDC(page);
  return result == 1 ? 0 : 1;
}

// The child's side of a clipboard sample: one page print sets the library up, then ten
// clipboard prints of new data; it writes their milliseconds on one line.
int ClipboardChild(const char* name) {
  const Symbology* s = FindSymbology(name);
  if (!s || !LoadLibrary()) return 1;
  HDC page = QuellorCreateImageDC(kLabelWidthPx, kLabelHeightPx, kChildDpi, kChildDpi);
  const std::string setup = RequestText(*s, getpid());
  PrintRequestItem setupItem = ItemOf(setup, 60, 300);
  if (g_print(page, &setupItem) != 1) return 1;
  for (int i = 1; i <= 10; ++i) {
    const std::string request = RequestText(*s, getpid() + i);
    PrintRequestItem item = ItemOf(request, 60, 300);
    const auto start = std::chrono::steady_clock::now();
    if (g_printCB(page, &item, 1, kChildDpi, kChildDpi) != 1) return 1;
    std::printf("%.4f ", MillisecondsSince(start));
  }
  std::printf("\n");
  DeleteDC(page);
  return 0;
}

// Runs this program as a child with the given mode and symbology; its output, or "" on failure.
std::string RunChild(const char* mode, const char* name) {
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* self = "/proc/self/exe";
  char* args[] = {const_cast<char*>(self), const_cast<char*>(mode), const_cast<char*>(name), nullptr};
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; spawned && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s %s failed\n", mode, name);
    return "";
  }
  return text;
}

// Samples of a child mode: processes of the symbologies taking turns, after one warm-up process
// so that the disk caches hold what every later one reads.
void MeasureChildren(const char* mode, const std::vector<const char*>& names, int processes,
                     std::map<std::string, std::vector<std::vector<double>>>* rows) {
  RunChild(mode, names[0]);
  for (int i = 0; i < processes; ++i) {
    for (const char* name : names) {
      std::istringstream values(RunChild(mode, name));
      std::vector<std::vector<double>>& positions = (*rows)[name];
      size_t k = 0;
      for (double v; values >> v; ++k) {
        if (positions.size() <= k) positions.resize(k + 1);
        positions[k].push_back(v);
      }
    }
  }
}

// Takes "--name=N" out of the arguments; the default when it is not there.
int TakeOption(int* argc, char** argv, const char* name, int fallback) {
  const size_t length = std::strlen(name);
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], name, length) != 0 || argv[i][length] != '=') continue;
    const int value = std::atoi(argv[i] + length + 1);
    std::copy(argv + i + 1, argv + *argc + 1, argv + i);
    --*argc;
    return value;
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QUELLOR_SYSDIR", QUELLOR_BINARY_DIR "/share/quellor", 0);
  if (argc >= 3 && std::strcmp(argv[1], "--first-print") == 0)
    return FirstPrintChild(argv[2], argc >= 4 && std::strcmp(argv[3], "--marks") == 0);
  if (argc == 3 && std::strcmp(argv[1], "--clipboard-calls") == 0) return ClipboardChild(argv[2]);
  // A Windows directory of the run's own (unless one is given), removed at the end.
  char windir[] = "/tmp/quellor-bench-XXXXXX";
  const bool ownWindir = std::getenv("QUELLOR_WINDIR") == nullptr;
  if (ownWindir) {
    if (!mkdtemp(windir)) return 1;
    setenv("QUELLOR_WINDIR", windir, 1);
  }
  struct RemoveWindir {
    const char* dir;
    ~RemoveWindir() {
      std::error_code ignored;
      if (dir) std::filesystem::remove_all(dir, ignored);
    }
  } removeWindir{ownWindir ? windir : nullptr};
  // The clipboard file beside the run's other files, on a disk as a user's would be.
  const std::string clipboard = std::string(std::getenv("QUELLOR_WINDIR")) + "/clipboard.bmp";
  setenv("QUELLOR_CLIPBOARD", clipboard.c_str(), 1);

  // Processes for the child rows (0: none, as when profiling the rounds), and rounds per family
  // in each repetition of its benchmark.
  const int firstPrints = TakeOption(&argc, argv, "--first_prints", 9);
  const int clipboardProcesses = TakeOption(&argc, argv, "--clipboard_processes", 9);
  const int rounds = TakeOption(&argc, argv, "--rounds", 4);
  if (firstPrints > 0) MeasureChildren("--first-print", {"Code128", "QRCode"}, firstPrints, &g_firstPrints);
  if (clipboardProcesses > 0) MeasureChildren("--clipboard-calls", {"Code128"}, clipboardProcesses, &g_clipboardCalls);

  if (!LoadLibrary()) return 1;
  for (const int dpi : kResolutions) {
    for (const Symbology& s : kSymbologies) {
      benchmark::RegisterBenchmark(("Round/" + FamilyKey(s, dpi)).c_str(), BM_Round, &s, dpi)
          ->Iterations(std::max(rounds, 1))
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (auto& [dpi, page] : g_ourPages) DeleteDC(page.dc);
  return 0;
}
