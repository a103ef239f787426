/*
 * Runs the translation texts from file to lookup: tests put Barcode.dat into the Windows, System
 * and current directories, and a CTranslate object reads and merges them at its first use. Files
 * and log must therefore be ready before the first lookup, and a changed file needs a new object.
 * Message boxes go to g_boxes; cases that end the process run in a child, which prints its box to
 * stderr. Other tests call the store rule, the macro table, the format checks and the scrambling
 * tool directly.
 */
#include "common/translate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/log.h"
#include "platform/win32.h"
#include "test_support.h"

using ::testing::HasSubstr;
using ::testing::Not;
using quellor_test::FixturePath;
using quellor_test::ReadWholeFile;
using quellor_test::WriteWholeFile;
namespace fs = std::filesystem;

namespace {

// Holds copies of the strings, as the handler's pointers need not outlive the call.
struct Box {
  std::string text;
  std::string caption;
  UINT type;
};
// Global because the handler is a plain function with nowhere else to put its results. SetUp
// empties it, so a box from one test does not count in the next.
std::vector<Box> g_boxes;

int RecordBox(HWND, const char* text, const char* caption, UINT type) {
  // A std::string must not be built from a null pointer, so null is stored as an empty text.
  g_boxes.push_back({text ? text : "", caption ? caption : "", type});
  return IDOK;
}

// For child processes: the box goes to stderr, where EXPECT_EXIT can read it.
int PrintBox(HWND, const char* text, const char* caption, UINT type) {
  // END marks where the text stops, so a test can demand that nothing follows the expected words.
  // With %#x, type 1 prints as 0x1.
  std::fprintf(stderr, "BOX[%s|%#x]\n%sEND\n", caption, type, text);
  return IDOK;
}

class TranslateTest : public quellor_test::LoggedTempDirsTest {
 protected:
  void SetUp() override {
    LoggedTempDirsTest::SetUp();
    g_boxes.clear();
    // The handler is process-wide, so the old one is kept and put back in TearDown.
    previousHandler_ = SetMessageBoxHandler(RecordBox);
  }
  void TearDown() override {
    SetMessageBoxHandler(previousHandler_);
    LoggedTempDirsTest::TearDown();
  }

  // The translation file in the current directory only.
  void WriteCurrent(const std::string& content) { WriteWholeFile(curDir_ / "Barcode.dat", content); }

