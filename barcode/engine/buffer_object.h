// Growable zero-terminated byte buffer used for symbol data, texts and run-length strings.
#pragma once

#include <cstdint>

class CBufferObject {
 public:
  CBufferObject();
  explicit CBufferObject(const char* text);
  CBufferObject(const void* bytes, int32_t n);
  CBufferObject(const CBufferObject& other);
  CBufferObject& operator=(const CBufferObject& other);
  virtual ~CBufferObject();

  void Reserve(int32_t n);
  char* GetBuffer(int32_t n);
  void ReleaseBuffer(int32_t n);
  void Assign(const char* text);
  char GetAt(int32_t i);
  void SetAt(int32_t i, char byte);
  void Append(const char* text);
  void Prepend(const char* text);
  CBufferObject Concat(const char* text) const;
  CBufferObject Mid(int32_t start, int32_t count) const;
  void SetLength(int32_t n, char fill);
  bool IsEmpty() const;
  void TrimRight();

  // Read access; never null (an empty text when nothing is stored).
  const char* CStr() const { return data_ ? data_ : ""; }
  int32_t Length() const { return length_; }
  int32_t Capacity() const { return capacity_; }

 private:
  // Short texts stay in the object itself: a print builds a few of them, and each heap block
  // would cost the allocator's code and data on every call.
  static constexpr int32_t kInlineBytes = 64;

  char* data_ = nullptr;  // inline_ or a heap block
  int32_t capacity_ = 0;
  int32_t length_ = 0;
  char inline_[kInlineBytes];
};
