#include "barcode/engine/reed_solomon.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

namespace {

constexpr int kPrime = 929;
// Longest PDF417 codeword sequence and most check words of any PDF417 symbol.
constexpr int kPrimeMaxCodewords = 928;
constexpr int kPrimeMaxCheck = 512;

// Generator coefficients, highest degree first without the leading 1: g[0] multiplies x^(k-1).
// Kept in the form the division uses: logarithms (the field's ZeroLog() for a zero coefficient)
// in a binary field, negated coefficients in the prime field, so that each step is one look-up
// or one multiply and one modulo.
using Generator = std::vector<int>;

Generator BuildBinaryGenerator(const GaloisField& field, int firstRoot, int degree) {
  // Product of (x - alpha^i); in characteristic 2 minus is plus. Lowest degree first while
  // building.
  std::vector<int> poly{1};
  for (int i = 0; i < degree; ++i) {
    const int root = field.Exp(firstRoot + i);
    std::vector<int> next(poly.size() + 1, 0);
    for (size_t j = 0; j < poly.size(); ++j) {
      next[j] ^= field.Multiply(poly[j], root);
      next[j + 1] ^= poly[j];
    }
    poly.swap(next);
  }
  Generator g(static_cast<size_t>(degree));
  for (int j = 0; j < degree; ++j) {
    const int c = poly[static_cast<size_t>(degree - 1 - j)];
    g[static_cast<size_t>(j)] = c ? field.Log(c) : field.ZeroLog();
  }
  return g;
}

Generator BuildPrimeGenerator(int degree) {
  std::vector<int> poly{1};  // lowest degree first
  int root = 1;
  for (int i = 0; i < degree; ++i) {
    root = root * 3 % kPrime;
    std::vector<int> next(poly.size() + 1, 0);
    for (size_t j = 0; j < poly.size(); ++j) {
      next[j] = (next[j] + kPrime - poly[j] * root % kPrime) % kPrime;
      next[j + 1] = (next[j + 1] + poly[j]) % kPrime;
    }
    poly.swap(next);
  }
  Generator g(static_cast<size_t>(degree));
  for (int j = 0; j < degree; ++j) g[static_cast<size_t>(j)] = (kPrime - poly[static_cast<size_t>(degree - 1 - j)]) % kPrime;
  return g;
}

// Generators outlive every caller: entries are never removed, and std::map keeps references
// stable while other entries are added.
const Generator& CachedGenerator(int size, int primitive, int firstRoot, int degree,
                                 const GaloisField* field) {
  static std::mutex mutex;
  static std::map<std::tuple<int, int, int, int>, Generator> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_tuple(size, primitive, firstRoot, degree);
  auto it = cache.find(key);
  if (it == cache.end()) {
    Generator g = field ? BuildBinaryGenerator(*field, firstRoot, degree) : BuildPrimeGenerator(degree);
    it = cache.emplace(key, std::move(g)).first;
  }
  return it->second;
}

}  // namespace

GaloisField::GaloisField(int size, int primitive)
    : size_(size), primitive_(primitive), exp_(static_cast<size_t>(3 * size)), log_(static_cast<size_t>(size)) {
  int x = 1;
  for (int i = 0; i < size - 1; ++i) {
    exp_[static_cast<size_t>(i)] = static_cast<uint8_t>(x);
    log_[static_cast<size_t>(x)] = static_cast<uint8_t>(i);
    x <<= 1;
    if (x & size) x ^= primitive;
  }
  for (int i = size - 1; i < ZeroLog(); ++i)
    exp_[static_cast<size_t>(i)] = exp_[static_cast<size_t>(i - (size - 1))];
}

int GaloisField::Exp(int power) const {
  const int order = size_ - 1;
  int p = power % order;
  if (p < 0) p += order;
  return exp_[static_cast<size_t>(p)];
}

const GaloisField& DataMatrixField() {
  static const GaloisField field(256, 0x12D);
  return field;
}

const GaloisField& QrCodeField() {
  static const GaloisField field(256, 0x11D);
  return field;
}

