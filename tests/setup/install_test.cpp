// A whole installation into a private root, compared with the fixture of what it must leave;
// a second pass, repair, removal, and the second edition with its print server.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <sys/wait.h>
#include <cstdlib>

#include <algorithm>
#include <functional>
#include <utility>
#include <map>
#include <vector>

#include "setup/install_editions.h"
#include "setup/install_settings.h"
#include "setup/installations.h"
#include "setup/remove_repair.h"
#include "setup/setup_mode.h"
#include "setup_test_support.h"
#include "support/run_command.h"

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

bool Registered(const std::string& programDir) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, setup::kInstallationsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const bool found = RegQueryValueExA(key, programDir.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

class InstallTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    fs::create_directories(root + "/dest");
    MakeLibraryMedia();
    dirs = {media, program, system, {}};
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

// Folders the lists cannot hold, and folders that are not the installation's own: a removal
// or repair would act on the whole root or home folder.
TEST_F(InstallTest, DestinationsThatCannotBeTheInstallationsOwnAreRefusedBeforeAnythingIsCopied) {
  const char* savedHome = std::getenv("HOME");
  const std::string home = root + "/home";
  fs::create_directories(home);
  fs::create_directory_symlink(home, root + "/home-link");
  setenv("HOME", home.c_str(), 1);
  const std::string cannotCreate = "Cannot create directory ", notOwn = "cannot hold the installation";
  const struct {
    std::string program, system, message;
  } cases[] = {{"", system, cannotCreate + " !"},
               {root + "/" + std::string(200, 'x'), system, cannotCreate},
               {root + "/two\nlines", system, cannotCreate},
               {"relative/quellor", system, cannotCreate + "relative/quellor !"},
               {"/", system, "/ " + notOwn},
               {home, system, home + " " + notOwn},
               {root + "/home-link", system, notOwn},
               {program, "/", notOwn},
               {program, home, notOwn}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.system);
    ScriptedBoxes boxes;
    boxes.Expect(c.message);
    InstallLists lists;
    InstallDirectories bad{media, c.program, c.system, {}};
    EXPECT_FALSE(setup::RunEditionSteps(setup::kLibraryEdition, bad, &lists));
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_TRUE(InstalledFiles().empty());
  EXPECT_TRUE(fs::is_empty(home));
  if (savedHome) setenv("HOME", savedHome, 1);
}

// Files of the same names that this product did not put there are written over only when the
// user agrees; a file the user keeps is not recorded, so the removal keeps it too.
TEST_F(InstallTest, FilesInTheWayThatAreNotOursAreAskedAboutAndKept) {
  Spit(program + "/ReadMe.txt", "my own notes");
  Spit(program + "/setup", "my own script");
  Spit(program + "/vondel", "my own vondel");
  // A pass taken back leaves the programs pointing at the library they had.
  WritePrivateProfileStringA("Barcode", "DLL-location", "/earlier/DLL", setup::kIniFile);
  Spit(system + "/Barcode.dat", "my own texts");
  for (const char* refused : {"/vondel", "/DLL/Barcode.dat"}) {
    SCOPED_TRACE(refused);
    ScriptedBoxes boxes;
    if (std::string(refused) == "/DLL/Barcode.dat") {
      boxes.Expect(program + "/ReadMe.txt\nwas not put there", IDNO);
      boxes.Expect(program + "/setup\nwas not put there", IDNO);
    }
    boxes.Expect(program + refused + "\nwas not put there by this setup. Write over it?", IDNO);
    boxes.Expect(program + refused + "\nwas kept, but the installation needs this file. Nothing was installed.");
    InstallLists lists;
    EXPECT_FALSE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists)) << "the file is required";
    EXPECT_TRUE(boxes.AllAnswered());
    ASSERT_GE(boxes.Seen().size(), 2u);
    EXPECT_EQ(boxes.Seen()[boxes.Seen().size() - 2].type, UINT(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
    EXPECT_EQ(boxes.Seen().back().type, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(IniValue("Barcode", "DLL-location"), "[Barcode] DLL-location=/earlier/DLL\n");
    fs::remove(program + "/vondel");
  }
  fs::remove(system + "/Barcode.dat");
  {
    ScriptedBoxes boxes;
    boxes.Expect(program + "/ReadMe.txt\nwas not put there", IDNO);
    boxes.Expect(program + "/setup\nwas not put there", IDNO);
    setup::WriteDefaultSettings();
    InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
    setup::FinishInstallation(setup::kLibraryEdition, dirs, lists, false);
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_EQ(Slurp(program + "/ReadMe.txt"), "my own notes");
  EXPECT_EQ(Slurp(program + "/setup"), "my own script");
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_EQ(InstalledFiles(), (std::vector<std::string>{"dest/Barcode/ReadMe.txt", "dest/Barcode/setup"}));
}

// A named pipe or a link standing under the name of a file to install is the user's, whatever
// it leads to: asked about like any file in the way, never opened to be compared (a pipe would
// keep setup waiting for a writer), and kept on No.
TEST_F(InstallTest, APipeOrALinkInTheWayIsAskedAboutWithoutBeingRead) {
  fs::create_directories(program);
  ASSERT_EQ(mkfifo((program + "/ReadMe.txt").c_str(), 0644), 0);
  Spit(root + "/elsewhere/setup", Slurp(media + "/setup"));
  fs::create_symlink(root + "/elsewhere/setup", program + "/setup");
  ScriptedBoxes boxes;
  boxes.Expect(program + "/ReadMe.txt\nwas not put there by this setup. Write over it?", IDNO);
  boxes.Expect(program + "/setup\nwas not put there by this setup. Write over it?", IDNO);
  InstallLists lists;
  EXPECT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_TRUE(fs::is_fifo(program + "/ReadMe.txt"));
  EXPECT_TRUE(fs::is_symlink(program + "/setup"));
}

// A menu entry of the same name that no installation of ours wrote is the user's: asked about,
// and on No kept, so that the removal takes no entry away either.
TEST_F(InstallTest, TheUsersOwnMenuEntryIsAskedAboutAndKept) {
  const std::string entry = root + "/common-share/applications/vondel.desktop";
  Spit(entry, "[Desktop Entry]\nName=my own vondel\n");
  {
    ScriptedBoxes boxes;
    boxes.Expect("Create directory " + program + "?");
    boxes.Expect(entry + "\nwas not put there by this setup. Write over it?", IDNO);
    InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
    ASSERT_TRUE(setup::FinishInstallation(setup::kLibraryEdition, dirs, lists, false));
    EXPECT_TRUE(boxes.AllAnswered());
  }
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(Slurp(entry), "[Desktop Entry]\nName=my own vondel\n");
}

// A repair copy in the way that the user keeps does not stop the pass, so setup must not say
// that nothing was installed.
TEST_F(InstallTest, AKeptRepairCopyLetsThePassGoOnWithoutSayingItStopped) {
  fs::create_directories(program + "/repair");
  Spit(program + "/repair/vondel", "my own copy");
  ScriptedBoxes boxes;
  boxes.Expect(program + "/repair/vondel\nwas not put there by this setup. Write over it?", IDNO);
  InstallLists lists;
  EXPECT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(Slurp(program + "/repair/vondel"), "my own copy");
  EXPECT_TRUE(fs::exists(program + "/vondel"));
}

// A folder where the earlier installation's file was holds no bytes to compare: setup asks about
// it like any changed file and goes on, instead of ending with an error from reading a folder.
TEST_F(InstallTest, AFolderWhereAnInstalledFileWasIsAskedAboutOnTheNextPass) {
  InstallLibraryEdition();
  fs::remove(program + "/repair/vondel");
  Spit(program + "/repair/vondel/mine.txt", "the user's");
  ScriptedBoxes boxes;
  boxes.Expect(program + "/repair/vondel\nwas changed since it was installed. Write over it?", IDNO);
  InstallLists lists;
  EXPECT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(Slurp(program + "/repair/vondel/mine.txt"), "the user's");
}

// A pass that fails half-way (here: the disk is full when the library is written) takes away
// what it copied, so nothing is left that no list names.
TEST_F(InstallTest, APassThatFailsHalfWayRemovesWhatItCopied) {
  Spit(program + "/notes.txt", "mine");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit full = saved;
  full.rlim_cur = 350;  // the programs fit, the library (400 bytes) does not
  {
    ScriptedBoxes boxes;
    boxes.Expect(system + "/libbarcode.so");  // Error while writing
    setup::WriteDefaultSettings();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    InstallLists lists;
    const bool installed = setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(installed);
    EXPECT_TRUE(boxes.AllAnswered());
    EXPECT_EQ(boxes.Seen().at(0).caption, "Error while writing");
  }
  EXPECT_EQ(InstalledFiles(), std::vector<std::string>{"dest/Barcode/notes.txt"});
  // Lists that cannot be written (the disk is full by then) leave nothing behind either.
  fs::remove(program + "/notes.txt");
  ScriptedBoxes boxes;
  boxes.Expect(program + "/repair/uninstall.lst\nThe files of this installation were removed again.");
  InstallLists lists;
  ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
  full.rlim_cur = 600;  // every copy fits, the repair list does not
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  const bool finished = setup::FinishInstallation(setup::kLibraryEdition, dirs, lists, false);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);
  EXPECT_FALSE(finished);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(InstalledFiles(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(program + "/repair"));
  EXPECT_FALSE(setup::UninstallEntryExists());
  EXPECT_EQ(IniValue("Barcode", "DLL-location"), "[Barcode] DLL-location=(none)\n") << "no program is sent to a library taken back";
}

// A "%" in the program folder's name starts a field code in a menu entry: the entry written
// for such a folder still starts its Vondel, when the desktop's launcher is there to show it.
TEST_F(InstallTest, AProgramFolderWithAPercentSignGetsAMenuEntryThatStarts) {
  const std::string marker = root + "/started";
  Spit(media + "/vondel", FileBytes("#!/bin/sh\necho \"$0\" > '" + marker + ".new' && mv '" + marker + ".new' '" +
                                    marker + "'\nexit 0", 300));
  fs::permissions(media + "/vondel", fs::perms::owner_exec, fs::perm_options::add);
  program = root + "/dest/50% off";
  system = program + "/DLL";
  dirs = {media, program, system, {}};
  InstallLibraryEdition();
  const std::string entry = root + "/common-share/applications/vondel.desktop";
  EXPECT_NE(Slurp(entry).find("\nExec=env \"" + root + "/dest/50%% off/vondel\"\n"), std::string::npos) << Slurp(entry);
  std::string out;
  if (testsupport::RunCommand("command -v gio", &out) != 0) GTEST_SKIP() << "no gio to start the entry with";
  out.clear();
  ASSERT_EQ(testsupport::RunCommand("gio launch '" + entry + "'", &out), 0) << out;
  // Started without being waited for: what it writes tells that it ran.
  for (int i = 0; i < 3000 && !fs::exists(marker); ++i) usleep(10000);
  EXPECT_EQ(Slurp(marker), program + "/vondel\n");
}

// A repair says what it did: complete, or which files it could not restore and why.
TEST_F(InstallTest, RepairRestoresDeletedFilesFromTheRepairFolderAndSaysWhatItCouldNot) {
  InstallLibraryEdition();
  const std::string list = program + "/repair/uninstall.lst";
  {
    ScriptedBoxes boxes;
    boxes.Expect("Repair complete.");
    setup::RepairFromList("-U " + list);
    EXPECT_TRUE(boxes.AllAnswered());
    EXPECT_EQ(boxes.Seen().at(0).type, UINT(MB_OK | MB_ICONINFORMATION));
  }
  fs::remove(program + "/vondel");
  fs::remove(system + "/libbarcode.so");
  // A file gone from the repair folder too is named; the others come back.
  fs::remove(program + "/ReadMe.txt");
  fs::remove(program + "/repair/ReadMe.txt");
  // A copy the user replaced, and one that is no file, restore nothing either.
  fs::remove(program + "/libplatform.so");
  Spit(program + "/repair/libplatform.so", FileBytes("the user's own", 200));
  fs::remove(program + "/Barcode.dat");
  fs::remove(program + "/repair/Barcode.dat");
  fs::create_directories(program + "/repair/Barcode.dat/inside");
  ScriptedBoxes boxes;
  boxes.Expect("Repair incomplete. These files could not be restored:\n" + program +
               "/libplatform.so: its copy in the repair folder is no longer the file that was installed\n" + program +
               "/ReadMe.txt: its copy is missing from the repair folder\n" + program +
               "/Barcode.dat: its copy in the repair folder cannot be read: it is no regular file");
  setup::RepairFromList("-U " + list);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(Slurp(program + "/vondel"), Slurp(media + "/vondel"));
  EXPECT_EQ(Slurp(system + "/libbarcode.so"), Slurp(media + "/libbarcode.s_"));
  EXPECT_FALSE(fs::exists(program + "/ReadMe.txt"));
  EXPECT_FALSE(fs::exists(program + "/libplatform.so"));
  EXPECT_FALSE(fs::exists(program + "/Barcode.dat"));
  EXPECT_EQ(setup::SetupMode, setup::kSetupModeRemoveOrRepair);
}

TEST_F(InstallTest, RemovalTakesOursAndLeavesOtherFilesAndTheirFolders) {
  InstallLibraryEdition();
  Spit(program + "/notes.txt", "mine");
  Spit(system + "/other.so", "someone else's");
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_EQ(InstalledFiles(), (std::vector<std::string>{"dest/Barcode/DLL/other.so", "dest/Barcode/notes.txt"}));
  EXPECT_FALSE(fs::exists(program + "/repair"));
  EXPECT_FALSE(setup::UninstallEntryExists());
  EXPECT_EQ(IniValue("Barcode", "DLL-location"), "[Barcode] DLL-location=" + system + "\n") << "INI keys stay";
}

// Removal deletes what the installation put in place and nothing else, whatever the names.
TEST_F(InstallTest, RemovalDeletesOnlyWhatThisInstallationPutInPlace) {
  InstallLibraryEdition();
  const std::vector<std::string> mine = {"dest/Barcode/Manual.pdf", "dest/Barcode/Manual.doc",
                                         "dest/Barcode/DLL/libmavret32.so", "dest/Barcode/repair/Manual.pdf",
                                         "dest/Barcode/Trevant_SERVER", "dest/Barcode/repair/setup"};
  for (const std::string& file : mine) Spit(root + "/" + file, "the user's " + file);
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  std::vector<std::string> expected = mine;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(InstalledFiles(), expected);
  for (const std::string& file : mine) EXPECT_EQ(Slurp(root + "/" + file), "the user's " + file);
  EXPECT_FALSE(setup::UninstallEntryExists());
}

// The folders a removal may act in are the installation's own, not "DLL-location", which later
// installations and users rewrite.
TEST_F(InstallTest, RemovalTakesItsFoldersFromItsOwnListsNotFromTheGlobalLocation) {
  InstallLibraryEdition();
  const std::string other = root + "/other";
  Spit(other + "/libbarcode.so", "another installation's library");
  WritePrivateProfileStringA("Barcode", "DLL-location", other.c_str(), "Barcode.ini");
  const std::string list = program + "/repair/uninstall.lst";
  Spit(list, other + "/libbarcode.so\n" + Slurp(list));
  ScriptedBoxes boxes;
  boxes.Expect("These files were left alone: they lie outside the folders of this installation, or a folder on their "
               "way is a symbolic link.\n" + other + "/libbarcode.so");
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + list);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(Slurp(other + "/libbarcode.so"), "another installation's library");
  EXPECT_FALSE(fs::exists(system + "/libbarcode.so")) << "the recorded system-files folder is still emptied";
}

// Every line the installation writes is read back by its removal: a long shortcut path too.
TEST_F(InstallTest, AShortcutInALongMenuFolderIsRemovedWithTheInstallation) {
  const std::string share = root + "/" + std::string(120, 's') + "/" + std::string(120, 'h') + "/share";
  setenv("XDG_DATA_DIRS", share.c_str(), 1);
  InstallLibraryEdition();
  const std::string shortcut = share + "/applications/vondel.desktop";
  ASSERT_TRUE(fs::exists(shortcut));
  ASSERT_GT(shortcut.size(), 297u);
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_FALSE(fs::exists(shortcut));
}

// A removal that cannot act says why, instead of ending silently.
TEST_F(InstallTest, ARemovalThatCannotActSaysWhy) {
  InstallLibraryEdition();
  const std::string list = program + "/repair/uninstall.lst";
  // A list that is a named pipe is refused like one that cannot be opened, without waiting.
  fs::remove(list);
  ASSERT_EQ(mkfifo(list.c_str(), 0644), 0);
  ScriptedBoxes boxes;
  boxes.Expect(list + "\nis missing or is no list of an installation. Nothing was changed.");
  setup::UninstallFromList("-U " + list);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_TRUE(fs::exists(program + "/vondel"));
}

// What a user keeps inside and beside the installation's folders, and an outside folder that
// the system-files folder has been turned into a link to, come through repair and removal
// byte for byte: once the installation is removed, every file below the root is as it was
// before it was installed (the Windows directory aside, which holds the settings that stay).
TEST_F(InstallTest, RepairAndRemovalLeaveEverythingOfTheUsersAsItWas) {
  const std::string outside = root + "/outside";
  for (const char* file :
       {"dest/ReadMe.txt", "dest/setup", "dest/Barcode.dat", "dest/Barcode/Manual.pdf", "dest/Barcode/notes.txt",
        "outside/libbarcode.so", "outside/Barcode.dat", "outside/libsaplpdxt.so", "outside/libmavret32.so",
        "home-share/applications/vondel.desktop"}) {
    Spit(root + "/" + file, FileBytes(std::string("the user's ") + file, 300));
  }
  const auto everything = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string name = fs::relative(e.path(), root).string();
      if (e.is_regular_file() && !e.is_symlink() && name.rfind("win/", 0) != 0) files[name] = Slurp(e.path());
    }
    return files;
  };
  const std::map<std::string, std::string> before = everything();
  InstallLibraryEdition(true);
  EXPECT_EQ(Slurp(program + "/Manual.pdf"), before.at("dest/Barcode/Manual.pdf"));
  fs::remove_all(system);
  fs::create_directory_symlink(outside, system);

  const std::string list = program + "/repair/uninstall.lst";
  const std::string leftAlone = "These files were left alone";
  {
    ScriptedBoxes boxes;
    boxes.Expect(leftAlone);
    boxes.Expect("Repair complete.");
    setup::RepairFromList("-U " + list);
    EXPECT_TRUE(boxes.AllAnswered());
    for (const char* name : {"/libbarcode.so", "/Barcode.dat"}) {
      EXPECT_NE(boxes.Seen().at(0).text.find(system + name), std::string::npos) << boxes.Seen().at(0).text;
    }
  }
  {
    ScriptedBoxes boxes;
    boxes.Expect(leftAlone);
    boxes.Expect("Removal complete.");
    setup::UninstallFromList("-U " + list);
    EXPECT_TRUE(boxes.AllAnswered());
    EXPECT_NE(boxes.Seen().at(0).text.find(system + "/libbarcode.so"), std::string::npos);
  }
  const std::map<std::string, std::string> after = everything();
  EXPECT_TRUE(after == before);
  for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name;
  for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << "left behind: " << name;
  EXPECT_TRUE(fs::is_symlink(system));
  EXPECT_FALSE(fs::exists(program + "/repair"));
}

