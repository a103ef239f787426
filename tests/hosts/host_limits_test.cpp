// What a print host can rely on whatever it is given: sizes far beyond any symbol, files far
// beyond their kind's size, a FIFO as the library or the request file, repeated loading. Each
// print runs in a process of its own under a memory and a time limit of the test's own, so that
// a print that takes without bound fails the test instead of the machine.
#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "barcode/frontend/barcode.h"
#include "platform/win32.h"
#include "support/run_command.h"
#include "support/test_folders.h"

extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

namespace fs = std::filesystem;

testsupport::TestFolders g_folders("host-limits");

#if defined(__SANITIZE_ADDRESS__)
const std::string kMemoryLimit;  // the sanitizer needs its address space
#else
const std::string kMemoryLimit = "ulimit -v 1000000; ";  // 1 GB: far above a print, far below the faults
#endif

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Outcome {
  int status;
  std::string out;  // stdout and stderr
};

// A command under the memory limit, killed after `seconds` (status 137).
Outcome Limited(const std::string& command, int seconds) {
  Outcome r{-1, ""};
  r.status = testsupport::RunCommand(kMemoryLimit + "timeout -s KILL " + std::to_string(seconds) + " " + command, &r.out);
  return r;
}

// bcprint with a Windows folder of its own (profiles, registry store, font matches, clipboard).
Outcome Bcprint(const std::string& windows, const std::string& args, int seconds = 20) {
  return Limited("env QUELLOR_WINDIR=" + Quote(windows) + " QUELLOR_SYSDIR='" QUELLOR_BINARY_DIR "/share/quellor'" +
                     " XDG_CACHE_HOME=" + Quote(windows + "/cache") + " QUELLOR_CLIPBOARD=" +
                     Quote(windows + "/clipboard.bmp") + " " + Quote(QUELLOR_BINARY_DIR "/bin/bcprint") + " " + args,
                 seconds);
}

std::string NewFolder(const std::string& name) {
  const std::string dir = g_folders.dir() + "/" + name;
  fs::create_directories(dir);
  return dir;
}

bool HaveReader() {
  std::string out;
  return testsupport::RunCommand("command -v ZXingReader", &out) == 0;
}

// The text ZXingReader reads from an image, "" when none.
std::string Decode(const std::string& png) {
  std::string out;
  testsupport::RunCommand("ZXingReader " + Quote(png), &out);
  const size_t at = out.find("Text:");
  if (at == std::string::npos) return "";
  const size_t open = out.find('"', at), close = out.find('"', open + 1);
  return out.substr(open + 1, close - open - 1);
}

const char kWarning[] = "reaches beyond the page";

// The most memory any process that this one waited for has taken, in kilobytes.
long PeakChildKb() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

// A clipboard symbol whose bitmap no platform bitmap can hold is refused before anything of it
// is drawn or held: at once, and in the memory of a print.
TEST(HostLimits, ClipboardBitmapBeyondWhatThePlatformMakesIsRefusedAtOnce) {
  const std::string dir = NewFolder("clipboard");
  const struct {
    const char* resolution;
    const char* request;
  } cases[] = {
      {"300,100000000", "C=MC,MCPC=123456789,MCCC=840,MCCS=001,D=x"},
      {"1000000000,1000000000", "C=ZIP,D=12345"},
      // Bitmaps within the memory limit, too large for the platform all the same.
      {"300,15000000", "C=MC,MCPC=123456789,MCCC=840,MCCS=001,D=x"},
      {"20000,1500000", "C=ZIP,D=12345"},
  };
  for (const auto& c : cases) {
    const Outcome r = Bcprint(dir, std::string("--clipboard ") + c.resolution + " " + Quote(c.request));
    EXPECT_EQ(r.status, 1) << c.resolution << " " << c.request << (r.status == 137 ? ": did not return\n" : "\n")
                           << r.out;
    EXPECT_NE(r.out.find("-20: Bitmap creation error"), std::string::npos) << c.resolution << "\n" << r.out;
  }
  EXPECT_LT(PeakChildKb(), 300 * 1024) << "a refused bitmap was drawn";
  const Outcome fine = Bcprint(dir, "--clipboard 300,300 'C=MC,MCPC=123456789,MCCC=840,MCCS=001,D=x'");
  EXPECT_EQ(fine.status, 0) << fine.out;
}

