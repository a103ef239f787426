// QR Code data encoding: mode segments, the mixed-mode choice, the version search and the
// final codewords with their Reed-Solomon blocks.
#include <vector>

#include "barcode/engine/engine_errors.h"
#include "barcode/engine/qrcode/qr_code.h"
#include "barcode/engine/qrcode/qr_tables.h"
#include "barcode/engine/reed_solomon.h"

namespace {

// Version groups 1-9, 10-26 and 27-40 share count widths and mixed-mode thresholds.
int VersionGroup(int version) { return version <= 9 ? 0 : (version <= 26 ? 1 : 2); }
// Last version of each group, indexed by VersionGroup. BuildBitStream searches up to this version
// and restarts at the one after it, so the limits here and in VersionGroup must agree.
constexpr int kGroupEnd[3] = {9, 26, 40};

// Rows follow the order of Segment, columns that of VersionGroup.
constexpr int kCountBits[4][3] = {
    {10, 12, 14},  // numeric
    {9, 11, 13},   // alphanumeric
    {8, 16, 16},   // byte
    {8, 10, 12},   // Kanji
};
// The values index kCountBits and kIndicator, and EncodeMixedModes stores them as its states, so
// they must stay 0 to 3 and apart from its undecided state of -1.
enum Segment { kSegNumeric = 0, kSegAlphanumeric = 1, kSegByte = 2, kSegKanji = 3 };
constexpr uint32_t kIndicator[4] = {0x1, 0x2, 0x4, 0x8};

// Thresholds of the mixed-mode choice per version group.
constexpr int kUndecidedAlnumScan[3] = {6, 7, 8};
// Both limits apply to data that starts with digits. In versions 1-9, "123a" starts in byte mode
// because the "a" lies within the first 4 codes, while "1234a" starts in numeric mode and changes
// at the "a".
constexpr int kUndecidedNumericShort[3] = {4, 4, 5};
constexpr int kUndecidedNumericLong[3] = {6, 7, 8};
constexpr int kAlnumToNumeric[3] = {13, 15, 17};
constexpr int kByteToNumeric[3] = {6, 8, 9};
constexpr int kByteToAlnum[3] = {11, 15, 16};

constexpr uint32_t kFnc1First = 0x5;
constexpr uint32_t kFnc1Second = 0x9;

bool IsDigit(int code) { return code >= '0' && code <= '9'; }

// Value of a code in the 45-character set, or -1 outside it. Lower-case letters are outside, so
// they count as byte codes.
int AlphanumericValue(int code) {
  if (IsDigit(code)) return code - '0';
  if (code >= 'A' && code <= 'Z') return code - 'A' + 10;
  switch (code) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
  }
}

// A code up to 255 that the alphanumeric set does not hold.
bool IsByteCode(int code) { return code >= 0 && code <= 255 && AlphanumericValue(code) < 0; }

bool IsSentinel(int r) { return r == CQREncoder::kScanLimit || r == CQREncoder::kScanEnd; }

void WriteHeader(Segment segment, int count, int version, CBitString* bits) {
  // The version matters only through its group, so a finished header stays valid when
  // BuildBitStream raises the version within that group.
  const int width = kCountBits[segment][VersionGroup(version)];
  bits->Append(kIndicator[segment], 4);
  // A count wider than its field cannot fit the group anyway: the stream is too long there.
  bits->Append(static_cast<uint32_t>(count) & ((1u << width) - 1), width);
}

// Codes from start that belong to a set, at most count.
template <typename InSet>
int RunLength(const CIntArray& codes, int start, int count, InSet inSet) {
  // The size check comes before the read, so a count that reaches past the end of the codes is
  // harmless.
  int n = 0;
  const int size = codes.GetSize();
  while (n < count && start + n < size && inSet(codes.GetAt(start + n))) ++n;
  return n;
}

}  // namespace

bool IsQrKanjiCode(int code) {
  // The range test below looks at the pair as one number, so a second byte under 0x40 has to be
  // refused separately. A single byte fails both ranges, which start far above 0xFF.
  if ((code & 0xFF) < 0x40) return false;
  return (code >= 0x8140 && code <= 0x9FFC) || (code >= 0xE040 && code <= 0xEAA4);
}

