// QR Code encoder and matrix: the standard's published answers, bit streams of the mode
// segments and the mixed-mode choice, version search and capacity, the penalty score, and the
// module matrix against zint's for the same version, level and mask.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <string>
#include <vector>

#include "barcode/engine/barcode_object.h"
#include "barcode/engine/qrcode/qr_code.h"
#include "barcode/engine/qrcode/qr_tables.h"
#include "barcode/frontend/CbcHDC.h"
#include "decode_support.h"
#include "engine_test_support.h"

namespace {

void Codes(const std::string& data, CIntArray* codes) {
  codes->SetSize(0, 0);
  for (unsigned char c : data) codes->Add(c);
}

std::string Hex(const CIntArray& a, int from, int count) {
  std::string s;
  char buffer[4];
  for (int i = from; i < from + count; ++i) {
    std::snprintf(buffer, sizeof(buffer), "%02X ", a.GetAt(i));
    s += buffer;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// The bit stream of data in a mode at a version (before the terminator).
std::string Stream(int mode, const std::string& data, int version = 1, int fnc1 = 0,
                   int* result = nullptr) {
  CQREncoder encoder;
  encoder.m_mode = mode;
  encoder.m_version = version;
  encoder.m_fnc1 = fnc1;
  CIntArray codes;
  Codes(data, &codes);
  CBitString bits;
  const int r = encoder.BuildBitStream(codes, &bits);
  if (result) *result = r;
  return bits.Bits();
}

bool MaskHolds(int mask, int i, int j) {
  switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
  }
}

// The penalty rules transcribed cell by cell, as the oracle of the engine's whole-line scorer.
int ReferencePenalty(const CQRMatrix& matrix, int mask) {
  const int w = matrix.Width(), h = matrix.Height();
  if (w <= 0 || h <= 0) return 0;
  // Dark cells with the mask applied, row by row.
  std::vector<unsigned char> dark(static_cast<size_t>(w * h));
  int darkCount = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int value = matrix.Cell(x, y);
      const bool data = value == kCellEmpty || value == kCellData || value == kCellData + 1;
      if (data && MaskHolds(mask, y, x)) value ^= 1;
      const unsigned char d = static_cast<unsigned char>(value & 1);
      dark[static_cast<size_t>(y * w + x)] = d;
      darkCount += d;
    }
  }
  auto at = [&](int x, int y) { return dark[static_cast<size_t>(y * w + x)]; };

  // Runs of six or more, the longer direction per start cell only.
  std::vector<int> down(static_cast<size_t>(w * h), 0);  // run length downward from each start
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h;) {
      int end = y + 1;
      while (end < h && at(x, end) == at(x, y)) ++end;
      down[static_cast<size_t>(y * w + x)] = end - y;
      y = end;
    }
  }
  int runs = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      int end = x + 1;
      while (end < w && at(end, y) == at(x, y)) ++end;
      const int across = end - x;
      for (int i = x; i < end; ++i) {
        const int hRun = i == x ? across : 0;
        const int vRun = down[static_cast<size_t>(y * w + i)];
        if (hRun > 5 && hRun > vRun) runs += hRun - 5;
        else if (vRun > 5) runs += vRun - 5;
      }
      x = end;
    }
  }

  int blocks = 0;
  for (int y = 0; y + 1 < h; ++y) {
    for (int x = 0; x + 1 < w; ++x) {
      const int c = at(x, y);
      if (at(x + 1, y) == c && at(x, y + 1) == c && at(x + 1, y + 1) == c) ++blocks;
    }
  }

  // Dark, light, dark, dark, dark, light, dark with a light module or the edge on each side.
  static constexpr unsigned char kFinder[7] = {1, 0, 1, 1, 1, 0, 1};
  int finders = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x + 7 <= w; ++x) {
      int k = 0;
      while (k < 7 && at(x + k, y) == kFinder[k]) ++k;
      if (k < 7) continue;
      if ((x == 0 || !at(x - 1, y)) && (x + 7 == w || !at(x + 7, y))) ++finders;
    }
  }
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y + 7 <= h; ++y) {
      int k = 0;
      while (k < 7 && at(x, y + k) == kFinder[k]) ++k;
      if (k < 7) continue;
      if ((y == 0 || !at(x, y - 1)) && (y + 7 == h || !at(x, y + 7))) ++finders;
    }
  }

  const double balance = std::abs(0.5 - static_cast<double>(darkCount) / (w * h));
  return 3 * (blocks + runs) + 10 * (4 * finders + static_cast<int>(20 * balance));
}

}  // namespace

