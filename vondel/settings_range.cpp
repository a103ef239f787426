#include "vondel/settings_range.h"

#include <cctype>
#include <string>

#include "common/log.h"

namespace {

constexpr int kLogLevel = 1;

int Clamp(const char* origin, const char* key, int& value, int low, int high) {
  if (value >= low && value <= high) return 0;
  const int used = value < low ? low : high;
  LogLine(kLogLevel, "%s: %s=%d is outside %d to %d; %d is used\n", origin, key, value, low, high, used);
  value = used;
  return 1;
}

// An index into a list of `count` items; -1 (no item) is allowed when `noneAllowed`.
int DropIndex(const char* origin, const char* key, int& index, int count, int fallback, bool noneAllowed = false) {
  if ((index >= 0 && index < count) || (noneAllowed && index == -1)) return 0;
  LogLine(kLogLevel, "%s: %s item %d does not exist; %d is used\n", origin, key, index, fallback);
  index = fallback;
  return 1;
}

bool EqualNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

int BringIntoRange(TestSettings& s, const char* origin) {
  int changes = 0;
  changes += Clamp(origin, "FR", s.FR, 0, kMaxRows);
  changes += Clamp(origin, "FC", s.FC, 0, kMaxColumns);
  changes += DropIndex(origin, "R", s.R, CountOf(kRotationItems), 0);
  changes += Clamp(origin, "SEC", s.SEC, 0, CountOf(kSecurityItems) - 1);
  changes += DropIndex(origin, "RA", s.ratioIndex, CountOf(kRatioItems), 0);
  changes += DropIndex(origin, "DME", s.dmeIndex, CountOf(kDmeItems), 0, true);
  changes += DropIndex(origin, "X unit", s.xUnit, CountOf(kUnitItemsX), -1, true);
  changes += DropIndex(origin, "Y unit", s.yUnit, CountOf(kUnitItemsY), -1, true);
  const char* format = nullptr;
  for (const char* item : kDmfItems) {
    if (EqualNoCase(s.DMF, item)) format = item;
  }
  if (!format) {
    LogLine(kLogLevel, "%s: DMF=%s is no symbol format; AUTO is used\n", origin, s.DMF.c_str());
    format = "AUTO";
    ++changes;
  }
  s.DMF = format;
  // A shortened marker text would mark something else: the text is dropped whole.
  if (s.F1.size() > static_cast<size_t>(kMaxFnc1Chars)) {
    LogLine(kLogLevel, "%s: F1=%s is longer than %d characters; it is dropped\n", origin, s.F1.c_str(),
            kMaxFnc1Chars);
    s.F1.clear();
    ++changes;
  }
  return changes;
}
