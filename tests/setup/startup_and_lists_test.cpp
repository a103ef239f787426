// The start-up decision, the "-U" command line, reading the lists, the shortcut and the
// registry defaults.
#include <sys/stat.h>

#include <cstdlib>

#include "setup/install_lists.h"
#include "setup/install_paths.h"
#include "setup/install_settings.h"
#include "setup/shell_link.h"
#include "setup/startup_decision.h"
#include "setup_test_support.h"

namespace {

using namespace setuptest;
using namespace setup;

// A folder typed as in a shell ("~/quellor", as the README suggests) lies in the home folder.
TEST_F(SetupTest, TypedFoldersStartingWithATildeLieInTheHomeFolder) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  setenv("HOME", (root + "/home").c_str(), 1);
  const std::string cwd = fs::current_path().string();
  const struct {
    const char* typed;
    std::string native;
  } cases[] = {{"~/quellor", root + "/home/quellor"},
               {"~", root + "/home"},
               {"~/a/../b/", root + "/home/b"},
               {"~other/x", cwd + "/~other/x"},
               {"/opt/~/x", "/opt/~/x"}};
  for (const auto& c : cases) EXPECT_EQ(NativeInstallPath(c.typed), c.native) << c.typed;
  // A relative destination lies in the home folder, never in the folder setup started in (the
  // installation media); without a home folder it is refused.
  const struct {
    const char* typed;
    std::string destination;
  } destinations[] = {{"quellor", root + "/home/quellor"},
                      {"a/../b", root + "/home/b"},
                      {"~/q", root + "/home/q"},
                      {"/opt/q/", "/opt/q"}};
  fs::create_directories(root + "/home");
  for (const auto& c : destinations) EXPECT_EQ(DestinationFolder(c.typed), c.destination) << c.typed;
  unsetenv("HOME");
  EXPECT_EQ(DestinationFolder("quellor"), "");
  setenv("HOME", savedHome.c_str(), 1);
}

