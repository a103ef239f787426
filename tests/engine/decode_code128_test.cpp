// Code 128, its forced sets, EAN 128 and UCC 128 read back by ZXingReader.
#include "decode_support.h"

using decodetest::DecodeCase;

namespace {

const DecodeCase kCode128[] = {
    {"128", "Hello", "", "Code128", "Hello", 110},
    {"128", "A12345", "", "Code128", "A12345", 110},
    {"128", "Quellor 4.1.3 Code128", "", "Code128", "Quellor 4.1.3 Code128", 280},
    {"128A", "ABC\\t12", "", "Code128", "ABC<HT>12", 130},
    {"128B", "abc12", "", "Code128", "abc12", 110},
    {"128C", "123456789", "", "Code128", "0123456789", 100},
    {"E128", "0101234567890128", "", "Code128", "0101234567890128", 130},
    {"E128A", "00123456789012345675", "", "Code128", "00123456789012345675", 290},
    {"E128B", "10abc", "", "Code128", "10abc", 110},
    {"E128C", "0101234567890128", "", "Code128", "0101234567890128", 130},
    {"UCC128", "00123456789012345675", "", "Code128", "00123456789012345675", 150},
};

}  // namespace

TEST(DecodeCode128, At200Dpi) { decodetest::ExpectDecodes(kCode128, 200, "c128"); }
TEST(DecodeCode128, At300Dpi) { decodetest::ExpectDecodes(kCode128, 300, "c128"); }
TEST(DecodeCode128, At600Dpi) { decodetest::ExpectDecodes(kCode128, 600, "c128"); }