// ISO/IEC 18004 example: "01234567" in numeric mode at 1-M.
TEST(QrEncoder, PublishedNumericExample) {
  CQREncoder encoder;
  encoder.m_mode = kQrNumeric;
  encoder.m_level = kQrLevelM;
  CIntArray codes;
  Codes("01234567", &codes);
  CBitString bits;
  ASSERT_EQ(encoder.BuildBitStream(codes, &bits), 0);
  EXPECT_EQ(std::string(bits.Bits()).substr(0, 41),
            "0001" "0000001000" "0000001100" "0101011001" "1000011");
  ASSERT_EQ(encoder.Encode(codes, 1), 0);
  EXPECT_EQ(encoder.m_version, 1);
  EXPECT_EQ(encoder.m_modules, 21);
  ASSERT_EQ(encoder.m_codewords.GetSize(), 26);
  EXPECT_EQ(Hex(encoder.m_codewords, 0, 16), "10 20 0C 56 61 80 EC 11 EC 11 EC 11 EC 11 EC 11");
  EXPECT_EQ(Hex(encoder.m_codewords, 16, 10), "A5 24 D4 C1 ED 36 C7 87 2C 55");
}

TEST(QrEncoder, FormatAndVersionInformation) {
  EXPECT_EQ(QrFormatInformation(kQrLevelM, 5), 0x40CE);
  EXPECT_EQ(QrVersionInformation(7), 0x07C94);
  EXPECT_EQ(QrVersionInformation(40), 0x28C69);
}

TEST(QrEncoder, SegmentBitStreams) {
  struct Case {
    int mode;
    std::string data;
    int fnc1;
    std::string expected;
    const char* comment;
  } cases[] = {
      {kQrAlphanumeric, "AC-42", 0, "0010" "000000101" "00111001110" "11100111001" "000010",
       "pairs 45 x first + second, a final single in 6 bits"},
      {kQrMixed, "1234567A", 0,
       "0001" "0000000111" "0001111011" "0111001000" "0111" "0010" "000000001" "001010",
       "seven digits reach the numeric limit before the letter"},
      {kQrMixed, "123A", 0, "0010" "000000100" "00000101111" "00010010001",
       "the numeric scan stops at a letter: alphanumeric throughout"},
      {kQrMixed, "12a", 0, "0100" "00000011" "00110001" "00110010" "01100001",
       "a lower-case letter within the short scan: byte"},
      {kQrMixed, "", 2, "1001" "00000000", "FNC1 second position with application indicator 0"},
      {kQrMixed, "1", 1, "0101" "0001" "0000000001" "0001", "FNC1 first position"},
      {kQrAlphanumeric, "A%B", 1, "0101" "0010" "000000100" "00111101000" "11010111001",
       "FNC1: a % of the data is written and counted twice"},
      {kQrAlphanumeric, "%", 0, "0010" "000000001" "100110", "without FNC1 a % is one value"},
  };
  for (const Case& c : cases) {
    CQREncoder encoder;
    encoder.m_mode = c.mode;
    encoder.m_fnc1 = c.fnc1;
    CIntArray codes;
    Codes(c.data, &codes);
    CBitString bits;
    ASSERT_EQ(encoder.BuildBitStream(codes, &bits), 0) << c.comment;
    EXPECT_EQ(std::string(bits.Bits()).substr(0, c.expected.size()), c.expected) << c.comment;
    EXPECT_EQ(bits.Length() % 8, 0) << c.comment;
  }
}

