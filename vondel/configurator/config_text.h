// Texts of the translation module as the configurator uses them.
#pragma once

#include <string>

#include "platform/win32.h"

// Text of the current language, or the neutral text (names, keys, codes).
std::string ConfigText(int module, int id);
std::string NeutralText(int module, int id);
// The text used as a format with one string argument, one int, or two strings.
std::string FormatText(int module, int id, const std::string& a);
std::string FormatText(int module, int id, int a);
std::string FormatText(int module, int id, const std::string& a, const std::string& b);
// A message box with an OK button and no icon, owned by ConfigMessageOwner. The text is UTF-8;
// names (code page 1252 bytes) go in through ShownName.
void ConfigMessage(const std::string& text, const std::string& caption);
std::string ShownName(const std::string& name);
// The window that owns the configurator's message boxes (the main dialog); null for none.
extern HWND ConfigMessageOwner;