  MessageBoxHandler previousHandler_ = nullptr;
};

const CTranslateModuleMap* MapOf(CTranslate& tr, int module) {
  // Loading comes first, so the helpers also work in a test that has not called GetText yet. The
  // map is null for a module that got no texts.
  tr.EnsureTranslationLoaded();
  return tr.ModuleMap(module);
}

std::string FullText(CTranslate& tr, int module, int id, int column) {
  const CTranslateModuleMap* map = MapOf(tr, module);
  // Each id takes four slots, one for each language column: id 5 in English (column 2) is slot 5 *
  // 4 + 2 = 22. The stored text still has its ";;" comment, which GetText cuts off.
  size_t slot = static_cast<size_t>(id) * 4 + static_cast<size_t>(column);
  if (!map || slot >= map->m_fullTexts.size()) return "<none>";
  return map->m_fullTexts[slot];
}

uint32_t Stamp(CTranslate& tr, int module, int id, int column) {
  const CTranslateModuleMap* map = MapOf(tr, module);
  size_t slot = static_cast<size_t>(id) * 4 + static_cast<size_t>(column);
  // 0 stands for a missing slot as well as for a stored stamp of 0.
  return map && slot < map->m_timeStamps.size() ? map->m_timeStamps[slot] : 0;
}

// ---------------------------------------------------------------------------------------------
// Search order and merge

TEST_F(TranslateTest, MergesAllThreeDirectoriesByTimeStamp) {
  // The directories are read in the order Windows, System, current, so with equal stamps the
  // current directory has the last word.
  fs::copy_file(FixturePath("merge_win.dat"), winDir_ / "Barcode.dat");
  fs::copy_file(FixturePath("merge_sys.dat"), sysDir_ / "Barcode.dat");
  fs::copy_file(FixturePath("merge_cur.dat"), curDir_ / "Barcode.dat");
  StartLog(7);

  CTranslate tr;
  EXPECT_STREQ(tr.GetText(7, 1), "from current");   // equal stamps: the later file wins
  EXPECT_STREQ(tr.GetText(7, 2), "windows only");
  EXPECT_STREQ(tr.GetText(7, 3), "windows newer");  // an older stamp never replaces
  EXPECT_STREQ(tr.GetText(7, 4, true), "system neutral");
  // Texts differing only in the comment: equal stamp replaces, older does not.
  EXPECT_STREQ(tr.GetText(7, 5), "shown");
  EXPECT_EQ(FullText(tr, 7, 5, kLanguageEnglish), "shown;;second comment");
  // Both candidates would display the same word, so only the comment and the stamp tell which
  // entry survived.
  EXPECT_EQ(FullText(tr, 7, 6, kLanguageEnglish), "kept;;newer comment");
  EXPECT_EQ(Stamp(tr, 7, 6, kLanguageEnglish), 2000u);

  const std::string log = LogContents();
  EXPECT_THAT(log, HasSubstr("Loaded \"" + (winDir_ / "Barcode.dat").string() + "\", 1"));
  EXPECT_THAT(log, HasSubstr("Loaded \"" + (sysDir_ / "Barcode.dat").string() + "\", 1"));
  EXPECT_THAT(log, HasSubstr("Loaded \"Barcode.dat\", 1"));
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TranslateTest, LogsMissingCandidatesAndLoadsOnlyOnce) {
  WriteCurrent("M1\n1 EN first\n");
  StartLog(7);
  CTranslate tr;
  // Constructing the object reads nothing; the first GetText does.
  EXPECT_FALSE(tr.IsLoaded());
  EXPECT_STREQ(tr.GetText(1, 1), "first");
  EXPECT_TRUE(tr.IsLoaded());
  EXPECT_EQ(tr.BaseFileName(), "Barcode.dat");
  const std::string log = LogContents();
  // 2 is the Windows error code for a file that was not found.
  EXPECT_THAT(log, HasSubstr("Not loaded \"" + (winDir_ / "Barcode.dat").string() + "\", 2"));
  EXPECT_THAT(log, HasSubstr("Not loaded \"" + (sysDir_ / "Barcode.dat").string() + "\", 2"));

  // A changed file is not read again in the same process.
  WriteCurrent("M1\n1 EN second\n");
  EXPECT_STREQ(tr.GetText(1, 1), "first");
}

// A folder or a FIFO under the file's name is found but cannot be opened, as a file that cannot be
// read: no message, and the search goes on. (The alarm fails the test where the FIFO would be
// waited on for ever.)
TEST_F(TranslateTest, NoFileUnderTheNameIsNotReadAndSearchGoesOn) {
  for (const bool fifo : {false, true}) {
    const fs::path path = winDir_ / "Barcode.dat";
    // Removes the folder or FIFO of an earlier pass; mkfifo fails when the name already exists.
    fs::remove_all(path);
    if (fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      fs::create_directories(path);
    }
    WriteCurrent("M1\n1 EN from current\n");
    StartLog(7);
    ::alarm(20);
    // A new object for each pass, since one that has loaded does not read its files again.
    CTranslate tr;
    EXPECT_STREQ(tr.GetText(1, 1), "from current");
    ::alarm(0);
    EXPECT_TRUE(g_boxes.empty()) << g_boxes[0].text;
    // The 0 marks a file that was found but not read; a successful load logs 1.
    EXPECT_THAT(LogContents(), HasSubstr("Loaded \"" + path.string() + "\", 0")) << (fifo ? "FIFO" : "folder");
  }
}

TEST_F(TranslateTest, FileSystemFailureShowsSystemError9AndEndsSearch) {
  WriteWholeFile(winDir_ / "Barcode.dat", "M1\n1 EN from windows\n");
  // Resolving the loop fails with an error other than "not found", so the candidate cannot be
  // passed over as missing.
  fs::create_symlink("Barcode.dat", sysDir_ / "Barcode.dat");  // a link to itself: a loop
  WriteCurrent("M1\n1 EN from current\n");
  CTranslate tr;
  EXPECT_STREQ(tr.GetText(1, 1), "from windows");  // kept; the current directory is not reached
  ASSERT_EQ(g_boxes.size(), 1u);
  // rfind from position 0 tests for a prefix. What follows it, the description of the error, is
  // left unchecked.
  EXPECT_EQ(g_boxes[0].text.rfind("System Error 9 (" + (sysDir_ / "Barcode.dat").string() + "):\n", 0), 0u)
      << g_boxes[0].text;
  EXPECT_EQ(g_boxes[0].caption, "Barcode Fatal Error");
}

// ---------------------------------------------------------------------------------------------

TEST_F(TranslateTest, FileNameComparesWithoutCase) {
  WriteWholeFile(winDir_ / "barcode.DAT", "M1\n1 EN found in any case\n");
  StartLog(7);
  CTranslate tr;
  EXPECT_STREQ(tr.GetText(1, 1), "found in any case");
  // The log shows the name that was searched for, not its spelling on disk.
  EXPECT_THAT(LogContents(), HasSubstr("Loaded \"" + (winDir_ / "Barcode.dat").string() + "\", 1"));
}

TEST_F(TranslateTest, LongFolderIsNotCutToAnotherFolder) {
  // A Windows directory longer than a path may be: its candidate is refused as too long; it
  // must not turn into "/Barcode.dat" or any other folder's file.
  const fs::path longDir = root_ / std::string(240, 'w');
  fs::create_directories(longDir);
  // Not put back here, because the fixture's SetUp sets the variable again for the next test.
  setenv("QUELLOR_WINDIR", longDir.c_str(), 1);
  WriteCurrent("M1\n1 EN from current\n");
  StartLog(7);
  CTranslate tr;
  EXPECT_STREQ(tr.GetText(1, 1), "from current");
  // 206 is the Windows error code for a file name that is too long.
  EXPECT_THAT(LogContents(), HasSubstr("Not loaded \"" + (longDir / "Barcode.dat").string() + "\", 206"));
  EXPECT_TRUE(g_boxes.empty());
}
// Columns, fallback and the missing-text placeholder

TEST_F(TranslateTest, ColumnsAndFallback) {
  // After the V2 line the third field is a time stamp, so the "5" is not part of the texts.
  WriteCurrent(
      "V2\nM3\n"
      "1 EN 5 english only\n"
      "2 __ 5 neutral only\n"
      "3 DE 5 nur deutsch\n"
      "4 FR 5 autre\n"
      "5 __ 5 neutral\n5 EN 5 english\n5 DE 5 deutsch\n"
      "6 EN 5 ;;comment only\n"
      "7 DE 5 deutsch\n7 EN 5 \\x\n");
  StartLog(1);
  struct {
    int id;
    bool neutral;
    const char* expected;
  } cases[] = {
      {1, false, "english only"}, {1, true, "(3-1)"},  // neutral has no fallback
      {2, false, "(3-2)"},        {2, true, "neutral only"},
      {3, false, "(3-3)"},        {4, false, "(3-4)"},  // "DE" and other codes never show under "EN"
      {5, false, "english"},      {5, true, "neutral"},
      {6, false, "(3-6)"},  // an empty display text counts as absent
      {7, false, "(3-7)"},  // "\x" with no digit gives an empty text
      {99, false, "(3-99)"},
  };
  CTranslate tr;
  for (const auto& c : cases) {
    EXPECT_STREQ(tr.GetText(3, c.id, c.neutral), c.expected) << "id " << c.id << " neutral " << c.neutral;
  }
  // A module number out of range gets the ordinary placeholder, built from the numbers that were
  // asked for.
  EXPECT_STREQ(tr.GetText(-1, 1), "(-1-1)");
  EXPECT_STREQ(tr.GetText(100000, 1), "(100000-1)");
  // A text that resolves to nothing is stored as the bare comment separator, which displays as
  // empty and so counts as absent.
  EXPECT_EQ(FullText(tr, 3, 7, kLanguageEnglish), ";;");
  EXPECT_THAT(LogContents(), HasSubstr("System Error 14 (3 / 1)"));
  EXPECT_THAT(LogContents(), HasSubstr("System Error 14 (3 / 99)"));
}

TEST_F(TranslateTest, MissesShareOnePlaceholderBuffer) {
  WriteCurrent("M1\n1 EN x\n");
  CTranslate tr;
  const char* first = tr.GetText(8, 1);
  EXPECT_STREQ(first, "(8-1)");
  const char* second = tr.GetText(9, 2);
  // The pointer returned for a miss holds its text only until the next miss; a caller that needs
  // two placeholders at once has to copy the first.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "(9-2)");
}

// A code has to be exactly two characters in the right case. Column 0 takes whatever is not known,
// null and "en" included.
TEST(LanguageColumn, Codes) {
  struct {
    const char* code;
    int column;
  } cases[] = {{"__", 1}, {"EN", 2}, {"DE", 3}, {"en", 0}, {"ENG", 0}, {"E", 0}, {"", 0}, {"FR", 0}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(LanguageColumnFromCode(c.code), c.column) << (c.code ? c.code : "null");
}

// ---------------------------------------------------------------------------------------------
// Entry lines

TEST_F(TranslateTest, EntryLineFields) {
  WriteCurrent(
      "# format version 1 until the V line\n"
      "M2\n"
      "1 EN 123 text\n"          // version 1: "123" starts the text
      "2   EN   spaced\n"        // runs of blanks separate fields; the text keeps all but one
      "3 EN    three blanks\n"   // all but the first blank belong to the text
      "4 EN\n"                   // no text: skipped
      "V 2\n"
      "5 EN 123 text\n"          // version 2: the third field is the stamp
      "6 EN 4294967295 max\n"
      "7 EN 4294967296 too big\n"
      "8 EN 12x bad stamp\n"
      "9 EN 77\n"                // no text after the stamp
      "10x EN 5 bad id\n"
      "99999 EN 5 huge id\n"
      "1000 EN 5 first id over the limit\n"
      "999 EN 5 last id\n"
      "11\tEN\t5\ttabs\n");
  StartLog(1);
  CTranslate tr;
  EXPECT_STREQ(tr.GetText(2, 1), "123 text");
  // Version 1 lines have no stamp field, so their texts get the fixed stamp 1000000000.
  EXPECT_EQ(Stamp(tr, 2, 1, kLanguageEnglish), 1000000000u);
  // Three blanks follow "EN" in the file: one ends the field, two stay in the text.
  EXPECT_STREQ(tr.GetText(2, 2), "  spaced");
  EXPECT_STREQ(tr.GetText(2, 3), "   three blanks");
  EXPECT_STREQ(tr.GetText(2, 4), "(2-4)");
  EXPECT_STREQ(tr.GetText(2, 5), "text");
  EXPECT_EQ(Stamp(tr, 2, 5, kLanguageEnglish), 123u);
  EXPECT_STREQ(tr.GetText(2, 6), "max");
  // The largest 32-bit value is accepted. One more is refused, where a wrapped number would have
  // become stamp 0.
  EXPECT_EQ(Stamp(tr, 2, 6, kLanguageEnglish), 4294967295u);
  EXPECT_STREQ(tr.GetText(2, 7), "(2-7)");
  EXPECT_STREQ(tr.GetText(2, 8), "(2-8)");
  EXPECT_STREQ(tr.GetText(2, 9), "(2-9)");
  EXPECT_STREQ(tr.GetText(2, 10), "(2-10)");
  EXPECT_STREQ(tr.GetText(2, 11), "tabs");
  EXPECT_STREQ(tr.GetText(2, 999), "last id");
  EXPECT_STREQ(tr.GetText(2, 1000), "(2-1000)");
  // Id 999 is the highest accepted, so the array ends after 1000 rows of four columns.
  EXPECT_EQ(MapOf(tr, 2)->m_fullTexts.size(), 1000u * 4);  // the ids over the limit grew nothing
}

TEST_F(TranslateTest, LinesOutsideAModuleOrTheLimitsAreSkipped) {
  // The text alone already has the maximum length, so "4 EN " in front takes the line over it.
  const std::string longText(kMaxTranslationLine, 'a');
  WriteCurrent(
      "1 EN before any module\n"
      "M-4\n2 EN negative module\n"
      "M99999\n3 EN huge module\n"
      "M1000\n3 EN first module over the limit\n"
      "M5\n"
      "4 EN " + longText + "\n" +                      // line longer than 999
      "5 EN " + std::string(994, 'b') + "\n" +          // exactly 999
      "6 EN " + std::string(980, 'c') + "\\$COPYRIGHT\n" +  // resolved text over 999
      "   # indented comment\n"
      "\n\t\n"
      "7 EN still read\n");
  StartLog(1);
  CTranslate tr;
  EXPECT_STREQ(tr.GetText(5, 4), "(5-4)");
  // "5 EN " has 5 characters, and 5 + 994 = 999 just fits.
  EXPECT_EQ(std::strlen(tr.GetText(5, 5)), 994u);
  // As written the line has 5 + 980 + 11 = 996 characters and passes; it is the inserted macro
  // value that makes the text too long.
  EXPECT_STREQ(tr.GetText(5, 6), "(5-6)");
  EXPECT_STREQ(tr.GetText(5, 7), "still read");
  // The entry ahead of the first M line must not end up in module 0.
  EXPECT_EQ(tr.ModuleMap(0), nullptr);
  EXPECT_EQ(tr.ModuleMap(99999), nullptr);
  EXPECT_EQ(tr.ModuleMap(1000), nullptr);
  EXPECT_THAT(LogContents(), HasSubstr("entry without module"));
}

// ---------------------------------------------------------------------------------------------
// Escapes and macros

TEST_F(TranslateTest, Escapes) {
  // Backslashes are doubled once more for C++: "a\\bb" is a\bb in the file, where \b stands for a
  // blank. In \xZZ neither character is a hex digit, so the value stays 0 and the text ends after
  // "ab", just as with \x00.
  struct {
    const char* written;
    const char* resolved;
  } cases[] = {
      {"a\\bb", "a b"},
      {"a\\ b", "a b"},
      {"say \\\"hi\\\"", "say \"hi\""},
      {"one\\\\two", "one\\two"},
      {"back\\\\n", "back\\n"},  // a resolved escape is not looked at again
      {"l\\nc\\rt\\t.", "l\nc\rt\t."},
      {"\\x41\\x62c", "Abc"},
      {"\\x4Z.", "\x04."},         // one digit: the character after it is consumed as well
      {"end\\x4", "end\x04"},      // never past the end of the text
      {"end\\x", "end"},
      {"end\\x7", "end\x07"},
      {"ab\\x00cd", "ab"},         // byte 0 ends the text
      {"ab\\xZZcd", "ab"},
      {"\\$VERSION and more", "4.1.3 and more"},
      {"v\\$VERSIONS", "v4.1.3S"},
      {"\\$NOSUCH x", "\\$NOSUCH x"},
      {"\\$", "\\$"},
      {"\\q", "\\q"},
      {"trailing\\", "trailing\\"},
      {"\\$SHORT_NAME", "OST"},
  };
  std::string file = "M4\n";
  // The position in the table serves as the text id, so a failure can be matched to its row.
  for (size_t i = 0; i < std::size(cases); ++i) file += std::to_string(i) + " EN " + cases[i].written + "\n";
  WriteCurrent(file);
  CTranslate tr;
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_STREQ(tr.GetText(4, static_cast<int>(i)), cases[i].resolved) << cases[i].written;
  }
}

TEST(TextMacros, Lookup) {
  int length = -1;
  // The name only has to begin the text. The length, 7 for VERSION, tells the caller how much to
  // replace, which is how "v\$VERSIONS" becomes "v4.1.3S".
  EXPECT_STREQ(LookupTextMacro("VERSION rest", &length), "4.1.3");
  EXPECT_EQ(length, 7);
  EXPECT_STREQ(LookupTextMacro("CHECKUPDATE_PATH", nullptr), TextMacroTable[7].value);
  EXPECT_STREQ(LookupTextMacro("CHECK_UPDATE_REF", nullptr), TextMacroTable[6].value);
  EXPECT_EQ(LookupTextMacro("version", nullptr), nullptr);  // case-sensitive
  EXPECT_EQ(LookupTextMacro("VERSIO", nullptr), nullptr);
  EXPECT_EQ(LookupTextMacro("", nullptr), nullptr);
  EXPECT_EQ(LookupTextMacro(nullptr, nullptr), nullptr);
  const char* names[] = {"CNAME", "CMAIL", "WEBSITE_WWW", "COPYRIGHT", "WEB_ADDR", "SHORT_NAME",
                         "CHECK_UPDATE_REF", "CHECKUPDATE_PATH", "VERSION"};
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_STREQ(TextMacroTable[i].name, names[i]);
    // No value holds a backslash, so an inserted value cannot look like another escape.
    EXPECT_EQ(std::strchr(TextMacroTable[i].value, '\\'), nullptr);
  }
  // A null name ends the table for code that walks it.
  EXPECT_EQ(TextMacroTable[std::size(names)].name, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Scrambled lines

TEST_F(TranslateTest, ScrambledLinesReadAsClearOnes) {
  // A character that is not a hex digit counts as 0: a line whose "0" digits became "G".
  std::string junk;
  // Tries seeds until the scrambled part has a "0" digit to replace; the test would prove nothing
  // without one. The first 9 characters, "X" and the eight seed digits, are left out of the
  // search.
  for (uint32_t seed = 1; junk.empty(); ++seed) {
    const std::string line = ScrambleLine("3 EN 9 zero pair", seed);
    if (line.find('0', 9) != std::string::npos) junk = line;
  }
  for (size_t k = 9; k < junk.size(); ++k) {
    if (junk[k] == '0') junk[k] = 'G';
  }

  // The version and module lines are scrambled as well and must take effect like clear ones:
  // without V2, the "500" would stay in the texts.
  WriteCurrent(ScrambleLine("V2", 7) + "\n" + ScrambleLine("M6", 0) + "\n" +
               ScrambleLine("1 EN 500 hidden \\$VERSION", 0xDEADBEEFu) + "\n" +
               "2 EN 500 clear\n" + junk + "\n" +
               "X0000000\n" +                                              // too short: skipped
               "X00000001" + std::string(kMaxScrambledHex + 1, '0') + "\n" +  // too long: skipped
               ScrambleLine("  4 EN 500 padded  ", 3) + "\n");
  StartLog(1);
  CTranslate tr;
  EXPECT_STREQ(tr.GetText(6, 1), "hidden 4.1.3");
  EXPECT_EQ(Stamp(tr, 6, 1, kLanguageEnglish), 500u);
  EXPECT_STREQ(tr.GetText(6, 2), "clear");
  EXPECT_STREQ(tr.GetText(6, 3), "zero pair");
  // Blanks around the clear line are dropped before it is parsed.
  EXPECT_STREQ(tr.GetText(6, 4), "padded");
  EXPECT_THAT(LogContents(), HasSubstr("scrambled line of bad length"));
}

TEST(ScrambleLine, Shape) {
  const std::string line = ScrambleLine("M1", 0xABCDEF01u);
  EXPECT_EQ(line.substr(0, 9), "XABCDEF01");
  // "X" and eight digits of seed, then two hex digits for each byte: "M1" gives 9 + 4 = 13
  // characters.
  EXPECT_EQ(line.size(), 9u + 4u);
  // 4D31 is "M1" in plain hex.
  EXPECT_NE(line.substr(9), "4D31");  // the keystream changes the bytes
  // Only the part after the seed is compared, as the seeds themselves differ anyway.
  EXPECT_NE(ScrambleLine("M1", 1).substr(9), ScrambleLine("M1", 2).substr(9));
}

// ---------------------------------------------------------------------------------------------
// Fatal cases: each ends the process with exit code 1 after its box.

class TranslateDeathTest : public TranslateTest {};

TEST_F(TranslateDeathTest, NoFileFoundIsSystemError23) {
  // The box lists the current directory first, although it is searched last.
  const std::string expected = "System Error 23 (Barcode.dat):\nPlease check installation!\nF1: \"" +
                               curDir_.string() + "\"\nF2: \"" + winDir_.string() + "\"\nF3: \"" +
                               sysDir_.string() + "\"\nProgram terminates.\n";
  char type[32];
  // Formatted like the type in PrintBox, so the two strings can be compared directly.
  std::snprintf(type, sizeof type, "%#x", static_cast<unsigned>(MB_ICONERROR | MB_TOPMOST | MB_SERVICE_NOTIFICATION));
  // The statement runs in a child process. PrintBox is installed there because boxes collected in
  // the child's g_boxes would be lost when it ends.
  EXPECT_EXIT(
      {
        SetMessageBoxHandler(PrintBox);
        CTranslate tr;
        tr.GetText(1, 1);
      },
      ::testing::ExitedWithCode(1),
      HasSubstr(std::string("BOX[Barcode Fatal Error|") + type + "]\n" + expected + "END"));
}

TEST_F(TranslateDeathTest, UndefinedLineKindsAreSystemError9) {
  // The number in brackets is the format version in force at the bad line: 1 before any V line, 2
  // after "V2".
  struct {
    const char* line;
    const char* logged;
  } cases[] = {
      {"abc", "System Error 9 (1)\nabc\n"},
      {"V2\nmodule", "System Error 9 (2)\nmodule\n"},
  };
  for (const auto& c : cases) {
    WriteCurrent(std::string("M1\n1 EN fine\n") + c.line + "\n");
    StartLog(1);
    EXPECT_EXIT(
        {
          SetMessageBoxHandler(PrintBox);
          CTranslate tr;
          tr.GetText(1, 1);
        },
        ::testing::ExitedWithCode(1),
        HasSubstr("BOX[Barcode Fatal Error|0x1]\nSystem Error 9.\nWill terminate.\nPlease reinstall software\nEND"))
        << c.line;
    // The child writes to the same log file, so the parent can read the offending line after the
    // child has ended.
    EXPECT_THAT(LogContents(), HasSubstr(c.logged));
  }
}

TEST_F(TranslateDeathTest, ScrambledLineMustHoldAnEntryModuleOrVersion) {
  // Clear comments and blank lines are skipped, but inside a scrambled line they are fatal, and so
  // is a second scrambled line.
  for (const char* clear : {"# comment", "X00000000", "hello", "  "}) {
    WriteCurrent("M1\n" + ScrambleLine(clear, 42) + "\n");
    EXPECT_EXIT(
        {
          SetMessageBoxHandler(PrintBox);
          CTranslate tr;
          tr.GetText(1, 1);
        },
        ::testing::ExitedWithCode(1), HasSubstr("System Error 9.\nWill terminate.\n"))
        << clear;
  }
}

TEST_F(TranslateDeathTest, ScrambledLineUnderVersion3IsSystemError8) {
  // The M line is clear and passes under version 3; the scrambled entry after it is what ends the
  // process.
  WriteCurrent("V3\nM1\n" + ScrambleLine("1 EN 5 x", 9) + "\n");
  StartLog(1);
  EXPECT_EXIT(
      {
        SetMessageBoxHandler(PrintBox);
        CTranslate tr;
        tr.GetText(1, 1);
      },
      ::testing::ExitedWithCode(1), HasSubstr("BOX[Barcode Fatal Error|0x1]\nSystem Error 8.\nWill terminate.\nEND"));
  EXPECT_THAT(LogContents(), HasSubstr("System Error 8 (3)"));
}

// ---------------------------------------------------------------------------------------------
// Run-time texts and the store rule

TEST_F(TranslateTest, SetTextStoresNowAndLoadsFirst) {
  WriteCurrent("V2\nM9\n1 EN 100 from file\n2 __ 100 key\n");
  CTranslate tr;
  const char* given = "run time";
  // The pointers are compared here: the caller gets back its own argument, not the stored copy.
  EXPECT_EQ(tr.SetText(9, 1, given, false), given);
  // SetText loads the files before it stores, so a later first load cannot overwrite the new text.
  EXPECT_TRUE(tr.IsLoaded());
  EXPECT_STREQ(tr.GetText(9, 1), "run time");
  // A run-time text is stamped with the current time, which is past the fixed stamp of version 1
  // lines and the 100 in this file.
  EXPECT_GT(Stamp(tr, 9, 1, kLanguageEnglish), 1000000000u);
  tr.SetText(9, 2, "new key", true);
  EXPECT_STREQ(tr.GetText(9, 2, true), "new key");
  tr.SetText(40, 3, "new module", false);
  EXPECT_STREQ(tr.GetText(40, 3), "new module");
  // Storing an empty text has the effect of removing it: the lookup falls back to the placeholder.
  tr.SetText(40, 3, "", false);
  EXPECT_STREQ(tr.GetText(40, 3), "(40-3)");
}

TEST(StoreModuleText, Rule) {
  CTranslateModuleMap map(1);
  CTranslate::StoreModuleText(&map, 2, kLanguageEnglish, "a;;x", 100);
  // Storing id 2 makes room for ids 0 to 2: 3 * 4 = 12 slots.
  ASSERT_EQ(map.m_fullTexts.size(), 12u);
  const char* kept = CTranslate::LookupModuleText(&map, 2, kLanguageEnglish, false);
  EXPECT_STREQ(kept, "a");
  CTranslate::StoreModuleText(&map, 2, kLanguageEnglish, "b", 99);  // older: kept
  EXPECT_STREQ(CTranslate::LookupModuleText(&map, 2, kLanguageEnglish, false), "a");
  CTranslate::StoreModuleText(&map, 2, kLanguageEnglish, "a;;x", 500);  // same text: stamp kept
  // Slot 2 * 4 + 2 = 10. Had the stamp risen to 500, the store with stamp 100 further down would
  // be refused as older.
  EXPECT_EQ(map.m_timeStamps[10], 100u);
  // Growing the arrays keeps earlier texts where they are.
  CTranslate::StoreModuleText(&map, 900, kLanguageNeutral, "far", 1);
  // The addresses are compared: callers keep the pointers that lookups return, so growing the
  // arrays must not move a text.
  EXPECT_EQ(CTranslate::LookupModuleText(&map, 2, kLanguageEnglish, false), kept);
  CTranslate::StoreModuleText(&map, 2, kLanguageEnglish, "c", 100);  // equal stamp: replaced
  EXPECT_STREQ(CTranslate::LookupModuleText(&map, 2, kLanguageEnglish, false), "c");
  CTranslate::StoreModuleText(&map, 3, kLanguageEnglish, "z", 0);  // a file's stamp 0 stays 0
  // Slot 3 * 4 + 2 = 14. Zero is a stamp like any other here and is not replaced by the current
  // time.
  EXPECT_EQ(map.m_timeStamps[14], 0u);
  EXPECT_EQ(CTranslate::LookupModuleText(nullptr, 2, 2, false), nullptr);
  EXPECT_EQ(CTranslate::LookupModuleText(&map, -1, 2, false), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Texts used as printf formats

TEST(FormatConversions, Fit) {
  // The second column lists the arguments a caller passes, by type: "d" an int, "ld" a long, "zd"
  // a size, "f" a double. A format fits when it consumes just that list, so an unused argument
  // fails too. A "*" would take an int that is not in the list, and %n would write to memory.
  // Widths and precisions may go up to 4096.
  struct {
    const char* format;
    const char* conversions;
    bool fits;
  } cases[] = {
      {"plain", "", true},
      {"plain", "s", false},
      {"%s at %d", "sd", true},
      {"%d at %s", "sd", false},
      {"%s", "sd", false},
      {"100%% of %s", "s", true},
      {"%-8.3s|%+05d|%#x|%'d", "sddd", true},
      {"%i %u %x %X %o %c", "dddddd", true},  // all take an int
      {"%hd %hhd", "dd", true},
      {"%ld", "d", false},  // would read a long where an int was passed
      {"%ld %lu", "ldld", true},
      {"%lld %zu", "lldzd", true},
      {"%f %g %e", "fff", true},
      {"%Lf", "f", false},
      {"%Lf", "Lf", true},
      {"%p", "p", true},
      {"%p", "s", false},
      {"%*d", "d", false},
      {"%.*s", "s", false},
      {"%1$s", "s", false},
      {"%n", "", false},
      {"%d%n", "d", false},
      {"%m", "", false},
      {"%ls", "s", false},
      {"50%", "", false},
      {"%q", "", false},
      {nullptr, "", false},
      {"x", nullptr, false},
      // Field sizes beyond 4096 cost seconds of formatting per use.
      {"%4096s|%.4096d", "sd", true},
      {"%4097s", "s", false},
      {"%2147483647s", "s", false},
      {"%99999999999999999999d", "d", false},
      {"%.2147483647d", "d", false},
      {"%-010.5000f", "f", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatConversionsFit(c.format, c.conversions), c.fits)
        << (c.format ? c.format : "null") << " / " << (c.conversions ? c.conversions : "null");
  }
}

// Texts used as sscanf formats store through pointers: only whole ints may be written.
TEST(ScanFormatConversions, Fit) {
  // The caller passes six int pointers. Five conversions would leave an int unset, and a seventh
  // would store through a pointer that was never passed. A width has to lie between 1 and 4096.
  struct {
    const char* format;
    bool fits;  // for six ints
  } cases[] = {
      {"%2d%1d%1d%1d%1d%1d", true},  // the shipped text
      {"%d %i,%u-%x%X%o", true},
      {"%%%d%d%d%d%d%d%%", true},
      {"%2d%1d%1d%1d%1d%300c", false},  // writes 300 bytes into an int
      {"%d%d%d%d%d%s", false},
      {"%d%d%d%d%d%[0-9]", false},
      {"%d%d%d%d%d%n", false},
      {"%d%d%d%d%d%ld", false},  // a long through an int pointer
      {"%d%d%d%d%d%lld", false},
      {"%d%d%d%d%d%hd", false},
      {"%d%d%d%d%d%f", false},
      {"%d%d%d%d%d%*d%d", false},
      {"%1$d%d%d%d%d%d", false},
      {"%d%d%d%d%d%0d", false},
      {"%d%d%d%d%d%4097d", false},
      {"%d%d%d%d%d", false},
      {"%d%d%d%d%d%d%d", false},
      {"%d%d%d%d%d%d%", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanFormatConversionsFit(c.format, "dddddd"), c.fits) << c.format;
  EXPECT_FALSE(ScanFormatConversionsFit("%d", "s"));
  EXPECT_FALSE(ScanFormatConversionsFit(nullptr, "d"));
}

TEST_F(TranslateTest, GetFormatFallsBackToThePlaceholder) {
  // There is no V line, so version 1 applies and the text starts right after the language code.
  WriteCurrent("M501\n1 EN value %s, length %d\n2 EN value %s %s %s\n3 EN %n\n4 __ key %d\n");
  StartLog(1);
  CTranslate tr;
  EXPECT_STREQ(tr.GetFormat(501, 1, "sd"), "value %s, length %d");
  // The entry asks for three strings while the caller passes a string and an int; printf would
  // take the int for a pointer.
  const char* bad = tr.GetFormat(501, 2, "sd");
  EXPECT_STREQ(bad, "(501-2)");
  char out[100];
  std::snprintf(out, sizeof out, bad, "x", 5);  // safe: the placeholder holds no conversion
  EXPECT_STREQ(out, "(501-2)");
  EXPECT_STREQ(tr.GetFormat(501, 3, ""), "(501-3)");
  EXPECT_STREQ(tr.GetFormat(501, 77, "s"), "(501-77)");
  // Reads the neutral column, the only one that id 4 has.
  EXPECT_STREQ(tr.GetNeutralFormat(501, 4, "d"), "key %d");
  EXPECT_STREQ(tr.GetNeutralFormat(501, 4, "s"), "(501-4)");
  const std::string log = LogContents();
  EXPECT_THAT(log, HasSubstr("System Error 14 (501 / 2)"));
  EXPECT_THAT(log, HasSubstr("System Error 14 (501 / 3)"));
  EXPECT_THAT(log, Not(HasSubstr("System Error 14 (501 / 1)")));
  // A scanf format: the same text is judged by scanf's rules.
  EXPECT_STREQ(tr.GetNeutralScanFormat(501, 4, "d"), "key %d");
  // One %d would leave the second int unset, so the placeholder is returned instead.
  EXPECT_STREQ(tr.GetNeutralScanFormat(501, 4, "dd"), "(501-4)");
}

}  // namespace

namespace {

// The scrambling tool writes files that read back as the clear one.
TEST_F(TranslateTest, ScrambleToolOutputReadsAsTheClearFile) {
  // Without options the module lines stay clear; -a scrambles them as well, and -s sets the seed.
  for (const char* options : {"", "-a", "-a -s 0"}) {
    const fs::path out = curDir_ / "Barcode.dat";
    // The command goes through a shell, so the paths are quoted.
    const std::string command = std::string(QUELLOR_SCRAMBLE_TOOL) + " " + options + " '" +
                                FixturePath("clear.dat").string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string scrambled = ReadWholeFile(out);
    EXPECT_THAT(scrambled, Not(HasSubstr("first text")));
    EXPECT_THAT(scrambled, HasSubstr("   # indented comment stays\n"));
    // The clear "M12" line has to be missing exactly when an option was given.
    EXPECT_EQ(scrambled.find("\nM12\n") == std::string::npos, std::string(options) != "") << options;
    CTranslate tr;
    EXPECT_STREQ(tr.GetText(12, 1), "first text") << options;
    EXPECT_STREQ(tr.GetText(12, 2, true), "Key");
    EXPECT_STREQ(tr.GetText(12, 3), "with 4.1.3 and \"quotes\"");
    EXPECT_STREQ(tr.GetText(13, 7), "english");
    EXPECT_TRUE(g_boxes.empty());
  }
}

TEST_F(TranslateTest, ScrambleToolRefusesWhatReadersWouldReject) {
  // The tool ends with 1 when the input would be rejected by a reader, and with 2 when its own
  // arguments are wrong.
  struct {
    std::string content;
    const char* args;
    int status;
  } cases[] = {
      {"M1\n1 EN 5 fine\n", "", 0},
      {"V3\nM1\n1 EN 5 x\n", "", 1},  // version 3 holds no scrambled line
      {"V3\nM1\n", "-a", 1},           // nor a scrambled module line
      {"M1\n1 EN 5 " + std::string(kMaxTranslationLine, 'x') + "\n", "", 1},
      {"M1\n", "-s nothex", 2},
      {"M1\n", "-z", 2},
  };
  for (const auto& c : cases) {
    WriteWholeFile(root_ / "in.dat", c.content);
    const std::string command = std::string(QUELLOR_SCRAMBLE_TOOL) + " " + c.args + " '" +
                                (root_ / "in.dat").string() + "' '" + (root_ / "out.dat").string() +
                                "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. A tool killed by a signal counts as
    // -1, which matches no row.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.content.substr(0, 20) << c.args;
  }
}

}  // namespace
