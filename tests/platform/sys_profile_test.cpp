// Profile (INI) functions: Windows' reading, listing, truncation and writing rules.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/kernel.h"
#include "sys_fixture.h"

namespace {

// Exercises the INI functions on files that Spit lays down byte for byte and Slurp reads back raw,
// so reading and writing are checked independently of each other. Bare file names resolve in win_,
// which is why Get's default file and Ini() are the same test.ini. Later tests add links,
// permissions, several threads, and the brackets of reads that may answer from what was read
// earlier.
class ProfileTest : public SysTest {
 protected:
  std::string Get(const char* section, const char* key, const char* def = "dflt", const char* file = "test.ini",
                  DWORD size = 256, DWORD* result = nullptr) {
    // One byte more than the size passed on, so that the buffer is never empty even when size is
    // 0.
    std::vector<char> buf(size + 1, '#');
    DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file);
    if (result) *result = n;
    // Built from the returned count and not up to the first NUL, so that section and key lists
    // keep their inner NULs.
    return std::string(buf.data(), n);
  }
  std::string Ini() { return Slurp(win_ + "/test.ini"); }
};

TEST_F(ProfileTest, ReadsValuesByWindowsRules) {
  // Each line serves one row of the table below. The duplicate keys differ in case and the Plain
  // key exists in two sections, so a wrong match shows up as a wrong value and not just as the
  // default.
  Spit(win_ + "/test.ini",
       "top=outside\n"
       "[Barcode]\n"
       "  Plain = value with  inner  blanks  \n"
       "Dq=\"quoted \"\n"
       "Sq='single'\n"
       "Half=\"open\n"
       "Mixed=\"a'\n"
       "Empty=\n"
       "NoEquals\n"
       ";Comment=no\n"
       "Dup=first\n"
       "dup=second\n"
       "Trail=x ; not a comment\n"
       "[ Spaced ]\n"
       "k=v\n"
       "[other]\n"
       "Plain=other\n");
  struct {
    const char* section;
    const char* key;
    const char* expected;
    const char* comment;
  } data[] = {
      {"Barcode", "Plain", "value with  inner  blanks", "trimmed both ends"},
      {"BARCODE", "plain", "value with  inner  blanks", "names compare without case"},
      {" Barcode ", " Plain ", "value with  inner  blanks", "asked names are trimmed"},
      {"Barcode", "Dq", "quoted ", "double quotes stripped, inside kept"},
      {"Barcode", "Sq", "single", "single quotes stripped"},
      {"Barcode", "Half", "\"open", "unmatched quote kept"},
      {"Barcode", "Mixed", "\"a'", "different quotes kept"},
      {"Barcode", "Empty", "", "empty value is found"},
      {"Barcode", "NoEquals", "dflt", "line without '=' has no value"},
      {"Barcode", ";Comment", "dflt", "comment lines are no keys"},
      {"Barcode", "Dup", "first", "first of duplicate keys"},
      {"Barcode", "Trail", "x ; not a comment", "no trailing comments in INI values"},
      {"Spaced", "k", "v", "section header trimmed"},
      {"other", "Plain", "other", "sections are separate"},
      {"Barcode", "Missing", "dflt", "missing key gives default"},
      {"Nowhere", "Plain", "dflt", "missing section gives default"},
      {"", "top", "dflt", "lines before the first section belong to none"},
  };
  for (const auto& d : data) {
    EXPECT_EQ(Get(d.section, d.key), d.expected) << d.comment;
  }
  EXPECT_EQ(Get("Barcode", "Missing", "  def  "), "  def") << "default loses trailing blanks only";
  // A null default counts as an empty string.
  EXPECT_EQ(Get("Barcode", "Missing", nullptr), "");
  EXPECT_EQ(Get("x", "y", "d", "absent.ini"), "d") << "missing file";
}