// The library's second copy goes with the program folder it lies in, and stays where it lies
// outside it.
TEST_F(InstallTest, RemovalOfAnUntouchedInstallationLeavesNothingInTheProgramFolder) {
  InstallLibraryEdition();
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_EQ(InstalledFiles(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(program));
  if (!setup::ComputerNameIsServerName()) {
    system = root + "/dest/System";
    dirs.system = system;
    fs::create_directories(system);
    InstallLibraryEdition();
    ScriptedBoxes again;
    again.Expect("Removal complete.");
    setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
    EXPECT_EQ(InstalledFiles(), std::vector<std::string>{"dest/System/libsaplpdxt.so"});
  }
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
  Spit(program + "/repair/repair.lst", "D=" + system + "\nU=" + program + "\nU ../outside.txt\nU link/secret\n");
  Spit(program + "/repair/uninstall.lst", "-c " + root + "/other-program\n" + root + "/outside.txt\n" + program +
                                              "/../outside.txt\n" + program + "/link/secret\n" + "-r " + root + "\n");
  ScriptedBoxes boxes;
  boxes.Expect("Repair complete.");
  setup::RepairFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_EQ(Slurp(root + "/outside.txt"), FileBytes("outside"));
  EXPECT_EQ(Slurp(root + "/elsewhere/secret"), FileBytes("secret"));
  boxes.Expect("These files were left alone: they lie outside the folders of this installation, or a folder on their "
               "way is a symbolic link.\n" + root + "/outside.txt\n" + program + "/link/secret");
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_TRUE(fs::exists(root + "/outside.txt"));
  EXPECT_TRUE(fs::exists(root + "/elsewhere/secret"));
  EXPECT_TRUE(fs::exists(root + "/dest"));
  EXPECT_FALSE(fs::exists(root + "/calls.txt")) << "only the recorded print server runs";
  // The program folder's own removal deletes no file the list does not name, and does not reach
  // through a link in it.
  fs::remove_all(program + "/DLL");
  fs::create_directory_symlink(root + "/elsewhere", program + "/DLL");
  setup::WriteUninstallEntry(program);
  Spit(program + "/repair/uninstall.lst", "-r " + program + "\n");
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(fs::exists(root + "/elsewhere/libplatform.so"));
  EXPECT_TRUE(fs::exists(program + "/vondel"));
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
    boxes.Expect(program + "/vondel: its copy in the repair folder cannot be read: it is no regular file");
    setup::RepairFromList("-U " + program + "/repair/uninstall.lst");
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_FALSE(fs::exists(program + "/vondel"));
  EXPECT_EQ(Slurp(system + "/libbarcode.so"), Slurp(media + "/libbarcode.s_"));

}

// What stands where a listed file was and is no regular file any more (a folder the user made
// under the name, a named pipe, a link) is not the installation's: a repair keeps it and says so,
// the removal keeps it, names it as it names a changed file, and completes.
TEST_F(InstallTest, WhatIsNoRegularFileWhereAListedFileWasIsKeptByRepairAndRemoval) {
  InstallLibraryEdition();
  Spit(root + "/elsewhere/target", "the link's target");
  fs::remove(program + "/vondel");
  fs::create_directories(program + "/vondel/mine");
  fs::remove(program + "/ReadMe.txt");
  ASSERT_EQ(mkfifo((program + "/ReadMe.txt").c_str(), 0644), 0);
  fs::remove(system + "/libbarcode.so");
  fs::create_symlink(root + "/elsewhere/target", system + "/libbarcode.so");
  {
    ScriptedBoxes boxes;
    const std::string kept = ": something else stands there now and was kept (it is no regular file)";
    boxes.Expect("Repair incomplete. These files could not be restored:\n" + program + "/vondel" + kept + "\n" + program +
                 "/ReadMe.txt" + kept + "\n" + system + "/libbarcode.so" + kept);
    setup::RepairFromList("-U " + program + "/repair/uninstall.lst");
    EXPECT_TRUE(boxes.AllAnswered());
    EXPECT_EQ(boxes.Seen().size(), 1u);
  }
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.\nThese files were changed since they were installed and were kept:\n" + program +
               "/vondel\n" + program + "/ReadMe.txt\n" + system + "/libbarcode.so");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(boxes.Seen().size(), 1u);
  EXPECT_TRUE(fs::is_directory(program + "/vondel/mine"));
  EXPECT_TRUE(fs::is_fifo(program + "/ReadMe.txt"));
  EXPECT_TRUE(fs::is_symlink(system + "/libbarcode.so"));
  EXPECT_EQ(Slurp(root + "/elsewhere/target"), "the link's target");
  EXPECT_FALSE(fs::exists(program + "/repair")) << "the rest went";
  EXPECT_FALSE(setup::UninstallEntryExists());
  EXPECT_FALSE(Registered(program));
}

