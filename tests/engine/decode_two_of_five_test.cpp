// The 2 of 5 family: Interleaved, ITF-14 and German PTT read back by ZXingReader; Industrial
// and Matrix, which ZXingReader cannot read, compared element by element with zint's pattern.
#include "decode_support.h"

using decodetest::DecodeCase;
using decodetest::PatternCase;

namespace {

const DecodeCase kInterleaved[] = {
    {"25L", "123456", "P=0", "ITF", "123456", 90},
    {"25L", "1234567", "P=1", "ITF", "12345670", 100},
    {"25L", "12345", "P=0", "ITF", "012345", 90},
    {"I14", "1234567890123", "P=1", "ITF", "12345678901231", 200},
    {"I14", "00012345600012", "P=0", "ITF", "00012345600012", 200},
    // German PTT: the published check digit (weights 4 and 9 from the left).
    {"G11", "21802580906", "", "ITF", "218025809066", 140},
    {"G13", "2134807501640", "", "ITF", "21348075016401", 160},
};

const PatternCase kIndustrialMatrix[] = {
    {{"25I", "123", "P=0", "", "", 120}, 7, "123", ""},
    {{"25I", "9876543210", "P=1", "", "", 300}, 7, "9876543210", "--vers=1"},
    {{"25M", "123", "P=0", "", "", 80}, 2, "123", ""},
    {{"25M", "4711", "P=1", "", "", 100}, 2, "4711", "--vers=1"},
};

}  // namespace

TEST(DecodeTwoOfFive, InterleavedAt200Dpi) { decodetest::ExpectDecodes(kInterleaved, 200, "itf"); }
TEST(DecodeTwoOfFive, InterleavedAt300Dpi) { decodetest::ExpectDecodes(kInterleaved, 300, "itf"); }
TEST(DecodeTwoOfFive, InterleavedAt600Dpi) { decodetest::ExpectDecodes(kInterleaved, 600, "itf"); }
TEST(DecodeTwoOfFive, IndustrialMatrixPatterns200) {
  decodetest::ExpectZintPatterns(kIndustrialMatrix, 200);
}
TEST(DecodeTwoOfFive, IndustrialMatrixPatterns300) {
  decodetest::ExpectZintPatterns(kIndustrialMatrix, 300);
}
TEST(DecodeTwoOfFive, IndustrialMatrixPatterns600) {
  decodetest::ExpectZintPatterns(kIndustrialMatrix, 600);
}
