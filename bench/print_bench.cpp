// Time per symbol through the full print path (library loaded as a host loads it, 300-dpi page
// DC) against libzint encoding and rasterising the same data at the same module size.
//
// Every iteration prints new data, as a host prints a different label each time, and starts
// from the same blank page. Two further rows: a clipboard print, and the first print call of
// a fresh process (each sample is a child process of this program).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zint.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "barcode/frontend/barcode.h"
#include "platform/win32.h"

extern char** environ;

namespace {

constexpr int kDpi = 300;
constexpr int kModulePx = 3;   // S1=6 at the 600-dpi reference resolution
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
    {"DataMatrix", "DM", "Lot #### / 2026-12-17 / Quellor bench 40", BARCODE_DATAMATRIX,
     "Lot #### / 2026-12-17 / Quellor bench 40"},
    // 50 characters at level M: version 4, 33 modules of 3 pixels (330 mil at 300 dpi).
    {"QRCode", "QR", "https://quellor.example/item/####?lot=2026-12-17-A", BARCODE_QRCODE,
     "https://quellor.example/item/####?lot=2026-12-17-A", "QRL=M,B=330mil", 2},
    {"PDF417", "PDF417", "Quellor PDF417 bench: lot 20261217, box ####, ABCDEFGHIJKLMN",
     BARCODE_PDF417, "Quellor PDF417 bench: lot 20261217, box ####, ABCDEFGHIJKLMN", "", 2, 0, true},
    {"MicroPDF417", "PDF417M", "Quellor MicroPDF417 lot 2026 ####", BARCODE_MICROPDF417,
     "Quellor MicroPDF417 lot 2026 ####", "", 0, 0, true},
    // The shipment fields ride in the request code; the data stays empty.
    {"MaxiCode",
     "MC,MCPC=152382802,MCCC=840,MCCS=001,MCTR=1Z1234####,MCSN=12345A,MCJD=089,MCPN=1,MCPT=1,"
     "MCPW=10,MCAV=Y,MCAD=MAIN,MCCI=PITTSBURGH,MCST=PA",
     "", BARCODE_MAXICODE,
     "[)>\x1e" "01\x1d" "961Z1234####\x1dUPSN\x1d" "12345A\x1d" "089\x1d\x1d" "1/1\x1d" "10\x1dY\x1d"
     "MAIN\x1dPITTSBURGH\x1dPA\x1e\x04", "", 2},
    // Five rows of 3 mm: as tall as the linear symbols.
    {"Code16K", "C16K", "Quellor-16K/20-##@@", BARCODE_CODE16K, "Quellor-16K/20-##@@", "", 0, 3},
    {"Code49", "C49", "Quellor-49/20-##@@", BARCODE_CODE49, "Quellor-49/20-##@@", "", 0, 3},
};

// Data of so many iterations is made before the clock runs; the benchmarks go round them.
constexpr long kVariants = 4096;

// Pages: a 100 x 50 mm label, as label printers take them, and a full A4 sheet.
struct PageSize {
  const char* name;
  int widthPx, heightPx;
};
const PageSize kPages[] = {{"label", 1181, 591}, {"A4", 2480, 3508}};

BarcodePrintProc g_print = nullptr;
BarcodePrintCBProc g_printCB = nullptr;
HDC g_pages[2] = {};
// The part of a page that the symbols can reach (they stand at kX, kY).
constexpr int kX = 60, kY = 300;
constexpr int kReachPx = 1200;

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

PrintRequestItem ItemOf(const std::string& request) {
  PrintRequestItem item{};
  item.structVersion = 3;
  item.x = kX;
  item.y = kY;
  item.text = request.c_str();
  item.textLength = static_cast<int32_t>(request.size());
  return item;
}

RECT Reach(HDC page) {
  return RECT{0, 0, std::min(GetDeviceCaps(page, HORZRES), kReachPx), std::min(GetDeviceCaps(page, VERTRES), kReachPx)};
}

void Blank(HDC page, const RECT& r) { PatBlt(page, r.left, r.top, r.right - r.left, r.bottom - r.top, WHITENESS); }