// A file the user rewrote after the installation is the user's: a second pass asks before it
// writes over it, and the removal keeps it and says so.
TEST_F(InstallTest, AFileTheUserRewroteIsAskedAboutByAReinstallAndKeptByTheRemoval) {
  InstallLibraryEdition();
  Spit(program + "/ReadMe.txt", "my notes\n");
  {
    ScriptedBoxes boxes;
    boxes.Expect(program + "/ReadMe.txt\nwas changed since it was installed. Write over it?", IDNO);
    InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
    setup::FinishInstallation(setup::kLibraryEdition, dirs, lists, false);
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_EQ(Slurp(program + "/ReadMe.txt"), "my notes\n");
  const std::string own = FileBytes("my own vondel", 300);
  Spit(program + "/repair/vondel", own);
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.\nThese files were changed since they were installed and were kept:\n" + program +
               "/repair/vondel");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(Slurp(program + "/ReadMe.txt"), "my notes\n");
  EXPECT_EQ(Slurp(program + "/repair/vondel"), own);
  EXPECT_EQ(InstalledFiles(), (std::vector<std::string>{"dest/Barcode/ReadMe.txt", "dest/Barcode/repair/vondel"}))
      << "the first pass's copy of ReadMe.txt in the repair folder went too";
  EXPECT_FALSE(fs::exists(system));
  EXPECT_FALSE(setup::UninstallEntryExists());
}

