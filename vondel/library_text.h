// Texts between Qt's controls and the library, whose request bytes are code page 1252.
#pragma once

#include <QString>

#include <cstdio>
#include <string>

#include "vondel/code_page_1252.h"

// Bytes of the library (a request, its answer) as a control shows them.
inline QString FromLibraryBytes(const std::string& bytes) {
  const std::u32string text = FromCodePage1252(bytes);
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// A control's text as code page 1252 bytes. False when a character has none; `refused` then
// shows it with its code point, e.g. "Ω" (U+03A9).
inline bool ToCodePage1252Text(const QString& text, std::string& bytes, std::string& refused) {
  const QList<uint> codes = text.toUcs4();
  const std::u32string characters(codes.begin(), codes.end());
  char32_t character = 0;
  if (ToCodePage1252(characters, bytes, character)) return true;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  const char32_t one[] = {character};
  refused = "\"" + QString::fromUcs4(one, 1).toStdString() + "\" (" + code + ")";
  return false;
}

// A control's text as request bytes. False when a character has none; `message` then names it.
inline bool ToLibraryBytes(const QString& text, std::string& bytes, std::string& message) {
  std::string refused;
  if (ToCodePage1252Text(text, bytes, refused)) return true;
  message = "The character " + refused +
            " cannot be sent: the barcode library takes only the characters of Windows code page 1252.";
  return false;
}