bool IsQrAlphanumeric(int code) { return AlphanumericValue(code) >= 0; }

int EncodeNumericSegment(const CIntArray& codes, int start, int count, int version,
                         CBitString* bits) {
  const int n = RunLength(codes, start, count, IsDigit);
  WriteHeader(kSegNumeric, n, version, bits);
  int i = 0;
  // Three digits take 10 bits, two left over take 7 and one takes 4: "12345" is written as 123 in
  // 10 bits and 45 in 7.
  for (; i + 3 <= n; i += 3) {
    const int value = (codes.GetAt(start + i) - '0') * 100 + (codes.GetAt(start + i + 1) - '0') * 10 +
                      (codes.GetAt(start + i + 2) - '0');
    bits->Append(static_cast<uint32_t>(value), 10);
  }
  if (n - i == 2) {
    bits->Append(static_cast<uint32_t>((codes.GetAt(start + i) - '0') * 10 + codes.GetAt(start + i + 1) - '0'), 7);
  } else if (n - i == 1) {
    bits->Append(static_cast<uint32_t>(codes.GetAt(start + i) - '0'), 4);
  }
  return start + n;
}

int EncodeAlphanumericSegment(const CIntArray& codes, int start, int count, int version,
                              CBitString* bits, bool fnc1) {
  const int n = RunLength(codes, start, count, IsQrAlphanumeric);
  // The header goes out before the data, so the doubled "%" must be counted first. The return
  // value still counts codes taken, not values written.
  int written = n;
  if (fnc1)
    for (int i = 0; i < n; ++i) written += codes.GetAt(start + i) == '%';
  WriteHeader(kSegAlphanumeric, written, version, bits);
  // The values in order, a doubled "%" as two; pairs as 45 x first + second, a single at the end.
  int pending = -1;
  // Holds one value back until its partner arrives. With fnc1 set, "A%" becomes the values 10, 38,
  // 38: the first two give 10 * 45 + 38 = 488 in 11 bits and the last 38 goes alone in 6 bits.
  auto put = [&](int value) {
    if (pending < 0) {
      pending = value;
      return;
    }
    bits->Append(static_cast<uint32_t>(pending * 45 + value), 11);
    pending = -1;
  };
  for (int i = 0; i < n; ++i) {
    const int code = codes.GetAt(start + i);
    put(AlphanumericValue(code));
    if (fnc1 && code == '%') put(AlphanumericValue(code));
  }
  if (pending >= 0) bits->Append(static_cast<uint32_t>(pending), 6);
  return start + n;
}

int EncodeByteSegment(const CIntArray& codes, int start, int count, int version, CBitString* bits) {
  const int size = codes.GetSize();
  const int end = start + count < size ? start + count : size;
  // A paired Shift JIS code keeps both of its bytes: the count is of bytes.
  int bytes = 0;
  // The count must be known before the header is written, hence two passes over the same codes.
  for (int i = start; i < end; ++i) bytes += codes.GetAt(i) > 0xFF ? 2 : 1;
  WriteHeader(kSegByte, bytes, version, bits);
  for (int i = start; i < end; ++i) {
    const int code = codes.GetAt(i);
    if (code > 0xFF) bits->Append(static_cast<uint32_t>(code >> 8) & 0xFF, 8);
    bits->Append(static_cast<uint32_t>(code) & 0xFF, 8);
  }
  return end;
}

int EncodeKanjiSegment(const CIntArray& codes, int start, int count, int version,
                       CBitString* bits) {
  const int n = RunLength(codes, start, count, IsQrKanjiCode);
  WriteHeader(kSegKanji, n, version, bits);
  for (int i = 0; i < n; ++i) {
    const int code = codes.GetAt(start + i);
    // Closes the gap between the two ranges so that the result fits 13 bits. 0xE040 becomes
    // 0x1F00, which packs to 0x1F * 0xC0 + 0 = 5952, and the highest code, 0xEAA4, gives 7972,
    // below 8192.
    const int shifted = code <= 0x9FFC ? code - 0x8140 : code - 0xC140;
    bits->Append(static_cast<uint32_t>((shifted >> 8) * 0xC0 + (shifted & 0xFF)), 13);
  }
  return start + n;
}

