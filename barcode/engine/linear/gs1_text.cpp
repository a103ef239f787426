// GS1 human-readable form of EAN 128 / UCC 128 data: each AI in parentheses, no FNC1.
#include <cstring>

#include "barcode/engine/linear/gs1_ai_table.h"
#include "barcode/engine/linear/linear_encoders.h"

namespace {

// Rewrites GS1 data for reading by finding each application identifier in the table and putting it
// in parentheses. An identifier is looked for after an FNC1 or right after fixed-length data;
// other characters are copied as they are. The output stays terminated within its capacity.
const gs1_tables::Gs1AiRow* LookupAi(const unsigned char* in, int remaining) {
  for (const auto& row : gs1_tables::kGs1AiTable.rows) {
    const size_t n = std::strlen(row.prefix);
    if (row.inParentheses <= remaining && std::strncmp(row.prefix, reinterpret_cast<const char*>(in), n) == 0)
      return &row;
  }
  return nullptr;
}

}  // namespace

void FormatGs1HumanReadable(const char* input, char* output, int capacity) {
  if (!output || capacity <= 0) return;
  output[0] = '\0';
  if (!input) return;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(input);
  const int length = static_cast<int>(std::strlen(input));
  int i = 0;
  int o = 0;
  // One character of the input, written while room is left for it and the terminator.
  auto copyOne = [&] {
    // The input position moves on even when the output is full, so the main loop still ends.
    if (capacity - o > 1) output[o++] = static_cast<char>(in[i]);
    ++i;
  };
  bool aiExpected = false;
  while (i < length) {
    if (in[i] == kMarkFnc1) {
      while (i < length && in[i] == kMarkFnc1) ++i;
      if (i >= length) break;
    } else if (!aiExpected) {
      copyOne();
      continue;
    }
    const gs1_tables::Gs1AiRow* row = LookupAi(in + i, length - i);
    if (!row) {
      copyOne();
      continue;
    }
    // Two parentheses and the terminator need room too, so an identifier is written whole or not
    // at all.
    if (capacity - o > row->inParentheses + 2) {
      output[o++] = '(';
      for (int k = 0; k < row->inParentheses; ++k) output[o++] = static_cast<char>(in[i++]);
      output[o++] = ')';
    } else {
      i += row->inParentheses;
    }
    if (row->dataLength) {
      for (int k = 0; k < row->dataLength && i < length && in[i] != kMarkFnc1; ++k) copyOne();
      // Fixed-length data needs no FNC1 behind it: FNC1 011234567890123110ABC becomes
      // (01)12345678901231(10)ABC.
      aiExpected = true;
    } else {
      aiExpected = false;
    }
  }
  output[o] = '\0';
}