TEST_F(ProfileTest, ValueTruncationAndReturnCount) {
  Spit(win_ + "/test.ini", "[s]\nk=abcdef\n");
  struct {
    DWORD size;
    const char* expected;
    DWORD result;
  } data[] = {
      {7, "abcdef", 6},
      {6, "abcde", 5},
      {2, "a", 1},
      {1, "", 0},
  };
  for (const auto& d : data) {
    DWORD n = 0;
    // The four spare bytes hold '#', so buf[d.size] shows whether the call wrote past the size it
    // was given.
    std::vector<char> buf(d.size + 4, '#');
    // A cut value still ends in NUL and the count leaves that NUL out: size 6 holds "abcde" and
    // returns 5, size 1 holds only the NUL and returns 0.
    n = GetPrivateProfileStringA("s", "k", "", buf.data(), d.size, "test.ini");
    EXPECT_EQ(n, d.result) << d.size;
    EXPECT_STREQ(buf.data(), d.expected) << d.size;
    EXPECT_EQ(buf[d.size], '#') << "nothing written past the buffer, size " << d.size;
  }
  char def[8];
  // A default is cut by the same rule: size 4 leaves three letters and the NUL.
  EXPECT_EQ(GetPrivateProfileStringA("s", "none", "defaultlong", def, 4, "test.ini"), 3u);
  EXPECT_STREQ(def, "def");
}

TEST_F(ProfileTest, ListsSectionsAndKeysAsDoubleNulLists) {
  // [One] and [one] are the same name, so it is listed once, in its first spelling, and z=9 in the
  // second one is not reached.
  Spit(win_ + "/test.ini", "[One]\na=1\nBee=2\n;c=3\n[Two]\n[one]\nz=9\n");
  DWORD n = 0;
  std::string sections = Get(nullptr, nullptr, "ignored", "test.ini", 256, &n);
  EXPECT_EQ(sections, std::string("One\0Two\0", 8));
  // Each name counts with its own NUL, 4 + 4; the NUL that closes the list is not counted.
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(Get("ONE", nullptr), std::string("a\0Bee\0", 6)) << "keys of the first section of that name";
  char buf[16];
  std::memset(buf, '#', sizeof buf);
  // A section without keys gives an empty list: count 0, but still two NULs.
  EXPECT_EQ(GetPrivateProfileStringA("Two", nullptr, "x", buf, sizeof buf, "test.ini"), 0u);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], '\0');

  // Too small: cut, two NULs at the end, size - 2 returned.
  std::memset(buf, '#', sizeof buf);
  // The last two of the 6 bytes are kept for NULs, so "One" and its NUL fill the first four and no
  // letter of "Two" gets in.
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, 6, "test.ini"), 4u);
  EXPECT_EQ(std::string(buf, 6), std::string("One\0\0\0", 6));
  EXPECT_EQ(buf[6], '#');
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, 16, "test.ini"), 8u);
  // "One\0" ends one byte short of the end: "Two" does not fit at all.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, 5, "test.ini"), 3u);
  EXPECT_EQ(std::string(buf, 5), std::string("One\0\0", 5));
  EXPECT_EQ(buf[5], '#');
  // The whole list needs 9 bytes, so the sizes run from room for a single NUL up to the first
  // exact fit.
  for (DWORD size = 1; size < 10; ++size) {
    std::memset(buf, '#', sizeof buf);
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, size, "test.ini");
    EXPECT_LE(n, size);
    EXPECT_EQ(buf[size], '#') << size;
    EXPECT_EQ(buf[size - 1], '\0') << size;
  }

  std::memset(buf, '#', sizeof buf);
  // "a=1" and "Bee=2" with their NULs take 4 + 6 = 10; the comment line is left out.
  EXPECT_EQ(GetPrivateProfileSectionA("one", buf, sizeof buf, "test.ini"), 10u);
  EXPECT_EQ(std::string(buf, 11), std::string("a=1\0Bee=2\0\0", 11));
}

TEST_F(ProfileTest, IntParsesLeadingDigits) {
  Spit(win_ + "/test.ini",
       "[s]\nplain=42\nneg=-7\nlead=12abc\ntext=abc\nempty=\nblank=   \nhex=0x1F\nquoted=\"15\"\nbig=4294967297\n");
  // A missing or blank value gives the default 99, but text without leading digits gives 0. Quotes
  // come off before parsing, 0x is read as hexadecimal, and 4294967297, which is 2^32 + 1, wraps
  // to 1.
  struct {
    const char* key;
    UINT expected;
  } data[] = {
      {"plain", 42},  {"neg", static_cast<UINT>(-7)}, {"lead", 12}, {"text", 0},         {"empty", 99},
      {"blank", 99},  {"hex", 31},                    {"quoted", 15}, {"missing", 99}, {"big", 1},
  };
  for (const auto& d : data) EXPECT_EQ(GetPrivateProfileIntA("s", d.key, 99, "test.ini"), d.expected) << d.key;
  EXPECT_EQ(GetPrivateProfileIntA("s", "missing", -1, "test.ini"), static_cast<UINT>(-1));
}

