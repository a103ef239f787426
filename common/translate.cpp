/*
 * Serves translated texts by module number and text id from files that it reads once, on the first
 * lookup or store. Up to three candidate files feed the same module maps, and a time stamp per
 * slot decides which text stays. HandleLine dispatches each line by its first character while
 * version and current module carry over to the next line; entry lines go on through
 * HandleEntryLine to StoreModuleText, and an X line is decoded and dispatched once more. Lookups
 * read the part of a text before ";;". The format getters also compare the text's conversions with
 * the caller's argument list, since a text from a file must not make printf or scanf reach for
 * arguments that were never passed.
 */
#include "common/translate.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/log.h"
#include "platform/win32.h"

namespace {

const char kTranslationFileName[] = "Barcode.dat";
const char kFatalCaption[] = "Barcode Fatal Error";
constexpr uint32_t kDefaultTimeStamp = 1000000000u;  // entries of format version 1
// Every text of every module in four languages takes a few hundred kilobytes: a larger file is
// none of ours, and counts as one that cannot be opened.
constexpr size_t kMaxTranslationFileBytes = size_t{4} << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The -1 for a non-digit ends the number in an "x" escape, while the seed and pair decoding in
// HandleLine turn it into 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The end is found first so that the second loop has a bound: a string of nothing but white space
// ends up empty. This also takes the line end off each line, including the carriage return of a
// CRLF file.
void Trim(std::string& s) {
  size_t end = s.size();
  while (end > 0 && IsSpace(s[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && IsSpace(s[begin])) ++begin;
  s = s.substr(begin, end - begin);
}

// Decimal number after a line's letter: leading blanks allowed, no digits gives 0. Values
// beyond int are clamped so that the range checks see them as too large.
long LeadingNumber(const char* p) {
  while (IsBlank(*p)) ++p;
  bool negative = false;
  // Either sign is consumed, but only '-' negates: "M-5" gives -5, which HandleLine then refuses
  // as a module number.
  if (*p == '-' || *p == '+') negative = (*p++ == '-');
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < INT_MAX) value = value * 10 + (*p - '0');
  }
  if (value > INT_MAX) value = INT_MAX;
  return negative ? -value : value;
}

// A whole field of decimal digits as an unsigned 32-bit value.
bool ParseUnsignedField(const std::string& field, uint64_t limit, uint64_t* out) {
  // An empty field is refused rather than read as 0. On failure *out keeps its old value.
  if (field.empty()) return false;
  uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checking after each digit keeps the value far below 64-bit overflow however long the field
    // is. With limit 999, "1000" passes as 1, 10 and 100 and fails at the last digit; "0007" gives
    // 7.
    if (value > limit) return false;
  }
  *out = value;
  return true;
}

std::string SystemMessage(DWORD code) {
  char text[256] = {};
  // No insert arguments are passed, so placeholders in the system's message must be left
  // unexpanded.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                           0, text, sizeof text, nullptr);
  if (n == 0) std::snprintf(text, sizeof text, "error %u", static_cast<unsigned>(code));
  return text;
}

// The first call, without a buffer, returns the size needed including the terminator; the second
// returns the length without it. For a folder of 10 characters these are 11 and 10, and the string
// is cut to 10. A result of 0 or one not below the size means failure and gives an empty name.
std::string FolderName(UINT(WINAPI* get)(LPSTR, UINT)) {
  std::string folder(get(nullptr, 0), '\0');
  const UINT n = get(folder.data(), static_cast<UINT>(folder.size()));
  folder.resize(n < folder.size() ? n : 0);
  return folder;
}

// HandleLine depends on this not returning: it has no other way to treat an unknown line. The
// button pressed in the message box makes no difference.
[[noreturn]] void FatalLineKind(int version, const std::string& line) {
  LogLine(1, "System Error 9 (%d)\n%s\n", version, line.c_str());
  MessageBoxA(nullptr, "System Error 9.\nWill terminate.\nPlease reinstall software\n", kFatalCaption,
              MB_OKCANCEL);
  ExitProcess(1);
}