// Negative resolutions make no bitmap; the entry answers at once.
TEST(HostLimits, ClipboardRefusesNegativeResolutions) {
  HMODULE module = LoadLibraryA(QUELLOR_BINARY_DIR "/lib/libbarcode.so");
  ASSERT_NE(module, nullptr);
  auto printCB = reinterpret_cast<BarcodePrintCBProc>(reinterpret_cast<void (*)()>(GetProcAddress(module, "BarcodePrintCB")));
  ASSERT_NE(printCB, nullptr);
  HDC page = QuellorCreateImageDC(100, 100, 300, 300);
  const int resolutions[][2] = {{-300, 300}, {300, -1}, {INT_MIN, INT_MIN}};
  for (const auto& res : resolutions)
    for (const std::string request : {"C=128,A=0,H=10,d=x", "C=MC,MCPC=123456789,MCCC=840,MCCS=001,D=x"}) {
      PrintRequestItem item{};
      item.text = request.c_str();
      item.textLength = static_cast<int32_t>(request.size());
      EXPECT_EQ(printCB(page, &item, 1, res[0], res[1]), 0) << res[0] << "," << res[1] << " " << request;
      EXPECT_STREQ(item.errorText ? item.errorText : "", "-20: Bitmap creation error\n") << res[0] << "," << res[1];
    }
  DeleteDC(page);
  FreeLibrary(module);
}

// A profile, the registry store, the translation file or the font matches grown to 2 GB (a
// sparse file) are not read: the print takes the defaults, as without the file, and the file
// stays as it was.
TEST(HostLimits, HugeFilesAreTakenForUnreadableOnes) {
  const struct {
    const char* where;  // below the Windows folder
    bool kept;          // left as it is (the font matches are a cache, made anew)
  } files[] = {
      {"barcode.ini", true},  {"win.ini", true}, {"registry.dat", true}, {"Barcode.dat", true},
      {"cache/quellor/font-matches", false},
  };
  constexpr uintmax_t kHuge = uintmax_t{2} << 30;
  int n = 0;
  for (const auto& file : files) {
    const std::string windows = NewFolder("huge" + std::to_string(n++));
    const std::string path = windows + "/" + file.where;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path).close();
    fs::resize_file(path, kHuge);  // sparse: no disk taken
    const std::string png = windows + "/page.png";
    const Outcome r = Bcprint(windows, "--page 100x40 --at 60,400 -o " + Quote(png) + " 'C=128,A=1,H=10,S1=8,d=HUGE 42'");
    EXPECT_EQ(r.status, 0) << file.where << (r.status == 137 ? ": did not return\n" : "\n") << r.out;
    EXPECT_EQ(r.out.find("rror"), std::string::npos) << file.where << "\n" << r.out;
    if (r.status == 0 && HaveReader()) {
      EXPECT_EQ(Decode(png), "HUGE 42") << file.where;
    }
    if (file.kept) {
      EXPECT_EQ(fs::file_size(path), kHuge) << file.where;
    }
  }
}

// A registry store within its bound is read in the time of a print, whatever it holds: many
// keys, many values of one key, a key nested far deeper than a registry goes. The print takes
// what it needs from the store, and the process ends as it should.
TEST(HostLimits, RegistryStoreWithinItsBoundIsReadAtOnce) {
  constexpr size_t kBound = size_t{4} << 20;
  // The header, head, as many lines as fit and tail: a store of the bound's size.
  const auto fill = [](const std::string& head, const std::function<std::string(size_t)>& line,
                       const std::string& tail = "") {
    std::string text = "QUELLOR REGISTRY 1\n" + head;
    for (size_t i = 0;; ++i) {
      const std::string next = line(i);
      if (text.size() + next.size() + tail.size() > kBound) return text + tail;
      text += next;
    }
  };
  const struct {
    const char* name;
    std::string text;
  } stores[] = {
      {"keys", fill("", [](size_t i) { return "[HKEY_CURRENT_USER\\Software\\k" + std::to_string(i) + "]\n"; })},
      {"values", fill("[HKEY_CURRENT_USER\\Software\\Many]\n",
                      [](size_t i) { return "\"v" + std::to_string(i) + "\"=dword:00000001\n"; })},
      {"deep", fill("[HKEY_CURRENT_USER", [](size_t) { return std::string("\\x"); }, "]\n")},
  };
  for (const auto& store : stores) {
    const std::string windows = NewFolder(std::string("store-") + store.name);
    std::ofstream(windows + "/registry.dat", std::ios::binary) << store.text;
    ASSERT_LE(fs::file_size(windows + "/registry.dat"), kBound) << store.name;
    const std::string png = windows + "/page.png";
    const Outcome r = Bcprint(windows, "--page 100x40 --at 60,400 -o " + Quote(png) + " 'C=128,A=1,H=10,S1=8,d=STORE 7'");
    EXPECT_EQ(r.status, 0) << store.name << (r.status == 137 ? ": did not return\n" : "\n") << r.out;
    if (r.status == 0 && HaveReader()) {
      EXPECT_EQ(Decode(png), "STORE 7") << store.name;
    }
  }
}