TEST(QrEncoder, KanjiPairingAndByteModeKeepEveryByte) {
  CQRCode paired("\x93\x5F" "a", kQrMixed, kQrLevelM, 4, 0, 1, 0, 1, 0);
  CIntArray codes;
  paired.SplitKanjiPairs(&codes);
  ASSERT_EQ(codes.GetSize(), 2);
  EXPECT_EQ(codes.GetAt(0), 0x935F);
  EXPECT_EQ(codes.GetAt(1), 'a');
  CQRCode unpaired("\x93\x5F", kQrMixed, kQrLevelM, 4, 0, 1, 0, 0, 0);
  unpaired.SplitKanjiPairs(&codes);
  EXPECT_EQ(codes.GetSize(), 2);

  CBitString bits;
  codes.SetSize(0, 0);
  codes.Add(0x935F);
  EXPECT_EQ(EncodeKanjiSegment(codes, 0, 1, 1, &bits), 1);
  EXPECT_EQ(std::string(bits.Bits()), "1000" "00000001" "0110110011111");
  // Byte mode with pairing on: both bytes of the pair stay in the stream.
  codes.Add('a');
  bits.Clear();
  EXPECT_EQ(EncodeByteSegment(codes, 0, 2, 1, &bits), 2);
  EXPECT_EQ(std::string(bits.Bits()), "0100" "00000011" "10010011" "01011111" "01100001");
}

// A single mode meets a character outside its set: an error, not a cut symbol.
TEST(QrEncoder, SingleModeRefusesCharactersOutsideItsSet) {
  struct Case {
    int mode;
    const char* data;
  } cases[] = {{kQrNumeric, "12AB"}, {kQrAlphanumeric, "AB-c"}, {kQrKanji, "A"}};
  for (const Case& c : cases) {
    int result = 0;
    Stream(c.mode, c.data, 1, 0, &result);
    EXPECT_EQ(result, kErrEncoding) << c.data;
  }
  int result = -1;
  Stream(kQrByte, "any \xFF bytes", 1, 0, &result);
  EXPECT_EQ(result, 0);
}

TEST(QrEncoder, VersionSearchAndCapacity) {
  struct Case {
    int mode, level, requested;
    std::string data;
    int version;  // 0: data too long
  } cases[] = {
      {kQrByte, kQrLevelM, 0, std::string(270, 'a'), 12},  // rebuilt with 16-bit counts
      {kQrMixed, kQrLevelM, 7, "A", 7},                    // the requested version is a minimum
      {kQrByte, kQrLevelL, 1, std::string(2953, 'a'), 40},
      {kQrByte, kQrLevelL, 1, std::string(2954, 'a'), 0},
      {kQrNumeric, kQrLevelL, 1, std::string(7089, '7'), 40},
      {kQrNumeric, kQrLevelL, 1, std::string(7090, '7'), 0},
      {kQrAlphanumeric, kQrLevelH, 1, std::string(1852, 'A'), 40},
      {kQrAlphanumeric, kQrLevelH, 1, std::string(1853, 'A'), 0},
  };
  for (const Case& c : cases) {
    CQREncoder encoder;
    encoder.m_mode = c.mode;
    encoder.m_level = c.level;
    CIntArray codes;
    Codes(c.data, &codes);
    const int r = encoder.Encode(codes, c.requested);
    if (c.version == 0) {
      EXPECT_EQ(r, kErrDataTooLong) << c.data.size();
      continue;
    }
    ASSERT_EQ(r, 0) << c.data.size();
    EXPECT_EQ(encoder.m_version, c.version) << c.data.size();
    EXPECT_EQ(encoder.m_codewords.GetSize(), qrtables::kTotalCodewords[c.version - 1]);
  }
  // 270 bytes at version 12: the count field is 16 bits wide.
  CQREncoder encoder;
  encoder.m_mode = kQrByte;
  CIntArray codes;
  Codes(std::string(270, 'a'), &codes);
  CBitString bits;
  encoder.m_version = 1;
  ASSERT_EQ(encoder.BuildBitStream(codes, &bits), 0);
  EXPECT_EQ(std::string(bits.Bits()).substr(0, 20), "0100" "0000000100001110");
}

TEST(QrEncoder, EmptyDataIsPadding) {
  CQREncoder encoder;
  CIntArray codes;
  ASSERT_EQ(encoder.Encode(codes, 0), 0);
  EXPECT_EQ(encoder.m_version, 1);
  EXPECT_EQ(Hex(encoder.m_codewords, 0, 5), "00 EC 11 EC 11");
}

