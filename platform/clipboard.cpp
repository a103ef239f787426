// The clipboard: one CF_BITMAP at a time, kept as a 1-bit BMP file so that other processes
// (and the Qt programs, which offer it to the desktop) can take it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys_internal.h"
#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/user.h"

using namespace quellor::sys;

namespace {

// Bitmaps larger than this are refused on both sides (a damaged or hostile file).
constexpr int64_t kMaxPixels = int64_t{1} << 28;

// Guards the four g_ variables below. The clipboard calls hold it during their file work too, and
// it is not recursive, so they must not call one another.
std::mutex g_mutex;
bool g_open = false;
// Meaningful only while g_open is true: the clipboard belongs to the thread that opened it, not to
// the whole process.
std::thread::id g_owner;
// Holds the lock between processes while the clipboard is open; -1 when there is none.
int g_lockFd = -1;
HBITMAP g_given = nullptr;  // the last bitmap GetClipboardData handed out
// Per thread, so that the pointer QuellorClipboardPath returns is not changed by other threads; it
// lasts until the same thread's next call.
thread_local std::string t_path;

void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xff));
  out->push_back(static_cast<char>(v >> 8));
}

// Low byte first, as BMP files store their numbers, whatever the byte order of the machine.
void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}

uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

// The caller must hold g_mutex. After this, a handle from an earlier GetClipboardData is dead.
void ReleaseGiven() {
  if (g_given) {
    DeleteObject(g_given);
    g_given = nullptr;
  }
}