TEST_F(ProfileTest, WritesKeepTheFileAndItsLayout) {
  Spit(win_ + "/test.ini", "; head comment\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  EXPECT_TRUE(WritePrivateProfileStringA("a", "X", "10", "test.ini"));
  // The new key goes after the section's last key and before the blank line, and the value loses
  // its leading blanks.
  EXPECT_TRUE(WritePrivateProfileStringA("A", "new", "  lead", "test.ini"));
  // A new section is appended after a separating blank line, with the CRLF the file already uses.
  EXPECT_TRUE(WritePrivateProfileStringA("C", "z", "3", "test.ini"));
  EXPECT_EQ(Ini(), "; head comment\r\n[A]\r\nx=10\r\nnew=lead\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nz=3\r\n")
      << "CRLF kept, key spelling kept, new key at the end of its section";

  EXPECT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, "test.ini"));
  // A null key removes the whole section together with the blank line after it, so one blank line
  // remains between A and C.
  EXPECT_TRUE(WritePrivateProfileStringA("B", nullptr, nullptr, "test.ini"));
  EXPECT_EQ(Ini(), "; head comment\r\n[A]\r\nnew=lead\r\n\r\n[C]\r\nz=3\r\n");
  EXPECT_TRUE(WritePrivateProfileStringA("Nope", "k", nullptr, "test.ini")) << "deleting what is absent succeeds";
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, "test.ini")) << "a flush answers FALSE";

  // Only the file itself is left behind: the write went through a temporary file.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(win_)) files += e.path().filename() == "test.ini" ? 0 : 1;
  EXPECT_EQ(files, 0);
}

TEST_F(ProfileTest, WriteCreatesFileAndWindowsDirectory) {
  std::string fresh = root_ + "/fresh-win";
  setenv("QUELLOR_WINDIR", fresh.c_str(), 1);
  // Neither the folder nor the file exists yet. A new file gets plain LF line ends, unlike the
  // CRLF file above.
  EXPECT_TRUE(WritePrivateProfileStringA("BarCode", "PRIV", "1", "barcode.ini"));
  EXPECT_EQ(Slurp(fresh + "/barcode.ini"), "[BarCode]\nPRIV=1\n");
  EXPECT_EQ(GetPrivateProfileIntA("barcode", "priv", 0, "Barcode.ini"), 1u) << "file name without case";
  // This third spelling must land in barcode.ini; a second file differing only in case would split
  // the settings.
  EXPECT_TRUE(WritePrivateProfileStringA("BarCode", "S1", "x", "BARCODE.INI"));
  EXPECT_FALSE(std::filesystem::exists(fresh + "/BARCODE.INI")) << "the existing file is used";
}

TEST_F(ProfileTest, RefusesTextThatWouldChangeTheFileStructure) {
  // Each row would read back as something else: a line break starts a new line, ']' ends the
  // header early, '=' moves the end of the key, a leading '[' or ';' turns the key into a header
  // or comment, and a blank key has no name.
  struct {
    const char* section;
    const char* key;
    const char* value;
  } data[] = {
      {"s", "k", "v\n[evil]\nx=1"}, {"s", "k", "v\rx"},   {"s\n[t]", "k", "v"}, {"s]x", "k", "v"},
      {"s", "k=x", "v"},            {"s", "[t]", "v"},     {"s", ";k", "v"},     {"s", "  ", "v"},
  };
  for (const auto& d : data) {
    // Cleared so that the code from the row before cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA(d.section, d.key, d.value, "test.ini")) << d.key << " " << d.value;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_FALSE(std::filesystem::exists(win_ + "/test.ini"));
}

TEST_F(ProfileTest, BareNamesStayInTheWindowsDirectory) {
  // The key exists in this file, so "dflt" below means that the name was refused and not that
  // there was nothing to find.
  Spit(root_ + "/outside.ini", "[s]\nk=outside\n");
  std::filesystem::create_directories(win_ + "/sub");
  Spit(win_ + "/sub/in.ini", "[s]\nk=inside\n");
  struct {
    const char* name;
    const char* expected;
  } data[] = {
      {"..\\outside.ini", "dflt"}, {"../outside.ini", "dflt"}, {"sub\\..\\..\\outside.ini", "dflt"},
      {"..", "dflt"},              {"", "dflt"},               {"sub\\in.ini", "inside"},
      {"SUB/IN.INI", "inside"},    {"./sub/in.ini", "inside"},
  };
  for (const auto& d : data) EXPECT_EQ(Get("s", "k", "dflt", d.name), d.expected) << d.name;
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "x", "..\\outside.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(Slurp(root_ + "/outside.ini"), "[s]\nk=outside\n");
  // Unlike the Windows directory itself, a missing folder inside a bare name makes the write fail.
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "x", "nofolder\\x.ini")) << "no folder is made for a name";

  // A full path is used as it is.
  std::string full = root_ + "/outside.ini";
  EXPECT_EQ(Get("s", "k", "dflt", full.c_str()), "outside");
}

