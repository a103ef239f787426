// Code 39 (plain, full ASCII, HIBC) and Code 93 (plain, full ASCII) read back by ZXingReader.
#include "decode_support.h"

using decodetest::DecodeCase;

namespace {

// ZXingReader reads Code 39 as it stands: the full-ASCII pairs and check characters show.
// Code 39 prints at 2:1 here: its reader refuses a character whose spaces are more than three
// times its widest bar, which at 3:1 the characters $ / + % (all bars narrow, and narrower
// still by the pixel fine devices take off every bar) never meet.
const DecodeCase kCode39And93[] = {
    {"39", "CODE-39 $/+%.", "P=0,RA=20", "Code39", "CODE-39 $/+%.", 230},
    {"39", "ABC123", "P=1,RA=20", "Code39", "ABC123$", 130},
    {"39X", "Hello!", "P=0,RA=20", "Code39", "H+E+L+L+O/A", 190},
    {"39X", "a[1", "P=0,RA=20", "Code39", "+A%K1", 130},
    // An umlaut mapped before the encoder (u-umlaut to "}", written %R) still prints.
    {"39X", "\xFC" "1", "P=0,RA=20,UML=1", "Code39", "%R1", 100},
    {"HIBC", "A123BJC5D6E71", "RA=20", "Code39", "+A123BJC5D6E71G", 260},
    {"93", "CODE 93", "P=1", "Code93", "CODE 93", 120},
    {"93", "TEST93", "P=2", "Code93", "TEST93", 110},
    {"93X", "Hello, World!", "P=1", "Code93", "Hello, World!", 260},
    // Shift bytes given in the data, with the last letter each shift takes: (/)Z and (/)O.
    {"93", "A\xAFZ\xAFO", "P=1", "Code93", "A:/", 110},
};

}  // namespace

TEST(DecodeCode39And93, At200Dpi) { decodetest::ExpectDecodes(kCode39And93, 200, "c39"); }
TEST(DecodeCode39And93, At300Dpi) { decodetest::ExpectDecodes(kCode39And93, 300, "c39"); }
TEST(DecodeCode39And93, At600Dpi) { decodetest::ExpectDecodes(kCode39And93, 600, "c39"); }

// P=0 changes only the text: the symbol keeps C and K, which its readers require.
TEST(DecodeCode39And93, Code93WithoutCheckOptionAt600Dpi) {
  const DecodeCase cases[] = {{"93", "TEST93", "P=0", "Code93", "TEST93", 110}};
  decodetest::ExpectDecodes(cases, 600, "c93p0");
}
