// Reed-Solomon error correction, shared by every symbology that carries check words: binary
// Galois fields GF(2^m) for Data Matrix, QR Code and MaxiCode, and the prime field 929 of the
// PDF417 family.
#pragma once

#include <cstdint>
#include <vector>

// GF(2^m) arithmetic by log and antilog tables, for fields of at most 256 elements: their
// entries are bytes, so that the tables a symbol's check words go through fill few cache lines.
class GaloisField {
 public:
  GaloisField(int size, int primitive);

  int Size() const { return size_; }
  int Primitive() const { return primitive_; }
  int Multiply(int a, int b) const {
    if (a == 0 || b == 0) return 0;
    return exp_[log_[a] + log_[b]];
  }
  // alpha^power for any int power.
  int Exp(int power) const;
  // Discrete logarithm of a value in 1..size-1.
  int Log(int value) const { return log_[value]; }
  // alpha^i for i in 0 .. 2 * (size - 2): a sum of two logarithms needs no modulo. Past that,
  // from ZeroLog() on, zeros: ZeroLog() stands for the logarithm of 0, so that a sum of a
  // logarithm and it looks up 0.
  const uint8_t* ExpTable() const { return exp_.data(); }
  int ZeroLog() const { return 2 * size_ - 2; }

 private:
  int size_;
  int primitive_;
  std::vector<uint8_t> exp_;  // twice the group order, so that Multiply needs no modulo, then zeros
  std::vector<uint8_t> log_;
};

// GF(256) over x^8 + x^5 + x^3 + x^2 + 1.
const GaloisField& DataMatrixField();
// GF(256) over x^8 + x^4 + x^3 + x^2 + 1.
const GaloisField& QrCodeField();
// GF(64) over x^6 + x + 1.
const GaloisField& MaxiCodeField();

// Check words of a systematic code whose generator has the roots alpha^firstRoot ..
// alpha^(firstRoot + checkCount - 1); check[0] is the first check word to place. Generator
// polynomials are computed once per field, first root and degree; check may not overlap data.
// False, with nothing written, when a count does not fit the field.
bool ReedSolomonEncode(const GaloisField& field, int firstRoot, const int* data, int dataCount,
                       int* check, int checkCount);
// True when every syndrome of the codeword (data words followed by check words) is zero.
bool ReedSolomonSyndromesZero(const GaloisField& field, int firstRoot, const int* codeword,
                              int count, int checkCount);

// PDF417 family: arithmetic modulo 929, generator roots 3^1 .. 3^checkCount; the check words
// are the complemented remainder, as placed in the symbol, check[0] first.
bool PrimeFieldEncode929(const int* data, int dataCount, int* check, int checkCount);
bool PrimeFieldSyndromesZero929(const int* codeword, int count, int checkCount);
