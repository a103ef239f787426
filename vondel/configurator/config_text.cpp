/*
 * Supplies the configurator's texts, plain or filled with arguments, and shows its message boxes.
 * Each FormatText overload asks the translator for a format under a signature such as "ss", which
 * must match the arguments passed to Format in number and type.
 */
#include "vondel/configurator/config_text.h"

#include <cstdio>
#include <vector>

#include "common/translate.h"
#include "platform/win32.h"
#include "vondel/code_page_1252.h"

std::string ConfigText(int module, int id) { return TheTranslator().GetText(module, id); }
std::string NeutralText(int module, int id) { return TheTranslator().GetText(module, id, true); }

namespace {

// snprintf runs twice: first without a buffer to learn the length, then into one with a byte more
// for the terminator. An empty result or a failure gives an empty string.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return std::string();
  std::vector<char> out(static_cast<size_t>(n) + 1);
  std::snprintf(out.data(), out.size(), format, args...);
  return std::string(out.data(), static_cast<size_t>(n));
}

}  // namespace

std::string FormatText(int module, int id, const std::string& a) {
  return Format(TheTranslator().GetFormat(module, id, "s"), a.c_str());
}
std::string FormatText(int module, int id, int a) { return Format(TheTranslator().GetFormat(module, id, "d"), a); }
std::string FormatText(int module, int id, const std::string& a, const std::string& b) {
  return Format(TheTranslator().GetFormat(module, id, "ss"), a.c_str(), b.c_str());
}

HWND ConfigMessageOwner = nullptr;

std::string ShownName(const std::string& name) { return Utf8FromCodePage1252(name); }

void ConfigMessage(const std::string& text, const std::string& caption) {
  MessageBoxA(ConfigMessageOwner, text.c_str(), caption.c_str(), MB_OK);
}