// Penalty by the program's own rules on matrices whose score can be worked out by hand.
TEST(QrMatrix, PenaltyFollowsTheProgramsRules) {
  CQRMatrix matrix;
  matrix.Init(21, 21);  // every cell empty: light data
  // Mask 1 darkens the even rows: 21 rows of 21 (16 each), no blocks, balance 231/441 -> 0.
  EXPECT_EQ(matrix.Penalty(1), 3 * 21 * 16);
  // Mask 2 darkens every third column: 21 columns of 21, 7 pairs of light columns make 140
  // blocks, balance |0.5 - 147/441| * 20 -> 3.
  EXPECT_EQ(matrix.Penalty(2), 3 * (140 + 21 * 16) + 10 * 3);
  EXPECT_EQ(matrix.Penalty(0), 0);  // a checkerboard: no runs, no blocks, balanced
  EXPECT_EQ(matrix.ChooseMask(), 0);
}

// The engine scores whole lines at a time; on real symbols it agrees with the rules cell by cell.
TEST(QrMatrix, PenaltyEqualsTheRulesCellByCell) {
  struct Case {
    const char* data;
    int version, level;
  } cases[] = {{"01234567", 1, kQrLevelM}, {"Lot 4711 / 2026-12-17", 3, kQrLevelH},
               {"https://example.org/a?b=1", 10, kQrLevelL}, {"0", 20, kQrLevelM},
               {"a", 40, kQrLevelQ}};
  for (const Case& c : cases) {
    CQRCode symbol(c.data, kQrMixed, c.level, 4, 0, c.version, 0, 0, 0);
    ASSERT_EQ(symbol.Generate(), 0);
    CQRMatrix unmasked;
    unmasked.Init(symbol.m_modules, symbol.m_modules);
    unmasked.PlaceFunctionPatterns(c.version);
    unmasked.PlaceData(symbol.m_encoder.m_codewords);
    int best = 0, bestScore = 0;
    for (int mask = 0; mask < 8; ++mask) {
      const int expected = ReferencePenalty(unmasked, mask);
      EXPECT_EQ(unmasked.Penalty(mask), expected) << c.data << " mask " << mask;
      if (mask == 0 || expected < bestScore) {
        best = mask;
        bestScore = expected;
      }
    }
    EXPECT_EQ(symbol.m_matrix.Mask(), best) << c.data;
  }
}

TEST(QrMatrix, FunctionPatternsAndInformation) {
  CQRMatrix v1;
  v1.Init(21, 21);
  v1.PlaceFunctionPatterns(1);
  v1.ApplyMaskWithFormat(kQrLevelM, 5);
  EXPECT_EQ(v1.Cell(8, 13), kCellFormat + 1);  // the dark module
  for (auto [x, y] : {std::pair{0, 0}, {14, 0}, {0, 14}}) {
    EXPECT_EQ(v1.Cell(x, y), kCellFinder + 1);
    EXPECT_EQ(v1.Cell(x + 3, y + 3), kCellFinder + 1);
    EXPECT_EQ(v1.Cell(x + 1, y + 1), kCellFinder);
  }
  // Format information 0x40CE, bit i from the least significant, in both copies.
  int first = 0, second = 0;
  const int firstY[8] = {0, 1, 2, 3, 4, 5, 7, 8}, firstX[7] = {7, 5, 4, 3, 2, 1, 0};
  for (int i = 0; i < 15; ++i) {
    const bool a = i < 8 ? v1.IsDark(8, firstY[i]) : v1.IsDark(firstX[i - 8], 8);
    const bool b = i < 8 ? v1.IsDark(20 - i, 8) : v1.IsDark(8, 21 - 15 + i);
    first |= a << i;
    second |= b << i;
  }
  EXPECT_EQ(first, 0x40CE);
  EXPECT_EQ(second, 0x40CE);
  for (int x = 0; x < 21; ++x)
    for (int y = 0; y < 21; ++y) EXPECT_NE(v1.Cell(x, y) & ~1, kCellVersion);

  CQRMatrix v7;
  v7.Init(45, 45);
  v7.PlaceFunctionPatterns(7);
  int lower = 0, upper = 0, centres = 0;
  for (int i = 0; i < 18; ++i) {
    lower |= v7.IsDark(i / 3, 45 - 11 + i % 3) << i;
    upper |= v7.IsDark(45 - 11 + i % 3, i / 3) << i;
  }
  EXPECT_EQ(lower, 0x07C94);
  EXPECT_EQ(upper, 0x07C94);
  // Alignment patterns (dark centre, light ring, dark edge) wherever no finder lies; those on
  // the timing rows keep their colours under the timing pattern.
  for (int x : {6, 22, 38}) {
    for (int y : {6, 22, 38}) {
      const bool finder = (x == 6 && y == 6) || (x == 38 && y == 6) || (x == 6 && y == 38);
      centres += !finder && v7.IsDark(x, y) && !v7.IsDark(x + 1, y) && v7.IsDark(x + 2, y) &&
                 !v7.IsDark(x, y + 1) && v7.IsDark(x, y + 2);
    }
  }
  EXPECT_EQ(centres, 6);
  EXPECT_EQ(v7.Cell(22, 22), kCellAlignment + 1);
}