// Two installations sharing one system-files folder, removed in the order they were made: the
// files both lists name stay with the second until it goes too. A file the second was not
// allowed to share stays the first's alone.
TEST_F(InstallTest, FilesSharedByTwoInstallationsGoWithTheLastOne) {
  InstallLibraryEdition();
  const std::string second = root + "/dest/Second";
  {
    ScriptedBoxes boxes;
    boxes.Expect("Create directory " + second + "?");
    boxes.Expect(system + "/libbarcode.so\nbelongs to the installation of Quellor in " + program + " too.", IDYES);
    boxes.Expect(system + "/Barcode.dat\nbelongs to the installation of Quellor in " + program + " too.", IDNO);
    InstallDirectories secondDirs{media, second, system, {}};
    InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, secondDirs, &lists));
    ASSERT_TRUE(setup::FinishInstallation(setup::kLibraryEdition, secondDirs, lists, false));
    EXPECT_TRUE(boxes.AllAnswered());
  }
  {
    ScriptedBoxes boxes;
    boxes.Expect("Removal complete.");
    setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_EQ(Slurp(system + "/libbarcode.so"), Slurp(media + "/libbarcode.s_")) << "the second still uses it";
  EXPECT_FALSE(fs::exists(system + "/Barcode.dat")) << "it was the first's alone";
  EXPECT_EQ(setup::UninstallEntryListPath(), second + "/repair/uninstall.lst");
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + second + "/repair/uninstall.lst");
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(InstalledFiles(), std::vector<std::string>{});
  EXPECT_FALSE(setup::UninstallEntryExists());
}