// What is named as the library and is no file is refused at once, as a folder is.
TEST(HostLimits, LibraryThatIsNoFileIsRefusedAtOnce) {
  const std::string dir = NewFolder("library");
  ASSERT_EQ(::mkfifo((dir + "/libbarcode.so").c_str(), 0600), 0);
  fs::create_directories(dir + "/zero");
  fs::create_symlink("/dev/zero", dir + "/zero/libbarcode.so");
  for (const std::string& library : {dir + "/libbarcode.so", dir + "/zero/libbarcode.so", dir + "/barcode.dll"}) {
    const Outcome r = Bcprint(dir, "--library " + Quote(library) + " d=1");
    EXPECT_EQ(r.status, 1) << library << (r.status == 137 ? ": did not return\n" : "\n") << r.out;
    EXPECT_NE(r.out.find("not a regular file"), std::string::npos) << library << "\n" << r.out;
  }
}

// A request file's line is a request: longer than the library takes is refused, with the
// line's number, and a file without line ends (a device) is not read without end.
TEST(HostLimits, RequestFileLinesAreBounded) {
  const std::string dir = NewFolder("request-file");
  const std::string head = "C=128,d=";
  const std::string longest = head + std::string(3000 - head.size(), 'x');
  std::ofstream(dir + "/longest.txt") << "# a comment\n" << longest << "\r\n";
  std::ofstream(dir + "/longer.txt") << "C=128,d=1\n" << longest << "x\n";
  const struct {
    std::string file;
    int status;
    const char* output;
  } cases[] = {
      {"/dev/zero", 2, "/dev/zero: line 1 is longer than 3000 bytes"},
      {dir + "/longer.txt", 2, "longer.txt: line 2 is longer than 3000 bytes"},
      // Taken as a request, which the library refuses for its data.
      {dir + "/longest.txt", 1, "Data too long"},
  };
  for (const auto& c : cases) {
    const Outcome r = Bcprint(dir, "-o " + Quote(dir + "/page.png") + " --file " + Quote(c.file));
    EXPECT_EQ(r.status, c.status) << c.file << (r.status == 137 ? ": did not return\n" : "\n") << r.out;
    EXPECT_NE(r.out.find(c.output), std::string::npos) << c.file << "\n" << r.out;
  }
}

size_t HeapInUse() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

// Loads the library, prints request followed by the cycle's number and unloads it, cycles
// times; what measure() counts may grow by allowed at most from the end of the warm cycles on.
template <typename Measure>
void PrintLoadCycles(int cycles, int warmCycles, const std::string& request, Measure measure, long long allowed,
                     const char* what) {
  HDC page = QuellorCreateImageDC(600, 600, 300, 300);
  long long warm = 0;
  for (int i = 0; i < cycles; ++i) {
    HMODULE module = LoadLibraryA(QUELLOR_BINARY_DIR "/lib/libbarcode.so");
    ASSERT_NE(module, nullptr);
    auto print = reinterpret_cast<BarcodePrintProc>(reinterpret_cast<void (*)()>(GetProcAddress(module, "BarcodePrint")));
    PrintRequestItem item{};
    const std::string text = request + std::to_string(i);
    item.x = 50;
    item.y = 500;
    item.text = text.c_str();
    item.textLength = static_cast<int32_t>(text.size());
    ASSERT_EQ(print(page, &item), 1) << item.errorText;
    FreeLibrary(module);
    if (i == warmCycles - 1) warm = static_cast<long long>(measure());
  }
  EXPECT_LE(static_cast<long long>(measure()) - warm, allowed) << cycles - warmCycles << " cycles kept " << what;
  DeleteDC(page);
}

