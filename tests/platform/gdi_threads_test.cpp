// GDI used from several threads at once, as hosts that print from worker threads use it: each
// thread has its own DCs, objects may be shared. Meant for the ThreadSanitizer build too
// (make tsan), where a data race fails the run.
#include <atomic>
#include <barrier>
#include <mutex>
#include <thread>
#include <vector>

#include "gdi_test_support.h"

namespace {

constexpr int kThreads = 4;

template <class Body>
void OnThreads(Body body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
  for (std::thread& t : threads) t.join();
}

TEST(GdiConcurrent, MemoryDcsComeAndGoOnEveryThread) {
  std::atomic<int> failures{0};
  OnThreads([&](int t) {
    for (int i = 0; i < 200; ++i) {
      HDC dc = CreateCompatibleDC(nullptr);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, 16 + t, 8);
      HGDIOBJ stock = SelectObject(dc, bitmap);
      if (!stock || !PatBlt(dc, 0, 0, 4, 4, WHITENESS)) ++failures;
      if (i % 2) SelectObject(dc, stock);  // else the bitmap leaves with the DC
      if (!DeleteDC(dc) || !DeleteObject(bitmap)) ++failures;
    }
  });
  EXPECT_EQ(failures.load(), 0);
}

TEST(GdiConcurrent, BitmapsFreedOnAnotherThreadLeaveTheirMemoryThere) {
  // Each thread paints bitmaps white and hands them to the next thread, which frees them: the
  // memory stays with the freeing thread for its next bitmap, which must still start black.
  std::mutex handOver;
  std::vector<std::vector<HBITMAP>> inbox(kThreads);
  std::atomic<int> failures{0};
  OnThreads([&](int t) {
    HDC mem = CreateCompatibleDC(nullptr);
    for (int i = 0; i < 60; ++i) {
      HBITMAP bmp = CreateBitmap(200 + 10 * t, 150, 1, 32, nullptr);
      HGDIOBJ old = SelectObject(mem, bmp);
      if (!old || GetPixel(mem, 199, 149) != RGB(0, 0, 0) || !PatBlt(mem, 0, 0, 300, 150, WHITENESS)) ++failures;
      SelectObject(mem, old);
      std::vector<HBITMAP> mine;
      {
        std::lock_guard<std::mutex> lock(handOver);
        inbox[static_cast<size_t>((t + 1) % kThreads)].push_back(bmp);
        mine.swap(inbox[static_cast<size_t>(t)]);
      }
      for (HBITMAP b : mine)
        if (!DeleteObject(b)) ++failures;
    }
    DeleteDC(mem);
  });
  for (const std::vector<HBITMAP>& left : inbox)
    for (HBITMAP b : left) EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(failures.load(), 0);
}

TEST(GdiConcurrent, SharedObjectsAreSelectedAndDeletedSafely) {
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
  std::atomic<int> failures{0};
  OnThreads([&](int) {
    gdi_test::Page page(120, 40);
    for (int i = 0; i < 100; ++i) {
      HGDIOBJ oldBrush = SelectObject(page, brush);
      HGDIOBJ oldFont = SelectObject(page, font);
      if (!PatBlt(page, 0, 0, 10, 10, PATCOPY) || !TextOutA(page, 12, 0, "Ab1", 3)) ++failures;
      const int saved = SaveDC(page);
      SelectObject(page, oldBrush);
      RestoreDC(page, saved);
      SelectObject(page, oldFont);
      SelectObject(page, oldBrush);
    }
    if (GetPixel(page, 5, 5) != RGB(0, 0, 255)) ++failures;
  });
  EXPECT_EQ(failures.load(), 0);
  // Deleted while selected on every thread, it goes with the last deselection.
  std::atomic<bool> deleted{false};
  std::barrier allSelected(kThreads), deletedNow(kThreads);
  OnThreads([&](int t) {
    gdi_test::Page page(8, 8);
    HGDIOBJ old = SelectObject(page, brush);
    allSelected.arrive_and_wait();
    if (t == 0) deleted = DeleteObject(brush) != FALSE;
    deletedNow.arrive_and_wait();
    SelectObject(page, old);
  });
  EXPECT_TRUE(deleted.load());
  EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_TRUE(DeleteObject(font));
}

}  // namespace
