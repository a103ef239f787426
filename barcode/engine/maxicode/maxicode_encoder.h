// MaxiCode encoder: primary parse, codewords, error correction and module placement.
#pragma once

#include <cstdint>

namespace maxi {

constexpr int kPrimaryData = 10;
constexpr int kPrimaryCheck = 10;
constexpr int kSecondaryData = 84;
constexpr int kSecondaryCheck = 40;
constexpr int kCodewordCount = kPrimaryData + kPrimaryCheck + kSecondaryData + kSecondaryCheck;
// The most codewords one compaction step writes (numeric shift: 6; lock-in or latch A from set
// B: 6); compaction stops once the data no longer fits.
constexpr int kCompactStepMax = 6;
constexpr int kCompactCapacity = kSecondaryData + kCompactStepMax;

// Grid cell values.
constexpr uint8_t kLight = 0;
constexpr uint8_t kDark = 2;
constexpr uint8_t kNoModule = 3;

struct Primary {
  int mode = 0;            // 2: numeric postal code, country 840; 3: six characters, other countries
  char postal[10] = {};    // mode 2: the digits; mode 3: the six characters
  int postalLength = 0;    // mode 2: 9
  int64_t postalValue = 0; // mode 2
  int country = 0;
  int serviceClass = 0;
  const char* secondary = "";  // the rest of the text
};

// Reads the fixed primary layout (US: postal code 0-4 and 6-9, country 11-13, class 15-17,
// secondary from 19; international: postal code 0-5, country 7-9, class 11-13, secondary from
// 15). False when the text does not hold it; the refusal's engine error then goes to
// `refusal`: -71 for a US postal code that is not of digits only, else -9 (a country or class
// outside 0-999 among others).
bool ParseMaxiPrimary(const char* text, Primary* primary, int* refusal = nullptr);

// Text compaction of the secondary message, starting in set A. Writes at most `capacity`
// codewords and stops as soon as more than kSecondaryData are written; returns the count.
int CompactMaxiText(const char* text, int* codewords, int capacity);

// The ten primary data codewords.
void BuildMaxiPrimaryCodewords(const Primary& primary, int* codewords);

// All 144 codewords of the message (check words included); returns the room left in the
// secondary message, negative when it did not fit (the codewords are then not complete).
int BuildMaxiCodewords(const Primary& primary, int* codewords);

// Places 144 codewords into the 33 x 30 grid with the orientation modules.
void PlaceMaxiModules(const int* codewords, uint8_t grid[33][30]);

// Parse, encode and place: 0, or the refusal of ParseMaxiPrimary, or -2 when the secondary
// message does not fit.
int EncodeMaxiMessage(const char* text, uint8_t grid[33][30]);

}  // namespace maxi