// A "D=" line changed to name another folder opens to removal only the names an installation
// puts into its system-files folder, and nothing in a folder of the system (the home folder
// here stands for them).
TEST_F(InstallTest, AForgedSystemFilesFolderOpensOnlyOurNamesToTheRemoval) {
  const char* savedHome = std::getenv("HOME");
  const std::string home = root + "/home", other = root + "/other";
  setenv("HOME", home.c_str(), 1);
  InstallLibraryEdition();
  const std::string list = program + "/repair/uninstall.lst", repairList = program + "/repair/repair.lst";
  const std::string recorded = Slurp(repairList);
  const struct {
    std::string folder, name;
    bool removed;
  } cases[] = {{other, "notes.txt", false}, {other, "libbarcode.so", true}, {home, "libbarcode.so", false},
               {home, ".profile", false}};
  for (const auto& c : cases) {
    const std::string file = c.folder + "/" + c.name;
    SCOPED_TRACE(file);
    Spit(file, "kept");
    std::string forged = recorded;
    forged.replace(forged.find("D=" + system + "\n"), system.size() + 2, "D=" + c.folder);
    Spit(repairList, forged);
    Spit(list, file + "\n");
    ScriptedBoxes boxes;
    if (!c.removed) boxes.Expect("These files were left alone: they lie outside the folders of this installation");
    boxes.Expect("Removal complete.");
    setup::UninstallFromList("-U " + list);
    EXPECT_TRUE(boxes.AllAnswered());
    EXPECT_EQ(fs::exists(file), !c.removed);
  }
  if (savedHome) setenv("HOME", savedHome, 1);
  else unsetenv("HOME");
}

