// EAN-13, EAN-8, UPC-A, UPC-E (from the 11-digit form and from six digits) and the add-ons.
#include <cstring>

#include "barcode/engine/barcode_object.h"
#include "barcode/engine/linear/ean_upc_tables.h"
#include "barcode/engine/linear/linear_encoders.h"
#include "barcode/engine/linear/linear_internal.h"

using linear_detail::IsDigit;

// Turns slices of digit text into EAN-13, EAN-8, UPC-A, UPC-E and add-on symbols. An encoder first
// copies its pieces into a local digit array and refuses bad data before anything is emitted, then
// works out the check value, picks number sets and appends guards and digits from left to right to
// the shared bar row. The main symbols also record their check digit in SymbolCheckChar, and both
// UPC-E encoders leave their six digits in UpcEDigits; the add-ons touch neither. Overflow is
// tested once, after the last module.
char UpcEDigits[7] = "";

namespace {

// Copies exactly n digits from piece to out; false at the first character that is no digit
// (a short piece stops at its terminator).
bool TakeDigits(const char* piece, int n, char* out) {
  if (!piece) return false;
  for (int i = 0; i < n; ++i) {
    if (!IsDigit(static_cast<unsigned char>(piece[i]))) return false;
    out[i] = piece[i];
  }
  return true;
}

// The index is not checked: digit must have passed TakeDigits or come from a mod-10 result.
void EmitDigit(const uint8_t* set, char digit) { EmitModules(set[digit - '0'], 7); }

void EmitGuard() { EmitModules(0x5, 3); }            // 101
void EmitCentreGuard() { EmitModules(0x0A, 5); }     // 01010
void EmitUpcEEndGuard() { EmitModules(0x15, 6); }    // 010101

int Finish() { return BarRowOverflow ? kEncodeTooLong : kEncodeOk; }

// Sets of the six UPC-E digits by the check digit; inverted for number system 1.
void EmitUpcESymbol(char numberSystem, const char* six, int check) {
  uint8_t parity = ean_tables::kUpcEParity[check];
  // Only the low six bits count, one per digit. Check digit 0 gives 0x07 (BBBAAA) for system 0 and
  // 0x38 (AAABBB) for system 1.
  if (numberSystem == '1') parity = static_cast<uint8_t>(~parity & 0x3F);
  EmitGuard();
  for (int i = 0; i < 6; ++i) {
    EmitDigit(((parity >> i) & 1) ? ean_tables::kSetB : ean_tables::kSetA, six[i]);
  }
  EmitUpcEEndGuard();
}

void StoreCheck(int check) { SymbolCheckChar = static_cast<uint8_t>('0' + check); }

}  // namespace

int EncodeEan13(const char* first2, const char* digits3to7, const char* digits8to12) {
  // One element more than the 12 data digits, so the text stays terminated for Mod10CheckDigit.
  char d[13] = {};
  if (!TakeDigits(first2, 2, d) || !TakeDigits(digits3to7, 5, d + 2) ||
      !TakeDigits(digits8to12, 5, d + 7))
    return kEncodeRefused;
  const int check = Mod10CheckDigit(d);
  StoreCheck(check);
  // The leading digit gets no bars of its own; the A/B mix of the next six digits carries it. A
  // leading 4 gives 0x32, bits 1, 4 and 5, so those digits use A B A A B B.
  const uint8_t parity = ean_tables::kEan13Parity[d[0] - '0'];
  EmitGuard();
  for (int i = 0; i < 6; ++i) {
    EmitDigit(((parity >> i) & 1) ? ean_tables::kSetB : ean_tables::kSetA, d[1 + i]);
  }
  EmitCentreGuard();
  for (int i = 7; i < 12; ++i) EmitDigit(ean_tables::kSetC, d[i]);
  EmitDigit(ean_tables::kSetC, static_cast<char>('0' + check));
  EmitGuard();
  return Finish();
}

int EncodeEan8(const char* first2, const char* digits3to7) {
  char d[8] = {};
  if (!TakeDigits(first2, 2, d) || !TakeDigits(digits3to7, 5, d + 2)) return kEncodeRefused;
  const int check = Mod10CheckDigit(d);
  StoreCheck(check);
  EmitGuard();
  for (int i = 0; i < 4; ++i) EmitDigit(ean_tables::kSetA, d[i]);
  EmitCentreGuard();
  for (int i = 4; i < 7; ++i) EmitDigit(ean_tables::kSetC, d[i]);
  EmitDigit(ean_tables::kSetC, static_cast<char>('0' + check));
  EmitGuard();
  return Finish();
}

int EncodeUpcA(const char* numberSystem, const char* digits2to6, const char* digits7to11) {
  char d[12] = {};
  if (!TakeDigits(numberSystem, 1, d) || !TakeDigits(digits2to6, 5, d + 1) ||
      !TakeDigits(digits7to11, 5, d + 6))
    return kEncodeRefused;
  const int check = Mod10CheckDigit(d);
  StoreCheck(check);
  EmitGuard();
  // The number system digit is drawn like the others, all in set A, which is the mix EAN-13 uses
  // for a leading 0.
  for (int i = 0; i < 6; ++i) EmitDigit(ean_tables::kSetA, d[i]);
  EmitCentreGuard();
  for (int i = 6; i < 11; ++i) EmitDigit(ean_tables::kSetC, d[i]);
  EmitDigit(ean_tables::kSetC, static_cast<char>('0' + check));
  EmitGuard();
  return Finish();
}

