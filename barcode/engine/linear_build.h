// Linear symbol build and drawing (CBarcodeObject::BuildLinear / DrawLinear).
#pragma once

#include "barcode/engine/barcode_object.h"

// Role of the n-th bar (from 1, in drawing order) of an EAN/UPC symbol: 0 guard (full height),
// 1 data bar (shortened for the digits), 2 add-on bar. 0 for every other symbol and for a symbol
// with a differing human-readable text.
int ClassifyEanUpcElement(int engineType, bool textDiffers, int barNumber);

// The EAN/UPC family, whose standard text is laid out digit group by digit group.
inline bool IsEanFamily(int type) {
  return type == kTypeUpcA || type == kTypeUpcE || type == kTypeEan13 || type == kTypeEan8 ||
         type == kTypeUpcE0 || type == kTypeUpcE1;
}

// Text positions below the bars (1, 2, 3 and the two that reach into the bars, 7 and 8) and
// above them (4, 5, 6).
inline bool TextBelowBars(int position) {
  return position == 1 || position == 2 || position == 3 || position == 7 || position == 8;
}
inline bool TextAboveBars(int position) { return position >= 4 && position <= 6; }