TEST_F(ProfileTest, WinIniIsAnOrdinaryFile) {
  EXPECT_TRUE(WriteProfileStringA("Barcode", "Attention", "+++++ Profile moved to barcode.ini +++++"));
  EXPECT_EQ(Slurp(win_ + "/win.ini"), "[Barcode]\nAttention=+++++ Profile moved to barcode.ini +++++\n");
  char buf[64];
  EXPECT_EQ(GetProfileStringA("BARCODE", "attention", "", buf, sizeof buf), 40u);
  EXPECT_EQ(GetProfileIntA("Barcode", "none", 5), 5u);
  EXPECT_EQ(Get("Barcode", "Attention", "", nullptr), "+++++ Profile moved to barcode.ini +++++") << "NULL file = win.ini";
}

TEST_F(ProfileTest, WritesThroughASymbolicLink) {
  std::filesystem::create_directories(root_ + "/real");
  Spit(root_ + "/real/x.ini", "[s]\nk=1\n");
  ::chmod((root_ + "/real/x.ini").c_str(), 0640);
  // A write that replaced the link itself would leave the real file at k=1. The target has to be
  // found first and then replaced with its mode kept.
  std::filesystem::create_symlink(root_ + "/real/x.ini", win_ + "/x.ini");
  EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "2", "x.ini"));
  EXPECT_TRUE(std::filesystem::is_symlink(win_ + "/x.ini"));
  EXPECT_EQ(Slurp(root_ + "/real/x.ini"), "[s]\nk=2\n");
  struct stat st;
  ASSERT_EQ(::stat((root_ + "/real/x.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "permissions kept";
}

TEST_F(ProfileTest, WritePrivateProfileSectionReplacesTheKeys) {
  Spit(win_ + "/test.ini", "[s]\nold=1\n[t]\nk=v\n");
  // The written \0 and the literal's own NUL together form the double NUL that ends the list.
  const char list[] = "a=1\0b=two\0";
  EXPECT_TRUE(WritePrivateProfileSectionA("S", list, "test.ini"));
  EXPECT_EQ(Get("s", "old"), "dflt");
  EXPECT_EQ(Get("s", "b"), "two");
  EXPECT_EQ(Get("t", "k"), "v");
}

}  // namespace

namespace {

TEST_F(ProfileTest, NeverLosesDataItCannotRead) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Spit(win_ + "/test.ini", "[s]\nkeep=1\n");
  ::chmod((win_ + "/test.ini").c_str(), 0200);
  // The file can be written but not read. A writer that took it for empty would replace it and
  // lose keep=1, so both adding and deleting must fail.
  EXPECT_FALSE(WritePrivateProfileStringA("s", "new", "2", "test.ini"));
  EXPECT_FALSE(WritePrivateProfileStringA("s", "keep", nullptr, "test.ini"));
  ::chmod((win_ + "/test.ini").c_str(), 0600);
  EXPECT_EQ(Ini(), "[s]\nkeep=1\n");
}

TEST_F(ProfileTest, ConcurrentWritersKeepEveryKey) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 10; ++i) {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        // Each write reads the whole file, changes one key and writes it all back. Without a lock
        // around the three steps, two threads could start from the same text and one key would be
        // lost.
        WritePrivateProfileStringA("s", key.c_str(), "v", "test.ini");
      }
    });
  }
  for (auto& w : writers) w.join();
  char list[2048];
  DWORD n = GetPrivateProfileStringA("s", nullptr, "", list, sizeof list, "test.ini");
  int keys = 0;
  // Each key in the list ends in one NUL and the closing NUL is outside n, so the NULs count the
  // keys: 4 threads times 10.
  for (DWORD i = 0; i < n; ++i) keys += list[i] == '\0';
  EXPECT_EQ(keys, 40);
}

