#include "barcode/frontend/option_parsers.h"

#include <cstring>

#include "common/translate.h"

namespace {

struct WordCode {
  int id;
  int code;
};

// First row whose neutral text equals the whole word.
int MatchWord(const char* value, int module, const WordCode* rows, int count, int fallback,
              int* code) {
  if (value != nullptr) {
    for (int i = 0; i < count; ++i) {
      if (std::strcmp(value, TheTranslator().GetText(module, rows[i].id, true)) == 0) {
        if (code != nullptr) *code = rows[i].code;
        return 1;
      }
    }
  }
  if (code != nullptr) *code = fallback;
  return 0;
}

constexpr WordCode kEncodations[] = {{3, 5}, {4, 0}, {5, 1}, {6, 2}, {7, 3}, {8, 4}};
constexpr WordCode kQRModes[] = {{1, 4}, {2, 0}, {3, 1}, {4, 2}, {5, 2}, {6, 3}};
constexpr WordCode kQRLevels[] = {{7, 0}, {8, 1}, {9, 2}, {10, 3}};

// AUTO (105/3) and the 30 sizes 105/9 .. 105/38.
constexpr int kFormatCount = 31;
constexpr auto kFormats = [] {
  struct {
    WordCode rows[kFormatCount];
  } table{};
  table.rows[0] = {3, -1};
  for (int i = 0; i < 30; ++i) table.rows[i + 1] = {9 + i, i};
  return table;
}();

}  // namespace

int ParseDataMatrixEncodation(const char* value, int* code) {
  return MatchWord(value, kDataMatrixTextModule, kEncodations, 6, 5, code);
}

int ParseDataMatrixFormat(const char* value, int* index) {
  return MatchWord(value, kDataMatrixTextModule, kFormats.rows, kFormatCount, -1, index);
}

int ParseQRMode(const char* value, int* mode) {
  return MatchWord(value, kQRCodeTextModule, kQRModes, 6, 4, mode);
}

int ParseQRErrorLevel(const char* value, int* level) {
  return MatchWord(value, kQRCodeTextModule, kQRLevels, 4, 0, level);
}
