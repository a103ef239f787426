/*
 * Builds message texts: one function measures a printf result before writing it, the other drops
 * repeated lines and counts those beyond a limit.
 */
#include "setup/message_text.h"

#include <set>

#include <cstdio>

namespace setup {

std::string FormatText(const char* format, const std::string& a, const std::string& b, const std::string& c) {
  const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The extra byte is for the terminating null, which lands on the string's own terminator.
  std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str(), c.c_str());
  return out;
}

namespace {

std::string WithThousands(size_t n) {
  std::string digits = std::to_string(n);
  // Works from the right: 1234567 gets a comma at 4, then at 1, giving 1,234,567.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

std::string ShortList(const std::vector<std::string>& lines, size_t shown) {
  std::vector<std::string> once;
  std::set<std::string> seen;
  for (const std::string& line : lines) {
    if (seen.insert(line).second) once.push_back(line);
  }
  std::string text;
  for (size_t i = 0; i < once.size() && i < shown; ++i) text += "\n" + once[i];
  if (once.size() > shown) text += "\n... and " + WithThousands(once.size() - shown) + " more";
  return text;
}

}  // namespace setup
