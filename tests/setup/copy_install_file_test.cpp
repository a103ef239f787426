// Copying one file: the "_" name, the size floor, the version question, and failures that leave
// the target as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "setup/file_version.h"
#include "setup/install_files.h"
#include "setup_test_support.h"

namespace {

using namespace setuptest;
using setup::CopyInstallFile;

// Runs CopyInstallFile on small files written into a media folder and judges each call by its
// return value, the message boxes it raised and what then lies in the target folder. ScriptedBoxes
// is set up before each call, with the expected texts and answers, so that boxes and disk can be
// checked against each other afterwards. The closing tests leave copying aside and check the
// version comparison and the reading of a version from a file's bytes.
class CopyInstallFileTest : public SetupTest {
 protected:
  void SetUp() override {
    // The base class goes first because the folders made below are built from its root and media.
    SetupTest::SetUp();
    target = root + "/target";
    fs::create_directories(media);
    fs::create_directories(target);
  }
  // Nothing but the target names in the folder: no temporary file is left behind.
  std::vector<std::string> TargetEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(target)) names.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted before being compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string target;
};

TEST_F(CopyInstallFileTest, SourceOnlyUnderItsUnderscoreNameIsCopiedByteForByteUnderTheFullName) {
  std::string bytes = FileBytes("library", 4000);
  // A zero byte and a 0xff byte inside the content catch a copy that handles it as text, for
  // example one that stops at offset 100.
  bytes[100] = '\0';
  bytes[101] = '\xff';
  Spit(media + "/libbarcode.s_", bytes);
  // The mode is set explicitly because the copy is expected to carry the source's permission bits
  // over.
  fs::permissions(media + "/libbarcode.s_", fs::perms(0755));
  ScriptedBoxes boxes;
  EXPECT_TRUE(CopyInstallFile(media, target, "libbarcode.so", false));
  EXPECT_EQ(Slurp(target + "/libbarcode.so"), bytes);
  EXPECT_EQ(fs::status(target + "/libbarcode.so").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(TargetEntries(), std::vector<std::string>{"libbarcode.so"});
}

TEST_F(CopyInstallFileTest, SourcesUnderOneHundredBytesAreRefused) {
  const struct {
    size_t size;
    bool copied;
  } cases[] = {{99, false}, {100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Spit(media + "/ReadMe.txt", std::string(c.size, 'x'));
    // Clears what an earlier round may have left, so that the existence check below speaks for
    // this size alone; removing an absent file is no error.
    fs::remove(target + "/ReadMe.txt");
    ScriptedBoxes boxes;
    // The call passes true, which keeps a missing file silent, yet a file that is present but too
    // small must still be reported.
    if (!c.copied) boxes.Expect(media + "/ReadMe.txt");
    EXPECT_EQ(CopyInstallFile(media, target, "ReadMe.txt", true), c.copied);
    EXPECT_TRUE(boxes.AllAnswered());
    if (!c.copied) {
      EXPECT_EQ(boxes.Seen().at(0).caption, "Cannot get file size ?");
    }
    EXPECT_EQ(fs::exists(target + "/ReadMe.txt"), c.copied);
  }
}

TEST_F(CopyInstallFileTest, AnOlderSourceOverwritesANewerTargetOnlyWhenTheUserAgrees) {
  const std::string older = FileBytes("older", 200, "4.1.2.9"), newer = FileBytes("newer", 200, "4.1.3.0");
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    // Both files are written anew for each answer, since a Yes replaces the target.
    Spit(media + "/vondel", older);
    Spit(target + "/vondel", newer);
    ScriptedBoxes boxes;
    boxes.Expect("Overwrite file\n" + target + "/vondel, version 4.1.3.0\nwith probably older version 4.1.2.9 ?", answer);
    EXPECT_EQ(CopyInstallFile(media, target, "vondel", false), answer == IDYES);
    // An assertion that ends the test, because the lines below index the first box.
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].caption, "Are you sure?");
    EXPECT_EQ(boxes.Seen()[0].type, UINT(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
    EXPECT_EQ(Slurp(target + "/vondel"), answer == IDYES ? older : newer);
  }
  // A newer or equal source, or a target without version information, is copied without asking.
  for (const std::string& over : {FileBytes("same", 200, "4.1.2.9"), FileBytes("plain", 200)}) {
    Spit(target + "/vondel", over);
    ScriptedBoxes boxes;
    EXPECT_TRUE(CopyInstallFile(media, target, "vondel", false));
    EXPECT_EQ(Slurp(target + "/vondel"), older);
  }
}

TEST_F(CopyInstallFileTest, MissingSourcesAndRefusedFoldersReportAndLeaveNothing) {
  {
    ScriptedBoxes boxes;
    EXPECT_FALSE(CopyInstallFile(media, target, "Manual.pdf", true)) << "an optional file is silent";
  }
  {
    ScriptedBoxes boxes;
    // The box names the underscore form of the file, not the name the caller asked for.
    boxes.Expect(media + "/Barcode.da_");
    EXPECT_FALSE(CopyInstallFile(media, target, "Barcode.dat", false));
    EXPECT_EQ(boxes.Seen().at(0).caption, "File not found");
  }
  {
    // This source stays for the next block too, so both failures can come only from the folder.
    Spit(media + "/Barcode.dat", FileBytes("texts"));
    ScriptedBoxes boxes;
    boxes.Expect("Create directory " + root + "/elsewhere?", IDCANCEL);
    boxes.Expect("Installation canceled");
    EXPECT_FALSE(CopyInstallFile(media, root + "/elsewhere", "Barcode.dat", false));
    EXPECT_FALSE(fs::exists(root + "/elsewhere"));
  }
  {
    ScriptedBoxes boxes;
    // The parent folder a does not exist, so creation fails even after the user's OK.
    boxes.Expect("Create directory " + root + "/a/b?", IDOK);
    boxes.Expect("Cannot create directory " + root + "/a/b !");
    boxes.Expect("Installation canceled");
    EXPECT_FALSE(CopyInstallFile(media, root + "/a/b", "Barcode.dat", false)) << "one level only";
  }
  EXPECT_TRUE(TargetEntries().empty());
}

TEST_F(CopyInstallFileTest, AnUnreadableSourceLeavesTheOldTargetWhole) {
  Spit(media + "/vondel", FileBytes("new", 300));
  Spit(target + "/vondel", FileBytes("old", 300));
  // A folder where the file should be: it opens, and then every read fails.
  fs::remove(media + "/vondel");
  fs::create_directories(media + "/vondel");
  ScriptedBoxes boxes;
  // The box names the target, although it is the source that cannot be read.
  boxes.Expect(target + "/vondel");
  EXPECT_FALSE(CopyInstallFile(media, target, "vondel", false));
  EXPECT_EQ(boxes.Seen().at(0).caption, "Error while reading");
  EXPECT_EQ(Slurp(target + "/vondel"), FileBytes("old", 300));
  EXPECT_EQ(TargetEntries(), std::vector<std::string>{"vondel"});
}

TEST(FileVersion, PartsCompareInOrderWithoutOverflow) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"4.1.3.0", "4.1.2.9", 1},
      {"4.1.3", "4.1.3.0", 0},
      {"4.1.256.0", "4.2.0.0", -1},   // 256 would carry into the next part as one number
      {"200.0.0.0", "100.0.0.0", 1},  // 200 << 24 is negative as a signed 32-bit number
      {"99999999999.0", "4.0", 1},
      {"4.1", "4.1.0.1", -1},
      {"4.x.9", "4.0.0.0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int got = setup::CompareVersions(c.a, c.b);
    // Reduces a result of any size to -1, 0 or 1, as only its sign matters: 5 gives 1 - 0 = 1.
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
  }
}

TEST_F(SetupTest, VersionInformationIsTheStampedTextNotTheEntryNameAlone) {
  // The first entry name is followed directly by a zero byte, so the reader has to go on to the
  // second one, whose text ends at the newline.
  Spit(root + "/stamped", "x" + std::string(setup::kProductVersionEntry) + '\0' + "y" + setup::kProductVersionEntry +
                              "4.1.3.0\nrest");
  Spit(root + "/plain", std::string(setup::kProductVersionEntry) + '\0');
  std::string version;
  EXPECT_TRUE(setup::ReadProductVersion(root + "/stamped", &version));
  EXPECT_EQ(version, "4.1.3.0");
  EXPECT_FALSE(setup::ReadProductVersion(root + "/plain", &version));
  EXPECT_FALSE(setup::ReadProductVersion(root + "/missing", &version));
  // The build stamps the library it installs.
  EXPECT_TRUE(setup::ReadProductVersion(QUELLOR_BINARY_DIR "/lib/libbarcode.so", &version));
  EXPECT_EQ(version, "4.1.3.0");
}

}  // namespace
