// Helpers of the linear encoder tests: the bar row as module and element strings, and the
// reference pattern of `zint --dump` for the same data.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "barcode/engine/linear/bar_row.h"
#include "barcode/engine/linear/linear_encoders.h"

namespace linear_test {

// Fresh engine-wide state as the linear build leaves it before an encoder runs.
inline void ResetLinearState() {
  ResetBarRow();
  NarrowUnit = 2;
  WideUnit = 5;
  SymbolCheckChar = 0;
  SecondCheckChar = 0;
  Code128CodeSet = 0;
}

// The written modules as "1"/"0", trailing spaces removed.
inline std::string RowBits() {
  std::string s;
  for (int i = 0; i < BarRowModuleCount; ++i) s += BarRowModule(i) ? '1' : '0';
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

inline std::vector<int> RunLengths(const std::string& bits) {
  std::vector<int> runs;
  for (size_t i = 0; i < bits.size();) {
    size_t j = i;
    while (j < bits.size() && bits[j] == bits[i]) ++j;
    runs.push_back(static_cast<int>(j - i));
    i = j;
  }
  return runs;
}

// Two-width element string of our row: n narrow (1 or 2 units), w wide (5 units), D a bar of
// twice the wide width, otherwise "<k>" for k narrow widths.
inline std::string OurElements() {
  std::string out;
  for (int r : RunLengths(RowBits())) {
    if (r <= NarrowUnit) out += 'n';
    else if (r == WideUnit) out += 'w';
    else if (r == 2 * WideUnit) out += 'D';
    else out += "<" + std::to_string(r / NarrowUnit) + ">";
  }
  return out;
}

// The same for a zint row whose narrow element is 1 module and wide element `wide` modules;
// `doubleWide` names the run length that stands for D (0: none).
inline std::string ZintElements(const std::string& bits, int wide, int doubleWide = 0) {
  std::string out;
  for (int r : RunLengths(bits)) {
    if (r == 1) out += 'n';
    else if (r == wide) out += 'w';
    else if (doubleWide && r == doubleWide) out += 'D';
    else out += "<" + std::to_string(r) + ">";
  }
  return out;
}

inline bool ZintAvailable() {
  static const int ok = std::system("zint --version >/dev/null 2>&1") == 0 ? 1 : 0;
  return ok != 0;
}

// Data as a zint --esc argument inside single quotes.
inline std::string ZintEscape(const std::string& data) {
  std::string out;
  char buf[8];
  for (unsigned char c : data) {
    if (c < 32 || c >= 127 || c == '\\' || c == '\'') {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Rows of `zint --dump` as module strings (trailing spaces removed); empty on failure.
inline std::vector<std::string> ZintRows(const std::string& options, const std::string& data) {
  std::vector<std::string> rows;
  const std::string cmd = "zint " + options + " --esc --dump -d '" + ZintEscape(data) + "' 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return rows;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string bits;
    for (const char* p = line; *p; ++p) {
      int v;
      if (*p >= '0' && *p <= '9') v = *p - '0';
      else if (*p >= 'A' && *p <= 'F') v = *p - 'A' + 10;
      else continue;
      for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
    }
    while (!bits.empty() && bits.back() == '0') bits.pop_back();
    if (!bits.empty()) rows.push_back(bits);
  }
  if (pclose(pipe) != 0) rows.clear();
  return rows;
}

inline std::string ZintRow(const std::string& options, const std::string& data) {
  auto rows = ZintRows(options, data);
  return rows.empty() ? std::string() : rows[0];
}

#define SKIP_WITHOUT_ZINT() \
  if (!linear_test::ZintAvailable()) GTEST_SKIP() << "zint not installed"

}  // namespace linear_test
