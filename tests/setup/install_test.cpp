// A whole installation into a private root, compared with the fixture of what it must leave;
// a second pass, repair, removal, and the second edition with its print server.
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "setup/install_editions.h"
#include "setup/install_settings.h"
#include "setup/remove_repair.h"
#include "setup/setup_mode.h"
#include "setup_test_support.h"

namespace {

using namespace setuptest;
using setup::InstallDirectories;
using setup::InstallLists;

std::string RegistryDump(const char* keyPath) {
  std::string out = std::string("[") + keyPath + "]\n";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return out + "(none)\n";
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[1024];
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    out += std::string(name) + "=" + reinterpret_cast<const char*>(data) + "\n";
  }
  RegCloseKey(key);
  return out;
}

std::string IniValue(const char* section, const char* key) {
  char value[1000] = {};
  GetPrivateProfileStringA(section, key, "(none)", value, sizeof value, "Barcode.ini");
  return std::string("[") + section + "] " + key + "=" + value + "\n";
}

class InstallTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    fs::create_directories(root + "/dest");
    MakeLibraryMedia();
    dirs = {media, program, system};
  }

  // The regular files below the destinations and the menu folders, relative to the root.
  std::vector<std::string> InstalledFiles() const {
    std::vector<std::string> files;
    for (const char* top : {"dest", "common-share", "home-share"}) {
      if (!fs::exists(root + "/" + top)) continue;
      for (const auto& e : fs::recursive_directory_iterator(root + "/" + top)) {
        if (!e.is_directory()) files.push_back(fs::relative(e.path(), root).string());
      }
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // Files, lists, shortcut, registry and INI keys, with the root written as ${ROOT}.
  std::string Snapshot() const {
    std::string out = "files\n";
    for (const std::string& f : InstalledFiles()) out += f + "\n";
    out += "uninstall.lst\n" + Slurp(program + "/repair/uninstall.lst");
    out += "repair.lst\n" + Slurp(program + "/repair/repair.lst");
    out += "shortcut\n" + Slurp(root + "/common-share/applications/vondel.desktop");
    out += RegistryDump(setup::kIniMappingKey) + RegistryDump(setup::kSettingsKey) + RegistryDump(setup::kUninstallKey);
    out += IniValue("Barcode", "Priv") + IniValue("Barcode", "DLL-location") + IniValue("Settings", "DefIniok");
    for (size_t at = out.find(root); at != std::string::npos; at = out.find(root, at)) out.replace(at, root.size(), "${ROOT}");
    return out;
  }

  // Installs edition 1 as the wizard does it: defaults, the steps, then the lists and the entry.
  void InstallLibraryEdition(bool programFolderExists = false) {
    ScriptedBoxes boxes;
    if (!programFolderExists) boxes.Expect("Create directory " + program + "?");
    setup::WriteDefaultSettings();
    InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
    setup::FinishInstallation(setup::kLibraryEdition, dirs, lists, false);
    EXPECT_TRUE(boxes.AllAnswered());
  }

  InstallDirectories dirs;
};

TEST_F(InstallTest, LibraryEditionLeavesWhatTheFixtureListsAndASecondPassTheSame) {
  if (setup::ComputerNameIsServerName()) GTEST_SKIP() << "a print-server name skips the library's second copy";
  const std::string expected = Slurp(SETUP_FIXTURES_DIR "/library-edition-install.txt");
  InstallLibraryEdition();
  EXPECT_EQ(Snapshot(), expected);
  EXPECT_EQ(Slurp(program + "/vondel"), Slurp(media + "/vondel"));
  EXPECT_EQ(Slurp(system + "/libbarcode.so"), Slurp(media + "/libbarcode.s_"));
  EXPECT_EQ(Slurp(system + "/libsaplpdxt.so"), Slurp(media + "/libbarcode.s_"));
  EXPECT_EQ(setup::InstalledVersionText(setup::kLibraryEdition, dirs), "4.1.3.0");

  InstallLibraryEdition(true);
  EXPECT_EQ(Snapshot(), expected) << "each list line once";
}

TEST_F(InstallTest, DestinationsTheListsCannotHoldAreRefusedBeforeAnythingIsCopied) {
  for (const std::string& bad : {std::string(), root + "/" + std::string(200, 'x'), root + "/two\nlines"}) {
    SCOPED_TRACE(bad);
    ScriptedBoxes boxes;
    boxes.Expect("Cannot create directory " + bad + " !");
    InstallLists lists;
    EXPECT_FALSE(setup::RunEditionSteps(setup::kLibraryEdition, {media, bad, system}, &lists));
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_TRUE(InstalledFiles().empty());
}

TEST_F(InstallTest, RepairRestoresDeletedFilesFromTheRepairFolder) {
  InstallLibraryEdition();
  fs::remove(program + "/vondel");
  fs::remove(system + "/libbarcode.so");
  // A file gone from the repair folder too is skipped; the others come back.
  fs::remove(program + "/ReadMe.txt");
  fs::remove(program + "/repair/ReadMe.txt");
  ScriptedBoxes boxes;
  setup::RepairFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_EQ(Slurp(program + "/vondel"), Slurp(media + "/vondel"));
  EXPECT_EQ(Slurp(system + "/libbarcode.so"), Slurp(media + "/libbarcode.s_"));
  EXPECT_FALSE(fs::exists(program + "/ReadMe.txt"));
  EXPECT_EQ(setup::SetupMode, setup::kSetupModeRemoveOrRepair);
}

TEST_F(InstallTest, RemovalTakesOursAndLeavesOtherFilesAndTheirFolders) {
  InstallLibraryEdition();
  Spit(program + "/notes.txt", "mine");
  Spit(system + "/other.so", "someone else's");
  ScriptedBoxes boxes;
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_EQ(InstalledFiles(), (std::vector<std::string>{"dest/Barcode/DLL/other.so", "dest/Barcode/notes.txt"}));
  EXPECT_FALSE(fs::exists(program + "/repair"));
  EXPECT_FALSE(setup::UninstallEntryExists());
  EXPECT_EQ(IniValue("Barcode", "DLL-location"), "[Barcode] DLL-location=" + system + "\n") << "INI keys stay";
}

// The library's second copy goes with the program folder it lies in, and stays where it lies
// outside it.
TEST_F(InstallTest, RemovalOfAnUntouchedInstallationLeavesNothingInTheProgramFolder) {
  InstallLibraryEdition();
  ScriptedBoxes boxes;
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_EQ(InstalledFiles(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(program));
  if (!setup::ComputerNameIsServerName()) {
    system = root + "/dest/System";
    dirs.system = system;
    fs::create_directories(system);
    InstallLibraryEdition();
    setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
    EXPECT_EQ(InstalledFiles(), std::vector<std::string>{"dest/System/libsaplpdxt.so"});
  }
  // Without an uninstall entry nothing is removed.
  InstallLibraryEdition();
  ASSERT_TRUE(RegDeleteKeyA(HKEY_LOCAL_MACHINE, setup::kUninstallKey) == ERROR_SUCCESS);
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(fs::exists(program + "/vondel"));
}

// Lists that name anything outside the recorded folders act on nothing there.
TEST_F(InstallTest, RemovalAndRepairStayInsideTheRecordedFolders) {
  InstallLibraryEdition();
  Spit(root + "/outside.txt", FileBytes("outside"));
  fs::create_directories(root + "/elsewhere");
  Spit(root + "/elsewhere/secret", FileBytes("secret"));
  fs::create_directory_symlink(root + "/elsewhere", program + "/link");
  Spit(root + "/elsewhere/libplatform.so", FileBytes("someone else's"));
  fs::copy_file(PRINT_SERVER_STAND_IN, root + "/other-program");
  setenv("TREVANT_CALL_RECORD", (root + "/calls.txt").c_str(), 1);
  Spit(program + "/repair/repair.lst", "D=" + root + "/elsewhere\nU=" + program + "\nD vondel\nU ../outside.txt\n");
  Spit(program + "/repair/uninstall.lst", "-c " + root + "/other-program\n" + root + "/outside.txt\n" + program +
                                              "/../outside.txt\n" + program + "/link/secret\n" + "-r " + root + "\n");
  ScriptedBoxes boxes;
  setup::RepairFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_FALSE(fs::exists(root + "/elsewhere/vondel"));
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(fs::exists(root + "/outside.txt"));
  EXPECT_TRUE(fs::exists(root + "/elsewhere/secret"));
  EXPECT_TRUE(fs::exists(root + "/dest"));
  EXPECT_FALSE(fs::exists(root + "/calls.txt")) << "only the recorded print server runs";
  // The program folder's own removal does not reach through a link in it.
  fs::remove_all(program + "/DLL");
  fs::create_directory_symlink(root + "/elsewhere", program + "/DLL");
  setup::WriteUninstallEntry(program);
  Spit(program + "/repair/uninstall.lst", "-r " + program + "\n");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(fs::exists(root + "/elsewhere/libplatform.so"));
  EXPECT_FALSE(fs::exists(program + "/vondel"));
}

// A named pipe where the lists expect a file: the repair reports it and goes on, the removal
// deletes it; neither waits for a writer that never comes.
TEST_F(InstallTest, NamedPipesInTheInstallationNeitherBlockRepairNorRemoval) {
  InstallLibraryEdition();
  fs::remove(program + "/vondel");
  fs::remove(program + "/repair/vondel");
  ASSERT_EQ(mkfifo((program + "/repair/vondel").c_str(), 0644), 0);
  fs::remove(system + "/libbarcode.so");
  {
    ScriptedBoxes boxes;
    boxes.Expect(program + "/repair/vondel");  // Cannot get file size ?
    setup::RepairFromList("-U " + program + "/repair/uninstall.lst");
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_FALSE(fs::exists(program + "/vondel"));
  EXPECT_EQ(Slurp(system + "/libbarcode.so"), Slurp(media + "/libbarcode.s_"));

  fs::remove(program + "/ReadMe.txt");
  ASSERT_EQ(mkfifo((program + "/ReadMe.txt").c_str(), 0644), 0);
  ScriptedBoxes boxes;
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_FALSE(fs::exists(fs::symlink_status(program + "/ReadMe.txt")));
  EXPECT_FALSE(setup::UninstallEntryExists());
}

TEST_F(InstallTest, ServerEditionWithItsServiceIsRemovedThroughTheServersOwnRemoval) {
  fs::copy_file(PRINT_SERVER_STAND_IN, media + "/Trevant_SERVE_");
  const std::string server = root + "/dest/TrevantServer";
  InstallDirectories serverDirs{media, server, setup::DefaultSystemFilesFolder(server)};
  {
    ScriptedBoxes boxes;
    boxes.Expect("Create directory " + server + "?");
    boxes.Expect("Create directory " + server + "/DLL?");
    InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kServerEdition, serverDirs, &lists));
    EXPECT_TRUE(lists.removal.empty() && lists.repair.empty());
    setup::FinishInstallation(setup::kServerEdition, serverDirs, lists, true);
  }
  EXPECT_EQ(Slurp(server + "/Trevant_SERVER"), Slurp(PRINT_SERVER_STAND_IN));
  EXPECT_TRUE(fs::exists(server + "/DLL/Barcode.dat"));
  EXPECT_EQ(Slurp(server + "/repair/uninstall.lst"), "-c " + server + "/Trevant_SERVER\n" + server + "/repair/repair.lst\n" +
                                                         server + "/repair/uninstall.lst\n-r " + server + "\n");
  EXPECT_FALSE(fs::exists(server + "/repair/repair.lst"));
  EXPECT_FALSE(setup::UninstallEntryExists()) << "the second edition writes none";

  setup::WriteUninstallEntry(program);  // the library edition's
  setenv("TREVANT_CALL_RECORD", (root + "/calls.txt").c_str(), 1);
  ScriptedBoxes boxes;
  setup::UninstallFromList("-U " + server + "/repair/uninstall.lst");
  EXPECT_EQ(Slurp(root + "/calls.txt"), "-u\n");
  EXPECT_FALSE(fs::exists(server));
  EXPECT_TRUE(setup::UninstallEntryExists()) << "the library edition's entry stays for its own removal";
}

}  // namespace
