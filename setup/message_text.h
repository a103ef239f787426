// The texts of the installer's messages, made from their printf formats.
#pragma once

#include <string>

namespace setup {

// The format with its "%s" fields filled in order from a, b and c.
std::string FormatText(const char* format, const std::string& a, const std::string& b = std::string(),
                       const std::string& c = std::string());

}  // namespace setup