const GaloisField& MaxiCodeField() {
  static const GaloisField field(64, 0x43);
  return field;
}

bool ReedSolomonEncode(const GaloisField& field, int firstRoot, const int* data, int dataCount,
                       int* check, int checkCount) {
  const int n = field.Size() - 1;
  if (!data || !check || dataCount < 0 || checkCount < 1 || dataCount + checkCount > n)
    return false;
  for (int i = 0; i < dataCount; ++i)
    if (data[i] < 0 || data[i] >= field.Size()) return false;
  const int* g = CachedGenerator(field.Size(), field.Primitive(), firstRoot, checkCount, &field).data();
  const uint8_t* exp = field.ExpTable();
  // Long division of data(x) * x^k by g(x); the remainder is the check words, worked out in
  // place. check has room for k words and k < 256.
  const int last = checkCount - 1;
  std::fill_n(check, checkCount, 0);
  for (int i = 0; i < dataCount; ++i) {
    const int factor = data[i] ^ check[0];
    if (factor == 0) {
      std::copy(check + 1, check + checkCount, check);
      check[last] = 0;
      continue;
    }
    const int lf = field.Log(factor);
    for (int j = 0; j < last; ++j) check[j] = check[j + 1] ^ exp[lf + g[j]];
    check[last] = exp[lf + g[last]];
  }
  return true;
}

bool ReedSolomonSyndromesZero(const GaloisField& field, int firstRoot, const int* codeword,
                              int count, int checkCount) {
  if (!codeword || count < 1 || checkCount < 0) return false;
  for (int i = 0; i < checkCount; ++i) {
    const int root = field.Exp(firstRoot + i);
    int value = 0;  // Horner: the first word is the highest degree
    for (int j = 0; j < count; ++j) value = field.Multiply(value, root) ^ codeword[j];
    if (value != 0) return false;
  }
  return true;
}

bool PrimeFieldEncode929(const int* data, int dataCount, int* check, int checkCount) {
  if (!data || !check || dataCount < 0 || checkCount < 1 || checkCount > kPrimeMaxCheck ||
      dataCount + checkCount > kPrimeMaxCodewords)
    return false;
  for (int i = 0; i < dataCount; ++i)
    if (data[i] < 0 || data[i] >= kPrime) return false;
  // Negated generator: each step adds factor * (929 - g[j]), at most 928 * 928. A word is reduced
  // only where a factor is taken from it and at the end: a word gathers one such product a step,
  // and 928 steps of them stay below 2^32.
  static_assert(static_cast<uint64_t>(kPrimeMaxCodewords) * (kPrime - 1) * (kPrime - 1) + kPrime < (uint64_t{1} << 32));
  const int* g = CachedGenerator(kPrime, 0, 1, checkCount, nullptr).data();
  const int last = checkCount - 1;
  uint32_t remainder[kPrimeMaxCheck];
  std::fill_n(remainder, checkCount, 0u);
  for (int i = 0; i < dataCount; ++i) {
    const uint32_t factor = (static_cast<uint32_t>(data[i]) + remainder[0]) % kPrime;
    for (int j = 0; j < last; ++j) remainder[j] = remainder[j + 1] + factor * static_cast<uint32_t>(g[j]);
    remainder[last] = factor * static_cast<uint32_t>(g[last]);
  }
  // The placed words are the negated remainder, so that the whole codeword divides by g.
  for (int j = 0; j < checkCount; ++j) check[j] = static_cast<int>((kPrime - remainder[j] % kPrime) % kPrime);
  return true;
}

bool PrimeFieldSyndromesZero929(const int* codeword, int count, int checkCount) {
  if (!codeword || count < 1 || checkCount < 0) return false;
  int root = 1;
  for (int i = 0; i < checkCount; ++i) {
    root = root * 3 % kPrime;
    int value = 0;
    for (int j = 0; j < count; ++j) value = (value * root + codeword[j]) % kPrime;
    if (value != 0) return false;
  }
  return true;
}
