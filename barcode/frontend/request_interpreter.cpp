#include "barcode/frontend/request_interpreter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "barcode/frontend/CbcHDC.h"
#include "barcode/frontend/defaults.h"
#include "barcode/frontend/option_parsers.h"
#include "barcode/frontend/print_step.h"
#include "common/log.h"
#include "common/symbology_table.h"
#include "common/translate.h"
#include "platform/win32.h"

constexpr RequestKeyword kRequestKeywords[] = {
    {127, 2}, {133, 2}, {137, 2}, {138, 2}, {139, 2}, {140, 2}, {141, 2}, {142, 2}, {143, 2},
    {145, 2}, {146, 4}, {147, 4}, {148, 4}, {149, 3}, {150, 3}, {151, 3}, {152, 3}, {153, 4},
    {154, 4}, {220, 4}, {221, 3}, {155, 4}, {157, 4}, {159, 4}, {160, 4}, {239, 4}, {241, 4},
    {242, 4}, {244, 4}, {245, 4}, {161, 3}, {162, 3}, {163, 3}, {164, 3}, {165, 3}, {166, 3},
    {167, 3}, {168, 3}, {235, 3}, {169, 3}, {170, 3}, {171, 3}, {172, 3}, {173, 3}, {174, 5},
    {175, 5}, {176, 5}, {177, 5}, {178, 5}, {179, 5}, {180, 5}, {181, 5}, {182, 5}, {183, 5},
    {184, 6}, {185, 5}, {186, 5}, {187, 5}, {188, 5}, {189, 0}, {190, 0}, {191, 0}, {192, 0},
    {193, 0}, {194, 2}, {236, 2},
};
const int kRequestKeywordCount = static_cast<int>(sizeof kRequestKeywords / sizeof kRequestKeywords[0]);

