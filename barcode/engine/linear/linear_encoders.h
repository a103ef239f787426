// The linear encoders: each validates its data, computes its check characters and writes the
// symbol into the engine-wide bar row (bar_row.h), recording the check character that the
// human-readable text shows in SymbolCheckChar.
//
// Every encoder answers kEncodeOk (built), one of the refusals (a character, length or rule the
// symbology cannot take: the build reports kErrEncoding and keeps the refusal's cause) or
// kEncodeTooLong (the bar row or a work buffer would overflow: the build reports
// kErrDataTooLong). Data are zero-terminated byte strings; bytes 128..132 are the function
// markers SHIFT, FNC1, FNC2, FNC3, FNC4.
#pragma once

#include <cstdint>

#include "barcode/engine/linear/bar_row.h"

enum EncodeResult : int {
  kEncodeOk = 0,
  kEncodeRefused = 1,  // a character the symbology cannot take
  kEncodeTooLong = 2,
  kEncodeRefusedTooShort = 3,
  kEncodeRefusedLength = 4,      // between the lengths the symbology takes
  kEncodeRefusedOverLength = 5,  // more data than the symbol holds (no overflow: a refusal)
  kEncodeRefusedUpcENumberSystem = 6,
  kEncodeRefusedUpcEZeroSuppression = 7,
};

// Function markers in symbol data.
enum : unsigned char {
  kMarkShift = 128,
  kMarkFnc1 = 129,
  kMarkFnc2 = 130,
  kMarkFnc3 = 131,
  kMarkFnc4 = 132,
};

// Code 93 shift characters as data bytes: ($) (%) (/) (+).
enum : unsigned char {
  kCode93ShiftDollar = 164,
  kCode93ShiftPercent = 165,
  kCode93ShiftSlash = 175,
  kCode93ShiftPlus = 171,
};

// The six UPC-E digits the last UPC-E build chose (for the human-readable text), terminated.
extern char UpcEDigits[7];

// EAN/UPC. The pieces are the slices of the padded data (first digits; next five; next five).
int EncodeEan13(const char* first2, const char* digits3to7, const char* digits8to12);
int EncodeEan8(const char* first2, const char* digits3to7);
int EncodeUpcA(const char* numberSystem, const char* digits2to6, const char* digits7to11);
int EncodeUpcE(const char* numberSystem, const char* manufacturer5, const char* product5);
// numberSystem is '0' (UPC-E0) or '1' (UPC-E1); six6 the six UPC-E digits.
int EncodeUpcE6(char numberSystem, const char* six6);
int EncodeAddOn2(const char* digits);
int EncodeAddOn5(const char* digits);

int EncodeMsi(const char* data, int checkOption);
// data already carries its start and stop letters.
int EncodeCodabar(const char* data, int checkOption);

int Encode2of5Industrial(const char* data, int checkOption);
int Encode2of5Matrix(const char* data, int checkOption);
int EncodeInterleaved2of5(const char* data, int checkOption, int bearer);
int EncodeGermanPtt(const char* data);
// Published German PTT check digit over 11 or 13 digits: weights 4 and 9 alternately,
// 4 on the leftmost digit. -1 for anything else.
int GermanPttCheckDigit(const char* digits);

int EncodeCode39(const char* data, int checkOption);
int EncodeCode39Extended(const char* data, int checkOption);
int EncodeHibc(const char* data, int checkOption);

int EncodeCode93(const char* data, int checkOption);
int EncodeCode93Extended(const char* data, int checkOption);

// uccFlag 1: UCC 128 (FNC1 in front unless the data begins with one; option 2 appends a mod-10
// digit to the data). Reads Code128CodeSet for the code set. Forced set C pads odd digit runs
// with a leading "0", except in GS1 data (data beginning with FNC1), where the last digit of an
// odd run goes in set B.
int EncodeCode128(const char* data, int uccFlag, int checkOption);

// ZIP Postnet: 0 when every character of the (padded) data is a digit, else 1.
int EncodePostnet(const char* data);
// USPS POSTNET bars of one digit, most significant bar first, a set bit a full bar.
uint8_t PostnetDigitBars(int digit);

// GS1 human-readable form of a data text that begins with FNC1: every application identifier
// in parentheses, FNC1 bytes left out. At most capacity - 1 characters and a terminator.
void FormatGs1HumanReadable(const char* input, char* output, int capacity);

// The Code 128 symbol values EncodeCode128 writes (start, data with code-set changes, check),
// without the stop. Answers an EncodeResult; count receives the number of values.
int Code128SymbolValues(const char* data, int uccFlag, int checkOption, int* values, int capacity,
                        int* count);