[[noreturn]] void FatalScrambledVersion(int version) {
  LogLine(1, "System Error 8 (%d)", version);
  MessageBoxA(nullptr, "System Error 8.\nWill terminate.\n", kFatalCaption, MB_OKCANCEL);
  ExitProcess(1);
}

// Resolves the escapes of a text; false when the result would exceed the text limit.
bool ResolveEscapes(const std::string& in, std::string& out) {
  // The output is cleared before the input is read, so both must be different strings.
  out.clear();
  const size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    char c = in[i];
    if (c == '\0') break;
    // A single backslash at the very end has nothing to escape and is kept as an ordinary
    // character.
    if (c != '\\' || i + 1 >= n) {
      out += c;
      ++i;
    } else {
      char e = in[i + 1];
      switch (e) {
        // A text that ends in a blank has to spell it as "\b", because HandleLine trims real
        // blanks off the line before escapes are resolved.
        case 'b':
        case ' ': out += ' '; i += 2; break;
        case '"': out += '"'; i += 2; break;
        case '\\': out += '\\'; i += 2; break;
        case 'n': out += '\n'; i += 2; break;
        case 'r': out += '\r'; i += 2; break;
        case 't': out += '\t'; i += 2; break;
        case 'x': {
          // Backslash, "x" and two more characters, of which the leading hex digits count;
          // never past the end of the text.
          int value = 0;
          size_t j = i + 2;
          size_t end = std::min(n, i + 4);
          // "\x41" gives 'A'. "\x4G" gives the byte 4 and still swallows the G, since i moves on
          // to end and not to j.
          for (; j < end && HexValue(in[j]) >= 0; ++j) value = value * 16 + HexValue(in[j]);
          // Both "\x00" and an "x" without a hex digit behind it give 0, and whatever follows is
          // dropped.
          if (value == 0) return static_cast<int>(out.size()) <= kMaxTranslationText;  // ends the text
          out += static_cast<char>(value);
          i = end;
          break;
        }
        case '$': {
          int nameLength = 0;
          // Names match as a prefix, with no delimiter needed: "\$VERSION" gives "4.1.3" and skips
          // 2 + 7 characters, and "\$VERSIONx" gives "4.1.3x".
          const char* value = LookupTextMacro(in.c_str() + i + 2, &nameLength);
          if (value) {
            // The value goes in as it stands: escapes inside a macro value are not resolved.
            out += value;
            i += 2 + static_cast<size_t>(nameLength);
          } else {
            // With an unknown name only "\$" is copied here; the name itself follows as ordinary
            // characters in the next rounds.
            out += "\\$";
            i += 2;
          }
          break;
        }
        default:
          // An unknown escape keeps its backslash, so the text shows exactly what the file holds.
          out += '\\';
          out += e;
          i += 2;
          break;
      }
    }
    // The limit applies to the resolved text and is tested after each step, so a text full of
    // macros stops growing at most one macro value past it.
    if (static_cast<int>(out.size()) > kMaxTranslationText) return false;
  }
  return static_cast<int>(out.size()) <= kMaxTranslationText;
}

// Argument type a printf conversion consumes, or 0 when the conversion is refused.
enum ArgClass : char { kArgNone = 0, kArgInt = 'i', kArgLong = 'l', kArgLongLong = 'L', kArgSize = 'z',
                       kArgIntMax = 'j', kArgPtrDiff = 't', kArgDouble = 'f', kArgLongDouble = 'D',
                       kArgString = 's', kArgPointer = 'p' };

// Reads the digits of a field width or precision; false when they exceed kMaxFormatField.
bool ReadFieldNumber(const char*& p) {
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Stopping at the first excess keeps the value small enough that it cannot overflow. No digits
    // at all is valid too and leaves p where it was.
    if (value > kMaxFormatField) return false;
  }
  return true;
}