namespace {

PrintStepFunction g_printStep = &PrintSingleSymbol;

// x resolution of the previous call, to log a change of device only.
int g_previousDpiX = -1;

// Status bits of one call.
constexpr int kStatusDataTooLong = 2;
constexpr int kStatusBadSetup = 4;
constexpr int kStatusBadCommand = 8;
constexpr int kStatusNoSymbol = 64;

constexpr double kPoundsPerKilogram = 2.204629898071289;

// Geometry beyond this many device pixels (over 5 m at 4800 dpi) is held at it, so that sums of
// positions and sizes further down cannot overflow.
constexpr int32_t kMaxDevicePixels = 1 << 20;

int32_t Bounded(int32_t v) {
  if (v > kMaxDevicePixels) return kMaxDevicePixels;
  if (v < -kMaxDevicePixels) return -kMaxDevicePixels;
  return v;
}

const char* Neutral(int id) { return TheTranslator().GetText(501, id, true); }

int32_t Clamp(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first size - 1 characters of a zero-terminated text, terminated.
void CopyCut(char* to, size_t size, const char* from) {
  size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Decimal value of [begin, end): an optional leading sign, then digits up to the first other
// byte. Saturates instead of overflowing.
int32_t DecimalValue(const char* begin, const char* end) {
  const char* p = begin;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = (*p++ == '-');
  int64_t v = 0;
  for (; p < end && IsDigit(*p); ++p) {
    v = v * 10 + (*p - '0');
    if (v > int64_t{1} << 32) v = int64_t{1} << 32;  // far beyond int32, still exact in sign
  }
  return Clamp(negative ? -v : v);
}

int32_t DecimalValue(const char* text) { return DecimalValue(text, text + std::strlen(text)); }

// Which signs a run of digits may hold.
enum class Signs { None, Minus, Both };

// Scan position over the command; nothing is read at or beyond `end`.
struct Scanner {
  const char* p;
  const char* end;

  bool AtEnd() const { return p >= end; }
  size_t Left() const { return static_cast<size_t>(end - p); }

  bool StartsWith(const char* text, size_t bytes) const {
    return bytes > 0 && Left() >= bytes && std::strlen(text) >= bytes && std::memcmp(p, text, bytes) == 0;
  }

  // Longest run of digits and of the signs allowed. (A search of a byte list per byte costs a
  // libc call each.)
  const char* Run(Signs signs) {
    const char* start = p;
    while (p < end && (IsDigit(*p) || (*p == '-' && signs != Signs::None) ||
                       (*p == '+' && signs == Signs::Both)))
      ++p;
    return start;
  }

  int32_t Number() {
    const char* start = Run(Signs::Minus);
    return DecimalValue(start, p);
  }

  void SkipComma() {
    if (p < end && *p == ',') ++p;
  }

  void SkipThroughComma() {
    while (p < end && *p != ',') ++p;
    SkipComma();
  }

  // Bytes up to the next comma or the end; the comma is skipped.
  std::string Word() {
    const char* start = p;
    while (p < end && *p != ',') ++p;
    std::string word(start, p);
    SkipComma();
    return word;
  }

  // A MaxiCode value: a word, and behind it any further commas, line feeds and blanks.
  std::string MaxiWord() {
    std::string word = Word();
    while (p < end && (*p == ',' || *p == '\n' || *p == ' ')) ++p;
    return word;
  }
};

// A keyword or unit text as the scan compares it: its first bytes are kept in the table itself.
// A host's page evicts everything between two calls, and reading each text where the
// translation keeps it would fetch a line of memory or two per text.
struct ShortText {
  char head[6];
  uint8_t bytes;  // bytes compared, or one of the two values below
  uint8_t id;     // text id of module 501
};
// The text is shorter than the bytes compared: it never matches.
constexpr uint8_t kTextNeverMatches = 0xFF;
// The text is missing (or longer than the table holds): it is asked for on each use, as any
// missing text is (the miss is logged each time).
constexpr uint8_t kTextAskedOnUse = 0xFE;

constexpr size_t kKeywordCount = sizeof kRequestKeywords / sizeof kRequestKeywords[0];
constexpr bool KeywordIdsFitAByte() {
  for (const RequestKeyword& k : kRequestKeywords)
    if (k.id < 0 || k.id > 255) return false;
  return true;
}
static_assert(KeywordIdsFitAByte());
constexpr int kUnitIds[3] = {134, 135, 136};  // px, mil, mm
constexpr int kUnitBytes[3] = {2, 3, 2};

// The keyword and unit texts, made once per thread and revision of the translation.
struct KeywordTexts {
  uint64_t revision;
  bool made;
  ShortText keywords[kKeywordCount];
  ShortText units[3];
  // By the first byte at the scan position: the first keyword that can match there. No text
  // before it starts with that byte or is compared where the translation keeps it.
  uint8_t firstFor[256];
};
static_assert(kKeywordCount < 256, "keyword indices fit firstFor");

ShortText MakeShortText(const CTranslateModuleMap* map, int id, int bytes) {
  ShortText t{};
  t.id = static_cast<uint8_t>(id);
  const char* text = CTranslate::LookupModuleText(map, id, 0, true);
  if (text == nullptr) {
    t.bytes = kTextAskedOnUse;
    return t;
  }
  const size_t length = std::strlen(text);
  const size_t compared = bytes ? static_cast<size_t>(bytes) : length;
  if (compared == 0 || length < compared) t.bytes = kTextNeverMatches;
  else if (compared > sizeof t.head) t.bytes = kTextAskedOnUse;
  else {
    std::memcpy(t.head, text, compared);
    t.bytes = static_cast<uint8_t>(compared);
  }
  return t;
}

// Out of line: done once per thread and translation, it would otherwise widen every call.
__attribute__((noinline, cold)) void MakeKeywordTexts(CTranslate& tr, KeywordTexts& cache) {
  cache.revision = tr.Revision();
  const CTranslateModuleMap* map = tr.ModuleMap(501);
  for (size_t k = 0; k < kKeywordCount; ++k)
    cache.keywords[k] = MakeShortText(map, kRequestKeywords[k].id, kRequestKeywords[k].bytes);
  for (size_t k = 0; k < 3; ++k) cache.units[k] = MakeShortText(map, kUnitIds[k], kUnitBytes[k]);
  std::fill(std::begin(cache.firstFor), std::end(cache.firstFor), static_cast<uint8_t>(kKeywordCount));
  for (size_t k = kKeywordCount; k-- > 0;) {
    const ShortText& t = cache.keywords[k];
    const auto index = static_cast<uint8_t>(k);
    if (t.bytes == kTextAskedOnUse) std::fill(std::begin(cache.firstFor), std::end(cache.firstFor), index);
    else if (t.bytes <= sizeof t.head) cache.firstFor[static_cast<unsigned char>(t.head[0])] = index;
  }
  cache.made = true;
}

const KeywordTexts& CurrentKeywordTexts(CTranslate& tr) {
  thread_local KeywordTexts cache;
  tr.EnsureTranslationLoaded();
  if (!cache.made || cache.revision != tr.Revision()) MakeKeywordTexts(tr, cache);
  return cache;
}

// A text that is not in the table: compared where the translation keeps it.
__attribute__((noinline, cold)) size_t MatchTextAskedOnUse(const ShortText& t, const Scanner& s, int bytes) {
  if (t.bytes == kTextNeverMatches) return 0;
  const char* text = Neutral(t.id);
  const size_t compared = bytes ? static_cast<size_t>(bytes) : std::strlen(text);
  return s.StartsWith(text, compared) ? compared : 0;
}

// Whether the text stands at the scan position (not at its end); `bytes` as in
// kRequestKeywords. Gives the number of bytes it takes, or 0.
inline size_t MatchText(const ShortText& t, const Scanner& s, int bytes) {
  if (t.bytes > sizeof t.head) return MatchTextAskedOnUse(t, s, bytes);
  if (t.head[0] != *s.p || s.Left() < t.bytes || std::memcmp(s.p, t.head, t.bytes) != 0) return 0;
  return t.bytes;
}

enum class Unit { None, Pixel, Mil, Millimetre };

struct Measure {
  bool given = false;
  bool relative = false;
  int32_t value = 0;
  Unit unit = Unit::None;
};

// B (digits), H (digits and "-"), X and Y (sign marks a relative value). The unit does not move
// the position: everything through the next comma is skipped.
Measure ReadMeasure(Scanner& s, const KeywordTexts& texts, Signs signs, bool positional) {
  Measure m;
  m.given = true;
  if (positional) {
    if (!s.AtEnd() && *s.p == ' ') ++s.p;
    m.relative = !s.AtEnd() && (*s.p == '+' || *s.p == '-');
  }
  const char* start = s.Run(signs);
  m.value = DecimalValue(start, s.p);
  if (!s.AtEnd() && *s.p == ' ') ++s.p;
  if (!s.AtEnd()) {
    if (MatchText(texts.units[0], s, kUnitBytes[0])) m.unit = Unit::Pixel;
    else if (MatchText(texts.units[1], s, kUnitBytes[1])) m.unit = Unit::Mil;
    else if (MatchText(texts.units[2], s, kUnitBytes[2])) m.unit = Unit::Millimetre;
  }
  s.SkipThroughComma();
  return m;
}

int32_t ToDevicePixels(const Measure& m, int resolution, int scale) {
  int64_t v = m.value;
  switch (m.unit) {
    case Unit::Mil: return Clamp(int64_t{resolution} * v / 1000);
    case Unit::Pixel: return Clamp(int64_t{scale} * v / 100);
    default: return Clamp(int64_t{resolution} * v * 10 / 254);
  }
}

// Copies a value into a fixed field of `size` bytes, cut to fit.
void StoreField(char* field, size_t size, const std::string& value) {
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(field, value.data(), n);
  field[n] = '\0';
}

// Where a MaxiCode keyword stores its value; shipment: a non-empty value sets the shipment flag.
struct MaxiField {
  int id;
  size_t offset;
  size_t size;
  bool shipment;
};

#define MAXI_FIELD(id, member, shipment) {id, offsetof(PrintOptions, member), sizeof(PrintOptions::member), shipment}
constexpr MaxiField kMaxiFields[] = {
    MAXI_FIELD(174, postalCode, false),     MAXI_FIELD(175, countryCode, false),
    MAXI_FIELD(176, serviceClass, false),   MAXI_FIELD(177, trackingNumber, true),
    MAXI_FIELD(178, shipperNumber, true),   MAXI_FIELD(179, pickupDay, true),
    MAXI_FIELD(180, shipmentId, true),      MAXI_FIELD(181, packageNumber, true),
    MAXI_FIELD(182, totalPackages, true),   MAXI_FIELD(183, weight, true),
    MAXI_FIELD(185, addressValidation, false), MAXI_FIELD(186, shipToAddress, true),
    MAXI_FIELD(187, shipToCity, true),      MAXI_FIELD(188, shipToState, true),
};
#undef MAXI_FIELD

// The MaxiCode keyword ids as bits above the first: a keyword is told to be one of them without
// reading the table, which is read for them alone.
constexpr int kFirstMaxiFieldId = 174;
constexpr uint64_t kMaxiFieldIds = [] {
  uint64_t bits = 0;
  for (const MaxiField& f : kMaxiFields) bits |= uint64_t{1} << (f.id - kFirstMaxiFieldId);
  return bits;
}();
static_assert([] {
  for (const MaxiField& f : kMaxiFields)
    if (f.id < kFirstMaxiFieldId || f.id >= kFirstMaxiFieldId + 64) return false;
  return true;
}(), "every MaxiCode keyword id has its bit");

bool IsMaxiField(int id) {
  const unsigned bit = static_cast<unsigned>(id - kFirstMaxiFieldId);
  return bit < 64 && ((kMaxiFieldIds >> bit) & 1);
}

// Everything one call works with beyond the request copy and the options.
struct CallState {
  CbcHDC* surface;
  PrintRequestItem* record;
  const char* command;
  int length;
  PrintRequestItem copy;
  PrintOptions options;
  int status = 0;
  bool prompt = false;
  int trimMode = -1;
  int referenceResolution = 600;
  Measure width{}, height{}, x{}, y{};
  // The profile's width and height in millimetres, where the record named none; else -1.
  int64_t defaultWidthMm = -1, defaultHeightMm = -1;
  bool wideGiven = false, spaceGiven = false;
  int32_t wideBar = 0, space = 0;
  bool ratioExplicit = false, adsExplicit = false, adbExplicit = false;
  bool dataMayBeEmpty = false;
  int leadingBlanks = 0;  // trimmed from the front of the data
};

// The printable command of this call.
const char* PrintableCommand(const CallState& st) { return EscapeForLog(st.command, st.length); }

// Failures are rare: cold keeps every path that leads to one out of the calls that print.
void Fail(CallState& st, int status, const char* format, ...) __attribute__((cold, format(printf, 3, 4)));
void Fail(CallState& st, int status, const char* format, ...) {
  char text[kFailureBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ReportRequestError(st.surface, &st.copy, "%s", text);
  st.status = status;
}

// The unknown-option text shows the byte where a keyword should start. A byte that cannot stand
// in a text (a NUL would end it and lose the command) is shown as an escape: the text's
// character conversion then takes the escape as a string.
__attribute__((noinline, cold)) void FailUnknownOption(CallState& st, unsigned char byte) {
  const char* format = TheTranslator().GetFormat(501, 195, "cs");
  if (byte >= 0x20 && byte != 0x7F) {
    Fail(st, kStatusBadCommand, format, byte, PrintableCommand(st));
    return;
  }
  std::string shown(format);
  size_t at = 0;
  while ((at = shown.find('%', at)) != std::string::npos && shown.compare(at, 2, "%%") == 0) at += 2;
  size_t letter = at == std::string::npos ? at : shown.find_first_not_of("-+ #0'0123456789.", at + 1);
  if (letter == std::string::npos || shown[letter] != 'c') {
    Fail(st, kStatusBadCommand, format, byte, PrintableCommand(st));  // a number conversion
    return;
  }
  // Precision means something else for a string: drop it with the letter's change.
  const size_t dot = shown.find('.', at);
  if (dot != std::string::npos && dot < letter) {
    shown.erase(dot, letter - dot);
    letter = dot;
  }
  shown[letter] = 's';
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02x", byte);
  std::string command = PrintableCommand(st);
  char text[kFailureBufferSize];
  std::snprintf(text, sizeof text, shown.c_str(), escape, command.c_str());
  Fail(st, kStatusBadCommand, "%s", text);
}

// Handles one keyword at the scan position; false when none matches (failure reported) or its
// value fails.
bool ScanKeyword(CallState& st, Scanner& s, const KeywordTexts& keywords, bool& dataFollows) {
  CTranslate& tr = TheTranslator();
  int matched = -1;
  for (size_t i = keywords.firstFor[static_cast<unsigned char>(*s.p)]; i < kKeywordCount; ++i) {
    const ShortText& keyword = keywords.keywords[i];
    // The table's own bytes are read only for a text that is not in it.
    const size_t bytes = MatchText(keyword, s, keyword.bytes > sizeof keyword.head ? kRequestKeywords[i].bytes : 0);
    if (bytes != 0) {
      matched = keyword.id;
      s.p += bytes;
      break;
    }
  }
  PrintOptions& o = st.options;
  PrintRequestItem& c = st.copy;
  switch (matched) {
    case -1:
      FailUnknownOption(st, static_cast<unsigned char>(*s.p));
      return false;
    case 127: {  // C=
      const SymbologyRecord* row = SymbologyRecordFromCode(s.p, static_cast<int>(s.Left()));
      if (row == nullptr) {
        const char* start = s.p;
        while (s.p < s.end && *s.p != ',') ++s.p;
        std::string code(start, s.p);
        Fail(st, kStatusBadSetup, tr.GetFormat(501, 128, "s"), code.c_str());
        return false;
      }
      c.symbologyId = row->id;
      if (st.trimMode == -1) st.trimMode = row->trim;
      s.p += std::strlen(row->shortCode);
      s.SkipComma();
      return true;
    }
    case 133: st.width = ReadMeasure(s, keywords, Signs::None, false); return true;
    case 137: st.height = ReadMeasure(s, keywords, Signs::Minus, false); return true;
    case 141: st.x = ReadMeasure(s, keywords, Signs::Both, true); return true;
    case 142: st.y = ReadMeasure(s, keywords, Signs::Both, true); return true;
    case 143: {  // Z=: six small integers in one run
      const char* start = s.Run(Signs::Minus);
      std::string run(start, s.p);
      s.SkipComma();
      int v[6] = {};
      // The text is a scanf format: checked under scanf's rules, so that nothing but six ints
      // can be stored through it.
      const char* format = tr.GetNeutralScanFormat(501, 144, "dddddd");
      if (std::sscanf(run.c_str(), format, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6) {
        c.annotation = v[0];
        c.checkDigit = v[1];
        o.barRatio = Clamp(int64_t{5} * v[2] + 20);
        o.extraDotsPerSpace = v[3];
        o.extraDotsPerBar = v[4];
        o.rotation = v[5];
        st.ratioExplicit = st.adsExplicit = st.adbExplicit = true;
      }
      return true;
    }
    case 221: {  // anchor: a corner word or a number
      static constexpr int kCorners[] = {kAnchorBottomLeft, kAnchorBottomRight, kAnchorTopLeft, kAnchorTopRight};
      for (int k = 0; k < 4; ++k) {
        if (s.StartsWith(Neutral(222 + k), 2)) {
          o.anchor = kCorners[k];
          s.p += 2;
          s.SkipComma();
          return true;
        }
      }
      o.anchor = s.Number();
      s.SkipComma();
      return true;
    }
    case 155: case 157: case 239: case 242: {
      std::string word = s.Word();
      int ok = 1;
      int failId = 0;
      switch (matched) {
        case 155: ok = ParseDataMatrixEncodation(word.c_str(), &o.dmEncodation); failId = 156; break;
        case 157: ok = ParseDataMatrixFormat(word.c_str(), &o.dmFormat); failId = 158; break;
        case 239: ok = ParseQRMode(word.c_str(), &o.qrMode); failId = 240; break;
        default: ok = ParseQRErrorLevel(word.c_str(), &o.qrErrorLevel); failId = 243; break;
      }
      if (!ok) {
        Fail(st, kStatusBadCommand, tr.GetFormat(501, failId, "ss"), word.c_str(), PrintableCommand(st));
        return false;
      }
      return true;
    }
    case 159: o.dmControlChar = DecimalValue(s.Word().c_str()); return true;
    case 160: o.quietZone = DecimalValue(s.Word().c_str()); return true;
    case 241: o.qrVersion = DecimalValue(s.Word().c_str()); return true;
    case 244: o.qrFnc1Position = DecimalValue(s.Word().c_str()); return true;
    case 245: o.qrKanjiPairing = DecimalValue(s.Word().c_str()); return true;
    case 169: case 170: case 171: case 172: case 173: {
      StoreField(o.functionMarkers[matched - 169], sizeof o.functionMarkers[0], s.Word());
      return true;
    }
    case 184: {  // weight in kilograms, stored in pounds
      std::string word = s.MaxiWord();
      if (!word.empty()) {
        double pounds = static_cast<double>(DecimalValue(word.c_str())) * kPoundsPerKilogram;
        char text[32];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(pounds));
        StoreField(o.weight, sizeof o.weight, text);
        o.shipment = 1;
      }
      return true;
    }
    case 189: case 190: case 191: case 192: case 193:
      s.SkipThroughComma();
      return true;
    case 194: case 236:
      st.dataMayBeEmpty = (matched == 236);
      dataFollows = true;
      return true;
    default: break;
  }
  if (IsMaxiField(matched)) {
    for (const MaxiField& f : kMaxiFields) {
      if (f.id != matched) continue;
      std::string word = s.MaxiWord();
      StoreField(reinterpret_cast<char*>(&o) + f.offset, f.size, word);
      if (f.shipment && !word.empty()) o.shipment = 1;
      return true;
    }
  }
  // The number keywords.
  int32_t v = s.Number();
  s.SkipComma();
  switch (matched) {
    case 138: c.checkDigit = v; break;
    case 139: c.annotation = v; break;
    case 140: st.prompt = v != 0; break;
    case 145: o.rotation = v; break;
    case 146: o.pdfSecurity = v; break;
    case 147: o.extraDotsPerSpace = v; st.adsExplicit = true; break;
    case 148: o.extraDotsPerBar = v; st.adbExplicit = true; break;
    case 149: o.barRatio = v; st.ratioExplicit = true; break;
    case 150: o.forcedRows = v; break;
    case 151: o.forcedColumns = v; break;
    case 153: o.umlautMapping = v; break;
    case 154: o.escapeDecoding = v; break;
    case 161: c.narrowBarWidth = v; break;
    case 162: st.wideBar = v; st.wideGiven = true; break;
    case 165: st.space = v; st.spaceGiven = true; break;
    case 235: st.trimMode = v; break;
    default: break;  // accepted, value not used
  }
  return true;
}

// Sizes of the request in device pixels.
void ConvertToDevicePixels(CallState& st, int dpiX, int dpiY) {
  CTranslate& tr = TheTranslator();
  PrintOptions& o = st.options;
  PrintRequestItem& c = st.copy;
  const int I = st.referenceResolution;
  const int sx = I > 0 ? Clamp(int64_t{dpiX} * 100 / I) : 100;
  const int sy = I > 0 ? Clamp(int64_t{dpiY} * 100 / I) : 100;
  // A symbol's width and bars run along x, or along y when it is turned a quarter; its height
  // lies across them. On a device whose resolutions differ, each counts in its axis's resolution.
  const bool turned = o.rotation == 1 || o.rotation == 3;
  const int alongDpi = turned ? dpiY : dpiX, acrossDpi = turned ? dpiX : dpiY;
  const int along = turned ? sy : sx, across = turned ? sx : sy;
  auto scaled = [along](int32_t v) { return Clamp(int64_t{along} * v / 100); };
  if (I > 0) {
    if (c.narrowBarWidth > 0) {
      int32_t s1 = scaled(c.narrowBarWidth);
      if (s1 < 1) s1 = 1;
      if (s1 != c.narrowBarWidth && LogWouldWrite(10))
        LogText(10, tr.GetFormat(501, 255, "dd"), c.narrowBarWidth, s1);
      c.narrowBarWidth = s1;
    }
    if (st.wideGiven && st.wideBar > 0) {
      int32_t w = scaled(st.wideBar);
      if (w < 1) w = 1;
      if (LogWouldWrite(10)) LogText(10, tr.GetFormat(501, 256, "dd"), st.wideBar, w);
      st.wideBar = w;
    }
    if (st.spaceGiven && st.space > 0) {
      int32_t w = scaled(st.space);
      if (w < 1) w = 1;
      if (w != st.space && LogWouldWrite(10)) LogText(10, tr.GetFormat(501, 257, "dd"), st.space, w);
      st.space = w;
    }
    o.extraDotsPerSpace = scaled(o.extraDotsPerSpace);
    o.extraDotsPerBar = scaled(o.extraDotsPerBar);
  }
  if (st.width.given) c.width = ToDevicePixels(st.width, alongDpi, along);
  else if (st.defaultWidthMm >= 0) c.width = Clamp(st.defaultWidthMm * alongDpi * 10 / 254);
  if (st.height.given) c.height = ToDevicePixels(st.height, acrossDpi, across);
  else if (st.defaultHeightMm >= 0) c.height = Clamp(st.defaultHeightMm * acrossDpi * 10 / 254);
  if (st.x.given) {
    c.x = Clamp(int64_t{st.x.relative ? c.x : 0} + ToDevicePixels(st.x, dpiX, sx));
    if (LogWouldWrite(9)) LogText(9, tr.GetFormat(501, 232, "d"), c.x);
  }
  if (st.y.given) {
    c.y = Clamp(int64_t{st.y.relative ? c.y : 0} + ToDevicePixels(st.y, dpiY, sy));
    if (LogWouldWrite(9)) LogText(9, tr.GetFormat(501, 233, "d"), c.y);
  }
  if (st.wideGiven && !st.ratioExplicit && c.narrowBarWidth != 0)
    o.barRatio = Clamp(int64_t{st.wideBar} * 10 / c.narrowBarWidth);
  if (st.spaceGiven && !st.adsExplicit && !st.adbExplicit) {
    if (st.space > c.narrowBarWidth) o.extraDotsPerSpace = Clamp(int64_t{st.space} - c.narrowBarWidth);
    else if (st.space < c.narrowBarWidth) o.extraDotsPerBar = Clamp(int64_t{c.narrowBarWidth} - st.space);
  }
  c.x = Bounded(c.x);
  c.y = Bounded(c.y);
  c.width = Bounded(c.width);
  c.height = Bounded(c.height);
  c.narrowBarWidth = Bounded(c.narrowBarWidth);
  o.extraDotsPerSpace = Bounded(o.extraDotsPerSpace);
  o.extraDotsPerBar = Bounded(o.extraDotsPerBar);
  if (o.barRatio < 22) o.barRatio = 20;
  else if (o.barRatio < 28) o.barRatio = 25;
  else o.barRatio = 30;
}

bool IsCode128Family(int id) {
  return (id >= 9 && id <= 11) || (id >= 19 && id <= 21) || id == 32 || (id >= 41 && id <= 43);
}
bool IsSubsetC(int id) { return id == 12 || id == 22 || id == 44; }

// Prepares the data for the symbology and hands the symbol to the print step.
void PrintSymbol(CallState& st, char* data, char* text) {
  PrintOptions& o = st.options;
  PrintRequestItem& c = st.copy;
  const DefaultsRecord& d = TheDefaults();
  const int id = c.symbologyId;
  const char* humanReadable = data;
  char prepared[kHumanReadableSize];
  // An escaped NUL meets the refusal of a NUL byte in the command.
  auto decodeEscapes = [&]() {
    const int nul = DecodeBackslashEscapes(data, &o);
    if (nul == 0) return true;
    Fail(st, kStatusBadCommand, TheTranslator().GetFormat(501, 258, "ds"), st.leadingBlanks + nul,
         PrintableCommand(st));
    return false;
  };
  auto first199 = [&](const char* from) {
    CopyCut(prepared, sizeof prepared, from);
    humanReadable = prepared;
  };
  if ((id >= 1 && id <= 4) || (id >= 13 && id <= 18) || (id >= 24 && id <= 31) ||
      (id >= 34 && id <= 39) || id == 47 || id == 48 || id == 52) {
    // as it is
  } else if (id == 5 || id == 7) {
    MapGermanUmlauts(data, &o);
    humanReadable = text;
  } else if (id == 6 || id == 8) {
    if (!decodeEscapes()) return;
    MapGermanUmlauts(data, &o);
    humanReadable = text;
  } else if (IsCode128Family(id) || IsSubsetC(id)) {
    SubstituteFunctionCodes(data, kDataBufferSize, &c, &o);
    if (!decodeEscapes()) return;
    if (!IsSubsetC(id)) MapGermanUmlauts(data, &o);
    first199(data);
    if (d.code128Check == 0) c.checkDigit = 1;
  } else if (id == 23 || id == 40 || id == 45 || id == 49 || id == 50) {
    if (!decodeEscapes()) return;
    c.checkDigit = 1;
  } else if (id == 33) {
    c.checkDigit = 1;
  } else if (id == 46 || id == 51) {
    if (!decodeEscapes()) return;
    humanReadable = text;
    c.checkDigit = 1;
  } else {
    Fail(st, kStatusBadSetup, TheTranslator().GetFormat(501, 199, "s"), PrintableCommand(st));
    return;
  }
  st.status = g_printStep(st.surface, data, humanReadable, &c, &o, 2);
}

void ScanAndPrint(CallState& st, int dpiX, int dpiY) {
  CTranslate& tr = TheTranslator();
  Scanner s{st.command, st.command + st.length};
  bool dataFollows = false;
  const KeywordTexts& keywords = CurrentKeywordTexts(tr);
  while (!s.AtEnd() && !dataFollows) {
    if (!ScanKeyword(st, s, keywords, dataFollows)) return;
  }

  // Data phase: from here on the host learns the symbology used.
  st.record->symbologyId = st.copy.symbologyId;
  const size_t dataLength = s.Left();
  if (dataLength > static_cast<size_t>(kMaxDataLength)) {
    Fail(st, kStatusDataTooLong, tr.GetFormat(501, 196, "d"), kMaxDataLength + 2);
    return;
  }
  const char* begin = s.p;
  const char* end = s.end;
  // The data travels on as a zero-terminated text: a NUL byte would cut it silently.
  if (const void* nul = std::memchr(begin, '\0', dataLength)) {
    Fail(st, kStatusBadCommand, tr.GetFormat(501, 258, "ds"),
         static_cast<int>(static_cast<const char*>(nul) - begin) + 1, PrintableCommand(st));
    return;
  }
  if (st.trimMode == 2 || st.trimMode == 3)
    while (begin < end && *begin == ' ') ++begin;
  st.leadingBlanks = static_cast<int>(begin - s.p);
  if (st.trimMode == 1 || st.trimMode == 3)
    while (end > begin && end[-1] == ' ') --end;
  // Not cleared whole: the host's page evicts the stack between calls, and every line written
  // here would be fetched again. The data travels on as a zero-terminated text.
  char data[kDataBufferSize];
  std::memcpy(data, begin, static_cast<size_t>(end - begin));
  data[end - begin] = '\0';
  if (begin == end && !(st.copy.symbologyId == 45 && st.options.shipment)) {
    if (st.dataMayBeEmpty) return;  // nothing to print
    Fail(st, kStatusBadCommand, tr.GetFormat(501, 197, "s"), PrintableCommand(st));
    return;
  }

  ConvertToDevicePixels(st, dpiX, dpiY);

  if (st.prompt) {
    int answer = MessageBoxA(nullptr, PrintableCommand(st), tr.GetText(501, 198),
                             MB_OKCANCEL | MB_ICONINFORMATION | MB_TOPMOST | MB_SERVICE_NOTIFICATION);
    if (answer == IDCANCEL) return;
  }

  char text[kHumanReadableSize];
  CopyCut(text, sizeof text, data);
  PrintSymbol(st, data, text);
}

}  // namespace

PrintStepFunction SetPrintStepForTesting(PrintStepFunction step) {
  PrintStepFunction previous = g_printStep;
  g_printStep = step ? step : &PrintSingleSymbol;
  return previous;
}

bool IsHexDigit(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}

int HexDigitValue(unsigned char b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  return 0;
}

void MapGermanUmlauts(char* data, const PrintOptions* options) {
  if (data == nullptr || options == nullptr || options->umlautMapping == 0) return;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(data); *p; ++p) {
    switch (*p) {
      case 0xC4: *p = '['; break;
      case 0xD6: *p = '\\'; break;
      case 0xDC: *p = ']'; break;
      case 0xDF: *p = '~'; break;
      case 0xE4: *p = '{'; break;
      case 0xF6: *p = '|'; break;
      case 0xFC: *p = '}'; break;
      default: break;
    }
  }
}

int DecodeBackslashEscapes(char* data, const PrintOptions* options) {
  if (data == nullptr || options == nullptr || options->escapeDecoding <= 0) return 0;
  unsigned char* out = reinterpret_cast<unsigned char*>(data);
  const unsigned char* in = out;
  const unsigned char* const start = in;
  while (*in) {
    if (*in != '\\' || in[1] == '\0') {
      *out++ = *in++;
      continue;
    }
    unsigned char byte = 0;
    int used = 2;
    switch (in[1]) {
      case '\\': byte = 0x5C; break;
      case 'a': byte = 0x07; break;
      case 'b': byte = 0x08; break;
      case 'e': byte = 0x04; break;
      case 'f': byte = 0x0C; break;
      case 'g': byte = 0x1D; break;
      case 'n': byte = 0x0A; break;
      case 'r': byte = 0x0D; break;
      case 's': byte = 0x1E; break;
      case 't': byte = 0x09; break;
      case 'v': byte = 0x0B; break;
      case 'x':
        if (IsHexDigit(in[2]) && IsHexDigit(in[3])) {
          byte = static_cast<unsigned char>(HexDigitValue(in[2]) * 16 + HexDigitValue(in[3]));
          used = 4;
          break;
        }
        used = 0;
        break;
      default: used = 0; break;
    }
    if (used == 0) {
      *out++ = *in++;  // stays as written
      continue;
    }
    if (byte == 0) {
      *out = '\0';
      return static_cast<int>(in - start) + 1;
    }
    *out++ = byte;
    in += used;
  }
  *out = '\0';
  return 0;
}

void SubstituteFunctionCodes(char* data, int bufferSize, const PrintRequestItem* request,
                             const PrintOptions* options) {
  if (data == nullptr || request == nullptr || options == nullptr || bufferSize < 2) return;
  const int id = request->symbologyId;
  for (int m = 0; m < MarkerCount; ++m) {
    if (IsSubsetC(id) && m != MarkerFnc1) continue;
    const char* marker = options->functionMarkers[m];
    size_t markerLength = strnlen(marker, kMarkerMaxChars + 1);
    if (markerLength == 0 || markerLength > kMarkerMaxChars) continue;
    char* from = data;
    while ((from = std::strstr(from, marker)) != nullptr) {
      *from = static_cast<char>(kFunctionMarkerByte[m]);
      std::memmove(from + 1, from + markerLength, std::strlen(from + markerLength) + 1);
      ++from;
    }
  }
  if (id == 19 || id == 20 || id == 21 || id == 22 || id == 32) {
    const char fnc1 = static_cast<char>(kFunctionMarkerByte[MarkerFnc1]);
    size_t length = std::strlen(data);
    if (data[0] != fnc1) {
      if (length + 2 > static_cast<size_t>(bufferSize)) length = static_cast<size_t>(bufferSize) - 2;
      std::memmove(data + 1, data, length);
      data[0] = fnc1;
      data[length + 1] = '\0';
    }
  }
}

int DoBarcodePrint(CbcHDC* surface, const char* command, int length, PrintRequestItem* record,
                   int clipboard, int xResolution, int yResolution) {
  if (record == nullptr || surface == nullptr) return 0;
  if (command == nullptr || length < 0) length = 0;
  if (command == nullptr) command = "";
  CTranslate& tr = TheTranslator();
  const DefaultsRecord& d = TheDefaults();

  int savedDC = 0;
  if (d.saveDC != 0) savedDC = surface->SaveDC();
  bool originChanged = false;
  POINT oldOrigin = {0, 0};
  if (d.windowOrgY != -1) {
    originChanged = surface->SetWindowOrg(0, d.windowOrgY, &oldOrigin);
    if (LogWouldWrite(90))
      LogLine(90, "\nOrig GetWindowOrgEx = ( %d, %d) \n", static_cast<int>(oldOrigin.x), static_cast<int>(oldOrigin.y));
  }
  const int dpiX = surface->GetDeviceCaps(LOGPIXELSX);
  const int dpiY = surface->GetDeviceCaps(LOGPIXELSY);
  if (dpiX != g_previousDpiX) {
    LogText(1, tr.GetFormat(501, 119, "dd"), dpiX, dpiY);
    g_previousDpiX = dpiX;
  }

  record->errorText = nullptr;
  CallState st{surface, record, command, length, *record, PrintOptions{}};
  PrintRequestItem& c = st.copy;
  c.errorText = nullptr;
  // A failure report shows the command being interpreted, not the piece the host sent last.
  c.text = command;
  c.textLength = length;

  if (c.symbologyId <= 0) c.symbologyId = d.symbologyId > 0 ? d.symbologyId : 1;
  if (c.height <= 0) {
    st.defaultHeightMm = d.heightMm != 0 ? d.heightMm : 20;
    c.height = Clamp(st.defaultHeightMm * dpiY * 10 / 254);
  }
  if (c.width <= 0) {
    st.defaultWidthMm = d.widthMm;
    c.width = Clamp(st.defaultWidthMm * dpiX * 10 / 254);
  }
  if (c.checkDigit < 1 || c.checkDigit > 2) c.checkDigit = d.checkDigit;
  if (c.annotation <= 0) c.annotation = d.annotation;
  if (c.narrowBarWidth <= 0) c.narrowBarWidth = d.narrowBarWidth;

  PrintOptions& o = st.options;
  o.rotation = d.rotation;
  o.pdfSecurity = d.pdfSecurity;
  o.extraDotsPerSpace = d.extraDotsPerSpace;
  o.extraDotsPerBar = d.extraDotsPerBar;
  o.barRatio = d.barRatio;
  o.dmEncodation = d.dmEncodation;
  o.dmFormat = d.dmFormat;
  o.dmControlChar = d.dmControlChar;
  o.quietZone = d.quietZone;
  o.qrMode = d.qrMode;
  o.qrVersion = d.qrVersion;
  o.qrErrorLevel = d.qrErrorLevel;
  o.qrFnc1Position = d.qrFnc1Position;
  o.qrKanjiPairing = d.qrKanjiPairing;
  o.umlautMapping = d.umlautMapping;
  o.escapeDecoding = d.escapeDecoding;
  o.clipboard = clipboard;
  std::memcpy(o.functionMarkers, d.functionMarkers, sizeof o.functionMarkers);
  o.bitmapXResolution = xResolution;
  o.bitmapYResolution = yResolution;
  o.anchor = kAnchorBottomLeft;
  st.trimMode = d.trimMode;
  st.referenceResolution = d.referenceResolution;

  const int mapMode = surface->GetMapMode();
  bool mapModeChanged = false;
  if (mapMode == MM_TWIPS) {
    c.x = Clamp(int64_t{c.x} * dpiX / 1440);
    c.y = Clamp(-(int64_t{c.y} * dpiY / 1440));
    surface->SetMapMode(MM_TEXT);
    mapModeChanged = true;
  } else if (mapMode != MM_TEXT) {
    Fail(st, kStatusBadSetup, "%s", tr.GetText(501, 120));
  }

  if (st.status == 0) {
    if (LogWouldWrite(1)) {
      LogLine(1, "\n====\n");
      // Escaping the command costs a pass over it: only when the log takes it.
      LogText(1, tr.GetFormat(501, 126, "s"), EscapeForLog(command, length));
      if (LogWouldWrite(9)) LogText(9, tr.GetFormat(501, 231, "dd"), c.x, c.y);
    }
    ScanAndPrint(st, dpiX, dpiY);
  }

  // The end of every path.
  if (c.errorText != nullptr && record->errorText == nullptr) record->errorText = c.errorText;
  if (record->errorText == nullptr)
    record->errorText = st.status == kStatusNoSymbol ? tr.GetText(501, 207) : (st.status == 0 ? "" : LastFailureText());
  if (mapModeChanged) surface->SetMapMode(mapMode);
  if (originChanged) surface->SetWindowOrg(oldOrigin.x, oldOrigin.y, nullptr);
  if (savedDC != 0) surface->RestoreDC(savedDC);
  return st.status == 0 ? 1 : 0;
}
