/*
 * Converts text to range-checked integers or length-checked strings. The Exchange functions store
 * the value only on success; on failure they leave it unchanged, set a message and return false.
 * Both numeric ones share a decimal parser that tolerates surrounding blanks.
 */
#include "vondel/data_exchange.h"

#include <cctype>

namespace {

bool ParseNumber(const std::string& text, bool allowMinus, long long& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || (allowMinus && text[i] == '-'))) negative = text[i++] == '-';
  const size_t digits = i;
  long long v = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    v = v * 10 + (text[i++] - '0');
    // Checked after each digit, so v cannot overflow however long the text is: 4294967295 passes,
    // 4294967296 stops here.
    if (v > 0xFFFFFFFFLL) return false;
  }
  if (i == digits) return false;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i != text.size()) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

// True for text with no digits yet, such as "", "  " or " - "; "-5" gives false because the scan
// stops at the 5.
bool IsUnfinishedNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i == text.size();
}

bool ExchangeInt(const std::string& text, int low, int high, int& value, std::string& message) {
  long long v = 0;
  // 3000000000 parses but exceeds INT_MAX, so it gets this message, not the one naming the range.
  if (!ParseNumber(text, true, v) || v < INT_MIN || v > INT_MAX) {
    message = "Please enter an integer.";
    return false;
  }
  if (v < low || v > high) {
    message = "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

bool ExchangeUnsigned(const std::string& text, unsigned& value, std::string& message) {
  long long v = 0;
  if (!ParseNumber(text, false, v) || v > UINT_MAX) {
    message = "Please enter a positive integer.";
    return false;
  }
  value = static_cast<unsigned>(v);
  return true;
}

bool ExchangeText(const std::string& text, int maxChars, std::string& value, std::string& message) {
  // Counts bytes, so a multibyte character uses up several; exactly maxChars still passes.
  if (static_cast<int>(text.size()) > maxChars) {
    message = "Please enter no more than " + std::to_string(maxChars) + " characters.";
    return false;
  }
  value = text;
  return true;
}
