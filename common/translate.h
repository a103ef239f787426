// Texts by module number and text id, loaded once from the translation file "Barcode.dat".
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// Language columns of a text id; slot of (id, column) inside a module is id * 4 + column.
enum : int {
  kLanguageOther = 0,
  kLanguageNeutral = 1,  // "__": keys, file names, keywords, entry-point names
  kLanguageEnglish = 2,  // "EN": current language and fallback
  kLanguageGerman = 3,   // "DE"
};

// Exact, case-sensitive comparison of the whole code; null or any other code gives column 0.
int LanguageColumnFromCode(const char* code);

struct TextMacro {
  const char* name;
  const char* value;
};

// Ordered table of text macros, ended by an entry whose name is null.
extern const TextMacro TextMacroTable[];

// Value of the first macro (table order) whose name begins the text; its length goes to
// *nameLength when given. Null when none matches.
const char* LookupTextMacro(const char* text, int* nameLength);

// Texts of one module, indexed by slot. Deques keep each string in place while the arrays
// grow, so a text handed out stays valid until its own slot is stored again.
class CTranslateModuleMap {
 public:
  explicit CTranslateModuleMap(int module) : m_module(module) {}

  int32_t m_module;
  std::deque<std::string> m_fullTexts;     // as stored, comment after ";;" included
  std::deque<std::string> m_displayTexts;  // up to the first ";;"; empty counts as absent
  std::deque<uint32_t> m_timeStamps;       // seconds since 1970-01-01 00:00 UTC
};

// Largest module number and text id a file may use; lines beyond are skipped and logged. The
// texts in use stay below 600 and 300; the bounds keep what a damaged or planted file (the
// current directory is searched too) can make the arrays grow to within a few hundred MB.
constexpr int kMaxTranslationModule = 999;
constexpr int kMaxTranslationTextId = 999;
// Entry line and resolved text: at most 999 characters; hex part of a scrambled line: 2019.
constexpr int kMaxTranslationLine = 999;
constexpr int kMaxTranslationText = 999;
constexpr int kMaxScrambledHex = 2019;

class CTranslate {
 public:
  CTranslate();
  virtual ~CTranslate();

  // Stores a text into column 1 (neutral) or 2, stamped with the current time; returns `text`.
  virtual const char* SetText(int module, int id, const char* text, bool neutral);

  // Display text of (module, id): neutral looks at column 1 only; otherwise the current
  // language, then "EN". A miss logs "System Error 14 (m / i)" at level 1 and returns the
  // placeholder "(m-i)" in one buffer that the next miss overwrites.
  virtual const char* GetText(int module, int id, bool neutral = false);

  // For texts used as printf formats. `conversions` lists the arguments the caller passes, one
  // letter per conversion ("sd": a char* then an int; a length modifier goes before its letter,
  // e.g. "ld"). The text is returned only when its conversions take exactly those argument
  // types, so "d" also fits "%x" or "%c" ("%%" ignored; flags, width and precision allowed; no
  // "*", "$" or "%n"). Otherwise the
  // mismatch is logged at level 1 and the placeholder "(m-i)" is returned, which has no '%'.
  const char* GetFormat(int module, int id, const char* conversions);
  const char* GetNeutralFormat(int module, int id, const char* conversions);
  // For texts used as sscanf formats: `conversions` is one "d" per int the caller passes. The
  // text fits only when it has exactly that many conversions, each an optional width and one of
  // d, i, o, u, x, X, with no '*', '$' or length modifier ("%%" and other bytes are matched as
  // scanf matches them). Otherwise as GetFormat.
  const char* GetNeutralScanFormat(int module, int id, const char* conversions);

  // Internal steps, public so that tests can drive them on a fresh instance.
  void EnsureTranslationLoaded();
  void LoadTranslationFiles();
  bool ParseTranslationFile(const char* path);
  static void StoreModuleText(CTranslateModuleMap* map, int id, int column, const char* text,
                              uint32_t timeStamp, bool stampNow = false);
  static const char* LookupModuleText(const CTranslateModuleMap* map, int id, int column,
                                      bool neutral);

  // Module map of a module number, or null; for tests and diagnosis.
  const CTranslateModuleMap* ModuleMap(int module) const;
  const std::string& BaseFileName() const { return m_baseFileName; }
  // Counts the changes of the stored texts: a text looked up earlier is still the text while
  // the count stays the same.
  uint64_t Revision() const { return m_revision; }
  bool IsLoaded() const { return m_loaded; }

 private:
  CTranslateModuleMap* ModuleMapFor(int module);  // creates on demand
  const char* Placeholder(int module, int id);
  const char* CheckedFormat(int module, int id, const char* conversions, bool neutral, bool scan);
  void HandleLine(const char* path, std::string& line, int& version, CTranslateModuleMap*& current,
                  bool scrambled);
  void HandleEntryLine(const std::string& line, int version, CTranslateModuleMap* current);

  bool m_loaded = false;
  std::string m_baseFileName;
  std::string m_language = "en";
  int m_languageColumn = kLanguageOther;  // column of m_language, kept for direct indexing
  std::vector<std::unique_ptr<CTranslateModuleMap>> m_moduleMaps;
  char m_placeholder[100] = {};
  uint64_t m_revision = 0;
};

// Largest field width or precision a format text may ask for; a larger one makes it unfit.
constexpr int kMaxFormatField = 4096;

// True when the printf conversions of `format` take exactly the argument types that
// `conversions` lists (see CTranslate::GetFormat). Null format or list never fits.
bool FormatConversionsFit(const char* format, const char* conversions);
// The same for a sscanf format (see CTranslate::GetNeutralScanFormat).
bool ScanFormatConversionsFit(const char* format, const char* conversions);

// The one translator of this deliverable.
CTranslate& TheTranslator();

// Keystream of scrambled lines: 32-bit xorshift, advanced once before each byte; the clear byte
// is the hex pair's value XOR the low byte of the state. A zero seed would stay zero, so it is
// replaced by a fixed one.
inline uint32_t ScrambleSeed(uint32_t seed) { return seed ? seed : 0x9E3779B9u; }
inline uint8_t ScrambleNextKey(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<uint8_t>(state & 0xFF);
}

// "X" + eight hex digits of the seed + one hex pair per byte of the clear line.
std::string ScrambleLine(const std::string& clear, uint32_t seed);
