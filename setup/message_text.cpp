#include "setup/message_text.h"

#include <cstdio>

namespace setup {

std::string FormatText(const char* format, const std::string& a, const std::string& b, const std::string& c) {
  const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str(), c.c_str());
  return out;
}

}  // namespace setup
