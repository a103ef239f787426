// Every text the library asks the translation file for exists, in the column it is asked from,
// with the conversions its caller passes; keywords have their byte counts and cannot be taken for
// one another.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "barcode/frontend/request_interpreter.h"
#include "common/translate.h"
#include "frontend_test_support.h"

namespace {

namespace fs = std::filesystem;

// One text the library asks for, keyed for a set. `where` only serves the failure message and is
// left out of the ordering, so the same request made from two files is kept once, under the file
// found first. An id asked for both as plain text and as a format stays two entries, because
// `conversions` is part of the key.
struct Use {
  int module;
  int id;
  bool neutral;
  std::string conversions;  // "-" when the text is not a format
  std::string where;
  bool operator<(const Use& o) const {
    return std::tie(module, id, neutral, conversions) < std::tie(o.module, o.id, o.neutral, o.conversions);
  }
};

// A file that can't be opened gives an empty string, not an error, so it would simply add no texts
// to the scan.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads "name(  12 ,  34" style calls: the numbers after the name, then what follows a comma.
struct CallScanner {
  // Held by reference: the scanned string has to outlive the scanner.
  const std::string& text;
  size_t at;

  void Blanks() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  // Blanks are skipped even when the character does not match, so a failed try may still move
  // `at`, though never past a non-blank.
  bool Char(char c) {
    Blanks();
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  // Takes unsigned decimal digits only. A variable or an expression in this place returns false
  // and leaves `v` as it was, which is how callers drop ids that are not literals.
  bool Number(int* v) {
    Blanks();
    size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at == start) return false;
    *v = std::stoi(text.substr(start, at - start));
    return true;
  }
  // A string literal of small letters, or the word true/false.
  std::string Argument() {
    Blanks();
    size_t start = at;
    if (Char('"')) {
      while (at < text.size() && text[at] != '"') ++at;
      // The quotes stay in the result so that the caller can tell a literal from a bare word;
      // `++at` steps over the closing one. Escaped quotes are not handled.
      return text.substr(start, ++at - start);
    }
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
    return text.substr(start, at - start);
  }
};

bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The texts named by literal ids in the library's sources.
std::set<Use> TextsAskedForBySources() {
  std::set<Use> uses;
  for (const char* dir : {"barcode", "common"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUELLOR_SOURCE_DIR) / dir)) {
      if (entry.path().extension() != ".cpp") continue;
      const std::string text = ReadFile(entry.path());
      const std::string where = entry.path().filename().string();
      // `Neutral` and `Key` are counted in these two files alone; calls of the same name elsewhere
      // are ignored.
      const bool ownHelpers = where == "defaults.cpp" || where == "request_interpreter.cpp";
      for (const std::string name : {"GetText", "GetFormat", "GetNeutralFormat", "Neutral", "Key"}) {
        const bool helper = name == "Neutral" || name == "Key";
        if (helper && !ownHelpers) continue;
        for (size_t at = text.find(name + "("); at != std::string::npos; at = text.find(name + "(", at + 1)) {
          // Skips a match that is the tail of a longer identifier, such as `Key(` within
          // `RequestKey(`.
          if (at > 0 && IdentifierChar(text[at - 1])) continue;
          CallScanner s{text, at + name.size() + 1};
          // Preset for the one-argument helpers, which give an id alone: module 501, neutral
          // column, no format. The branches for the other names overwrite what differs.
          Use u{501, 0, true, "-", where};
          if (helper) {
            if (!s.Number(&u.id) || !s.Char(')')) continue;
            uses.insert(u);
            continue;
          }
          // Calls with a computed module or id drop out here; the test that uses this set adds
          // such ids by hand.
          if (!s.Number(&u.module) || !s.Char(',') || !s.Number(&u.id)) continue;
          // With no third argument this is empty, which for `GetText` means the language column,
          // not the neutral one.
          std::string argument = s.Char(',') ? s.Argument() : "";
          if (name == "GetText") {
            u.neutral = argument == "true";
          } else {
            // A format call counts only if its conversions are a string literal. `GetFormat(7, 12,
            // "ds")` yields the four characters `"ds"` with quotes, and the substr below cuts them
            // to `ds`.
            if (argument.size() < 2 || argument[0] != '"') continue;
            u.neutral = name == "GetNeutralFormat";
            u.conversions = argument.substr(1, argument.size() - 2);
          }
          uses.insert(u);
        }
      }
    }
  }
  return uses;
}