// Reads one conversion (after its '%'); returns its argument class, sets *next past it.
char ReadConversion(const char* p, const char** next) {
  *next = p;
  while (*p && std::strchr("-+ #0'", *p)) ++p;
  // A huge width or precision costs seconds of formatting for every use of the text.
  if (!ReadFieldNumber(p)) return kArgNone;
  // A point without digits is accepted; printf reads it as precision 0.
  if (*p == '.') {
    ++p;
    if (!ReadFieldNumber(p)) return kArgNone;
  }
  // '*' and '$' take arguments the caller never meant to pass.
  int length = 0;  // 0 none, 1 h/hh, 2 l, 3 ll, 4 L, 5 z, 6 j, 7 t
  // The two-letter modifiers are tested before their one-letter forms, otherwise the second letter
  // would be taken for the conversion. h and hh share a code because such arguments are promoted
  // to int when passed.
  if (p[0] == 'h') { length = 1; p += (p[1] == 'h') ? 2 : 1; }
  else if (p[0] == 'l' && p[1] == 'l') { length = 3; p += 2; }
  else if (p[0] == 'l') { length = 2; ++p; }
  else if (p[0] == 'q') { length = 3; ++p; }
  else if (p[0] == 'L') { length = 4; ++p; }
  else if (p[0] == 'z' || p[0] == 'Z') { length = 5; ++p; }
  else if (p[0] == 'j') { length = 6; ++p; }
  else if (p[0] == 't') { length = 7; ++p; }
  char conv = *p;
  *next = conv ? p + 1 : p;
  switch (conv) {
    // Signed and unsigned conversions share a class: they take an argument of the same size, and
    // only its display differs.
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
      switch (length) {
        case 0: case 1: return kArgInt;
        case 2: return kArgLong;
        case 3: return kArgLongLong;
        case 5: return kArgSize;
        case 6: return kArgIntMax;
        case 7: return kArgPtrDiff;
        default: return kArgNone;
      }
    // "%lc" and "%ls" take wide arguments, so a length modifier makes these letters unfit.
    case 'c': return length == 0 ? kArgInt : kArgNone;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
      // For printf an l before a floating conversion has no effect, so "%lf" takes a double just
      // like "%f".
      if (length == 0 || length == 2) return kArgDouble;
      return length == 4 ? kArgLongDouble : kArgNone;
    case 's': return length == 0 ? kArgString : kArgNone;
    case 'p': return length == 0 ? kArgPointer : kArgNone;
    default: return kArgNone;  // "%n", "%m", '*', '$', unknown letters, end of text
  }
}

}  // namespace

int LanguageColumnFromCode(const char* code) {
  if (!code) return kLanguageOther;
  if (std::strcmp(code, "__") == 0) return kLanguageNeutral;
  if (std::strcmp(code, "EN") == 0) return kLanguageEnglish;
  if (std::strcmp(code, "DE") == 0) return kLanguageGerman;
  // All other codes share one column: entries of one id for two such languages compete for a
  // single slot by time stamp.
  return kLanguageOther;
}

// LookupTextMacro takes the first name that begins the text, so a name that is the beginning of
// another must stand after it. The null entry ends the search loop and has to stay last.
const TextMacro TextMacroTable[] = {
    {"CNAME", "Ostrel"},
    {"CMAIL", "support@ostrel.example"},
    {"WEBSITE_WWW", "www.ostrel.example"},
    {"COPYRIGHT", "Copyright (C) Ostrel. All rights reserved."},
    {"WEB_ADDR", "https://www.ostrel.example"},
    {"SHORT_NAME", "OST"},
    {"CHECK_UPDATE_REF", "https://www.ostrel.example/update"},
    {"CHECKUPDATE_PATH", "/quellor/version.txt"},
    {"VERSION", "4.1.3"},
    {nullptr, nullptr},
};

const char* LookupTextMacro(const char* text, int* nameLength) {
  if (!text) return nullptr;
  for (const TextMacro* m = TextMacroTable; m->name; ++m) {
    size_t len = std::strlen(m->name);
    if (std::strncmp(text, m->name, len) == 0) {
      // Written on a match only; a caller must not use the length when the result is null.
      if (nameLength) *nameLength = static_cast<int>(len);
      return m->value;
    }
  }
  return nullptr;
}

