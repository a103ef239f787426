// The library as a print host sees it: loaded at run time, entries bound by name; and bcprint,
// the print-host stand-in, driven from its command line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "barcode/frontend/barcode.h"
#include "platform/win32.h"
#include "support/test_folders.h"

namespace {

namespace fs = std::filesystem;

// Made before main, so that the library and the child processes find their folders.
testsupport::TestFolders g_folders("hosts");

// Finds an entry by name and gives it the procedure type the caller names. Nothing ties that type
// to the real signature, so a wrong Proc compiles and misbehaves only when called. A name that is
// not found gives a null pointer, which is not checked here.
template <typename Proc>
Proc Bind(HMODULE module, const char* name) {
  // The cast goes through void (*)() because compilers accept that type as a neutral step between
  // unrelated function pointer types, where a direct cast can draw a warning.
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct RunResult {
  // The exit code, or -1 when the command could not be started or did not exit normally.
  int status;
  std::string out;  // stdout and stderr together
};

// Runs the command through the shell and reads to the end of its output before closing the pipe;
// closing earlier could cut off a child that is still writing.
RunResult RunCommand(const std::string& command) {
  RunResult r{-1, ""};
  // The redirection is added at the end, so in a list of commands it would cover only the last
  // one.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Wraps a string in single quotes so that the shell takes it as one literal word.
std::string Quote(const std::string& s) {
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Only the program's path is quoted. The arguments reach the shell as written, so callers quote
// requests themselves, and "" means no arguments.
RunResult Bcprint(const std::string& args) { return RunCommand(Quote(QUELLOR_BINARY_DIR "/bin/bcprint") + " " + args); }

bool HaveReader() { return RunCommand("command -v ZXingReader").status == 0; }

// The text ZXingReader reads from an image, "" when none.
std::string Decode(const std::string& png) {
  RunResult r = RunCommand("ZXingReader -noscale " + Quote(png));
  size_t at = r.out.find("Text:");
  if (at == std::string::npos) return "";
  // The text lies between the first two double quotes after the label, so a text that itself holds
  // a double quote would be cut short there.
  size_t open = r.out.find('"', at), close = r.out.find('"', open + 1);
  return r.out.substr(open + 1, close - open - 1);
}

TEST(Host, LoadsTheLibraryAndBindsTheEntriesByName) {
  // The handle serves the whole test, so a failed load has to stop it here.
  HMODULE lib = LoadLibraryA(QUELLOR_BINARY_DIR "/lib/libbarcode.so");
  ASSERT_NE(lib, nullptr);
  for (const char* name : {"BarcodePrint", "BarcodePrintExt", "BarcodePrintCB", "BarcodePrintNewStructWithPrinterName",
                           "BarcodeTestPrint", "BarcodeInit", "BarcodeVInfo", "BarcodeVersion", "BarcodeReadDefaults",
                           "BarcodeSetDefaults"})
    EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  // The last name is the C++ mangled form of DoBarcodePrint, so the function is looked for under
  // both spellings.
  for (const char* hidden : {"HandlePrintCall", "DoBarcodePrint", "ExtensionInit", "_Z14DoBarcodePrintP6CbcHDCPKciP16PrintRequestItemiii"})
    EXPECT_EQ(GetProcAddress(lib, hidden), nullptr) << hidden << " must not be exported";

  char version[100] = {};
  EXPECT_EQ(Bind<BarcodeVersionProc>(lib, "BarcodeVersion")(version, sizeof version), 0);
  EXPECT_STREQ(version, "4.1.3");
  VersionInfoRecord* info = nullptr;
  EXPECT_EQ(Bind<BarcodeVInfoProc>(lib, "BarcodeVInfo")(&info), 1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->featureWord, 0xC000u);
  // One buffer carries the argument in and the answer out, so it is far larger than the word put
  // in it.
  char init[2000] = "NoTime";
  EXPECT_EQ(Bind<BarcodeInitProc>(lib, "BarcodeInit")(init, sizeof init), 1);
  EXPECT_NE(std::string(init).find("4.1.3"), std::string::npos) << init;

  HDC page = QuellorCreateImageDC(800, 400, 300, 300);
  auto print = Bind<BarcodePrintProc>(lib, "BarcodePrint");
  PrintRequestItem bad{};
  bad.structVersion = 3;
  bad.text = "Q=1,d=1";
  // The length is passed beside the text and has to match it: "Q=1,d=1" is 7 characters.
  bad.textLength = 7;
  EXPECT_EQ(print(page, &bad), 0);
  ASSERT_NE(bad.errorText, nullptr);
  EXPECT_STREQ(bad.errorText, "Unknown option 'Q' in command Q=1,d=1\n");

  // Code 39 drawn on the page, read back by an independent decoder.
  HDC clean = QuellorCreateImageDC(800, 400, 300, 300);
  PrintRequestItem good{};
  good.structVersion = 3;
  good.x = 50;
  good.y = 300;
  good.text = "C=128,A=0,H=10,d=HOST1";
  good.textLength = 22;
  EXPECT_EQ(Bind<BarcodePrintProc>(lib, "BarcodeTestPrint")(clean, &good), 1) << good.errorText;
  EXPECT_STREQ(good.errorText, "");
  EXPECT_EQ(good.symbologyId, 9) << "the id used is written back";
  std::string png = g_folders.dir() + "/host.png";
  ASSERT_TRUE(QuellorSavePng(clean, png.c_str()));
  if (HaveReader()) {
    EXPECT_EQ(Decode(png), "HOST1");
  }

  // The clipboard entry renders a bitmap and draws nothing on the page.
  HDC blank = QuellorCreateImageDC(200, 200, 300, 300);
  // The copy keeps the request and the id written back by the print before. Its message pointer is
  // cleared so that a message seen below comes from this call.
  PrintRequestItem cb = good;
  cb.errorText = nullptr;
  EXPECT_EQ(Bind<BarcodePrintCBProc>(lib, "BarcodePrintCB")(blank, &cb, 1, 200, 200), 1) << cb.errorText;
  EXPECT_TRUE(fs::exists(g_folders.dir() + "/clipboard.bmp"));
  bool allWhite = true;
  // Every second pixel in both directions is enough to notice a drawn symbol, and both loops stop
  // at the first one that is not white.
  for (int y = 0; y < 200 && allWhite; y += 2)
    for (int x = 0; x < 200 && allWhite; x += 2) allWhite = GetPixel(blank, x, y) == RGB(255, 255, 255);
  EXPECT_TRUE(allWhite);

  SetDefaultsRecord d{};
  d.structVersion = 2;
  EXPECT_EQ(Bind<BarcodeSetDefaultsProc>(lib, "BarcodeSetDefaults")(&d), 1);
  EXPECT_EQ(Bind<BarcodeReadDefaultsProc>(lib, "BarcodeReadDefaults")(), 0);
  DeleteDC(page);
  DeleteDC(clean);
  DeleteDC(blank);
  FreeLibrary(lib);
}

// Exit codes expected of bcprint: 2 for a command line or request file it cannot use, 1 when the
// library does not load or a request fails, 0 otherwise.
TEST(Bcprint, CommandLine) {
  const std::string dir = g_folders.dir();
  {
    std::ofstream f(dir + "/requests.txt");
    // A comment, a request ending in CR LF, an empty line and a plain request; the run that reads
    // this file has to exit with 0.
    f << "# comment\nC=25I,d=\r\n\nC=25I,d=\n";
  }
  struct Case {
    std::string args;
    int status;
    const char* output;  // expected in the output, or ""
  } cases[] = {
      {"", 2, "no request given"},
      {"--dpi x d=1", 2, "--dpi"},
      {"--page 210 d=1", 2, "--page"},
      {"--pieces 0 d=1", 2, "--pieces"},
      {"--map-mode metric d=1", 2, "--map-mode"},
      {"--bogus d=1", 2, "unknown option"},
      {"-x d=1", 2, "unknown option -x"},
      {"-o " + dir + "/page.bmp d=1", 2, ".png, .pdf or .svg"},
      {"-o " + dir + "/a.png 'C=25I,d='", 0, "page written to"},
      {"-o " + dir + "/b.png 'C=25I,d=' 'Q=1,d=1' 'C=25I,d='", 1, "request 2 failed: Unknown option 'Q' in command Q=1,d=1"},
      {"-o " + dir + "/c.png --pieces 2 'C=25I,d='", 0, ""},
      {"-o " + dir + "/d.png --pieces 2 'C=XYZ,d=1'", 1, "Barcode unknown: XYZ"},
      {"-o " + dir + "/e.png --file " + dir + "/requests.txt", 0, ""},
      {"-o " + dir + "/f.png --file " + dir + "/missing.txt", 2, "cannot read"},
      {"--library " + dir + "/nolib.so d=1", 1, "cannot load the barcode library"},
      {"-o " + dir + "/g.pdf 'C=25I,d='", 0, ""},
      {"-o " + dir + "/h.svg 'C=25I,d='", 0, ""},
  };
  for (const Case& c : cases) {
    RunResult r = Bcprint(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    // An empty expected text is found at position 0 of any output, so those cases check the status
    // alone.
    EXPECT_NE(r.out.find(c.output), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_TRUE(fs::exists(dir + "/a.png"));
  // file_size throws when the file is missing, so this also fails if no page was written.
  EXPECT_GT(fs::file_size(dir + "/g.pdf"), 0u);
  EXPECT_GT(fs::file_size(dir + "/h.svg"), 0u);
}

// The same symbol printed whole, in pieces of every size down to one byte, and in twips.
TEST(Bcprint, SymbolsReadBack) {
  if (!HaveReader()) GTEST_SKIP() << "ZXingReader not installed";
  const std::string dir = g_folders.dir();
  struct Case {
    std::string args;
    const char* text;
  } cases[] = {
      {"'C=128,A=1,d=Quellor-128'", "Quellor-128"},
      {"--pieces 5 'C=128,A=1,d=Quellor-128'", "Quellor-128"},
      {"--pieces 1 'C=128,H=10,d=PIECES'", "PIECES"},
      {"--map-mode twips --at 720,-1920 'C=128,H=10,d=TWIPS'", "TWIPS"},
      {"--dpi 600 --at 120,800 'C=128,H=10,d=DPI600'", "DPI600"},
      {"--at 1,1 'C=128,H=10,X=5mm,Y=35mm,d=XY'", "XY"},
  };
  // Numbers the images, so that no case can decode a page left by an earlier one.
  int n = 0;
  for (const Case& c : cases) {
    std::string png = dir + "/read" + std::to_string(n++) + ".png";
    // The case's arguments come last, so a case with its own --at relies on the later value
    // winning. In twips, 1440 to the inch with y upwards, 720,-1920 is 150,400 in pixels at 300
    // dpi; 120,800 at 600 dpi is the same place as 60,400 at 300.
    RunResult r = Bcprint("--page 100x40 --at 60,400 -o " + png + " " + c.args);
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.out;
    EXPECT_EQ(Decode(png), c.text) << c.args;
  }
}

TEST(Bcprint, ClipboardThroughTheEntryWithTheFlag) {
  const std::string dir = g_folders.dir();
  // The library test leaves a bitmap of this name in the same folder; without the removal the
  // check below could pass on that old file.
  fs::remove(dir + "/clipboard.bmp");
  RunResult r = Bcprint("--clipboard 300,300 'C=39,H=10,d=CLIP'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("clipboard bitmap in " + dir + "/clipboard.bmp"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir + "/clipboard.bmp"));
  // A page.png already in the working directory is no failure by itself; it counts only when this
  // run also reports a page written.
  EXPECT_FALSE(fs::exists("page.png") && r.out.find("page written") != std::string::npos);
}

}  // namespace