// Where both encoders choose the same segments, the matrix equals zint's at our mask.
TEST(QrMatrix, EqualsZintForSingleClassData) {
  struct Case {
    int mode;
    const char* data;
    int version, level;
  } cases[] = {
      {kQrNumeric, "01234567", 1, kQrLevelM},
      {kQrAlphanumeric, "HELLO WORLD $%*+-./:", 2, kQrLevelQ},
      {kQrByte, "hello, world", 7, kQrLevelL},
      {kQrNumeric, "3141592653589793238462643383279502884197169399375105820974944592", 10,
       kQrLevelH},
      {kQrAlphanumeric, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG", 27, kQrLevelM},
  };
  for (const Case& c : cases) {
    CQRCode symbol(c.data, c.mode, c.level, 4, 0, c.version, 0, 0, 0);
    ASSERT_EQ(symbol.Generate(), 0) << c.data;
    const CQRMatrix& m = symbol.m_matrix;
    ASSERT_EQ(m.Width(), 17 + 4 * c.version);
    const std::vector<std::string> rows = decodetest::ZintDump(
        58, c.data,
        "--vers=" + std::to_string(c.version) + " --secure=" + std::to_string(c.level + 1) +
            " --mask=" + std::to_string(m.Mask()));
    ASSERT_EQ(static_cast<int>(rows.size()), m.Height()) << c.data;
    for (int y = 0; y < m.Height(); ++y) {
      std::string ours;
      for (int x = 0; x < m.Width(); ++x) ours += m.IsDark(x, y) ? '1' : '0';
      EXPECT_EQ(ours, rows[static_cast<size_t>(y)].substr(0, ours.size()))
          << c.data << " row " << y << " mask " << m.Mask();
    }
  }
}

// Every mask formula against zint on one symbol.
TEST(QrMatrix, EveryMaskEqualsZint) {
  CQREncoder encoder;
  encoder.m_mode = kQrAlphanumeric;
  encoder.m_level = kQrLevelL;
  CIntArray codes;
  Codes("MASKS", &codes);
  ASSERT_EQ(encoder.Encode(codes, 2), 0);
  for (int mask = 0; mask < 8; ++mask) {
    CQRMatrix m;
    m.Init(25, 25);
    m.PlaceFunctionPatterns(2);
    m.PlaceData(encoder.m_codewords);
    m.ApplyMaskWithFormat(kQrLevelL, mask);
    const std::vector<std::string> rows =
        decodetest::ZintDump(58, "MASKS", "--vers=2 --secure=1 --mask=" + std::to_string(mask));
    ASSERT_EQ(rows.size(), 25u);
    for (int y = 0; y < 25; ++y) {
      std::string ours;
      for (int x = 0; x < 25; ++x) ours += m.IsDark(x, y) ? '1' : '0';
      EXPECT_EQ(ours, rows[static_cast<size_t>(y)].substr(0, 25)) << "mask " << mask << " row " << y;
    }
  }
}

// Module size 4 and quiet zone 10 at version 2: 120 x 120 units, white quiet zone included,
// the first module 10 units in, in every rotation.
TEST(QrSymbol, SizeQuietZoneAndRotation) {
  for (int rotation = 0; rotation < 4; ++rotation) {
    SymbolParams params{};
    params.barCodeType = kTypeQRCode;
    params.rotation = rotation;
    params.moduleWidth = 4;
    params.DMM = 10;
    params.qrMode = kQrMixed;
    params.qrVersion = 2;
    params.qrErrorLevel = kQrLevelM;
    CBarcodeObject symbol(params, "QR", "");
    ASSERT_EQ(symbol.m_error, 0);
    EXPECT_EQ(symbol.m_width, 120);
    EXPECT_EQ(symbol.m_height, 120);
    enginetest::Page page(220, 220, 300);
    PatBlt(page.dc, 0, 0, 220, 220, BLACKNESS);
    CbcWinHDC surface(page.dc);
    symbol.Draw(&surface, 110, 110, 12);  // the centre of the symbol at the page's centre
    ASSERT_EQ(symbol.m_drawError, 0);
    // The white square is the symbol with its quiet zone.
    int whiteLeft = -1, whiteRight = -1;
    for (int x = 0; x < 220; ++x) {
      if (!enginetest::IsDark(GetPixel(page.dc, x, 55))) {
        if (whiteLeft < 0) whiteLeft = x;
        whiteRight = x + 1;
      }
    }
    EXPECT_EQ(whiteLeft, 50) << rotation;
    EXPECT_EQ(whiteRight, 170) << rotation;
    // Every module at its place in the symbol, turned with it.
    auto dark = [&](int c, int r) {
      const int sx = 10 + 4 * c + 2, sy = 10 + 4 * r + 2;
      switch (rotation) {
        case 0: return enginetest::IsDark(GetPixel(page.dc, 50 + sx, 50 + sy));
        case 1: return enginetest::IsDark(GetPixel(page.dc, 50 + sy, 169 - sx));
        case 2: return enginetest::IsDark(GetPixel(page.dc, 169 - sx, 169 - sy));
        default: return enginetest::IsDark(GetPixel(page.dc, 169 - sy, 50 + sx));
      }
    };
    const CQRMatrix& matrix = symbol.m_qrCode->m_matrix;
    int wrong = 0;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 25; ++c) wrong += dark(c, r) != matrix.IsDark(c, r);
    EXPECT_EQ(wrong, 0) << rotation;
  }
}