// Both sides are turned into class strings by the same ReadConversion and then compared. The list
// "sld" becomes "sl", and so does the format "%-8s %5ld", so they fit; "%s %d" becomes "si" and
// does not.
bool FormatConversionsFit(const char* format, const char* conversions) {
  if (!format || !conversions) return false;
  // Argument classes the caller passes, in order.
  std::string expected;
  for (const char* p = conversions; *p;) {
    // Each entry is a conversion as a format writes it after '%': length modifier and letter.
    const char* q = p;
    while (*q && std::strchr("hlqLzZjt", *q)) ++q;
    // The list ended after a length modifier, with no letter to apply it to.
    if (!*q) return false;
    const std::string conversion(p, static_cast<size_t>(q - p) + 1);
    const char* next = nullptr;
    char cls = ReadConversion(conversion.c_str(), &next);
    if (cls == kArgNone) return false;
    expected += cls;
    p = q + 1;
  }
  std::string found;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      ++p;
      continue;
    }
    // Only two adjacent percent signs are literal text. "%5%" goes on to ReadConversion and is
    // refused.
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    const char* next = nullptr;
    char cls = ReadConversion(p + 1, &next);
    if (cls == kArgNone) return false;
    found += cls;
    p = next;
  }
  // Number and order must both agree. An empty list fits a text without conversions.
  return found == expected;
}

bool ScanFormatConversionsFit(const char* format, const char* conversions) {
  if (!format || !conversions) return false;
  // Only plain int targets are offered: every entry of the list must be "d".
  size_t expected = 0;
  for (const char* p = conversions; *p; ++p) {
    if (*p != 'd') return false;
    ++expected;
  }
  size_t found = 0;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      ++p;
      continue;
    }
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    ++p;
    // No '*' (it shifts the arguments), no '$', no length modifier (it changes the target
    // size): an optional width, then one letter that stores a whole int.
    const char* widthStart = p;
    if (!ReadFieldNumber(p)) return false;
    // A width of 0 is not valid in a scanf format, so "%0d" is refused; p past widthStart shows
    // that digits were there at all.
    if (p > widthStart && std::strtol(widthStart, nullptr, 10) == 0) return false;
    // The terminator is tested first because strchr also finds it at the end of its own string.
    if (*p == '\0' || std::strchr("diouxX", *p) == nullptr) return false;
    ++p;
    ++found;
  }
  return found == expected;
}

CTranslate::CTranslate() = default;
CTranslate::~CTranslate() = default;

void CTranslate::EnsureTranslationLoaded() {
  if (m_loaded) return;
  m_loaded = true;  // before reading: a failed load is not tried again
  m_baseFileName = kTranslationFileName;
  m_language = "EN";
  // Until this runs the column is the header's default, so lookups must load first, as GetText
  // does. The column is kept to spare a string comparison per lookup.
  m_languageColumn = LanguageColumnFromCode(m_language.c_str());
  LoadTranslationFiles();
}