// A removal that cannot delete every file keeps what lets it run again, the program the uninstall
// entry runs among it, and says so in one box.
TEST_F(InstallTest, ARemovalThatCannotDeleteEverythingKeepsWhatLetsItRunAgain) {
  InstallLibraryEdition();
  const std::string list = program + "/repair/uninstall.lst";
  const std::string shortcut = root + "/common-share/applications/vondel.desktop";
  const std::vector<std::string> stuck = {program + "/vondel", program + "/repair/vondel", system + "/libbarcode.so"};
  Undeletable undeletable;
  for (const std::string& file : stuck) {
    if (!undeletable.Add(file)) GTEST_SKIP() << "no file can be made undeletable here";
  }
  {
    ScriptedBoxes boxes;
    boxes.Expect("Removal incomplete. These files could not be deleted:\n" + stuck[0] + ": ");
    setup::UninstallFromList("-U " + list);
    EXPECT_TRUE(boxes.AllAnswered());
    ASSERT_EQ(boxes.Seen().size(), 1u);
    for (const std::string& file : stuck) EXPECT_NE(boxes.Seen()[0].text.find(file + ": "), std::string::npos) << file;
    EXPECT_NE(boxes.Seen()[0].text.find("The uninstall entry and the menu entry stay"), std::string::npos);
  }
  EXPECT_TRUE(setup::UninstallEntryExists());
  EXPECT_TRUE(Registered(program));
  for (const std::string& kept : {shortcut, list, program + "/repair/repair.lst"}) EXPECT_TRUE(fs::exists(kept)) << kept;
  EXPECT_EQ(Slurp(program + "/setup"), Slurp(media + "/setup")) << "the uninstall entry's program can run again";
  undeletable.Release();
  // The menu entry alone stuck: the program and the lists that the entry runs stay with it.
  if (undeletable.Add(shortcut)) {
    ScriptedBoxes boxes;
    boxes.Expect("Removal incomplete. These files could not be deleted:\n" + shortcut + ": ");
    setup::UninstallFromList("-U " + list);
    EXPECT_TRUE(boxes.AllAnswered());
    for (const std::string& kept : {list, program + "/repair/repair.lst", program + "/setup"}) {
      EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    EXPECT_TRUE(setup::UninstallEntryExists());
    undeletable.Release();
  }
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + list);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_FALSE(fs::exists(program));
  EXPECT_FALSE(fs::exists(shortcut));
  EXPECT_FALSE(setup::UninstallEntryExists());
}

// Only the installation's own removal list removes it. Another list (its repair list given by
// mistake, or a copy of its removal list elsewhere) that removes nothing of it says so and why,
// and leaves it installed and registered.
TEST_F(InstallTest, AListThatIsNotTheInstallationsRemovalListRemovesNothingAndSaysWhy) {
  InstallLibraryEdition();
  const std::string own = program + "/repair/uninstall.lst", copy = root + "/copy/uninstall.lst";
  const std::string beside = program + "/repair/uninstall.lst.bak";  // the user's copy
  Spit(copy, Slurp(own));
  Spit(beside, Slurp(own));
  const struct {
    std::string list;
    std::vector<std::string> boxes;
  } cases[] = {
      {program + "/repair/repair.lst",
       {"Nothing was removed.\n" + program + "/repair/repair.lst\nis not the removal list of the installation in " +
        program + ".\nTo remove that installation, run setup -U " + own}},
      {beside,
       {"Nothing was removed.\n" + beside + "\nis not the removal list of the installation in " + program +
        ".\nTo remove that installation, run setup -U " + own}},
      {copy,
       {"These files were left alone", "Nothing was removed.\n" + copy +
                                           "\nnames no file of an installation: it is no list in the repair folder of one."}},
  };
  const std::vector<std::string> installed = InstalledFiles();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    ScriptedBoxes boxes;
    for (const std::string& box : c.boxes) boxes.Expect(box);
    setup::UninstallFromList("-U " + c.list);
    EXPECT_TRUE(boxes.AllAnswered());
    EXPECT_EQ(boxes.Seen().size(), c.boxes.size());
    EXPECT_EQ(InstalledFiles(), installed);
    EXPECT_TRUE(setup::UninstallEntryExists());
    EXPECT_TRUE(Registered(program));
  }
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + own);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_FALSE(Registered(program));
}

// An installation folder moved elsewhere: its lists record the old folder, so removal and repair
// do nothing, say so and how to go on; moved back, it is removed as usual.
TEST_F(InstallTest, AfterTheInstallationFolderWasMovedRemovalAndRepairSayWhyTheyDidNothing) {
  InstallLibraryEdition();
  const std::string moved = root + "/dest/Moved";
  fs::rename(program, moved);
  fs::remove(moved + "/vondel");
  const auto filesBelow = [](const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  };
  const std::vector<std::string> before = filesBelow(moved);
  // Also when a link at the old name leads to the folder's new place (moved to another disk):
  // nothing lies in the recorded folder itself, so nothing of it can be removed either.
  for (const bool linkLeft : {false, true}) {
    if (linkLeft) fs::create_symlink(moved, program);
    const std::string list = (linkLeft ? program : moved) + "/repair/uninstall.lst";
    for (const char* what : {"removal", "repair"}) {
      SCOPED_TRACE(std::string(what) + (linkLeft ? " through the link" : ""));
      ScriptedBoxes boxes;
      boxes.Expect(std::string("Nothing was ") + (what == std::string("removal") ? "removed" : "repaired") +
                   ".\nThe lists in " + moved + "/repair record the installation in another folder: " + program +
                   "\nThe installation folder was moved or copied since it was installed. Move it back there and run "
                   "the " + what + " again");
      if (what == std::string("removal")) setup::UninstallFromList("-U " + list);
      else setup::RepairFromList("-U " + list);
      EXPECT_TRUE(boxes.AllAnswered());
      EXPECT_EQ(boxes.Seen().size(), 1u);
      EXPECT_EQ(filesBelow(moved), before);
      EXPECT_TRUE(setup::UninstallEntryExists());
      EXPECT_TRUE(Registered(program));
      EXPECT_TRUE(fs::exists(root + "/common-share/applications/vondel.desktop"));
    }
  }
  fs::remove(program);
  fs::rename(moved, program);
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_FALSE(fs::exists(program));
}

