// Pixel memory of bitmaps. A clipboard print makes and frees a bitmap of a few hundred KB
// each time: the C library hands blocks that large to the system (mmap) and takes them back,
// so every print would pay for fresh pages again. Each thread keeps the memory of its last
// freed bitmap and gives it to its next one.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/gdi_internal.h"

namespace quellor::gdi {
namespace {

// Larger blocks go back at once: a thread should not sit on the memory of a poster.
constexpr size_t kMaxKeptBytes = size_t{16} << 20;

// Plain values, so that they can still be read after the thread's destructors have run.
thread_local void* t_kept = nullptr;
thread_local size_t t_keptBytes = 0;
thread_local bool t_ended = false;

struct KeptMemory {
  ~KeptMemory() {
    std::free(t_kept);
    t_kept = nullptr;
    t_keptBytes = 0;
    t_ended = true;
  }
};
thread_local KeptMemory t_keeper;

struct Block {
  void* data;
  size_t bytes;
};

cairo_user_data_key_t g_blockKey;

// Called when cairo lets go of the surface, in whichever thread that is.
void GiveBack(void* p) {
  auto* block = static_cast<Block*>(p);
  if (t_ended || block->bytes > kMaxKeptBytes || block->bytes <= t_keptBytes) {
    std::free(block->data);
  } else {
    (void)&t_keeper;  // its destructor frees what is kept when the thread ends
    std::free(t_kept);
    t_kept = block->data;
    t_keptBytes = block->bytes;
  }
  delete block;
}

void* TakeMemory(size_t bytes) {
  // The kept block serves unless it is far larger than asked for.
  if (t_kept && t_keptBytes >= bytes && t_keptBytes / 4 <= bytes) {
    void* p = t_kept;
    t_kept = nullptr;
    t_keptBytes = 0;
    return p;
  }
  return std::malloc(bytes);
}

}  // namespace

cairo_surface_t* NewPixelSurface(int width, int height) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  if (stride <= 0 || width <= 0 || height <= 0) return nullptr;
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  auto* block = new (std::nothrow) Block{nullptr, bytes};
  if (!block) return nullptr;
  block->data = TakeMemory(bytes);
  if (!block->data) {
    delete block;
    return nullptr;
  }
  std::memset(block->data, 0, bytes);
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(block->data), CAIRO_FORMAT_RGB24, width, height,
                                          stride);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &g_blockKey, block, GiveBack) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    std::free(block->data);
    delete block;
    return nullptr;
  }
  return s;
}

}  // namespace quellor::gdi