// Runs this test program again with the environment given, for the named test alone.
void RunThisTestAlone(const std::string& environment, const std::string& test) {
  char self[PATH_MAX] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const Outcome r = Limited("env " + environment + " " + Quote(self) + " --gtest_filter=" + test, 60);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

// Loading, printing a QR Code and unloading, again and again, leaves nothing behind. Run in a
// fresh process of this program, where nothing else holds the library loaded.
TEST(HostLimits, UnloadingFreesWhatTheLibraryKept) {
  if (std::getenv("QUELLOR_UNLOAD_CYCLES")) {
    PrintLoadCycles(105, 5, "C=QR,B=20,d=CYCLE ", HeapInUse, 2ll << 20, "heap bytes");
    return;
  }
  RunThisTestAlone("QUELLOR_UNLOAD_CYCLES=1", "HostLimits.UnloadingFreesWhatTheLibraryKept");
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// With its log switched on, loading, printing and unloading again and again keeps no
// descriptor: the log is closed with the library. Run in a fresh process of this program with
// the Windows folder (named by QUELLOR_LOG_CYCLES) whose barcode.ini switches the log on.
TEST(HostLimits, UnloadingClosesTheLog) {
  if (const char* windows = std::getenv("QUELLOR_LOG_CYCLES")) {
    ::setenv("QUELLOR_WINDIR", windows, 1);
    PrintLoadCycles(60, 10, "C=128,d=LOG ", OpenDescriptors, 0, "descriptors");
    return;
  }
  const std::string windows = NewFolder("log-cycles");
  std::ofstream(windows + "/barcode.ini") << "[BarCode]\nLogEnabled=1\nLogFile=" << windows << "/barcode.log\n";
  RunThisTestAlone("QUELLOR_LOG_CYCLES=" + Quote(windows), "HostLimits.UnloadingClosesTheLog");
  std::ifstream log(windows + "/barcode.log");
  std::string first;
  EXPECT_TRUE(std::getline(log, first)) << "the log was not written";
}

// ITF-14 holds 14 digits: the 14th given stands in the check digit's place, which the symbol
// fills with its own (as EAN/UPC data with its check digit); longer data is refused.
TEST(HostLimits, Itf14TakesFourteenDigitsAndNoMore) {
  const std::string dir = NewFolder("itf14");
  const struct {
    const char* request;
    int status;
    const char* read;  // or the failure text
  } cases[] = {
      {"C=I14,D=12345678901231", 0, "12345678901231"},
      {"C=I14,D=12345678901239", 0, "12345678901231"},  // a wrong check digit is replaced
      {"C=I14,D=1234567890123", 0, "12345678901231"},
      {"C=I14,P=0,D=12345678901239", 0, "12345678901239"},  // without a check digit of its own
      {"C=I14,D=123456789012311", 1, "-9: Bar Code Generation error (data too long for this Barcode)"},
      {"C=I14,P=0,D=123456789012311", 1, "-9: Bar Code Generation error (data too long for this Barcode)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string png = dir + "/itf" + std::to_string(n++) + ".png";
    const Outcome r = Bcprint(dir, "--page 120x40 --at 60,400 -o " + Quote(png) + " " +
                                   Quote(std::string(c.request).insert(6, "A=0,H=10,S1=8,RA=30,")));
    EXPECT_EQ(r.status, c.status) << c.request << "\n" << r.out;
    if (c.status != 0) {
      EXPECT_NE(r.out.find(c.read), std::string::npos) << c.request << "\n" << r.out;
    } else if (HaveReader()) {
      EXPECT_EQ(Decode(png), c.read) << c.request;
    }
  }
}

// Without --at a symbol of the default size lies whole on the default page and reads back; one
// that reaches beyond the page is printed, and said to be cut.
TEST(HostLimits, DefaultPositionKeepsTheSymbolOnThePageAndACutOneIsSaid) {
  const std::string dir = NewFolder("position");
  const struct {
    const char* args;
    const char* request;
    const char* read;  // nullptr: cut, not read
  } cases[] = {
      {"", "C=DM,D=Hello", "Hello"},
      {"", "C=QR,D=Hello", "Hello"},
      {"", "C=MC,MCPC=123456789,MCCC=840,MCCS=001,D=HELLO", "123456789\x1D" "840\x1D" "001\x1DHELLO"},
      {"--map-mode twips", "C=QR,D=Hello", "Hello"},
      {"--at 100,100", "C=DM,D=Hello", nullptr},                     // above the page
      {"--at 2300,2000", "C=QR,D=Hello", nullptr},                   // past its right edge
      {"--map-mode twips --at 567,-200", "C=DM,D=Hello", nullptr},  // above the page in twips
      {"--page 100x40 --at 60,465", "C=128,A=1,H=10,S1=8,d=TEXT BELOW", nullptr},  // its text below the page
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string png = dir + "/page" + std::to_string(n++) + ".png";
    const Outcome r = Bcprint(dir, std::string(c.args) + " -o " + Quote(png) + " " + Quote(c.request));
    const std::string what = std::string(c.args) + " " + c.request;
    EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
    EXPECT_EQ(r.out.find(kWarning) != std::string::npos, c.read == nullptr) << what << "\n" << r.out;
    if (c.read && HaveReader()) {
      EXPECT_EQ(Decode(png), c.read) << what;
    }
  }
  // A document page is told the same.
  const Outcome pdf = Bcprint(dir, "--at 100,100 -o " + Quote(dir + "/cut.pdf") + " 'C=DM,D=Hello'");
  EXPECT_EQ(pdf.status, 0) << pdf.out;
  EXPECT_NE(pdf.out.find(kWarning), std::string::npos) << pdf.out;
}

}  // namespace