// Looks in exactly one column of the loaded map, and a module without a map counts as missing. The
// map is read directly, so the translation file must be loaded first.
bool InColumn(int module, int id, int column) {
  const CTranslateModuleMap* map = TheTranslator().ModuleMap(module);
  return map && CTranslate::LookupModuleText(map, id, column, column == kLanguageNeutral) != nullptr;
}

TEST(TranslationTexts, EveryTextTheLibraryAsksFor) {
  std::set<Use> uses = TextsAskedForBySources();
  // Ids the sources compute: request keywords, corner words, units, markers, option words.
  for (int i = 0; i < kRequestKeywordCount; ++i) uses.insert({501, kRequestKeywords[i].id, true, "-", "keywords"});
  for (int id : {134, 135, 136, 222, 223, 224, 225, 86, 87, 88, 89, 90})
    uses.insert({501, id, true, "-", "computed"});
  for (int id = 3; id <= 38; ++id) uses.insert({105, id, true, "-", "option_parsers"});
  for (int id = 1; id <= 10; ++id) uses.insert({109, id, true, "-", "option_parsers"});
  // Guards against a scan that matched next to nothing, after which the loop below would pass
  // while checking little.
  ASSERT_GT(uses.size(), 150u);

  TheTranslator().GetText(501, 127, true);  // loads the file
  for (const Use& u : uses) {
    SCOPED_TRACE(std::to_string(u.module) + "/" + std::to_string(u.id) + " asked for in " + u.where);
    const int column = u.neutral ? kLanguageNeutral : kLanguageEnglish;
    EXPECT_TRUE(InColumn(u.module, u.id, column)) << (u.neutral ? "neutral" : "EN") << " text missing";
    if (u.conversions != "-") {
      const char* text = TheTranslator().GetText(u.module, u.id, u.neutral);
      EXPECT_TRUE(FormatConversionsFit(text, u.conversions.c_str()))
          << "\"" << text << "\" does not take \"" << u.conversions << "\"";
    }
  }
}

TEST(TranslationTexts, KeywordsHaveTheirLengthAndNoEarlierKeywordTakesThem) {
  CTranslate& tr = TheTranslator();
  for (int i = 0; i < kRequestKeywordCount; ++i) {
    const std::string kw = tr.GetText(501, kRequestKeywords[i].id, true);
    // A table entry of 0 bytes stands for the whole length of the text, so the equality below only
    // tests entries with an explicit count.
    const size_t bytes = kRequestKeywords[i].bytes ? static_cast<size_t>(kRequestKeywords[i].bytes) : kw.size();
    EXPECT_EQ(kw.size(), bytes) << "501/" << kRequestKeywords[i].id << " \"" << kw << "\"";
    // An empty keyword would match the start of any request.
    EXPECT_GT(bytes, 0u);
    for (int j = 0; j < i; ++j) {
      const std::string earlier = tr.GetText(501, kRequestKeywords[j].id, true);
      const size_t n = kRequestKeywords[j].bytes ? static_cast<size_t>(kRequestKeywords[j].bytes) : earlier.size();
      // An earlier keyword takes a later one when its first `n` bytes begin it: `S` placed before
      // `SEC=` would fail, while `D=` before `DME=` passes, since `DM` differs from `D=`. Case
      // counts, so `D=` and `d=` do not clash.
      EXPECT_FALSE(kw.size() >= n && kw.compare(0, n, earlier, 0, n) == 0)
          << "\"" << earlier << "\" (501/" << kRequestKeywords[j].id << ") takes \"" << kw << "\"";
    }
  }
  struct Fixed {
    int module, id, bytes;
  } fixed[] = {{501, 134, 2}, {501, 135, 3}, {501, 136, 2}, {501, 222, 2}, {501, 223, 2}, {501, 224, 2}, {501, 225, 2}};
  for (const Fixed& f : fixed) EXPECT_EQ(std::strlen(tr.GetText(f.module, f.id, true)), static_cast<size_t>(f.bytes)) << f.id;
  // Both are two bytes long, so the length check above cannot tell them apart.
  EXPECT_STRNE(tr.GetText(501, 134, true), tr.GetText(501, 136, true));
  EXPECT_TRUE(FormatConversionsFit(tr.GetText(501, 144, true), "dddddd"));
}