TEST(StartupDecision, OffersWhatTheInstallationAndTheFolderAllow) {
  const std::string entry = "\"/p/setup\" -U /p/repair/uninstall.lst";
  const struct {
    const char* what;
    StartupFacts facts;
    bool direct, remove, repair, install;
    int preselected;
    bool saysWhy;
  } cases[] = {
      {"clean machine", {false, "", false, true, ""}, true, false, false, false, kChoiceNone, false},
      {"clean machine without media", {false, "", false, false, ""}, true, false, false, false, kChoiceNone, false},
      {"installed, media present", {true, "", false, true, entry}, false, false, false, true, kChoiceInstall, false},
      {"started in the program folder", {true, "", true, false, entry}, false, true, true, false, kChoiceRemove, false},
      {"from the uninstall entry", {true, "-U /p/repair/uninstall.lst", false, false, entry}, false, true, true, false,
       kChoiceRemove, false},
      {"-U without an entry, media present", {false, "-U /p/repair/uninstall.lst", false, true, ""}, false, true, true,
       true, kChoiceInstall, false},
      {"nothing allowed: only Cancel (exit 1) ends it", {true, "", false, false, entry}, false, false, false, false,
       kChoiceNone, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StartupChoice got = DecideStartup(c.facts);
    EXPECT_EQ(got.installDirectly, c.direct);
    EXPECT_EQ(got.removeAllowed, c.remove);
    EXPECT_EQ(got.repairAllowed, c.repair);
    EXPECT_EQ(got.installAllowed, c.install);
    EXPECT_EQ(got.preselected, c.preselected);
    EXPECT_EQ(got.nothingToChoose.empty(), !c.saysWhy);
  }
  // The explanation says what to run instead: the entry's own command.
  const StartupChoice none = DecideStartup({true, "", false, false, entry});
  EXPECT_NE(none.nothingToChoose.find("To remove or repair Quellor, run " + entry + "\n"), std::string::npos)
      << none.nothingToChoose;
}

TEST(StartupDecision, OnlyTheLeadingSwitchIsTakenFromTheCommandLine) {
  const struct {
    const char* line;
    const char* path;
  } cases[] = {{"-U /home/u/My Programs/repair/uninstall.lst", "/home/u/My Programs/repair/uninstall.lst"},
               {"/data/-U x/repair/uninstall.lst", "/data/-U x/repair/uninstall.lst"},
               {"-U -U x", "-U x"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(ListPathFromCommandLine(c.line), c.path) << c.line;
  char a0[] = "setup", a1[] = "-U", a2[] = "/p q/repair/uninstall.lst";
  char* argv[] = {a0, a1, a2};
  EXPECT_EQ(JoinCommandLine(3, argv), "-U /p q/repair/uninstall.lst");
}

// Every line is read back whole, however long the path it names; a list with a line no path
// can have, or that is no regular file, is refused as a whole.
TEST_F(SetupTest, ListLinesAreReadBackWholeAndOddListsAreRefused) {
  const std::string longPath = "/" + std::string(400, 'a'), tooLong(kMaxListLine + 1, 'b');
  Spit(root + "/list", "/p/one\r\n" + longPath + "\n-r /p\n\nlast");
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadListFile(root + "/list", &lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"/p/one", longPath, "-r /p", "", "last"}));
  Spit(root + "/overlong", "/p/one\n" + tooLong + "\n");
  // Far more than the lines of any installation, short as they are: refused before it is read.
  Spit(root + "/huge", std::string(kMaxListBytes + 1, '\n'));
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
  fs::create_directories(root + "/folder");
  for (const char* name : {"/missing", "/overlong", "/huge", "/fifo", "/folder"}) {
    EXPECT_FALSE(ReadListFile(root + name, &lines)) << name;
  }
}

TEST_F(SetupTest, ShortcutIsADesktopEntryNamedAfterTheProgram) {
  setenv("XDG_DATA_HOME", (root + "/my.share").c_str(), 1);
  const std::string target = root + "/Pro grams/$x \"q\"/vondel";
  ScriptedBoxes boxes;
  const std::string link = CreateProgramShortcut(target, "Barcode Testframe", false);
  EXPECT_EQ(link, root + "/my.share/applications/vondel.desktop");
  const std::string entry = Slurp(link);
  EXPECT_NE(entry.find("\nExec=\"" + root + "/Pro grams/\\\\$x \\\\\"q\\\\\"/vondel\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nComment=Barcode Testframe\n"), std::string::npos);
  // A target that would add lines of its own to the entry is refused; the path is still given.
  boxes.Expect("SetPath failed!");
  EXPECT_EQ(CreateProgramShortcut(root + "/a\nExec=evil/vondel", "Barcode Testframe", false), link.substr(0, link.size() - 14) + "vondel.desktop");
  EXPECT_EQ(Slurp(link), entry);
}

// The entry's command quotes the installer; the list path follows the quoted program, also when
// the program folder itself holds " -U ".
TEST_F(SetupTest, TheUninstallEntryNamesTheListAfterTheQuotedInstaller) {
  for (const std::string& folder : {root + "/Barcode", root + "/a -U b", root + "/my \"q\""}) {
    WriteUninstallEntry(folder);
    EXPECT_EQ(UninstallEntryListPath(), folder + "/repair/uninstall.lst");
  }
}

TEST_F(SetupTest, DefaultSettingsAreReadThroughTheSettingsSectionOfBarcodeIni) {
  WriteDefaultSettings();
  char value[100] = {};
  GetPrivateProfileStringA("Settings", "DefC", "", value, sizeof value, "barcode.ini");
  EXPECT_STREQ(value, "25I");
  GetPrivateProfileStringA("Settings", "DefIniok", "(none)", value, sizeof value, "barcode.ini");
  EXPECT_STREQ(value, "(none)");
  // The section is listed through its mapping, so the language step leaves the mapping alone;
  // without it the section would go to the built-in values.
  MapSettingsToDefaultValues("Settings");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kIniMappingKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = sizeof value;
  ASSERT_EQ(RegQueryValueExA(key, "Settings", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "SYS:Ostrel\\Quellor\\Settings");
  MapSettingsToDefaultValues("Other");
  size = sizeof value;
  ASSERT_EQ(RegQueryValueExA(key, "Other", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "SYS:Ostrel\\Quellor\\DefaultValues");
  RegCloseKey(key);
}

}  // namespace