// The bitmap's pixels as 1-bit rows (GDI stride); a colour bitmap turns white where it is light.
bool BitmapRows(HBITMAP bitmap, int* width, int* height, std::vector<uint8_t>* rows, int* stride) {
  BITMAP bm;
  std::memset(&bm, 0, sizeof bm);
  if (GetObjectA(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return false;
  // Multiplied in 64 bits, as two large int sides would overflow before the comparison.
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || int64_t{bm.bmWidth} * bm.bmHeight > kMaxPixels) return false;
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  std::vector<uint8_t> bits(static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(bm.bmHeight));
  if (GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data()) != static_cast<LONG>(bits.size())) return false;
  if (bm.bmBitsPixel == 1) {
    *rows = std::move(bits);
    *stride = bm.bmWidthBytes;
    return true;
  }
  // Only 1-bit and 32-bit bitmaps are taken; other depths fail.
  if (bm.bmBitsPixel != 32) return false;
  *stride = ((bm.bmWidth + 15) / 16) * 2;
  // Rows are padded to 16 bits: a width of 17 gives (32 / 16) * 2 = 4 bytes. Starting from all
  // zero, black, the loop only has to set the light pixels.
  rows->assign(static_cast<size_t>(*stride) * static_cast<size_t>(bm.bmHeight), 0);
  for (int y = 0; y < bm.bmHeight; ++y) {
    const uint8_t* src = bits.data() + static_cast<size_t>(y) * static_cast<size_t>(bm.bmWidthBytes);
    for (int x = 0; x < bm.bmWidth; ++x) {
      const uint8_t* px = src + 4 * x;
      // The bytes lie in the order blue, green, red. Pure green gives 255 * 587 / 1000 = 149 and
      // turns white; pure red gives 76 and stays black.
      int light = (px[0] * 114 + px[1] * 587 + px[2] * 299) / 1000;
      // The leftmost pixel is the highest bit: x = 10 goes to byte 1, bit 0x80 >> 2 = 0x20.
      if (light >= 128) (*rows)[static_cast<size_t>(y) * static_cast<size_t>(*stride) + static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return true;
}

}  // namespace

// The environment is read anew at each call, and an empty variable counts as not set. The user id
// in the last choice keeps users who share /tmp apart.
const char* QuellorClipboardPath(void) {
  const char* env = std::getenv("QUELLOR_CLIPBOARD");
  if (env && *env) {
    t_path = env;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    t_path = std::string(runtime) + "/quellor-clipboard.bmp";
  } else {
    t_path = "/tmp/quellor-clipboard-" + std::to_string(::getuid()) + ".bmp";
  }
  return t_path.c_str();
}

// Writes 1-bit rows, top row first and a set bit white, as a BMP file. stride may be larger than
// the width needs; the surplus bytes are not written.
bool QuellorWriteMonoBmp(const char* path, int width, int height, const uint8_t* rows, int stride) {
  if (!path || width <= 0 || height <= 0 || !rows || int64_t{width} * height > kMaxPixels || stride < (width + 7) / 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // BMP rows are padded to 4 bytes: a width of 33 gives (64 / 32) * 4 = 8.
  const uint32_t rowBytes = static_cast<uint32_t>(((width + 31) / 32) * 4);
  // Fits 32 bits: the pixel limit allows at most 2^28 rows, one pixel wide, of 4 bytes each, which
  // is 2^30 bytes.
  const uint32_t imageSize = rowBytes * static_cast<uint32_t>(height);
  // File header, info header and a palette of two 4-byte colours: the pixels start at byte 62.
  const uint32_t offset = 14 + 40 + 8;
  std::string out;
  out.reserve(offset + imageSize);
  out += "BM";
  Put32(&out, offset + imageSize);
  Put32(&out, 0);
  Put32(&out, offset);
  Put32(&out, 40);
  Put32(&out, static_cast<uint32_t>(width));
  Put32(&out, static_cast<uint32_t>(height));  // positive: rows bottom-up
  Put16(&out, 1);
  Put16(&out, 1);
  Put32(&out, 0);  // BI_RGB
  Put32(&out, imageSize);
  Put32(&out, 0);
  Put32(&out, 0);
  Put32(&out, 2);
  Put32(&out, 2);
  Put32(&out, 0x00000000);  // index 0: black
  Put32(&out, 0x00FFFFFF);  // index 1: white
  const int usedBytes = (width + 7) / 8;
  // Keeps the used bits of the last byte: a width of 10 shifts by 6 and gives 0xC0. For a width of
  // 16 the outer % 8 turns a shift of 8, which would clear the whole byte, into 0.
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = rows + static_cast<size_t>(y) * static_cast<size_t>(stride);
    std::string line(rowBytes, '\0');
    std::memcpy(line.data(), row, static_cast<size_t>(usedBytes));
    line[static_cast<size_t>(usedBytes - 1)] = static_cast<char>(row[usedBytes - 1] & lastMask);
    out += line;
  }
  // The default file lies in /tmp when there is no runtime folder: a link planted there must
  // not redirect the write to another file. A clipboard needs a whole file, not one that
  // outlives a power cut: no sync, which would cost more than the print.
  return WriteFileAtomic(path, out, false, Durability::Volatile);
}

// Reads more than QuellorWriteMonoBmp writes: rows in either order and either palette order. The
// rows come back top first, a set bit white, padded to 16 bits. The outputs are changed only after
// every check has passed.
bool QuellorReadMonoBmp(const char* path, int* width, int* height, std::vector<uint8_t>* rows) {
  std::string data;
  if (!path || !width || !height || !rows || !ReadWholeFile(path, &data)) return false;
  auto fail = [] {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  };
  // With 54 bytes present, the header fields read below, which end at byte 34, all lie inside the
  // data.
  if (data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M') return fail();
  const uint32_t offset = Get32(data, 10);
  const uint32_t headerSize = Get32(data, 14);
  // Added in 64 bits, so that a huge header size cannot wrap round and pass.
  if (headerSize < 40 || 14 + static_cast<uint64_t>(headerSize) > data.size()) return fail();
  const int32_t w = static_cast<int32_t>(Get32(data, 18));
  const int32_t hRaw = static_cast<int32_t>(Get32(data, 22));
  const uint16_t bpp = Get16(data, 28);
  const uint32_t compression = Get32(data, 30);
  // INT32_MIN is refused because its negation, needed for a top-down file, does not fit an
  // int32_t.
  if (Get16(data, 26) != 1 || bpp != 1 || compression != 0 || w <= 0 || hRaw == 0 || hRaw == INT32_MIN) return fail();
  const bool topDown = hRaw < 0;
  const int32_t h = topDown ? -hRaw : hRaw;
  if (int64_t{w} * h > kMaxPixels) return fail();
  // Palette order decides which bit is white.
  bool oneIsWhite = true;
  const size_t palette = 14 + headerSize;
  // The palette is used only if both colours lie before the pixels and inside the file; otherwise
  // a set bit counts as white.
  if (palette + 8 <= offset && palette + 8 <= data.size()) {
    auto lum = [&](size_t at) {
      return static_cast<uint8_t>(data[at]) + static_cast<uint8_t>(data[at + 1]) + static_cast<uint8_t>(data[at + 2]);
    };
    oneIsWhite = lum(palette + 4) >= lum(palette);
  }
  const size_t rowBytes = static_cast<size_t>(((w + 31) / 32) * 4);
  // The offset is compared first, as the subtraction would wrap if it lay past the end.
  if (offset > data.size() || data.size() - offset < rowBytes * static_cast<size_t>(h)) return fail();
  // CreateBitmap takes rows padded to 16 bits, the file has them padded to 32: a width of 10 takes
  // 2 bytes here and 4 in the file.
  const size_t stride = static_cast<size_t>(((w + 15) / 16) * 2);
  const size_t usedBytes = static_cast<size_t>((w + 7) / 8);
  rows->assign(stride * static_cast<size_t>(h), 0);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t fileRow = topDown ? y : h - 1 - y;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(data.data()) + offset + rowBytes * static_cast<size_t>(fileRow);
    uint8_t* dst = rows->data() + stride * static_cast<size_t>(y);
    for (size_t i = 0; i < usedBytes; ++i) dst[i] = oneIsWhite ? src[i] : static_cast<uint8_t>(~src[i]);
    // Must follow the copy, since inverting a row also turns its zero padding bits into ones.
    if (w % 8) dst[usedBytes - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
  }
  *width = w;
  *height = h;
  return true;
}

// Opening again on the owning thread succeeds but is not counted: a single CloseClipboard ends it.
// Another thread or process is refused at once and does not wait.
BOOL WINAPI OpenClipboard(HWND) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (g_open) {
    if (g_owner == std::this_thread::get_id()) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Another process holding the clipboard keeps this one out, as on Windows.
  std::string lockPath = std::string(QuellorClipboardPath()) + ".lock";
  // If the lock file cannot be opened, fd stays -1 and the clipboard opens all the same, then shut
  // only to this process's other threads.
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_lockFd = fd;
  g_open = true;
  g_owner = std::this_thread::get_id();
  return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_open || g_owner != std::this_thread::get_id()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  // Closing the descriptor gives up the lock; the lock file itself stays for the next open.
  if (g_lockFd >= 0) ::close(g_lockFd);
  g_lockFd = -1;
  g_open = false;
  return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_open || g_owner != std::this_thread::get_id()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  ReleaseGiven();
  const char* path = QuellorClipboardPath();
  // A missing file is no error: the clipboard was empty already.
  if (::unlink(path) != 0 && errno != ENOENT) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

// On success the bitmap is stored in the file and deleted, so the returned handle only signals
// success and must not be used again. On failure the caller still owns it.
HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_open || g_owner != std::this_thread::get_id()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (uFormat != CF_BITMAP || !hMem) {  // delayed rendering (NULL) is not offered
    SetLastError(uFormat != CF_BITMAP ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP bitmap = static_cast<HBITMAP>(hMem);
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> rows;
  if (!BitmapRows(bitmap, &width, &height, &rows, &stride)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!QuellorWriteMonoBmp(QuellorClipboardPath(), width, height, rows.data(), stride)) return nullptr;
  // The clipboard owns the bitmap from now on.
  if (bitmap == g_given) g_given = nullptr;
  DeleteObject(bitmap);
  return hMem;
}

// Each call reads the file afresh and makes a new bitmap, which stays the clipboard's: it lives
// until the next successful read here or EmptyClipboard, and the caller must not delete it.
HANDLE WINAPI GetClipboardData(UINT uFormat) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_open || g_owner != std::this_thread::get_id()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (uFormat != CF_BITMAP) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  int width = 0, height = 0;
  std::vector<uint8_t> rows;
  // Read before the old bitmap is released, so that a failed read leaves the earlier handle
  // usable.
  if (!QuellorReadMonoBmp(QuellorClipboardPath(), &width, &height, &rows)) return nullptr;
  ReleaseGiven();
  g_given = CreateBitmap(width, height, 1, 1, rows.data());
  if (!g_given) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return g_given;
}

// Needs no open clipboard and takes no lock. It looks only at the two signature bytes, so
// GetClipboardData can still fail on a damaged file.
BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  if (format != CF_BITMAP) return FALSE;
  struct stat st;
  // Saved and put back, so that asking about an empty clipboard does not disturb the caller's last
  // error.
  const DWORD lastError = GetLastError();
  const int fd = OpenRegularFile(QuellorClipboardPath(), &st);
  SetLastError(lastError);
  if (fd < 0) return FALSE;
  char head[2] = {};
  bool ok = ::read(fd, head, 2) == 2 && head[0] == 'B' && head[1] == 'M';
  ::close(fd);
  return ok ? TRUE : FALSE;
}
