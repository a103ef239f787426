#include "vondel/request_builder.h"

#include <cctype>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/symbology_table.h"
#include "vondel/settings_range.h"
#include "vondel/symbology_access.h"

namespace {

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

const char* UnitSuffix(int index) {
  return index >= 0 && index < CountOf(kUnitSuffixes) ? kUnitSuffixes[index] : "";
}

void AppendPosition(std::string& out, char key, int value, int absolute, int unit) {
  if (absolute || value < 0) Append(out, "%c=%d%s,", key, value, UnitSuffix(unit));
  else Append(out, "%c=+%d%s,", key, value, UnitSuffix(unit));
}

bool InRange(long long v, long long low, long long high) { return v >= low && v <= high; }

int LeadingInt(const char* text) {
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string ListText(const std::string& list, const char* name, const char* fallback, int size) {
  std::string buffer(static_cast<size_t>(size), '\0');
  GetListValueText(name, fallback, buffer.data(), size, list.c_str(), ',');
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

int ListInt(const std::string& list, const char* name, int fallback) {
  return GetListValueInt(name, fallback, list.c_str(), ',');
}

bool HasItem(const std::string& list, const char* name) {
  char probe[2];
  return GetListValueText(name, "", probe, sizeof probe, list.c_str(), ',') == 1;
}

// "X" or "Y" of a list: "+30mm", "-5 px", "12".
void ApplyPosition(const std::string& list, const char* name, int& value, int& absolute, int& on,
                   int& unit) {
  if (!HasItem(list, name)) {
    on = 0;
    return;
  }
  const std::string text = ListText(list, name, "+0", 30);
  const bool relative = !text.empty() && (text[0] == '+' || text[0] == '-');
  value = LeadingInt(text.c_str());
  size_t i = 0;
  while (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == ' ') ++i;
  const char* rest = text.c_str() + i;
  unit = -1;
  if (std::strncmp(rest, "mm", 2) == 0) unit = 0;
  else if (std::strncmp(rest, "mil", 3) == 0) unit = 1;
  else if (std::strncmp(rest, "px", 2) == 0) unit = 2;
  on = (unit >= 0 || value != 0) ? 1 : 0;
  absolute = relative ? 0 : 1;
}

int DmeIndexOf(const std::string& text) {
  for (int i = 0; i < CountOf(kDmeItems); ++i) {
    if (text == kDmeItems[i]) return i;
  }
  return -1;
}

}  // namespace

int DataMatrixControlValue(const std::string& text) {
  if (text.empty()) return 0;
  if (text.size() == 4) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "none") return 0;
  }
  if (AllDigits(text)) return LeadingInt(text.c_str());
  if (text.size() == 1) return static_cast<signed char>(text[0]);
  return LeadingInt(text.c_str());
}

std::string BuildRequestParameters(const TestSettings& s, uint32_t featureFlags) {
  const char* name = s.symbology.c_str();
  const bool checkSelectable = SymbologyCheckDigitSelectable(name);
  const bool annotation = SymbologyHasAnnotation(name);
  const bool ratio = SymbologyHasBarRatio(name);
  const bool rotation = SymbologyHasRotation(name);

  std::string out;
  Append(out, "C=%s,", SymbologyCodeFromName(name));
  if (s.enforceWidth) Append(out, "B=%d,", s.B);
  else out += "B=0,";
  Append(out, "H=%d,", s.H);
  if (s.xOn) AppendPosition(out, 'X', s.xValue, s.xAbsolute, s.xUnit);
  if (s.yOn) AppendPosition(out, 'Y', s.yValue, s.yAbsolute, s.yUnit);
  if (s.I != 600) Append(out, "I=%d,", static_cast<int>(s.I));
  if (s.KB) out += "KB=3,";
  if (!s.enforceWidth || s.B == 0) Append(out, "S1=%d,", s.S1);

  const int score = (ratio ? 3 : 0) + (rotation ? 1 : 0) + (checkSelectable ? 1 : 0) + (annotation ? 1 : 0);
  const bool compact = (featureFlags & (kFeatureConfigurator | kFeatureCompact)) != 0 && score > 3 &&
                       InRange(s.A, 0, 99) && InRange(s.P, 0, 9) && InRange(s.ratioIndex, 0, 9) &&
                       InRange(s.ADS, 0, 9) && InRange(s.ADB, 0, 9) && InRange(s.R, 0, 9);
  if (compact) {
    Append(out, "Z=%02d%01d%01d%01d%01d%01d,", s.A, s.P, s.ratioIndex, s.ADS, static_cast<int>(s.ADB), s.R);
  } else {
    if (checkSelectable) Append(out, "P=%d,", s.P);
    if (annotation) Append(out, "A=%d,", s.A);
    if (ratio) Append(out, "RA=%d,ADS=%d,ADB=%d,", 5 * s.ratioIndex + 20, s.ADS, static_cast<int>(s.ADB));
    if (rotation) Append(out, "R=%d,", s.R);
  }
  if (SymbologyIsPdf417(name)) Append(out, "SEC=%d,FR=%d,FC=%d,", s.SEC, s.FR, s.FC);
  if (SymbologyIsDataMatrix(name)) {
    if (s.dmeIndex >= 0 && s.dmeIndex < CountOf(kDmeItems)) {
      out += "DME=";
      out += kDmeItems[s.dmeIndex];
      out += ",";
    }
    out += "DMF=" + s.DMF + ",";
    Append(out, "DMC=%d,", DataMatrixControlValue(s.DMC));
    out += "DMM=" + s.DMM + ",";
  }
  if (SymbologyIsMaxicode(name) && s.maxicodeDialogExists) {
    int n = 0;
    for (const MaxicodeField& f : kMaxicodeFieldTable) {
      out += std::string(f.key) + "=" + s.maxicode.*f.member + ",";
      if (++n == 5) out += s.maxicode.addressValidation ? "MCAV=Y," : "MCAV=N,";
    }
  }
  if (SymbologyHasFnc1(name)) out += "F1=" + s.F1 + ",";
  out += "d=";
  return out;
}