bool ComputeQrEcc(const int* data, int dataCount, int* check, int checkCount) {
  return ReedSolomonEncode(QrCodeField(), 0, data, dataCount, check, checkCount);
}

// Looks ahead without moving: answers the first code outside the set, kScanLimit when limit codes
// in a row belong to it, or kScanEnd when the data ends sooner. Exactly limit codes up to the end
// of the data still answer kScanLimit.
int CQREncoder::ScanRun(const CIntArray& codes, int start, int limit, bool alphanumeric) const {
  const int size = codes.GetSize();
  for (int i = 0; i < limit; ++i) {
    if (start + i >= size) return kScanEnd;
    const int code = codes.GetAt(start + i);
    if (!(alphanumeric ? IsQrAlphanumeric(code) : IsDigit(code))) return code;
  }
  return kScanLimit;
}

// Works in two passes: the first gives each code a mode by looking ahead, the second writes each
// run of equal modes as one segment. The thresholds and count widths depend on the version group,
// so the result holds for that group only. Empty data writes no segment.
int CQREncoder::EncodeMixedModes(const CIntArray& codes, CBitString* bits) {
  enum State { kUndecided = -1 };
  const int g = VersionGroup(m_version);
  const int n = codes.GetSize();
  std::vector<int> modes(static_cast<size_t>(n));
  int state = kUndecided;
  for (int i = 0; i < n; ++i) {
    const int c = codes.GetAt(i);
    if (state == kUndecided) {
      if (IsQrKanjiCode(c)) {
        state = kSegKanji;
      } else if (IsByteCode(c)) {
        state = kSegByte;
      } else if (!IsDigit(c)) {
        // A byte code close ahead makes byte mode the better start, saving a second header. A
        // Kanji pair ahead is above 0xFF and does not count as one.
        const int r = ScanRun(codes, i, kUndecidedAlnumScan[g], true);
        state = (!IsSentinel(r) && r <= 0xFF) ? kSegByte : kSegAlphanumeric;
      } else {
        const int r = ScanRun(codes, i, kUndecidedNumericShort[g], false);
        if (!IsSentinel(r) && IsByteCode(r)) {
          state = kSegByte;
        } else {
          // Here no byte code is near. In versions 1-9, "12AB" starts alphanumeric because "A"
          // comes within 6 codes, while "123456A" starts numeric.
          const int r2 = ScanRun(codes, i, kUndecidedNumericLong[g], false);
          state = (!IsSentinel(r2) && IsQrAlphanumeric(r2)) ? kSegAlphanumeric : kSegNumeric;
        }
      }
    }
    // The mode is stored before the next code is examined: the switch below sets the state for
    // code i + 1, not for this one.
    modes[static_cast<size_t>(i)] = state;
    if (i + 1 >= n) break;
    const int next = codes.GetAt(i + 1);
    switch (state) {
      case kSegAlphanumeric:
        // Codes that this mode cannot hold force a change at once. Digits fit it, so they change
        // the mode only in a long run: 13 of them in versions 1-9, while 12 stay alphanumeric.
        if (IsQrKanjiCode(next)) state = kSegKanji;
        else if (IsByteCode(next)) state = kSegByte;
        else if (ScanRun(codes, i + 1, kAlnumToNumeric[g], false) == kScanLimit) state = kSegNumeric;
        break;
      case kSegByte:
        // Byte mode also holds digits and letters, so it is left only for a run long enough to
        // repay a new header. In versions 1-9, "a12345b" stays in bytes throughout, while the six
        // digits of "a123456b" become numeric.
        if (IsQrKanjiCode(next)) {
          state = kSegKanji;
        } else {
          if (ScanRun(codes, i + 1, kByteToNumeric[g], false) == kScanLimit) state = kSegNumeric;
          if (ScanRun(codes, i + 1, kByteToAlnum[g], true) == kScanLimit) state = kSegAlphanumeric;
        }
        break;
      case kSegNumeric:
        // Numeric mode holds digits alone, so any other code ends it without a threshold.
        if (IsQrKanjiCode(next)) state = kSegKanji;
        else if (IsByteCode(next)) state = kSegByte;
        else if (IsQrAlphanumeric(next) && !IsDigit(next)) state = kSegAlphanumeric;
        break;
      default:  // Kanji
        // Each Kanji code leads back to the undecided state, so the next code is judged afresh.
        // Neighbouring Kanji codes get the same mode again and still form one segment below.
        state = kUndecided;
        break;
    }
  }

  for (int start = 0; start < n;) {
    int end = start + 1;
    while (end < n && modes[static_cast<size_t>(end)] == modes[static_cast<size_t>(start)]) ++end;
    const int count = end - start;
    int reached = end;
    switch (modes[static_cast<size_t>(start)]) {
      case kSegNumeric: reached = EncodeNumericSegment(codes, start, count, m_version, bits); break;
      case kSegAlphanumeric:
        reached = EncodeAlphanumericSegment(codes, start, count, m_version, bits, HasFnc1());
        break;
      case kSegByte: reached = EncodeByteSegment(codes, start, count, m_version, bits); break;
      default: reached = EncodeKanjiSegment(codes, start, count, m_version, bits); break;
    }
    if (reached != end) return kErrEncoding;  // cannot happen: every mode holds its codes
    start = end;
  }
  return 0;
}

