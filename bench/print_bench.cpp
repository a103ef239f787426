// What a print host sees: the time of our print path (library loaded as a host loads it, a
// 300-dpi A4 page DC) against libzint encoding and rasterising the same data at the same module
// size, family by family.
//
// One round of a family: blank the whole page, time a block of prints, each of new data and at
// its own place on the page; blank the page again and time libzint on the same data. The sides
// take turns going first. Blanking stays outside the clock, so a block meets the page as a host's
// label does: memory not touched since the page was made. Each round gives one ratio (thread CPU
// time of our block over libzint's); the table shows their median and interquartile range.
//
// Two further rows come from fresh child processes of this program: the first ten clipboard
// prints of a process, and the first print call of a process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zint.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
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

// Data of so many calls is made before the clock runs; the rounds go round them.
constexpr long kVariants = 4096;
// Prints per timed block, each at its own place on the page.
constexpr int kBlock = 16;
// An A4 sheet at 300 dpi (35 MB: more than the processor's last-level cache).
constexpr int kPageWidthPx = 2480, kPageHeightPx = 3508;
// A label for the child processes' prints.
constexpr int kLabelWidthPx = 1181, kLabelHeightPx = 591;

BarcodePrintProc g_print = nullptr;
BarcodePrintCBProc g_printCB = nullptr;
HDC g_page = nullptr;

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

void BlankPage(HDC page) { PatBlt(page, 0, 0, GetDeviceCaps(page, HORZRES), GetDeviceCaps(page, VERTRES), WHITENESS); }

bool ZintPrint(const Symbology& s, const std::string& data) {
  zint_symbol* symbol = ZBarcode_Create();
  symbol->symbology = s.zintSymbology;
  symbol->scale = kModulePx / 2.0f;  // zint rasterises 2 pixels per module at scale 1
  symbol->height = static_cast<float>(kBarHeightMm * kDpi * 10 / 254) / kModulePx;
  symbol->show_hrt = 1;
  if (s.zintSymbology == BARCODE_MAXICODE) {
    // Mode 2 with the same primary fields; at scale 1 its hexagons fill 300 x 300 pixels, as
    // ours do at 300 dpi.
    std::strcpy(symbol->primary, "152382802840001");
    symbol->scale = 1.0f;
  }
  if (s.zintOption1) symbol->option_1 = s.zintOption1;
  if (s.zintRowHeight) symbol->height = 0;
  const int error = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<int>(data.size()), 0);
  benchmark::DoNotOptimize(symbol->bitmap);
  ZBarcode_Delete(symbol);
  return error < ZINT_ERROR;
}

double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// ---------------------------------------------------------------------------------------------
// Rounds

struct Family {
  const Symbology* symbology = nullptr;
  std::vector<std::string> requests, zintData;
  std::vector<POINT> places;  // where the prints of a block stand
  long next = 0;              // index of the next data
  // Per round: the ratio, and the time per symbol of both sides (microseconds).
  std::vector<double> ratios, oursUs, zintUs;
};

std::map<std::string, Family> g_families;

// The places of a block: a grid of cells as large as the ink of a few prints, with a margin.
std::vector<POINT> Places(const Symbology& s) {
  constexpr int kX = 100, kY = 400, kMargin = 16;
  BlankPage(g_page);
  for (long i = 0; i < 8; ++i) {
    const std::string request = RequestText(s, i * 7919);
    PrintRequestItem item = ItemOf(request, kX, kY);
    g_print(g_page, &item);
  }
  RECT box{kPageWidthPx, kPageHeightPx, 0, 0};
  for (int y = 0; y < kY + 1200; ++y) {
    for (int x = 0; x < kPageWidthPx; ++x) {
      if (GetPixel(g_page, x, y) == RGB(255, 255, 255)) continue;
      box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
    }
  }
  BlankPage(g_page);
  if (box.right <= box.left) box = RECT{kX, kY, kX + 1, kY + 1};
  const int pitchX = static_cast<int>(box.right - box.left) + kMargin;
  const int pitchY = static_cast<int>(box.bottom - box.top) + kMargin;
  const int columns = std::max(1, kPageWidthPx / pitchX), rows = std::max(1, kPageHeightPx / pitchY);
  std::vector<POINT> places;
  for (int i = 0; i < kBlock; ++i) {
    // Down the first column, then the next: every print of a block lands on memory of its own.
    const int column = (i / rows) % columns, row = i % rows;
    places.push_back(POINT{kX - box.left + kMargin / 2 + column * pitchX, kY - box.top + kMargin / 2 + row * pitchY});
  }
  return places;
}