std::string HexEncodeText(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(text.size() * 2);
  for (unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

void ApplyDeviceParameters(TestSettings& s, const std::string& code) {
  const std::string list = KeywordPart(code);
  if (ListInt(list, "VS", 1) != 1) return;
  s.H = ListInt(list, "H", 20);
  s.B = ListInt(list, "B", 0);
  s.enforceWidth = s.B != 0 ? 1 : 0;
  // The default is a long name already; only a stored short code is looked up.
  s.symbology = HasItem(list, "C") ? SymbologyNameFromCode(ListText(list, "C", "", 30).c_str())
                                   : std::string("2 of 5 Industrial");
  s.P = ListInt(list, "P", 1);
  s.A = ListInt(list, "A", 1);
  s.R = ListInt(list, "R", 0);
  s.SEC = ListInt(list, "SEC", 2);
  s.FC = ListInt(list, "FC", 0);
  s.FR = ListInt(list, "FR", 0);
  s.S1 = ListInt(list, "S1", 6);
  s.ADS = ListInt(list, "ADS", 0);
  s.ADB = static_cast<unsigned>(ListInt(list, "ADB", 0));
  const int ra = ListInt(list, "RA", 20);
  s.ratioIndex = ra <= 20 ? 0 : (ra >= 30 ? 2 : 1);
  ApplyPosition(list, "X", s.xValue, s.xAbsolute, s.xOn, s.xUnit);
  ApplyPosition(list, "Y", s.yValue, s.yAbsolute, s.yOn, s.yUnit);

  // The builder's own form: the compact key stands for A, P, ratio, ADS, ADB and R.
  const std::string z = ListText(list, "Z", "", 30);
  if (z.size() == 7 && AllDigits(z)) {
    s.A = (z[0] - '0') * 10 + (z[1] - '0');
    s.P = z[2] - '0';
    s.ratioIndex = z[3] - '0';
    s.ADS = z[4] - '0';
    s.ADB = static_cast<unsigned>(z[5] - '0');
    s.R = z[6] - '0';
  }
  // The remaining keys the builder writes, each absent one back to its default.
  s.I = static_cast<unsigned>(ListInt(list, "I", 600));
  s.KB = ListInt(list, "KB", 0) > 0 ? 1 : 0;
  const std::string dme = ListText(list, "DME", "AUTO", 30);
  s.dmeIndex = DmeIndexOf(dme);
  s.DMF = ListText(list, "DMF", "AUTO", 30);
  s.DMC = ListText(list, "DMC", "0", 30);
  s.DMM = ListText(list, "DMM", "", 30);
  s.F1 = ListText(list, "F1", "", 64);  // whole, so that a marker too long is dropped, not cut
  if (SymbologyIsMaxicode(s.symbology.c_str())) {
    const MaxicodeFields defaults;
    for (const MaxicodeField& f : kMaxicodeFieldTable) {
      s.maxicode.*f.member = ListText(list, f.key, (defaults.*f.member).c_str(), f.maxChars + 1);
    }
    s.maxicode.addressValidation = ListText(list, "MCAV", "Y", 2) != "N";
  }
  BringIntoRange(s, "named code");
}

std::map<int, bool> SymbologyControlStates(const TestSettings& s) {
  const char* name = s.symbology.c_str();
  const bool ratio = SymbologyHasBarRatio(name);
  const bool pdf = SymbologyIsPdf417(name);
  const bool dm = SymbologyIsDataMatrix(name);
  return {
      {116, SymbologyCheckDigitSelectable(name)},
      {115, SymbologyHasAnnotation(name)},
      {104, ratio}, {152, ratio},
      {148, SymbologyHasRotation(name)},
      {149, pdf}, {155, pdf}, {156, pdf},
      {157, dm}, {158, dm}, {161, dm}, {160, dm},
      {167, SymbologyHasFnc1(name)},
      {172, s.xOn != 0}, {174, s.xOn != 0}, {176, s.xOn != 0},
      {173, s.yOn != 0}, {175, s.yOn != 0}, {177, s.yOn != 0},
  };
}

void ApplySymbologyChange(TestSettings& s, bool checkWasEnabled, bool annotationWasEnabled) {
  const char* name = s.symbology.c_str();
  if (!SymbologyCheckDigitSelectable(name)) s.P = SymbologyCheckDigitForced(name) ? 1 : 0;
  else if (!checkWasEnabled) s.P = s.rememberedP;
  if (!SymbologyHasAnnotation(name)) s.A = 0;
  else if (!annotationWasEnabled) s.A = s.rememberedA;
}
