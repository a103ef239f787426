// The library takes request bytes as Windows code page 1252, one byte per character; the
// dialogs hold Unicode. These convert at that boundary.
#pragma once

#include <string>

// Bytes of the text, one per character. False when a character has no byte in the code page:
// `refused` then holds the first such character and `bytes` what came before it.
bool ToCodePage1252(const std::u32string& text, std::string& bytes, char32_t& refused);

// The characters of the bytes. Bytes the code page leaves unassigned (81, 8D, 8F, 90, 9D)
// stand for the control characters of the same value, so that every byte comes back.
std::u32string FromCodePage1252(const std::string& bytes);

// The bytes as UTF-8, the text encoding of message boxes and logs.
std::string Utf8FromCodePage1252(const std::string& bytes);