int EncodeUpcE(const char* numberSystem, const char* manufacturer5, const char* product5) {
  char d[12] = {};
  if (!TakeDigits(numberSystem, 1, d) || !TakeDigits(manufacturer5, 5, d + 1) ||
      !TakeDigits(product5, 5, d + 6))
    return kEncodeRefused;
  // The symbol shows the number system only through the parity pattern or its inverse, so there is
  // room for just these two values.
  if (d[0] != '0' && d[0] != '1') return kEncodeRefusedUpcENumberSystem;
  const char* m = d + 1;  // M1..M5
  const char* p = d + 6;  // P1..P5
  char six[7] = {};
  // Zero suppression: the first rule whose manufacturer condition holds decides.
  if (m[4] != '0') {
    // The last of the six digits tells EncodeUpcE6 how to expand them. Here it is the product
    // digit itself, so it must be 5 to 9, as 0 to 4 select the other rules. 12345 with 00005
    // becomes 123455.
    if (std::memcmp(p, "0000", 4) != 0 || p[4] < '5') return kEncodeRefusedUpcEZeroSuppression;
    std::memcpy(six, m, 5);
    six[5] = p[4];
  } else if (m[3] == '0' && m[2] <= '2') {
    // The third manufacturer digit, 0 to 2, moves to the end as the selector: 12200 with 00345
    // becomes 123452.
    if (p[0] != '0' || p[1] != '0') return kEncodeRefusedUpcEZeroSuppression;
    six[0] = m[0];
    six[1] = m[1];
    six[2] = p[2];
    six[3] = p[3];
    six[4] = p[4];
    six[5] = m[2];
  } else if (m[3] == '0') {
    // The third manufacturer digit is 3 to 9 here and stays in place, leaving room for two product
    // digits: 12300 with 00045 becomes 123453.
    if (p[0] != '0' || p[1] != '0' || p[2] != '0') return kEncodeRefusedUpcEZeroSuppression;
    std::memcpy(six, m, 3);
    six[3] = p[3];
    six[4] = p[4];
    six[5] = '3';
  } else {
    // Only the last manufacturer digit is 0, so four are kept and one product digit fits: 12340
    // with 00005 becomes 123454.
    if (std::memcmp(p, "0000", 4) != 0) return kEncodeRefusedUpcEZeroSuppression;
    std::memcpy(six, m, 4);
    six[4] = p[4];
    six[5] = '4';
  }
  // Seven bytes take the terminator along. A refusal returns earlier and leaves the digits of the
  // previous build in place.
  std::memcpy(UpcEDigits, six, 7);
  const int check = Mod10CheckDigit(d);
  StoreCheck(check);
  EmitUpcESymbol(d[0], six, check);
  return Finish();
}

int EncodeUpcE6(char numberSystem, const char* six6) {
  char s[7] = {};
  if ((numberSystem != '0' && numberSystem != '1') || !TakeDigits(six6, 6, s)) return kEncodeRefused;
  // The 11-digit UPC-A form that the check digit is taken over.
  char f[12];
  // Starting from all zeros means the cases below place only the digits that survived suppression.
  std::memset(f, '0', 11);
  f[11] = '\0';
  f[0] = numberSystem;
  f[1] = s[0];
  f[2] = s[1];
  // Undoes the suppression of EncodeUpcE. With number system 0, 123452 becomes 0 12200 00345 and
  // 123455 becomes 0 12345 00005.
  switch (s[5]) {
    case '0':
    case '1':
    case '2':
      f[3] = s[5];
      f[8] = s[2];
      f[9] = s[3];
      f[10] = s[4];
      break;
    case '3':
      f[3] = s[2];
      f[9] = s[3];
      f[10] = s[4];
      break;
    case '4':
      f[3] = s[2];
      f[4] = s[3];
      f[10] = s[4];
      break;
    default:
      f[3] = s[2];
      f[4] = s[3];
      f[5] = s[4];
      f[10] = s[5];
      break;
  }
  std::memcpy(UpcEDigits, s, 7);
  const int check = Mod10CheckDigit(f);
  StoreCheck(check);
  EmitUpcESymbol(numberSystem, s, check);
  return Finish();
}

int EncodeAddOn2(const char* digits) {
  char d[3] = {};
  if (!TakeDigits(digits, 2, d)) return kEncodeRefused;
  // The value modulo 4 picks the sets: 0 AA, 1 AB, 2 BA, 3 BB. For 34 the remainder is 2, so the 3
  // is drawn in set B and the 4 in set A.
  const int v = (d[0] - '0') * 10 + (d[1] - '0');
  EmitModules(0, 9);     // gap to the main symbol
  EmitModules(0xB, 4);   // add-on guard 1011
  EmitDigit((v % 4 >= 2) ? ean_tables::kSetB : ean_tables::kSetA, d[0]);
  EmitModules(0x1, 2);   // delineator 01
  EmitDigit((v % 2) ? ean_tables::kSetB : ean_tables::kSetA, d[1]);
  return Finish();
}

int EncodeAddOn5(const char* digits) {
  char d[6] = {};
  if (!TakeDigits(digits, 5, d)) return kEncodeRefused;
  // This value is never drawn as a digit; it shows only in the choice of sets. 52495 gives 3 * 14
  // + 9 * 11 = 141, so 1, whose pattern 0x05 means B A B A A.
  const int check =
      (3 * ((d[0] - '0') + (d[2] - '0') + (d[4] - '0')) + 9 * ((d[1] - '0') + (d[3] - '0'))) % 10;
  const uint8_t parity = ean_tables::kAddOn5Parity[check];
  EmitModules(0, 9);
  EmitModules(0xB, 4);
  for (int i = 0; i < 5; ++i) {
    // Delineators stand between digits only, so five digits take four.
    if (i > 0) EmitModules(0x1, 2);
    EmitDigit(((parity >> i) & 1) ? ean_tables::kSetB : ean_tables::kSetA, d[i]);
  }
  return Finish();
}
