// Parsers of the option words of Data Matrix (DME, DMF) and QR Code (mode, level). Each compares
// the zero-terminated word, case-sensitively and whole, with the neutral texts of its module and
// answers 1 on a match, else writes the fallback code and answers 0.
#pragma once

// DME: 5 AUTO, 0 ASCII, 1 C40, 2 TEXT, 3 BASE256, 4 NONE; unknown -> 5.
int ParseDataMatrixEncodation(const char* value, int* code);
// DMF: -1 AUTO, 0-29 the size-table row ("10X10" .. "16X48"); unknown -> -1.
int ParseDataMatrixFormat(const char* value, int* index);
// QR mode: 4 mixed, 0 alphanumeric, 1 byte, 2 numeric, 3 Kanji; unknown -> 4.
int ParseQRMode(const char* value, int* mode);
// QR error-correction level: 0 L, 1 M, 2 Q, 3 H; unknown -> 0.
int ParseQRErrorLevel(const char* value, int* level);

// Text modules of the option words.
constexpr int kDataMatrixTextModule = 105;
constexpr int kQRCodeTextModule = 109;