Family& Prepare(const Symbology& s) {
  Family& f = g_families[s.name];
  if (f.symbology) return f;
  f.symbology = &s;
  f.requests = Variants(s, false);
  f.zintData = Variants(s, true);
  f.places = Places(s);
  for (long i = 0; i < 8; ++i) ZintPrint(s, f.zintData[static_cast<size_t>(i)]);  // libzint's first calls too
  return f;
}

// One block of prints, data from `first` on; the thread CPU nanoseconds, or a negative value
// when a print failed.
double TimeBlock(const Family& f, long first, bool ours) {
  const double start = ThreadCpuNs();
  for (int i = 0; i < kBlock; ++i) {
    const size_t k = static_cast<size_t>((first + i) % kVariants);
    if (ours) {
      PrintRequestItem item = ItemOf(f.requests[k], f.places[i].x, f.places[i].y);
      if (g_print(g_page, &item) != 1) return -1;
    } else if (!ZintPrint(*f.symbology, f.zintData[k])) {
      return -1;
    }
  }
  return ThreadCpuNs() - start;
}

// An iteration is one round; its manual time is our side's time per symbol.
void BM_Round(benchmark::State& state, const Symbology* s) {
  Family& f = Prepare(*s);
  for (auto _ : state) {
    const bool oursFirst = f.ratios.size() % 2 == 0;
    double ns[2] = {};  // ours, libzint
    for (int turn = 0; turn < 2; ++turn) {
      const bool ours = (turn == 0) == oursFirst;
      BlankPage(g_page);
      ns[ours ? 0 : 1] = TimeBlock(f, f.next, ours);
    }
    f.next += kBlock;
    if (ns[0] < 0 || ns[1] < 0) {
      state.SkipWithError(ns[0] < 0 ? "print failed" : "zint failed");
      break;
    }
    f.ratios.push_back(ns[0] / ns[1]);
    f.oursUs.push_back(ns[0] / kBlock / 1e3);
    f.zintUs.push_back(ns[1] / kBlock / 1e3);
    state.SetIterationTime(ns[0] / kBlock / 1e9);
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
    std::printf("\n%-12s %12s %12s %8s %17s %7s\n", "family", "quellor us", "libzint us", "ratio", "ratio p25-p75",
                "rounds");
    for (const Symbology& s : kSymbologies) {
      auto it = g_families.find(s.name);
      if (it == g_families.end() || it->second.ratios.empty()) continue;
      const Family& f = it->second;
      std::printf("%-12s %12.2f %12.2f %7.2fx %8.2f-%-8.2f %7zu\n", s.name, Quantile(f.oursUs, 0.5),
                  Quantile(f.zintUs, 0.5), Quantile(f.ratios, 0.5), Quantile(f.ratios, 0.25), Quantile(f.ratios, 0.75),
                  f.ratios.size());
    }
    std::printf("(whole A4 page blanked before every block of %d prints, outside the clock; new data on every\n"
                " call; thread CPU time per symbol, medians over the rounds; ratio = quellor / libzint per\n"
                " round, its median and interquartile range; below 1 is faster than libzint)\n",
                kBlock);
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
  HDC page = QuellorCreateImageDC(kLabelWidthPx, kLabelHeightPx, kDpi, kDpi);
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
  HDC page = QuellorCreateImageDC(kLabelWidthPx, kLabelHeightPx, kDpi, kDpi);
  const std::string setup = RequestText(*s, getpid());
  PrintRequestItem setupItem = ItemOf(setup, 60, 300);
  if (g_print(page, &setupItem) != 1) return 1;
  for (int i = 1; i <= 10; ++i) {
    const std::string request = RequestText(*s, getpid() + i);
    PrintRequestItem item = ItemOf(request, 60, 300);
    const auto start = std::chrono::steady_clock::now();
    if (g_printCB(page, &item, 1, kDpi, kDpi) != 1) return 1;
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
  const int rounds = TakeOption(&argc, argv, "--rounds", 20);
  if (firstPrints > 0) MeasureChildren("--first-print", {"Code128", "QRCode"}, firstPrints, &g_firstPrints);
  if (clipboardProcesses > 0) MeasureChildren("--clipboard-calls", {"Code128"}, clipboardProcesses, &g_clipboardCalls);

  if (!LoadLibrary()) return 1;
  g_page = QuellorCreateImageDC(kPageWidthPx, kPageHeightPx, kDpi, kDpi);
  for (const Symbology& s : kSymbologies) {
    benchmark::RegisterBenchmark((std::string("Round/") + s.name).c_str(), BM_Round, &s)
        ->Iterations(std::max(rounds, 1))
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  DeleteDC(g_page);
  return 0;
}
