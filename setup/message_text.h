// The texts of the installer's messages, made from their printf formats.
#pragma once

#include <string>
#include <vector>

namespace setup {

// The format with its "%s" fields filled in order from a, b and c.
std::string FormatText(const char* format, const std::string& a, const std::string& b = std::string(),
                       const std::string& c = std::string());

// The lines for a message box: each once, in their order, one per line after a line feed, at
// most `shown` of them and then "... and 9,999 more", so that the box fits on the screen.
std::string ShortList(const std::vector<std::string>& lines, size_t shown = 10);

}  // namespace setup