// The search does not stop at the first hit: all three files are read in turn, and on equal time
// stamps the one read later wins. If none can be read, the process ends here; a file system
// failure instead returns early with whatever was loaded.
void CTranslate::LoadTranslationFiles() {
  // Whole folder names: a name cut to a buffer would send the search to another folder (an
  // empty one to the root). A path that gets too long is refused by the check below.
  const std::string windowsDir = FolderName(GetWindowsDirectoryA);
  const std::string systemDir = FolderName(GetSystemDirectoryA);

  const std::string& name = m_baseFileName;
  const std::string candidates[3] = {windowsDir + "/" + name, systemDir + "/" + name, name};
  bool anyRead = false;
  for (const std::string& path : candidates) {
    bool exists = false;
    // Preset for a path that fails the length check, so the "Not loaded" line below reports a
    // reason although no system call was made.
    DWORD error = ERROR_FILENAME_EXCED_RANGE;
    // MAX_PATH counts the terminator, hence the strict comparison.
    if (path.size() < MAX_PATH) {
      // Cleared so that the code read afterwards comes from this call and not from an earlier one.
      SetLastError(0);
      DWORD attributes = GetFileAttributesA(path.c_str());
      error = GetLastError();
      exists = attributes != INVALID_FILE_ATTRIBUTES;
      if (!exists && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
          error != ERROR_INVALID_NAME && error != 0) {
        // Not "missing" but a failure of the file system (no access, a link loop...): stop
        // searching and keep what was loaded.
        std::string message = SystemMessage(error);
        LogLine(1, "System Error 9 (%s):\n%s", path.c_str(), message.c_str());
        char text[1024];
        std::snprintf(text, sizeof text, "System Error 9 (%s):\n%s", path.c_str(), message.c_str());
        MessageBoxA(nullptr, text, kFatalCaption, MB_OKCANCEL);
        return;
      }
    }
    if (exists) {
      bool read = ParseTranslationFile(path.c_str());
      // A file that exists but cannot be read does not count as a success, so the terminating
      // message below can still follow.
      anyRead = anyRead || read;
      LogLine(7, "Loaded \"%s\", %d", path.c_str(), read ? 1 : 0);
    } else {
      LogLine(7, "Not loaded \"%s\", %d", path.c_str(), static_cast<int>(error));
    }
  }
  if (anyRead) return;

  LogLine(1, "System Error 23 (%s)", name.c_str());
  char currentDir[1001] = {};
  DWORD cn = GetCurrentDirectoryA(sizeof currentDir, currentDir);
  // A result of the buffer size or more means that the path did not fit; the message then shows an
  // empty folder.
  if (cn >= sizeof currentDir) currentDir[0] = '\0';
  char text[2048];
  std::snprintf(text, sizeof text,
                "System Error 23 (%s):\nPlease check installation!\nF1: \"%s\"\nF2: \"%s\"\nF3: \"%s\"\n"
                "Program terminates.\n",
                name.c_str(), currentDir, windowsDir.c_str(), systemDir.c_str());
  // MB_SERVICE_NOTIFICATION requires a null owner window.
  MessageBoxA(nullptr, text, kFatalCaption, MB_ICONERROR | MB_TOPMOST | MB_SERVICE_NOTIFICATION);
  ExitProcess(1);
}

bool CTranslate::ParseTranslationFile(const char* path) {
  // Counted before reading, even if the read then fails: a caller that holds on to a text may look
  // it up again needlessly, but will not miss a change.
  ++m_revision;
  // The same spelling that the search found: file names compare without case. Only a regular
  // file is read, and no further than its size: a FIFO or a device in its place cannot be opened,
  // nor can a file too large to be ours.
  std::string text;
  if (!QuellorReadWholeFile(path, &text, kMaxTranslationFileBytes)) {
    // Failures other than a read fault return without a message box; the caller logs them with 0.
    if (GetLastError() != ERROR_READ_FAULT) return false;
    std::string message = SystemMessage(ERROR_READ_FAULT);
    LogLine(1, "System Error 19 (%s):\n%s", path, message.c_str());
    char box[1024];
    std::snprintf(box, sizeof box, "System Error 19 (%s):\n%s", path, message.c_str());
    MessageBoxA(nullptr, box, kFatalCaption, MB_OKCANCEL);
    return false;
  }
  // Version and module start afresh with each file, so a file cannot inherit them from the one
  // before. The module maps are kept and go on filling up.
  int version = 1;
  CTranslateModuleMap* current = nullptr;
  std::string line;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    // The line keeps its newline, which Trim removes later. A last line without a newline is
    // handled too.
    end = end == std::string::npos ? text.size() : end + 1;
    // A line is text: it ends at a byte 0.
    line.assign(text.c_str() + pos, ::strnlen(text.c_str() + pos, end - pos));
    pos = end;
    HandleLine(path, line, version, current, false);
  }
  return true;
}