int CQREncoder::EncodeSingleMode(const CIntArray& codes, CBitString* bits) {
  const int n = codes.GetSize();
  int reached = n;
  switch (m_mode) {
    case kQrNumeric: reached = EncodeNumericSegment(codes, 0, n, m_version, bits); break;
    case kQrAlphanumeric: reached = EncodeAlphanumericSegment(codes, 0, n, m_version, bits, HasFnc1()); break;
    case kQrKanji: reached = EncodeKanjiSegment(codes, 0, n, m_version, bits); break;
    // Only byte mode arrives here: BuildBitStream has checked the range and sends the mixed mode
    // elsewhere.
    default: reached = EncodeByteSegment(codes, 0, n, m_version, bits); break;
  }
  // A character outside the mode's set would silently cut the data: refuse it instead.
  return reached == n ? 0 : kErrEncoding;
}

// Treats m_version as the smallest version allowed and raises it to the first one that holds the
// stream. On success the stream is a whole number of bytes, which MakeCodewords relies on.
int CQREncoder::BuildBitStream(const CIntArray& codes, CBitString* bits) {
  if (m_mode < kQrAlphanumeric || m_mode > kQrMixed) return kErrQrMode;
  if (m_level < kQrLevelL || m_level > kQrLevelH) return kErrQrLevel;
  if (m_version < qrtables::kMinVersion) m_version = qrtables::kMinVersion;
  if (m_version > qrtables::kMaxVersion) return kErrQrVersion;
  // One pass for each version group, since the stream must be encoded again when the count widths
  // change. Within a group its length is fixed and only the capacity grows.
  for (;;) {
    bits->Clear();
    if (m_fnc1 == 1) {
      bits->Append(kFnc1First, 4);
    } else if (m_fnc1 == 2) {
      bits->Append(kFnc1Second, 4);
      bits->Append(static_cast<uint32_t>(m_applicationIndicator) & 0xFF, 8);
    }
    const int r = m_mode == kQrMixed ? EncodeMixedModes(codes, bits) : EncodeSingleMode(codes, bits);
    // Returned without trying larger versions, because the set of codes a mode can hold is the
    // same in all of them.
    if (r != 0) return r;
    const int groupEnd = kGroupEnd[VersionGroup(m_version)];
    if (!bits->Failed()) {
      // Rounds up to whole bytes: 41 bits need 6 codewords.
      const int needed = (bits->Length() + 7) / 8;
      for (int v = m_version; v <= groupEnd; ++v) {
        if (qrtables::DataCodewords(v, m_level) >= needed) {
          m_version = v;
          const int room = qrtables::DataCodewords(v, m_level) * 8 - bits->Length();
          // The terminator is four zero bits, or fewer when less room is left. 41 bits become 45
          // and are then filled to 48; with 2 bits of room only 2 are added and the stream is
          // full.
          if (room > 0) bits->Append(0, room < 4 ? room : 4);
          if (bits->Length() % 8 != 0) bits->Append(0, 8 - bits->Length() % 8);
          return bits->Failed() ? kErrDataTooLong : 0;
        }
      }
    }
    if (groupEnd == qrtables::kMaxVersion) return kErrDataTooLong;
    m_version = groupEnd + 1;
  }
}