TEST_F(ProfileTest, DrivePathsWork) {
  // The log file's default name: drive C is made on demand next to the Windows directory.
  EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "v", "C:\\conf\\..\\bc.ini"));
  EXPECT_EQ(Slurp(root_ + "/C/bc.ini"), "[s]\nk=v\n");
  EXPECT_EQ(Get("S", "K", "", "c:\\BC.INI"), "v");
}

// A bracket of reads answers from what it read first, but must never hide a change: not one
// made through the profile functions inside it, not one another process made between two
// brackets, not one another thread reads while this thread is inside a bracket.
TEST_F(ProfileTest, BracketOfReadsHidesNoChange) {
  QuellorBeginProfileReads();
  EXPECT_EQ(Get("S", "k"), "dflt") << "no file yet";
  EXPECT_EQ(Get("S", "k"), "dflt");
  // The missing file may already be remembered from the two reads above, so the write has to
  // refresh or drop what the bracket holds.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "written", "test.ini"));
  EXPECT_EQ(Get("S", "k"), "written") << "the bracket's own write";
  // Brackets nest: this inner pair opens and closes while the outer one stays open until the End
  // below.
  QuellorBeginProfileReads();
  QuellorEndProfileReads();
  // Spit goes past the profile functions, so this thread's bracket may still hold the old text.
  // Only the other thread's answer is checked.
  Spit(win_ + "/test.ini", "[S]\nk=other thread\n");
  std::string seen;
  std::thread([&] { seen = Get("S", "k"); }).join();
  EXPECT_EQ(seen, "other thread") << "another thread reads the file";
  QuellorEndProfileReads();

  // Another process creates a file that was missing, then changes it.
  QuellorBeginProfileReads();
  EXPECT_EQ(Get("S", "k", "dflt", "Late.ini"), "dflt");
  QuellorEndProfileReads();
  // Created under another spelling, so a remembered "missing" must not outlive its bracket and the
  // folder has to be searched again.
  Spit(win_ + "/LATE.INI", "[S]\nk=created\n");
  QuellorBeginProfileReads();
  EXPECT_EQ(Get("S", "k", "dflt", "Late.ini"), "created");
  QuellorEndProfileReads();
  // "changed" is as long as "created", so the file size alone does not give the change away.
  Spit(win_ + "/LATE.INI", "[S]\nk=changed\n");
  QuellorBeginProfileReads();
  EXPECT_EQ(Get("S", "k", "dflt", "Late.ini"), "changed");
  EXPECT_EQ(GetPrivateProfileIntA("S", "n", 7, "late.ini"), 7u);
  QuellorEndProfileReads();

  // Another Windows directory between brackets.
  const std::string other = root_ + "/win2";
  std::filesystem::create_directories(other);
  Spit(other + "/late.ini", "[S]\nk=second folder\n");
  // The old LATE.INI still says "changed", so an answer kept from the first folder would be
  // noticed.
  setenv("QUELLOR_WINDIR", other.c_str(), 1);
  QuellorBeginProfileReads();
  EXPECT_EQ(Get("S", "k", "dflt", "Late.ini"), "second folder");
  QuellorEndProfileReads();
}

// A value that would make the file larger than it is ever read back is refused, and the keys the
// file held stay readable and writable.
TEST_F(ProfileTest, AValueTooLargeForTheFileIsRefusedAndTheFileKept) {
  Spit(win_ + "/test.ini", "[S]\nkeep=yes\n");
  // One byte more than 1 MiB in the value alone, before the key and the rest of the file are
  // counted.
  const std::string huge((1u << 20) + 1, 'x');
  EXPECT_FALSE(WritePrivateProfileStringA("S", "huge", huge.c_str(), "test.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(Ini(), "[S]\nkeep=yes\n");
  EXPECT_EQ(Get("S", "keep"), "yes");
  // A small write right after the refusal shows that the failed one left nothing behind that
  // blocks the file.
  EXPECT_TRUE(WritePrivateProfileStringA("S", "more", "1", "test.ini"));
  EXPECT_EQ(Get("S", "more"), "1");
}

}  // namespace