// The recursion is one level deep, since an X line is decoded only when scrambled is false.
// Version and current are references, so a decoded V or M line affects the lines after it just as
// a clear one does.
void CTranslate::HandleLine(const char* path, std::string& line, int& version,
                            CTranslateModuleMap*& current, bool scrambled) {
  // A decoded byte 0 ends a clear line.
  if (scrambled) line.resize(std::strlen(line.c_str()));
  Trim(line);
  if (line.empty()) {
    // A decoded line that comes out empty ends the program, unlike an empty clear line.
    if (scrambled) FatalLineKind(version, line);
    return;
  }
  const char kind = line[0];
  if (kind == '#' && !scrambled) return;
  if (kind == 'V') {
    // "V" without a number gives version 0: entries are then read with two fields, as in version
    // 1, but an X line ends the program.
    version = static_cast<int>(LeadingNumber(line.c_str() + 1));
    return;
  }
  if (kind == 'M') {
    long module = LeadingNumber(line.c_str() + 1);
    if (module < 0 || module > kMaxTranslationModule) {
      LogLine(1, "Translation file \"%s\": module %ld out of range, its entries are skipped\n", path,
              module);
      // Without this reset the entries that follow would land in the previous module; now each is
      // skipped and logged.
      current = nullptr;
      return;
    }
    current = ModuleMapFor(static_cast<int>(module));
    return;
  }
  if (kind >= '0' && kind <= '9') {
    if (!current) {
      LogLine(1, "Translation file \"%s\": entry without module skipped: %s\n", path,
              EscapeForLog(line.c_str(), static_cast<int>(line.size())));
      return;
    }
    if (static_cast<int>(line.size()) > kMaxTranslationLine) {
      LogLine(1, "Translation file \"%s\": entry line longer than %d characters skipped: %.40s\n", path,
              kMaxTranslationLine, EscapeForLog(line.c_str(), 40));
      return;
    }
    HandleEntryLine(line, version, current);
    return;
  }
  if (kind == 'X' && !scrambled) {
    if (version != 1 && version != 2) FatalScrambledVersion(version);
    // The 9 stands for the "X" and the eight seed digits. The size is tested before subtracting
    // because an unsigned difference would wrap around on a shorter line.
    const size_t hexLength = line.size() > 9 ? line.size() - 9 : 0;
    if (line.size() < 9 || static_cast<int>(hexLength) > kMaxScrambledHex) {
      LogLine(1, "Translation file \"%s\": scrambled line of bad length skipped\n", path);
      return;
    }
    uint32_t seed = 0;
    // The first digit is the most significant, and a character that is not a hex digit counts as
    // 0.
    for (int k = 1; k <= 8; ++k) seed = seed * 16 + static_cast<uint32_t>(std::max(HexValue(line[k]), 0));
    uint32_t state = ScrambleSeed(seed);
    std::string clear;
    clear.reserve(hexLength / 2);
    // Takes whole pairs only: an odd last digit is ignored, so 2019 digits give 1009 bytes.
    for (size_t k = 9; k + 1 < line.size(); k += 2) {
      int hi = std::max(HexValue(line[k]), 0);
      int lo = std::max(HexValue(line[k + 1]), 0);
      // The key must advance exactly once per pair, even for bad digits, or the rest of the line
      // would decode wrongly.
      clear += static_cast<char>((hi * 16 + lo) ^ ScrambleNextKey(state));
    }
    HandleLine(path, clear, version, current, true);
    return;
  }
  // Reached by an unknown first character, and by a decoded line that starts with '#' or 'X'.
  FatalLineKind(version, line);
}