// However many lines name paths outside the installation, the box names each once and stays
// short enough for its OK button to show.
TEST_F(InstallTest, TheLeftAloneBoxNamesEachPathOnceAndShortensALongList) {
  InstallLibraryEdition();
  std::string lines, shown;
  for (int i = 0; i < 1012; ++i) {
    const std::string file = root + "/outside/" + std::to_string(1000 + i);
    Spit(file, "x");
    lines += file + "\n" + file + "\n";
    if (i < 10) shown += "\n" + file;
  }
  const std::string list = program + "/repair/uninstall.lst";
  Spit(list, lines + Slurp(list));
  ScriptedBoxes boxes;
  boxes.Expect("These files were left alone");
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + list);
  ASSERT_EQ(boxes.Seen().size(), 2u);
  EXPECT_EQ(boxes.Seen()[0].text, "These files were left alone: they lie outside the folders of this installation, or a "
                                  "folder on their way is a symbolic link." + shown + "\n... and 1,002 more");
}

// The system-files folder is swapped for a link while a question is open: nothing is written
// into the link's target, and the pass is taken back without reaching through the link.
TEST_F(InstallTest, AFolderSwappedForALinkWhileAQuestionIsOpenReceivesNothing) {
  Spit(system + "/libbarcode.so", "my own library");
  const std::string target = root + "/target";
  Spit(target + "/vondel", "the target's own");
  static std::function<void()> swap;
  swap = [&] {
    fs::rename(system, root + "/moved");
    fs::create_directory_symlink(target, system);
  };
  ScriptedBoxes boxes;
  static MessageBoxHandler scripted = nullptr;
  scripted = SetMessageBoxHandler([](HWND owner, const char* text, const char* caption, UINT type) {
    if (std::string(text).find("Write over it?") != std::string::npos && swap) std::exchange(swap, nullptr)();
    return scripted(owner, text, caption, type);
  });
  boxes.Expect(system + "/libbarcode.so\nwas not put there by this setup. Write over it?", IDYES);
  boxes.Expect(system + "\nis no longer the folder that was chosen: a symbolic link lies on its way.");
  InstallLists lists;
  EXPECT_FALSE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
  EXPECT_TRUE(boxes.AllAnswered());
  SetMessageBoxHandler(scripted);
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(target), fs::directory_iterator()),
            std::vector<fs::path>{target + "/vondel"});
  EXPECT_EQ(Slurp(target + "/vondel"), "the target's own");
  EXPECT_EQ(Slurp(root + "/moved/libbarcode.so"), "my own library");
  swap = nullptr;
}

// A copy killed half-way leaves its hidden temporary beside the target; the next pass and the
// removal take those of processes that are gone, and leave a running copy's alone.
TEST_F(InstallTest, TemporariesOfAKilledCopyGoWithTheNextPassOrTheRemoval) {
  InstallLibraryEdition();
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child);
  const auto leave = [&](const std::string& folder, const std::string& name, const std::string& pid) {
    const std::string path = folder + "/." + name + "." + pid + ".0";
    Spit(path, "half a copy");
    return path;
  };
  const std::string running = leave(system, "Barcode.dat", "1");
  std::vector<std::string> stale = {leave(system, "libbarcode.so", gone), leave(program, "vondel", gone),
                                    leave(program + "/repair", "vondel", gone)};
  {
    ScriptedBoxes boxes;
    InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
    ASSERT_TRUE(setup::FinishInstallation(setup::kLibraryEdition, dirs, lists, false));
  }
  for (const std::string& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(running)) << "another process may still be writing it";
  fs::remove(running);
  stale = {leave(system, "libbarcode.so", gone), leave(program, "ReadMe.txt", gone),
           leave(program + "/repair", "libplatform.so", gone)};
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_FALSE(fs::exists(program));
}

// The folders setup made outside the program folder for an installation (the drive's folder,
// the menu folders) go with its removal when empty, also after a second pass made none; a menu
// folder that was there before stays.
TEST_F(InstallTest, FoldersSetupMadeOutsideTheProgramFolderGoWithTheRemoval) {
  const std::string drive = root + "/C";
  program = drive + "/Barcode";
  system = program + "/DLL";
  dirs = {media, program, system, drive};
  for (bool menuFolderThere : {false, true}) {
    SCOPED_TRACE(menuFolderThere);
    if (menuFolderThere) fs::create_directories(root + "/common-share/applications");
    InstallLibraryEdition();
    ASSERT_TRUE(fs::exists(root + "/common-share/applications/vondel.desktop"));
    {
      ScriptedBoxes boxes;
      InstallLists lists;
      ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
      ASSERT_TRUE(setup::FinishInstallation(setup::kLibraryEdition, dirs, lists, false));
    }
    ScriptedBoxes boxes;
    boxes.Expect("Removal complete.");
    setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
    EXPECT_TRUE(boxes.AllAnswered());
    EXPECT_FALSE(fs::exists(drive));
    EXPECT_EQ(fs::exists(root + "/common-share/applications"), menuFolderThere);
    EXPECT_EQ(fs::exists(root + "/common-share"), menuFolderThere);
  }
}