// Needs the version and level that BuildBitStream settled, as they fix the capacity and the block
// layout.
int CQREncoder::MakeCodewords(const CBitString& bits) {
  const int dataCount = qrtables::DataCodewords(m_version, m_level);
  const int total = qrtables::kTotalCodewords[m_version - 1];
  std::vector<int> data(static_cast<size_t>(dataCount));
  const int streamBytes = bits.Length() / 8;
  if (streamBytes > dataCount) return kErrDataTooLong;
  // Unused places take 236 and 17 in turn, starting with 236 wherever the stream ends: three free
  // places get 236, 17, 236.
  for (int i = 0; i < dataCount; ++i) {
    if (i < streamBytes) data[static_cast<size_t>(i)] = static_cast<int>(bits.Read(i * 8, 8));
    else data[static_cast<size_t>(i)] = ((i - streamBytes) % 2 == 0) ? 236 : 17;
  }

  // Blocks in order: the first group's, then the second's.
  const qrtables::BlockLayout& layout = qrtables::kBlocks[m_version - 1][m_level];
  struct Block {
    int dataStart, dataCount, checkCount;
    std::vector<int> check;
  };
  std::vector<Block> blocks;
  int position = 0;
  // The blocks cut the data into consecutive stretches, with position as the start of the next. A
  // group with a count of 0 adds none.
  for (const qrtables::BlockGroup* group : {&layout.first, &layout.second}) {
    for (int b = 0; b < group->count; ++b) {
      Block block{position, group->data, group->total - group->data, {}};
      block.check.resize(static_cast<size_t>(block.checkCount));
      if (!ComputeQrEcc(data.data() + position, block.dataCount, block.check.data(),
                        block.checkCount))
        return kErrEncoding;
      position += group->data;
      blocks.push_back(std::move(block));
    }
  }

  // Emptied first, so that encoding again with the same object does not append to the earlier
  // codewords.
  if (!m_codewords.SetSize(0, 0)) return kErrDataTooLong;
  int longestData = 0, longestCheck = 0;
  for (const Block& b : blocks) {
    longestData = b.dataCount > longestData ? b.dataCount : longestData;
    longestCheck = b.checkCount > longestCheck ? b.checkCount : longestCheck;
  }
  // Interleaves the blocks: the first codeword of each, then the second of each. Shorter blocks
  // drop out at the end, so blocks a of 2 and b of 3 give a0 b0 a1 b1 b2.
  for (int i = 0; i < longestData; ++i) {
    for (const Block& b : blocks)
      if (i < b.dataCount) m_codewords.Add(data[static_cast<size_t>(b.dataStart + i)]);
  }
  for (int i = 0; i < longestCheck; ++i) {
    for (const Block& b : blocks)
      if (i < b.checkCount) m_codewords.Add(b.check[static_cast<size_t>(i)]);
  }
  // The codewords must fill the symbol exactly; this also catches block and total tables that
  // disagree.
  if (m_codewords.Failed() || m_codewords.GetSize() != total) return kErrDataTooLong;
  return 0;
}

// Afterwards m_version holds the version chosen, which can be above the one requested. m_modules
// changes only on success, so after an error it still has its earlier value.
int CQREncoder::Encode(const CIntArray& codes, int requestedVersion) {
  m_version = requestedVersion;
  CBitString bits;
  m_result = BuildBitStream(codes, &bits);
  if (m_result == 0) m_result = MakeCodewords(bits);
  if (m_result == 0) m_modules = qrtables::Modules(m_version);
  return m_result;
}
