// Application identifiers the GS1 human-readable form knows (GS1 General Specifications):
// the digits that open a row, how many characters go into the parentheses, and the data length
// that follows (0: variable, up to the next FNC1 or the end).
#pragma once

#include <cstdint>

namespace gs1_tables {

struct Gs1AiRow {
  char prefix[5];
  uint8_t inParentheses;
  uint8_t dataLength;
};

inline constexpr int kRowCount = 117;

constexpr Gs1AiRow MeasureRow(int n) {
  // 310 to 369: AI and the decimal-point digit in parentheses, six digits of data.
  return Gs1AiRow{{static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                   static_cast<char>('0' + n % 10), '\0', '\0'},
                  4, 6};
}

constexpr auto BuildTable() {
  struct Table {
    Gs1AiRow rows[kRowCount];
  } t{};
  int i = 0;
  auto add = [&](const char* prefix, int paren, int data) {
    Gs1AiRow r{};
    for (int k = 0; prefix[k] && k < 4; ++k) r.prefix[k] = prefix[k];
    r.inParentheses = static_cast<uint8_t>(paren);
    r.dataLength = static_cast<uint8_t>(data);
    t.rows[i++] = r;
  };
  add("00", 2, 18);
  add("01", 2, 14);
  add("02", 2, 14);
  add("10", 2, 0);
  add("11", 2, 6);
  add("13", 2, 6);
  add("15", 2, 6);
  add("17", 2, 6);
  add("20", 2, 2);
  add("21", 2, 0);
  add("22", 2, 0);
  add("23", 3, 0);
  add("240", 3, 0);
  add("241", 3, 0);
  add("250", 3, 0);
  add("251", 3, 0);
  add("30", 2, 0);
  for (int n = 310; n <= 369; ++n) t.rows[i++] = MeasureRow(n);
  add("37", 2, 0);
  add("390", 4, 0);
  add("391", 4, 0);
  add("392", 4, 0);
  add("393", 4, 0);
  add("400", 3, 0);
  add("401", 3, 0);
  add("402", 3, 17);
  add("403", 3, 0);
  add("410", 3, 13);
  add("411", 3, 13);
  add("412", 3, 13);
  add("413", 3, 13);
  add("414", 3, 13);
  add("415", 3, 13);
  add("420", 3, 0);
  add("421", 3, 0);
  add("422", 3, 3);
  add("8001", 4, 14);
  add("8002", 4, 0);
  add("8003", 4, 0);
  add("8004", 4, 0);
  add("8005", 4, 6);
  add("8006", 4, 18);
  add("8007", 4, 0);
  add("8018", 4, 18);
  add("8020", 4, 0);
  add("8100", 4, 6);
  add("8101", 4, 10);
  add("8102", 4, 2);
  const char* tens[10] = {"90", "91", "92", "93", "94", "95", "96", "97", "98", "99"};
  for (const char* p : tens) add(p, 2, 0);
  return t;
}

inline constexpr auto kGs1AiTable = BuildTable();
static_assert(kGs1AiTable.rows[kRowCount - 1].prefix[1] == '9', "table has 117 rows");

}  // namespace gs1_tables
