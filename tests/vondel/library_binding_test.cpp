// Start-up binding: where the libraries are looked for, and what each fault of a library shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/translate.h"
#include "vondel/library_binding.h"
#include "vondel_test_support.h"

namespace {

namespace fs = std::filesystem;
using vondeltest::ScriptedBoxes;

const char* Text(int id) { return TheTranslator().GetText(203, id); }

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vondeltest::ClearProfiles();
    ResetBinding();
    // The stand-in libraries carry their own file name; no RFC library is found.
    CTranslate& tr = TheTranslator();
    // The order here, texts 15, 16 and 1, is the order in which TearDown reads saved_ by index.
    saved_ = {tr.GetText(203, 15, true), tr.GetText(203, 16, true), tr.GetText(203, 1, true)};
    tr.SetText(203, 15, "libbcfake.so", true);
    tr.SetText(203, 16, "bcfake-second.so", true);
    tr.SetText(203, 1, "libnosuchrfc.so", true);
    std::string pattern = (fs::temp_directory_path() / "quellor-vondel-bind-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    savedSysDir_ = getenv("QUELLOR_SYSDIR");
  }
  void TearDown() override {
    ResetBinding();
    CTranslate& tr = TheTranslator();
    tr.SetText(203, 15, saved_[0].c_str(), true);
    tr.SetText(203, 16, saved_[1].c_str(), true);
    tr.SetText(203, 1, saved_[2].c_str(), true);
    setenv("QUELLOR_SYSDIR", savedSysDir_.c_str(), 1);
    vondeltest::ClearProfiles();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  static void Configure(const std::string& folder, const char* file = "barcode.ini") {
    WritePrivateProfileStringA("Barcode", "DLL-location", folder.c_str(), file);
  }
  static std::string Variant(const char* name) { return std::string(FAKE_LIBRARIES_DIR) + "/" + name; }
  // A folder of its own under the test's root holding a copy of a stand-in library.
  std::string FolderWithLibrary(const std::string& name, const char* variant = "complete") {
    fs::path folder = root_ / name;
    fs::create_directories(folder);
    fs::copy_file(Variant(variant) + "/libbcfake.so", folder / "libbcfake.so", fs::copy_options::overwrite_existing);
    return folder.string();
  }

  std::vector<std::string> saved_;
  fs::path root_;
  std::string savedSysDir_;
};

struct FaultCase {
  const char* variant;
  std::vector<std::string> boxes;  // parts of the texts, in order
  bool printing;
  uint32_t flags;
};

TEST_F(BindingTest, EachFaultOfTheLibraryShowsItsMessage) {
  const std::string initText = "fake library, was NoTime";
  // A box does not by itself mean the library is unusable: version-3 shows text 35 and still
  // prints. The four cases from old-print to init-fails keep flags 0x4000 but lose printing, while
  // no-vinfo, vinfo-fails and version-1 show the init text first and end with flags 0.
  const FaultCase cases[] = {
      {"complete", {initText}, true, 0x4000},
      {"old-print", {Text(22)}, false, 0x4000},
      {"no-print", {Text(23)}, false, 0x4000},
      {"no-init", {Text(25)}, false, 0x4000},
      {"init-fails", {Text(26), initText}, false, 0x4000},
      {"no-vinfo", {initText, Text(32)}, false, 0},
      {"vinfo-fails", {initText, Text(33)}, false, 0},
      {"version-1", {initText, Text(34)}, false, 0},
      {"version-3", {initText, Text(35)}, true, 0x4000},
      {"init-fills", {std::string(100, 'x')}, true, 0x4000},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.variant);
    ResetBinding();
    Configure(Variant(c.variant));
    {
      // Lives in its own block so that the message-box handler is put back before the binding is
      // examined. Expectations are queued before BindLibraries because boxes are matched as they
      // appear.
      ScriptedBoxes boxes;
      for (const std::string& part : c.boxes) boxes.Expect(part);
      BindLibraries();
      EXPECT_TRUE(boxes.AllAnswered());
      for (const vondeltest::Box& box : boxes.Seen()) {
        const bool initBox = box.text.find("NoTime") != std::string::npos;
        const bool filled = box.text.rfind("xxx", 0) == 0;
        // Boxes with the library's own init text carry caption 27, the binder's messages caption
        // 19; init-fails shows one of each, 19 first and then 27.
        EXPECT_EQ(box.caption, Text(initBox || filled ? 27 : 19));
        if (filled) {
          EXPECT_EQ(box.text.size(), static_cast<size_t>(kInitTextSize - 1)) << "ends inside the buffer";
        }
      }
    }
    const LibraryBinding& b = TheBinding();
    EXPECT_TRUE(IsLoadedModule(b.printLibraryHandle));
    EXPECT_EQ(b.printEntry != nullptr, c.printing);
    EXPECT_EQ(b.libraryFeatureFlags, c.flags);
    EXPECT_EQ(std::string(b.printLibraryPath), Variant(c.variant) + "/libbcfake.so");
    PrintRequestItem item{};
    // Without a print entry the call must come back with 0 instead of jumping through a null
    // pointer.
    EXPECT_EQ(CallPrintEntry(nullptr, &item), c.printing ? 1 : 0);
  }
}