// In version 2 the line "12 EN 1100000000 Hello" gives the fields "12", "EN" and "1100000000",
// then the text "Hello". Several blanks may stand between fields, but after the last one only a
// single blank is skipped, so further blanks belong to the text.
void CTranslate::HandleEntryLine(const std::string& line, int version, CTranslateModuleMap* current) {
  // Fields: id, language code and (version 2 and higher) time stamp; the text is what follows
  // the single blank that ends the last field.
  const int fieldCount = version >= 2 ? 3 : 2;
  std::string fields[3];
  size_t pos = 0;
  for (int f = 0; f < fieldCount; ++f) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    // An incomplete line is dropped without a log entry.
    if (pos == start) return;  // field missing
    fields[f] = line.substr(start, pos - start);
  }
  if (pos >= line.size()) return;  // no text
  const std::string text = line.substr(pos + 1);
  if (text.empty()) return;

  uint64_t id = 0;
  if (!ParseUnsignedField(fields[0], kMaxTranslationTextId, &id)) {
    LogLine(1, "Translation module %d: bad text id \"%s\", line skipped\n", current->m_module,
            EscapeForLog(fields[0].c_str(), static_cast<int>(fields[0].size())));
    return;
  }
  // Version 1 entries all carry the same stamp, so among themselves the later one replaces the
  // earlier, and a version 2 entry with a larger stamp beats them.
  uint64_t stamp = kDefaultTimeStamp;
  if (version >= 2 && !ParseUnsignedField(fields[2], UINT32_MAX, &stamp)) {
    LogLine(1, "Translation module %d id %d: bad time stamp, line skipped\n", current->m_module,
            static_cast<int>(id));
    return;
  }
  std::string resolved;
  if (!ResolveEscapes(text, resolved)) {
    LogLine(1, "Translation module %d id %d: text longer than %d characters, line skipped\n",
            current->m_module, static_cast<int>(id), kMaxTranslationText);
    return;
  }
  StoreModuleText(current, static_cast<int>(id), LanguageColumnFromCode(fields[1].c_str()),
                  resolved.c_str(), static_cast<uint32_t>(stamp));
}

// Stores a text unless the slot already holds the same one or one with a newer stamp. An equal
// stamp replaces. Bad arguments are ignored silently, which SetText relies on when ModuleMapFor
// returns null.
void CTranslate::StoreModuleText(CTranslateModuleMap* map, int id, int column, const char* text,
                                 uint32_t timeStamp, bool stampNow) {
  if (!map || id < 0 || id > kMaxTranslationTextId || column < 0 || column > 3) return;
  // An empty text becomes ";;": its display part is empty, so lookups treat it as absent, yet the
  // stored string differs from a slot never filled, and the comparison below does not mistake one
  // for the other.
  std::string full = (text && *text) ? text : ";;";
  // Only SetText asks for the current time; a stamp of 0 from a file stays 0.
  if (stampNow && timeStamp == 0) timeStamp = static_cast<uint32_t>(std::time(nullptr));
  const size_t cut = full.find(";;");
  // "Save;;button" is kept whole in the full texts and shown as "Save".
  std::string display = cut == std::string::npos ? full : full.substr(0, cut);
  const size_t slot = static_cast<size_t>(id) * 4 + static_cast<size_t>(column);
  if (slot >= map->m_fullTexts.size()) {
    // Grows by whole ids, so the three arrays keep the same length: id 7 in column 2 is slot 30
    // and makes the size 32.
    const size_t size = static_cast<size_t>(id) * 4 + 4;
    map->m_fullTexts.resize(size);
    map->m_displayTexts.resize(size);
    map->m_timeStamps.resize(size, 0);
  } else {
    // The slot keeps its earlier stamp in this case, even if the new one is larger.
    if (map->m_fullTexts[slot] == full) return;
    // A slot that was created by growth but never filled has stamp 0, so this test lets the first
    // text in.
    if (timeStamp < map->m_timeStamps[slot]) return;
  }
  map->m_fullTexts[slot] = std::move(full);
  map->m_displayTexts[slot] = std::move(display);
  map->m_timeStamps[slot] = timeStamp;
}

const char* CTranslate::LookupModuleText(const CTranslateModuleMap* map, int id, int column,
                                         bool neutral) {
  if (!map || id < 0 || id > kMaxTranslationTextId) return nullptr;
  auto at = [map](size_t slot) -> const char* {
    if (slot >= map->m_displayTexts.size() || map->m_displayTexts[slot].empty()) return nullptr;
    return map->m_displayTexts[slot].c_str();
  };
  const size_t base = static_cast<size_t>(id) * 4;
  // Neutral texts have no fallback, so a missing one is reported as a miss and not replaced by an
  // English text.
  if (neutral) return at(base + kLanguageNeutral);
  if (column >= 0 && column <= 3) {
    if (const char* text = at(base + static_cast<size_t>(column))) return text;
  }
  return at(base + kLanguageEnglish);
}

