// Linear symbol build and drawing (CBarcodeObject::BuildLinear / DrawLinear).
#pragma once

#include "barcode/engine/barcode_object.h"

// Role of the n-th bar (from 1, in drawing order) of an EAN/UPC symbol: 0 guard (full height),
// 1 data bar (shortened for the digits), 2 add-on bar. 0 for every other symbol and for a symbol
// with a differing human-readable text.
int ClassifyEanUpcElement(int engineType, bool textDiffers, int barNumber);