TEST_F(BindingTest, NoLibraryOrOneThatDoesNotLoad) {
  {
    ScriptedBoxes boxes;
    boxes.Expect("search result 2,");
    BindLibraries();
  }
  EXPECT_FALSE(IsLoadedModule(TheBinding().printLibraryHandle));
  EXPECT_EQ(TheBinding().printLibraryPath[0], '\0');
  EXPECT_EQ(TheBinding().libraryFeatureFlags, 0u);
  EXPECT_EQ(CallPrintEntry(nullptr, nullptr), 0);
  EXPECT_EQ(CallReloadDefaultsEntry(), 0);

  // A file that is there but does not load: the box names it and gives the loader's reason,
  // whether or not the second name is found too.
  const struct {
    std::vector<std::string> files;
    std::string named;
  } broken[] = {{{"libbcfake.so"}, "libbcfake.so"}, {{"bcfake-second.so"}, "bcfake-second.so"},
                {{"libbcfake.so", "bcfake-second.so"}, "libbcfake.so"}};
  for (const auto& c : broken) {
    SCOPED_TRACE(c.named);
    ResetBinding();
    // The file count keeps the folders apart: the first and third case both expect libbcfake.so,
    // but get broken-1libbcfake.so and broken-2libbcfake.so.
    const fs::path folder = root_ / ("broken-" + std::to_string(c.files.size()) + c.named);
    fs::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the content is written before
    // binding. Its 13 bytes are fewer than an ELF header has, hence the loader's "file too short"
    // checked below.
    for (const std::string& name : c.files) std::ofstream(folder / name) << "not a library";
    Configure(folder.string());
    ScriptedBoxes boxes;
    boxes.Expect((folder / c.named).string() + " was found but could not be loaded");
    BindLibraries();
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_NE(boxes.Seen()[0].text.find("file too short"), std::string::npos) << boxes.Seen()[0].text;
    EXPECT_EQ(TheBinding().printEntry, nullptr);
    EXPECT_EQ(TheBinding().printLibraryPath[0], '\0');
  }
}

