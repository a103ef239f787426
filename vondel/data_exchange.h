// Checks of the dialogs' data exchange: a field's text becomes a member only when it passes;
// otherwise the message says why and the member keeps its value.
#pragma once

#include <climits>
#include <string>

// An int field: optional blanks, an optional sign, digits, optional blanks; within [low, high].
bool ExchangeInt(const std::string& text, int low, int high, int& value, std::string& message);
inline bool ExchangeInt(const std::string& text, int& value, std::string& message) {
  return ExchangeInt(text, INT_MIN, INT_MAX, value, message);
}
// A number field's text while it is being typed: blanks at most and a lone sign.
bool IsUnfinishedNumber(const std::string& text);
// An unsigned field: as an int field without a minus sign.
bool ExchangeUnsigned(const std::string& text, unsigned& value, std::string& message);
// A text field of at most `maxChars` characters.
bool ExchangeText(const std::string& text, int maxChars, std::string& value, std::string& message);
