// Code 93 of AIM USS Code 93: nine modules per character (bit 8 first, a set bit a bar), in the
// order of the character values 0..46, and the full-ASCII table.
#pragma once

#include <cstdint>

namespace code93_tables {

// Values 0..42 as in Code 39; 43..46 are the shift characters ($) (%) (/) (+).
inline constexpr char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
inline constexpr uint16_t kPattern[47] = {
    0x114, 0x148, 0x144, 0x142, 0x128, 0x124, 0x122, 0x150, 0x112, 0x10A,  // 0-9
    0x1A8, 0x1A4, 0x1A2, 0x194, 0x192, 0x18A, 0x168, 0x164, 0x162, 0x134,  // A-J
    0x11A, 0x158, 0x14C, 0x146, 0x12C, 0x116, 0x1B4, 0x1B2, 0x1AC, 0x1A6,  // K-T
    0x196, 0x19A, 0x16C, 0x166, 0x136, 0x13A,                              // U-Z
    0x12E, 0x1D4, 0x1D2, 0x1CA, 0x16E, 0x176, 0x1AE,                       // - . space $ / + %
    0x126, 0x1DA, 0x1D6, 0x132,                                            // ($) (%) (/) (+)
};
inline constexpr uint16_t kStart = 0x15E;  // also the stop character, followed by a bar

// Full ASCII: each character 0..127 as one or two Code 93 characters; the shift characters are
// written as the data bytes 164 ($), 165 (%), 175 (/), 171 (+). Space, "$", "%", "+", "-", ".",
// "/" are characters of Code 93 itself and stand for themselves.
#define Q93D "\xA4"
#define Q93P "\xA5"
#define Q93S "\xAF"
#define Q93A "\xAB"
inline constexpr const char* kFullAscii[128] = {
    Q93P "U", Q93D "A", Q93D "B", Q93D "C", Q93D "D", Q93D "E", Q93D "F", Q93D "G",
    Q93D "H", Q93D "I", Q93D "J", Q93D "K", Q93D "L", Q93D "M", Q93D "N", Q93D "O",
    Q93D "P", Q93D "Q", Q93D "R", Q93D "S", Q93D "T", Q93D "U", Q93D "V", Q93D "W",
    Q93D "X", Q93D "Y", Q93D "Z", Q93P "A", Q93P "B", Q93P "C", Q93P "D", Q93P "E",
    " ",      Q93S "A", Q93S "B", Q93S "C", "$",      "%",      Q93S "F", Q93S "G",
    Q93S "H", Q93S "I", Q93S "J", "+",      Q93S "L", "-",      ".",      "/",
    "0",      "1",      "2",      "3",      "4",      "5",      "6",      "7",
    "8",      "9",      Q93S "Z", Q93P "F", Q93P "G", Q93P "H", Q93P "I", Q93P "J",
    Q93P "V", "A",      "B",      "C",      "D",      "E",      "F",      "G",
    "H",      "I",      "J",      "K",      "L",      "M",      "N",      "O",
    "P",      "Q",      "R",      "S",      "T",      "U",      "V",      "W",
    "X",      "Y",      "Z",      Q93P "K", Q93P "L", Q93P "M", Q93P "N", Q93P "O",
    Q93P "W", Q93A "A", Q93A "B", Q93A "C", Q93A "D", Q93A "E", Q93A "F", Q93A "G",
    Q93A "H", Q93A "I", Q93A "J", Q93A "K", Q93A "L", Q93A "M", Q93A "N", Q93A "O",
    Q93A "P", Q93A "Q", Q93A "R", Q93A "S", Q93A "T", Q93A "U", Q93A "V", Q93A "W",
    Q93A "X", Q93A "Y", Q93A "Z", Q93P "P", Q93P "Q", Q93P "R", Q93P "S", Q93P "T",
};
#undef Q93D
#undef Q93P
#undef Q93S
#undef Q93A

}  // namespace code93_tables