// Two installations share a system-files folder. A repair of one restores no file that its
// removal does not take (one left to the other), and does not write back over a file the user
// let the other take over; so the last removal leaves nothing behind and calls nothing changed.
TEST_F(InstallTest, ARepairInASharedSystemFilesFolderLeavesTheOtherInstallationsFiles) {
  InstallLibraryEdition();
  const std::string second = root + "/dest/Second", newer = root + "/newer";
  fs::copy(media, newer);
  Spit(newer + "/libbarcode.s_", FileBytes("newer library", 400, "4.1.4.0"));
  InstallDirectories secondDirs{newer, second, system, {}};
  {
    ScriptedBoxes boxes;
    boxes.Expect("Create directory " + second + "?");
    boxes.Expect(system + "/libbarcode.so\nbelongs to the installation of Quellor in " + program + ". Write over it?",
                 IDYES);
    if (!setup::ComputerNameIsServerName()) {
      boxes.Expect(system + "/libsaplpdxt.so\nbelongs to the installation of Quellor in " + program + ". Write over it?",
                   IDYES);
    }
    boxes.Expect(system + "/Barcode.dat\nbelongs to the installation of Quellor in " + program + " too.", IDNO);
    InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, secondDirs, &lists));
    ASSERT_TRUE(setup::FinishInstallation(setup::kLibraryEdition, secondDirs, lists, false));
    EXPECT_TRUE(boxes.AllAnswered());
  }
  {
    ScriptedBoxes boxes;
    boxes.Expect("Repair complete.");
    setup::RepairFromList("-U " + program + "/repair/uninstall.lst");
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_EQ(Slurp(system + "/libbarcode.so"), Slurp(newer + "/libbarcode.s_")) << "the second's, as the user let it";
  {
    ScriptedBoxes boxes;
    boxes.Expect("Removal complete.");
    setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
    EXPECT_TRUE(boxes.AllAnswered());
  }
  ASSERT_FALSE(fs::exists(system + "/Barcode.dat")) << "it was the first's alone";
  {
    ScriptedBoxes boxes;
    boxes.Expect("Repair incomplete. These files could not be restored:\n" + system +
                 "/Barcode.dat: it was left to another installation");
    setup::RepairFromList("-U " + second + "/repair/uninstall.lst");
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_FALSE(fs::exists(system + "/Barcode.dat"));
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + second + "/repair/uninstall.lst");
  EXPECT_TRUE(boxes.AllAnswered());
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, "Removal complete.");
  // The second's copy of the library under its second name stays, as it lies outside its program folder.
  EXPECT_EQ(InstalledFiles(), setup::ComputerNameIsServerName() ? std::vector<std::string>{}
                                                                : std::vector<std::string>{"dest/Barcode/DLL/libsaplpdxt.so"});
}

// A file the second installation wrote over with the user's consent stays for the first when
// the second is removed, and is then the first's: its removal takes it without calling it changed.
TEST_F(InstallTest, AFileTakenOverByAnotherInstallationIsHandedBackWhenThatOneIsRemoved) {
  InstallLibraryEdition();
  const std::string second = root + "/dest/Second", newer = root + "/newer";
  fs::copy(media, newer);
  Spit(newer + "/libbarcode.s_", FileBytes("newer library", 400, "4.1.4.0"));
  InstallDirectories secondDirs{newer, second, system, {}};
  {
    ScriptedBoxes boxes;
    boxes.Expect("Create directory " + second + "?");
    boxes.Expect(system + "/libbarcode.so\nbelongs to the installation of Quellor in " + program + ". Write over it?",
                 IDYES);
    if (!setup::ComputerNameIsServerName()) boxes.Expect(system + "/libsaplpdxt.so\nbelongs", IDNO);
    boxes.Expect(system + "/Barcode.dat\nbelongs to the installation of Quellor in " + program + " too.", IDYES);
    InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, secondDirs, &lists));
    ASSERT_TRUE(setup::FinishInstallation(setup::kLibraryEdition, secondDirs, lists, false));
    EXPECT_TRUE(boxes.AllAnswered());
  }
  for (const std::string& programDir : {second, program}) {
    SCOPED_TRACE(programDir);
    ScriptedBoxes boxes;
    boxes.Expect("Removal complete.");
    setup::UninstallFromList("-U " + programDir + "/repair/uninstall.lst");
    EXPECT_TRUE(boxes.AllAnswered());
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, "Removal complete.");
    if (programDir == second) {
      EXPECT_EQ(Slurp(system + "/libbarcode.so"), Slurp(newer + "/libbarcode.s_")) << "the first still uses it";
    }
  }
  EXPECT_EQ(InstalledFiles(), std::vector<std::string>{});
}

TEST_F(InstallTest, ServerEditionWithItsServiceIsRemovedThroughTheServersOwnRemoval) {
  fs::copy_file(PRINT_SERVER_STAND_IN, media + "/Trevant_SERVE_");
  // In the drive's folder, which the pass makes: the service's line, added after the pass was
  // finished, keeps the record of that folder.
  const std::string drive = root + "/C", server = drive + "/TrevantServer";
  InstallDirectories serverDirs{media, server, setup::DefaultSystemFilesFolder(server), drive};
  {
    ScriptedBoxes boxes;
    boxes.Expect("Create directory " + server + "?");
    boxes.Expect("Create directory " + server + "/DLL?");
    InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kServerEdition, serverDirs, &lists));
    EXPECT_TRUE(lists.repair.empty());
    ASSERT_TRUE(setup::FinishInstallation(setup::kServerEdition, serverDirs, lists, false));
    ASSERT_TRUE(setup::RecordServiceRemoval(serverDirs, lists));
  }
  EXPECT_EQ(Slurp(server + "/Trevant_SERVER"), Slurp(PRINT_SERVER_STAND_IN));
  EXPECT_TRUE(fs::exists(server + "/DLL/Barcode.dat"));
  // The removal list names what the pass copied; the repair list records the folders.
  EXPECT_EQ(Slurp(server + "/repair/uninstall.lst"),
            "-c " + server + "/Trevant_SERVER\n" + server + "/Trevant_SERVER\n" + server + "/ReadMe.txt\n" + server +
                "/DLL/Barcode.dat\n" + server + "/repair/repair.lst\n" + server + "/repair/uninstall.lst\n-r " + server +
                "\n");
  EXPECT_EQ(Slurp(server + "/repair/repair.lst").rfind("D=" + server + "/DLL\nU=" + server + "\nC ", 0), 0u);
  EXPECT_FALSE(setup::UninstallEntryExists()) << "the second edition writes none";

  setup::WriteUninstallEntry(program);  // the library edition's
  setenv("TREVANT_CALL_RECORD", (root + "/calls.txt").c_str(), 1);
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + server + "/repair/uninstall.lst");
  EXPECT_EQ(Slurp(root + "/calls.txt"), "-u\n");
  EXPECT_FALSE(fs::exists(server));
  EXPECT_FALSE(fs::exists(drive));
  EXPECT_TRUE(setup::UninstallEntryExists()) << "the library edition's entry stays for its own removal";
}

}  // namespace
