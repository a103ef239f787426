// Codabar: start and stop letters A to D, optional mod-16 or mod-10 check character.
#include "barcode/engine/linear/codabar_tables.h"
#include "barcode/engine/linear/linear_encoders.h"
#include "barcode/engine/linear/linear_internal.h"

using linear_detail::ToUpper;

namespace {

int CodabarValue(unsigned char c) {
  c = ToUpper(c);
  for (int v = 0; v < 20; ++v) {
    if (static_cast<unsigned char>(codabar_tables::kCharacters[v]) == c) return v;
  }
  return -1;
}

void EmitCodabarChar(int value) {
  EmitNarrowWidePattern(codabar_tables::kPattern[value], 7);
  EmitModules(0, 1);  // one-unit space between characters
}

}  // namespace

int EncodeCodabar(const char* data, int checkOption) {
  const unsigned char* d = reinterpret_cast<const unsigned char*>(data);
  int values[256];
  int n = 0;
  for (; d[n]; ++n) {
    if (n >= 255) return kEncodeTooLong;
    values[n] = CodabarValue(d[n]);
    if (values[n] < 0) return kEncodeRefused;
  }
  if (n < 1 || values[0] < 16 || values[n - 1] < 16) return kEncodeRefused;
  for (int i = 1; i < n - 1; ++i) {
    if (values[i] >= 16) return kEncodeRefused;
  }
  int check = -1;
  if (checkOption == 1) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += values[i];
    check = (16 - sum % 16) % 16;
  } else if (checkOption == 2) {
    int sum = 0;
    bool twice = true;  // the rightmost data character is doubled
    for (int i = n - 2; i >= 1; --i, twice = !twice) {
      int term = twice ? 2 * values[i] : values[i];
      if (term >= 10) term -= 9;
      sum += term;
    }
    check = (10 - sum % 10) % 10;
  }
  for (int i = 0; i < n - 1; ++i) EmitCodabarChar(values[i]);
  if (check >= 0) {
    SymbolCheckChar = static_cast<uint8_t>(codabar_tables::kCharacters[check]);
    EmitCodabarChar(check);
  }
  EmitCodabarChar(values[n - 1]);
  return BarRowOverflow ? kEncodeTooLong : kEncodeOk;
}
