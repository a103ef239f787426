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

const SymbologyRecord* SymbologyRecordFromCode(const char* text, int length) {
  if (!text || length < 0) return nullptr;
  for (const SymbologyRecord& row : SymbologyTable) {
    if (!row.longName) break;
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