// The engine reuses the last symbol for the same inputs (fitting, measuring and drawing one
// print build it three times); any input that shapes the matrix makes a new one.
TEST(QrSymbol, ReusesOnlyTheSameSymbol) {
  auto matrixOf = [](const char* data, int mode, int level, int version, int fnc1, int kanji) {
    CQRCode symbol(data, mode, level, 4, 0, version, fnc1, kanji, 0);
    EXPECT_EQ(symbol.Generate(), 0);
    std::string cells;
    for (int y = 0; y < symbol.m_matrix.Height(); ++y)
      for (int x = 0; x < symbol.m_matrix.Width(); ++x) cells += symbol.m_matrix.IsDark(x, y) ? '1' : '0';
    EXPECT_EQ(symbol.m_encoder.m_codewords.GetSize(),
              qrtables::kTotalCodewords[symbol.m_encoder.m_version - 1]);
    return cells;
  };
  const std::string first = matrixOf("\x93\x5F" "12", kQrMixed, kQrLevelM, 1, 0, 1);
  EXPECT_EQ(matrixOf("\x93\x5F" "12", kQrMixed, kQrLevelM, 1, 0, 1), first);
  EXPECT_NE(matrixOf("\x93\x5F" "12", kQrMixed, kQrLevelH, 1, 0, 1), first);
  EXPECT_NE(matrixOf("\x93\x5F" "12", kQrMixed, kQrLevelM, 2, 0, 1), first);
  EXPECT_NE(matrixOf("\x93\x5F" "12", kQrMixed, kQrLevelM, 1, 1, 1), first);
  EXPECT_NE(matrixOf("\x93\x5F" "12", kQrMixed, kQrLevelM, 1, 0, 0), first);
  EXPECT_NE(matrixOf("\x93\x5F" "12", kQrByte, kQrLevelM, 1, 0, 1), first);
  EXPECT_NE(matrixOf("\x93\x5F" "13", kQrMixed, kQrLevelM, 1, 0, 1), first);
  EXPECT_EQ(matrixOf("\x93\x5F" "12", kQrMixed, kQrLevelM, 1, 0, 1), first);
}