// The pixels that a symbology's prints cover (the ink box of a few of them, with a margin):
// only they are made blank again, so that the page memory that an iteration finds in the
// processor's caches is its own symbol's, as on a page that a host fills label by label.
RECT InkBox(const Symbology& s) {
  static std::map<const Symbology*, RECT> boxes;
  if (auto it = boxes.find(&s); it != boxes.end()) return it->second;
  HDC page = g_pages[0];
  const RECT reach = Reach(page);
  Blank(page, reach);
  for (long i = 0; i < 16; ++i) {
    const std::string request = RequestText(s, i * 7919);
    PrintRequestItem item = ItemOf(request);
    g_print(page, &item);
  }
  RECT box{reach.right, reach.bottom, reach.left, reach.top};
  for (int y = reach.top; y < reach.bottom; ++y) {
    for (int x = reach.left; x < reach.right; ++x) {
      if (GetPixel(page, x, y) == RGB(255, 255, 255)) continue;
      box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
    }
  }
  Blank(page, reach);
  constexpr int kMargin = 8;
  box = RECT{std::max<LONG>(box.left - kMargin, 0), std::max<LONG>(box.top - kMargin, 0),
             std::min<LONG>(box.right + kMargin, reach.right), std::min<LONG>(box.bottom + kMargin, reach.bottom)};
  return boxes[&s] = box;
}

// Both sides stop the clock once per iteration, so that its cost falls on both alike.
void BM_Quellor(benchmark::State& state, const Symbology* s, int page) {
  const std::vector<std::string> requests = Variants(*s, false);
  HDC dc = g_pages[page];
  const RECT box = InkBox(*s);
  long iteration = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Blank(dc, box);
    state.ResumeTiming();
    PrintRequestItem item = ItemOf(requests[static_cast<size_t>(iteration++ % kVariants)]);
    if (g_print(dc, &item) != 1) {
      state.SkipWithError("print failed");
      break;
    }
  }
}

// The symbol as a 300-dpi bitmap on the clipboard (a complete file that other programs read).
void BM_QuellorClipboard(benchmark::State& state, const Symbology* s) {
  const std::vector<std::string> requests = Variants(*s, false);
  long iteration = 0;
  for (auto _ : state) {
    state.PauseTiming();
    state.ResumeTiming();
    PrintRequestItem item = ItemOf(requests[static_cast<size_t>(iteration++ % kVariants)]);
    if (g_printCB(g_pages[0], &item, 1, kDpi, kDpi) != 1) {
      state.SkipWithError("clipboard print failed");
      break;
    }
  }
}

void BM_Zint(benchmark::State& state, const Symbology* s) {
  const std::vector<std::string> data = Variants(*s, true);
  long iteration = 0;
  for (auto _ : state) {
    state.PauseTiming();
    state.ResumeTiming();
    const std::string& d = data[static_cast<size_t>(iteration++ % kVariants)];
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = s->zintSymbology;
    symbol->scale = kModulePx / 2.0f;  // zint rasterises 2 pixels per module at scale 1
    symbol->height = static_cast<float>(kBarHeightMm * kDpi * 10 / 254) / kModulePx;
    symbol->show_hrt = 1;
    if (s->zintSymbology == BARCODE_MAXICODE) {
      // Mode 2 with the same primary fields; at scale 1 its hexagons fill 300 x 300 pixels,
      // as ours do at 300 dpi.
      std::strcpy(symbol->primary, "152382802840001");
      symbol->scale = 1.0f;
    }
    if (s->zintOption1) symbol->option_1 = s->zintOption1;
    if (s->zintRowHeight) symbol->height = 0;
    int error = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(d.data()),
                                           static_cast<int>(d.size()), 0);
    benchmark::DoNotOptimize(symbol->bitmap);
    ZBarcode_Delete(symbol);
    if (error >= ZINT_ERROR) {
      state.SkipWithError("zint failed");
      break;
    }
  }
}

// Prints both CPU times per symbology and their ratio: the median over the repetitions when the
// benchmark runs with --benchmark_repetitions (their names then carry "/repeats:N", so runs are
// keyed by the name they were registered with).
// First print calls of fresh processes, by symbology: milliseconds, wall time.
std::map<std::string, std::vector<double>> g_firstPrints;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Prints both CPU times per symbology and their ratio: the median over the repetitions when the
// benchmark runs with --benchmark_repetitions (their names then carry "/repeats:N", so runs are
// keyed by the name they were registered with). The clipboard row is wall time: writing the
// file waits for the disk, not for the processor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      const bool wall = name.rfind("Clipboard/", 0) == 0;
      const double time = wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      if (run.run_type == Run::RT_Iteration)
        samples_[name].push_back(time);
      else if (run.aggregate_name == "median")  // all there is with --benchmark_report_aggregates_only
        medians_[name] = time;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-20s %14s %14s %10s\n", "symbology, page", "quellor (us)", "libzint (us)",
                "ratio");
    times_ = medians_;
    for (auto& [name, samples] : samples_) times_[name] = Median(samples);
    for (const PageSize& page : kPages) {
      for (const Symbology& s : kSymbologies) {
        auto q = times_.find(std::string("Quellor/") + page.name + "/" + s.name);
        auto z = times_.find(std::string("Zint/") + s.name);
        if (q == times_.end() || z == times_.end()) continue;
        // Both runs use the same time unit (microseconds).
        std::printf("%-20s %14.2f %14.2f %9.2fx\n",
                    (std::string(s.name) + " " + page.name).c_str(), q->second, z->second,
                    q->second / z->second);
      }
    }
    std::printf("(CPU time per symbol, medians over the repetitions: steadier than wall time on a busy\n"
                " machine; ratio = quellor / libzint, below 1 is faster than libzint)\n");
    for (const auto& [name, time] : times_)
      if (name.rfind("Clipboard/", 0) == 0)
        std::printf("%-20s %14.2f us wall time per clipboard print\n", name.substr(10).c_str(), time);
    for (const auto& [name, times] : g_firstPrints)
      std::printf("first print %-8s %9.3f ms (median of %zu fresh processes; fastest %.3f ms)\n", name.c_str(),
                  Median(times), times.size(), times.empty() ? 0.0 : *std::min_element(times.begin(), times.end()));
  }

 private:
  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, double> medians_;
  std::map<std::string, double> times_;
};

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