TEST_F(BindingTest, SearchTakesTheConfiguredFolderThenTheInstallationsOwn) {
  const std::string configured = FolderWithLibrary("configured");
  const std::string system = FolderWithLibrary("system");
  const std::string legacy = FolderWithLibrary("legacy");
  setenv("QUELLOR_SYSDIR", system.c_str(), 1);
  char path[1000];
  auto found = [&]() -> std::string {
    path[0] = '\0';
    HMODULE h = FindAndLoadLibrary("libbcfake.so", "DLL-location", path, sizeof path);
    if (!IsLoadedModule(h)) return "result " + std::to_string(reinterpret_cast<uintptr_t>(h));
    FreeLibrary(h);
    return path;
  };
  Configure(configured);
  EXPECT_EQ(found(), configured + "/libbcfake.so");
  // This folder is never created, so the search has to go on to the one in QUELLOR_SYSDIR.
  Configure((root_ / "empty").string());
  EXPECT_EQ(found(), system + "/libbcfake.so") << "a configured folder without the file";
  // The system folder still has its copy, so finding the legacy one shows that win.ini is asked
  // before QUELLOR_SYSDIR.
  Configure(legacy, "win.ini");
  EXPECT_EQ(found(), legacy + "/libbcfake.so") << "the folder named in win.ini";

  // The current directory is no place to load a library from.
  Configure("", "win.ini");
  fs::remove(fs::path(system) / "libbcfake.so");
  const fs::path saved = fs::current_path();
  // This folder holds a copy of the library, so the result 2 below shows that the current
  // directory is not searched.
  fs::current_path(configured);
  Configure("");
  EXPECT_EQ(found(), "result 2");
  fs::current_path(saved);

  // The program's own library folder: the build tree's lib/ beside bin/.
  HMODULE own = FindAndLoadLibrary("libbarcode.so", "DLL-location", path, sizeof path);
  ASSERT_TRUE(IsLoadedModule(own));
  EXPECT_EQ(fs::canonical(path), fs::canonical(QUELLOR_BINARY_DIR "/lib/libbarcode.so"));
  FreeLibrary(own);
}

TEST_F(BindingTest, LongLibraryPathIsCutAndTerminated) {
  fs::path deep = root_;
  while (deep.string().size() < 260) deep /= "a-rather-long-folder-name";
  const std::string folder = FolderWithLibrary(fs::relative(deep, root_).string());
  Configure(folder);
  {
    ScriptedBoxes boxes;
    boxes.Expect("NoTime");
    BindLibraries();
  }
  const std::string full = folder + "/libbcfake.so";
  // The recorded path is cut to kLibraryPathSize - 1 characters, but loading used the full path,
  // as the bound print entry shows.
  EXPECT_EQ(std::string(TheBinding().printLibraryPath), full.substr(0, kLibraryPathSize - 1));
  EXPECT_TRUE(TheBinding().printEntry != nullptr);
}

TEST_F(BindingTest, RfcLibraryMissingOrIncompleteOnlyLogs) {
  char logName[] = "/tmp/quellor-vondel-log-XXXXXX";
  int fd = mkstemp(logName);
  ASSERT_GE(fd, 0);
  FILE* log = fdopen(fd, "w+");
  g_logState.file = log;
  // Flushes and then reads the file from its start through a second stream, so the result holds
  // everything logged so far in the test.
  const auto logged = [&] {
    std::fflush(log);
    std::ifstream in(logName);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  Configure(Variant("complete"));
  // The order matters: the log is not emptied between passes, so text 2 written at level 11 would
  // still be found in a later pass at level 10.
  for (int level : {10, 11}) {
    ResetBinding();
    g_logState.level = level;
    ScriptedBoxes boxes;
    boxes.Expect("NoTime");
    BindLibraries();
    EXPECT_FALSE(TheBinding().rfcAvailable);
    EXPECT_EQ(logged().find(Text(2)) != std::string::npos, level >= 11) << level;
  }
  // A library without the RFC entries loads but leaves SAP unavailable.
  ResetBinding();
  g_logState.level = 1;
  TheTranslator().SetText(203, 1, "libbcfake.so", true);
  WritePrivateProfileStringA("Barcode", "RFC-location", Variant("complete").c_str(), "barcode.ini");
  {
    ScriptedBoxes boxes;
    boxes.Expect("NoTime");
    BindLibraries();
  }
  EXPECT_TRUE(IsLoadedModule(TheBinding().rfcLibraryHandle));
  EXPECT_FALSE(TheBinding().rfcAvailable);
  EXPECT_NE(logged().find(Text(37)), std::string::npos);
  // Detached before fclose, so that later logging cannot write to a closed stream.
  g_logState.file = nullptr;
  g_logState.level = 0;
  std::fclose(log);
  std::remove(logName);
}

}  // namespace
