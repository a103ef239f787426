/*
 * Computes nNumber * nNumerator / nDenominator through a 64-bit product, rounded to nearest with
 * halves away from zero; a zero divisor or a quotient above INT_MAX gives -1.
 */
#include <cstdint>
#include <limits>

#include "platform/win32/kernel.h"

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
  const bool negative = (product < 0) != (nDenominator < 0);
  const uint64_t num = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
  const uint64_t den = nDenominator < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(nDenominator))
                                        : static_cast<uint64_t>(nDenominator);
  // For -7 * 1 / 2: (7 + 1) / 2 = 4, so the answer is -4.
  const uint64_t quotient = (num + den / 2) / den;
  if (quotient > static_cast<uint64_t>(std::numeric_limits<int>::max())) return -1;
  return negative ? -static_cast<int>(quotient) : static_cast<int>(quotient);
}