// The child's side of a first-print sample: the process loads the library, makes a label page
// and prints one symbol; it writes the milliseconds of that print call.
int FirstPrintChild(const char* name) {
  const Symbology* s = FindSymbology(name);
  if (!s || !LoadLibrary()) return 1;
  HDC page = QuellorCreateImageDC(kPages[0].widthPx, kPages[0].heightPx, kDpi, kDpi);
  const std::string request = RequestText(*s, getpid());
  PrintRequestItem item = ItemOf(request);
  const auto start = std::chrono::steady_clock::now();
  const int result = g_print(page, &item);
  const auto stop = std::chrono::steady_clock::now();
  std::printf("%.4f\n", std::chrono::duration<double, std::milli>(stop - start).count());
  DeleteDC(page);
  return result == 1 ? 0 : 1;
}

// First prints of fresh processes, the symbologies taking turns.
void MeasureFirstPrints(const char* self, int samples) {
  const char* names[] = {"Code128", "QRCode"};
  for (int i = 0; i < samples; ++i) {
    for (const char* name : names) {
      int out[2];
      if (pipe(out) != 0) return;
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, out[0]);
      char* args[] = {const_cast<char*>(self), const_cast<char*>("--first-print"), const_cast<char*>(name), nullptr};
      pid_t pid = 0;
      const bool spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ) == 0;
      posix_spawn_file_actions_destroy(&actions);
      close(out[1]);
      char text[64] = {};
      size_t got = 0;
      for (ssize_t n; spawned && got < sizeof text - 1 && (n = read(out[0], text + got, sizeof text - 1 - got)) > 0;)
        got += static_cast<size_t>(n);
      close(out[0]);
      int status = 0;
      if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "first print of %s failed\n", name);
        return;
      }
      g_firstPrints[name].push_back(std::atof(text));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--first-print") == 0) return FirstPrintChild(argv[2]);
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
  setenv("QUELLOR_SYSDIR", QUELLOR_BINARY_DIR "/share/quellor", 0);
  // The clipboard file beside the run's other files, on a disk as a user's would be.
  const std::string clipboard = std::string(std::getenv("QUELLOR_WINDIR")) + "/clipboard.bmp";
  setenv("QUELLOR_CLIPBOARD", clipboard.c_str(), 1);

  // --first_prints=N: samples of the first print (0: none, as when profiling the others).
  int firstPrints = 9;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--first_prints=", 15) != 0) continue;
    firstPrints = std::atoi(argv[i] + 15);
    std::copy(argv + i + 1, argv + argc + 1, argv + i);
    --argc;
    break;
  }
  if (firstPrints > 0) {
    // One warm-up process first: the disk caches then hold what every later one reads.
    MeasureFirstPrints("/proc/self/exe", 1);
    g_firstPrints.clear();
    MeasureFirstPrints("/proc/self/exe", firstPrints);
  }

  if (!LoadLibrary()) return 1;
  for (int i = 0; i < 2; ++i) {
    g_pages[i] = QuellorCreateImageDC(kPages[i].widthPx, kPages[i].heightPx, kDpi, kDpi);
    Blank(g_pages[i], Reach(g_pages[i]));
  }

  for (const Symbology& s : kSymbologies) {
    for (int page = 0; page < 2; ++page) {
      benchmark::RegisterBenchmark(
          (std::string("Quellor/") + kPages[page].name + "/" + s.name).c_str(), BM_Quellor, &s,
          page)
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark((std::string("Zint/") + s.name).c_str(), BM_Zint, &s)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("Clipboard/Code128", BM_QuellorClipboard, FindSymbology("Code128"))
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (HDC page : g_pages) DeleteDC(page);
  return 0;
}
