// Code 39 of ISO/IEC 16388: nine elements per character, bar first, a set bit a wide element
// (bit 8 first), and the Full ASCII table.
#pragma once

#include <cstdint>

namespace code39_tables {

// Characters in the order of their check values 0..42; '*' is the start/stop character.
inline constexpr char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
inline constexpr uint16_t kPattern[43] = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064,  // 0-9
    0x109, 0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C,  // A-J
    0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,  // K-T
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0,                              // U-Z
    0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A,                       // - . space $ / + %
};
inline constexpr uint16_t kStartStop = 0x094;

// Check value of every byte (lower case as capitals), -1 outside the set.
constexpr auto BuildValueTable() {
  struct Table {
    int8_t value[256];
  } t{};
  for (int c = 0; c < 256; ++c) t.value[c] = -1;
  for (int v = 0; v < 43; ++v) {
    const unsigned char c = static_cast<unsigned char>(kCharacters[v]);
    t.value[c] = static_cast<int8_t>(v);
    if (c >= 'A' && c <= 'Z') t.value[c - 'A' + 'a'] = static_cast<int8_t>(v);
  }
  return t;
}
inline constexpr auto kValue = BuildValueTable();

// Full ASCII: the Code 39 sequence of each character 0..127.
inline constexpr const char* kFullAscii[128] = {
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",
    "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",
    " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "/Z", "%F", "%G", "%H", "%I", "%J",
    "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N", "%O",
    "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",
    "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T",
};

}  // namespace code39_tables
