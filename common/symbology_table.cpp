#include "common/symbology_table.h"

#include <cstring>

int SymbologyIdFromName(const char* name) {
  if (!name) return 0;
  for (const SymbologyRecord& row : SymbologyTable) {
    if (row.longName && std::strcmp(row.longName, name) == 0) return row.id;
  }
  return 0;
}

const char* SymbologyNameFromId(int id) {
  for (const SymbologyRecord& row : SymbologyTable) {
    if (row.longName && row.id == id) return row.longName;
  }
  return "unknown id";
}

namespace {

// The rows before the closing one, and the first byte of each row's code side by side: a print
// looks its code up on a page that has evicted the table, and reading every row to find the
// code's first byte fetches a line of memory per row.
constexpr int kCodeRows = [] {
  int n = 0;
  while (SymbologyTable[n].longName) ++n;
  return n;
}();
struct CodeFirstBytes {
  char bytes[kCodeRows];
};
constexpr CodeFirstBytes kCodeFirstBytes = [] {
  CodeFirstBytes f{};
  for (int i = 0; i < kCodeRows; ++i) f.bytes[i] = SymbologyTable[i].shortCode[0];
  return f;
}();

}  // namespace

const SymbologyRecord* SymbologyRecordFromCode(const char* text, int length) {
  if (!text || length < 0) return nullptr;
  const char first = length > 0 ? text[0] : '\0';
  for (int i = 0; i < kCodeRows; ++i) {
    // A code that is not empty matches only text that starts with its first byte.
    if (kCodeFirstBytes.bytes[i] != first && kCodeFirstBytes.bytes[i] != '\0') continue;
    const SymbologyRecord& row = SymbologyTable[i];
    const int codeLength = static_cast<int>(std::strlen(row.shortCode));
    if (codeLength > length || std::memcmp(text, row.shortCode, static_cast<size_t>(codeLength)) != 0) continue;
    if (codeLength == length || text[codeLength] == ',' || text[codeLength] == '\0') return &row;
  }
  return nullptr;
}

const char* SymbologyNameFromCode(const char* text) {
  if (!text) return "??";
  const SymbologyRecord* row = SymbologyRecordFromCode(text, static_cast<int>(std::strlen(text)));
  return row ? row->longName : "??";
}