// The test program writes its request and profile keys as literals; the library's texts must
// carry the same letters.
TEST(TranslationTexts, KeysTheTestProgramWrites) {
  struct Key {
    int module, id;
    const char* text;
  } keys[] = {
      {501, 127, "C="},    {501, 133, "B="},    {501, 137, "H="},    {501, 138, "P="},    {501, 139, "A="},
      {501, 141, "X="},    {501, 142, "Y="},    {501, 143, "Z="},    {501, 145, "R="},    {501, 146, "SEC="},
      {501, 147, "ADS="},  {501, 148, "ADB="},  {501, 149, "RA="},   {501, 150, "FR="},   {501, 151, "FC="},
      {501, 155, "DME="},  {501, 157, "DMF="},  {501, 159, "DMC="},  {501, 160, "DMM="},  {501, 161, "S1="},
      {501, 235, "KB="},   {501, 170, "F1="},   {501, 174, "MCPC="}, {501, 175, "MCCC="}, {501, 176, "MCCS="},
      {501, 177, "MCTR="}, {501, 178, "MCSN="}, {501, 179, "MCJD="}, {501, 180, "MCSI="}, {501, 181, "MCPN="},
      {501, 182, "MCPT="}, {501, 183, "MCPW="}, {501, 185, "MCAV="}, {501, 186, "MCAD="}, {501, 187, "MCCI="},
      {501, 188, "MCST="}, {501, 194, "D="},    {501, 236, "d="},    {501, 134, "px"},    {501, 135, "mil"},
      {501, 136, "mm"},
      // profile
      {104, 18, "BarCode"}, {501, 37, "PRIV"}, {501, 38, "win.ini"}, {501, 62, "S1"}, {501, 63, "P"},
      {501, 64, "PZ"},      {501, 65, "A"},    {501, 66, "BS"},      {501, 67, "B"},  {501, 68, "H"},
      {501, 69, "SEC"},     {501, 70, "ADS"},  {501, 72, "RA"},      {501, 77, "C"},  {501, 78, "ID"},
      {501, 79, "DME"},     {501, 80, "DMF"},  {501, 81, "DMC"},     {501, 82, "DMM"}, {501, 83, "R"},
      {501, 87, "F1"},      {501, 234, "KB"},  {501, 253, "I"},
      // option words the test program offers
      {105, 3, "AUTO"}, {105, 4, "ASCII"}, {105, 5, "C40"}, {105, 6, "TEXT"}, {105, 7, "BASE256"},
      {105, 8, "NONE"}, {105, 9, "10X10"}, {105, 32, "144X144"}, {105, 33, "8X18"}, {105, 38, "16X48"},
  };
  // Compares contents, and a null text fails with its module and id instead of crashing.
  for (const Key& k : keys) EXPECT_STREQ(TheTranslator().GetText(k.module, k.id, true), k.text) << k.module << "/" << k.id;

  // The test program's "I=" is accepted by one of the unused keywords.
  bool accepted = false;
  // One match among the five ids is enough; which of them holds it does not matter.
  for (int id = 189; id <= 193; ++id) accepted |= std::strcmp(TheTranslator().GetText(501, id, true), "I=") == 0;
  EXPECT_TRUE(accepted);
}

}  // namespace