// Numbers in between get null entries. Each map lives in its own allocation, so the pointer that
// the parser holds as current survives growth of the vector.
CTranslateModuleMap* CTranslate::ModuleMapFor(int module) {
  if (module < 0 || module > kMaxTranslationModule) return nullptr;
  if (static_cast<size_t>(module) >= m_moduleMaps.size()) m_moduleMaps.resize(static_cast<size_t>(module) + 1);
  auto& map = m_moduleMaps[static_cast<size_t>(module)];
  if (!map) map = std::make_unique<CTranslateModuleMap>(module);
  return map.get();
}

// Does not create a map, so asking for an unknown module leaves the state unchanged;
// LookupModuleText accepts the null.
const CTranslateModuleMap* CTranslate::ModuleMap(int module) const {
  if (module < 0 || static_cast<size_t>(module) >= m_moduleMaps.size()) return nullptr;
  return m_moduleMaps[static_cast<size_t>(module)].get();
}

// Callers share one buffer, and CheckedFormat recognizes a miss by its address, so it must be this
// member that is returned.
const char* CTranslate::Placeholder(int module, int id) {
  std::snprintf(m_placeholder, sizeof m_placeholder, "(%d-%d)", module, id);
  return m_placeholder;
}

// Loads first, so the new text competes with those from the files: one stamped later than the
// current time stays in place. The count rises even if nothing is stored, and the return value is
// the caller's own pointer, not the stored copy.
const char* CTranslate::SetText(int module, int id, const char* text, bool neutral) {
  EnsureTranslationLoaded();
  ++m_revision;
  StoreModuleText(ModuleMapFor(module), id, neutral ? kLanguageNeutral : kLanguageEnglish,
                  text ? text : "", 0, true);
  return text;
}

const char* CTranslate::GetText(int module, int id, bool neutral) {
  EnsureTranslationLoaded();
  const char* text = LookupModuleText(ModuleMap(module), id, m_languageColumn, neutral);
  if (text) return text;
  LogLine(1, "System Error 14 (%d / %d)", module, id);
  return Placeholder(module, id);
}

const char* CTranslate::CheckedFormat(int module, int id, const char* conversions, bool neutral, bool scan) {
  const char* text = GetText(module, id, neutral);
  // Compares addresses, not contents. The miss is already logged, and checking the placeholder
  // against the list would log it a second time.
  if (text == m_placeholder) return text;
  if (scan ? ScanFormatConversionsFit(text, conversions) : FormatConversionsFit(text, conversions)) return text;
  LogLine(1, "System Error 14 (%d / %d): format \"%s\" does not take \"%s\"\n", module, id,
          EscapeForLog(text, -1), conversions ? conversions : "");
  return Placeholder(module, id);
}

const char* CTranslate::GetFormat(int module, int id, const char* conversions) {
  return CheckedFormat(module, id, conversions, false, false);
}

const char* CTranslate::GetNeutralFormat(int module, int id, const char* conversions) {
  return CheckedFormat(module, id, conversions, true, false);
}

const char* CTranslate::GetNeutralScanFormat(int module, int id, const char* conversions) {
  return CheckedFormat(module, id, conversions, true, true);
}

// The inverse of the X branch in HandleLine, using the same key order. With seed 1 the first key
// byte is 0x21, so a clear 'V' (0x56) becomes 0x77 and the line starts "X0000000177". Length is
// not checked here: HandleLine accepts at most 2019 hex digits, so clear lines above 1009 bytes
// are not read back.
std::string ScrambleLine(const std::string& clear, uint32_t seed) {
  static const char kHex[] = "0123456789ABCDEF";
  char head[10];
  std::snprintf(head, sizeof head, "X%08X", static_cast<unsigned>(seed));
  std::string line = head;
  // The head shows the seed as given, even 0; the reader makes the same replacement, so both sides
  // start from the same state.
  uint32_t state = ScrambleSeed(seed);
  for (unsigned char c : clear) {
    const uint8_t b = static_cast<uint8_t>(c ^ ScrambleNextKey(state));
    line += kHex[b >> 4];
    line += kHex[b & 15];
  }
  return line;
}

CTranslate& TheTranslator() {
  // Constructed on the first call, which reads no file yet; that waits for the first text request.
  static CTranslate translator;
  return translator;
}
