#include "barcode/engine/buffer_object.h"

#include <cstdlib>
#include <cstring>
#include <new>

CBufferObject::CBufferObject() = default;

CBufferObject::CBufferObject(const char* text) { Assign(text); }

CBufferObject::CBufferObject(const void* bytes, int32_t n) {
  if (n < 0) n = 0;
  Reserve(n + 1);
  if (n > 0) std::memcpy(data_, bytes, static_cast<size_t>(n));
  data_[n] = 0;
  length_ = n;
}

CBufferObject::CBufferObject(const CBufferObject& other) {
  Reserve(other.length_ + 1);
  if (other.length_ > 0) std::memcpy(data_, other.data_, static_cast<size_t>(other.length_));
  data_[other.length_] = 0;
  length_ = other.length_;
}

CBufferObject& CBufferObject::operator=(const CBufferObject& other) {
  if (this != &other) {
    Reserve(other.length_ + 1);
    if (other.length_ > 0) std::memmove(data_, other.data_, static_cast<size_t>(other.length_));
    data_[other.length_] = 0;
    length_ = other.length_;
  }
  return *this;
}

CBufferObject::~CBufferObject() {
  if (data_ != inline_) std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
}

// The storage is cleared as it is taken, so that GetAt past the length never reads
// uninitialised bytes.
void CBufferObject::Reserve(int32_t n) {
  if (!data_) {
    int32_t size = n > 20 ? n : 20;
    if (size <= kInlineBytes) {
      std::memset(inline_, 0, static_cast<size_t>(size));
      data_ = inline_;
    } else {
      data_ = static_cast<char*>(std::calloc(static_cast<size_t>(size), 1));
      if (!data_) throw std::bad_alloc();
    }
    capacity_ = size;
    return;
  }
  if (capacity_ >= n) return;
  const size_t size = static_cast<size_t>(n) + 20;
  char* grown = nullptr;
  if (data_ == inline_ && size <= static_cast<size_t>(kInlineBytes)) {
    grown = inline_;
  } else if (data_ == inline_) {
    grown = static_cast<char*>(std::malloc(size));
    if (!grown) throw std::bad_alloc();
    std::memcpy(grown, inline_, static_cast<size_t>(capacity_));
  } else {
    grown = static_cast<char*>(std::realloc(data_, size));
    if (!grown) throw std::bad_alloc();
  }
  std::memset(grown + capacity_, 0, size - static_cast<size_t>(capacity_));
  data_ = grown;
  capacity_ = static_cast<int32_t>(size);
}

char* CBufferObject::GetBuffer(int32_t n) {
  Reserve(n);
  return data_;
}

void CBufferObject::ReleaseBuffer(int32_t n) {
  if (n >= 0) {
    Reserve(n + 1);
    length_ = n;
  } else {
    length_ = data_ ? static_cast<int32_t>(strnlen(data_, static_cast<size_t>(capacity_))) : 0;
  }
}

void CBufferObject::Assign(const char* text) {
  if (!text) text = "";
  int32_t n = static_cast<int32_t>(std::strlen(text));
  if (data_ && text >= data_ && text < data_ + capacity_) {
    // Assigning a piece of ourselves: the storage may move while growing.
    std::memmove(data_, text, static_cast<size_t>(n) + 1);
    length_ = n;
    return;
  }
  Reserve(n + 1);
  std::memcpy(data_, text, static_cast<size_t>(n) + 1);
  length_ = n;
}

char CBufferObject::GetAt(int32_t i) {
  if (i < 0) return 0;
  Reserve(i + 1);
  return data_[i];
}

void CBufferObject::SetAt(int32_t i, char byte) {
  if (i < 0 || i > length_) return;
  if (i < length_) {
    data_[i] = byte;
    return;
  }
  Reserve(i + 2);
  data_[i] = byte;
  data_[i + 1] = 0;
  length_ = i + 1;
}

void CBufferObject::Append(const char* text) {
  if (!text) return;
  CBufferObject copy(text);  // text may point into this buffer
  int32_t n = copy.length_;
  Reserve(length_ + n + 1);
  std::memcpy(data_ + length_, copy.CStr(), static_cast<size_t>(n) + 1);
  length_ += n;
}

void CBufferObject::Prepend(const char* text) {
  if (!text) return;
  CBufferObject copy(text);
  int32_t n = copy.length_;
  Reserve(length_ + n + 1);
  std::memmove(data_ + n, data_, static_cast<size_t>(length_) + 1);
  std::memcpy(data_, copy.CStr(), static_cast<size_t>(n));
  length_ += n;
}

CBufferObject CBufferObject::Concat(const char* text) const {
  CBufferObject result(*this);
  result.Append(text);
  return result;
}

CBufferObject CBufferObject::Mid(int32_t start, int32_t count) const {
  if (start < 0 || start >= length_ || count <= 0) return CBufferObject("");
  int32_t n = count < length_ - start ? count : length_ - start;
  const char* from = data_ + start;
  int32_t stop = static_cast<int32_t>(strnlen(from, static_cast<size_t>(n)));
  return CBufferObject(from, stop);
}

void CBufferObject::SetLength(int32_t n, char fill) {
  if (n < 0) n = 0;
  if (length_ > n) {
    data_[n] = 0;
    length_ = n;
    return;
  }
  while (length_ < n) SetAt(length_, fill);
  if (!data_) Reserve(1);
}

bool CBufferObject::IsEmpty() const { return !data_ || length_ == 0; }

void CBufferObject::TrimRight() {
  while (length_ >= 1) {
    char last = data_[length_ - 1];
    if (last != ' ' && last != '\n' && last != '\t') break;
    data_[length_ - 1] = 0;
    --length_;
  }
}
