// Failures as a print host meets them through the loaded library: the error text outlives the
// thread that printed, an allocation failure anywhere in a print comes back as a failed print
// (never as an exception through the C entry), and a system without fonts is refused before
// anything is drawn.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>

#include "barcode/frontend/barcode.h"
#include "platform/win32.h"
#include "support/run_command.h"
#include "support/test_folders.h"

// Allocation failure on demand: the n-th operator new after arming throws. This program's
// operator new serves the loaded library too. The replacement pairs malloc with free, which the
// compiler, seeing new and free meet after inlining, would take for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_failCountdown{0};
std::atomic<long> g_allocations{0};
std::atomic<bool> g_injected{false};
}  // namespace

void* operator new(std::size_t size) {
  if (g_failCountdown.load(std::memory_order_relaxed) > 0 && g_failCountdown.fetch_sub(1) == 1) {
    g_injected = true;
    throw std::bad_alloc();
  }
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

namespace fs = std::filesystem;

testsupport::TestFolders g_folders("host-failures");

struct Library {
  HMODULE module = LoadLibraryA(QUELLOR_BINARY_DIR "/lib/libbarcode.so");
  BarcodePrintProc print = module ? reinterpret_cast<BarcodePrintProc>(reinterpret_cast<void (*)()>(
                                        GetProcAddress(module, "BarcodePrint")))
                                  : nullptr;
};

Library& TheLibrary() {
  static Library library;
  return library;
}

struct Outcome {
  int result;
  std::string text;
};

Outcome Print(HDC page, const std::string& request) {
  PrintRequestItem item{};
  item.structVersion = 3;
  item.x = 20;
  item.y = 150;
  item.text = request.c_str();
  item.textLength = static_cast<int32_t>(request.size());
  const int result = TheLibrary().print(page, &item);
  return {result, item.errorText ? item.errorText : "(null)"};
}

TEST(HostFailures, ErrorTextOutlivesThePrintingThread) {
  ASSERT_NE(TheLibrary().print, nullptr);
  HDC page = QuellorCreateImageDC(400, 200, 300, 300);
  PrintRequestItem item{};
  const std::string request = "Q=1,d=1";
  item.text = request.c_str();
  item.textLength = static_cast<int32_t>(request.size());
  std::thread([&] { TheLibrary().print(page, &item); }).join();
  ASSERT_NE(item.errorText, nullptr);
  EXPECT_STREQ(item.errorText, "Unknown option 'Q' in command Q=1,d=1\n");

  // Another thread's failure leaves it alone: each thread has its own text.
  PrintRequestItem other{};
  const std::string otherRequest = "C=XYZ,d=1";
  other.text = otherRequest.c_str();
  other.textLength = static_cast<int32_t>(otherRequest.size());
  std::thread([&] { TheLibrary().print(page, &other); }).join();
  ASSERT_NE(other.errorText, nullptr);
  EXPECT_STREQ(other.errorText, "Barcode unknown: XYZ\n");
  EXPECT_STREQ(item.errorText, "Unknown option 'Q' in command Q=1,d=1\n");

  // Many short-lived threads: each text can be read once its thread is gone.
  for (int i = 0; i < 80; ++i) {
    Outcome outcome{};
    const std::string code = "X" + std::to_string(i);
    PrintRequestItem each{};
    const std::string text = "C=" + code + ",d=1";
    each.text = text.c_str();
    each.textLength = static_cast<int32_t>(text.size());
    std::thread([&] { outcome.result = TheLibrary().print(page, &each); }).join();
    EXPECT_EQ(outcome.result, 0);
    ASSERT_NE(each.errorText, nullptr);
    EXPECT_EQ(std::string(each.errorText), "Barcode unknown: " + code + "\n");
  }
  DeleteDC(page);
}

TEST(HostFailures, AllocationFailureAnywhereFailsThePrint) {
  ASSERT_NE(TheLibrary().print, nullptr);
  HDC page = QuellorCreateImageDC(600, 300, 300, 300);
  const std::string request = "C=128,A=1,H=10,d=Quellor 4.1.3";
  // The first print of the process loads texts, defaults and fonts: not measured.
  ASSERT_EQ(Print(page, request).result, 1);
  const long before = g_allocations;
  ASSERT_EQ(Print(page, request).result, 1);
  const long perPrint = g_allocations - before;
  ASSERT_GT(perPrint, 0);

  int outOfMemory = 0;
  for (long n = 1; n <= perPrint; ++n) {
    g_injected = false;
    g_failCountdown = n;
    // A draw cut short leaves its brush or font with the page's objects; what else a cut-short
    // print allocates must be freed (the leak check sees all but those).
    if (__lsan_disable) __lsan_disable();
    const Outcome outcome = Print(page, request);
    if (__lsan_enable) __lsan_enable();
    g_failCountdown = 0;
    if (!g_injected) continue;
    EXPECT_EQ(outcome.result, 0) << "allocation " << n;
    EXPECT_NE(outcome.text, "") << "allocation " << n;
    if (outcome.text == "internal error while printing: out of memory\n") ++outOfMemory;
  }
  EXPECT_GT(outOfMemory, 0);
  // The library works on afterwards.
  const Outcome after = Print(page, request);
  EXPECT_EQ(after.result, 1) << after.text;
  DeleteDC(page);
}

// With no font at all, the symbol is refused before its bars are drawn: the page stays as blank
// as a page on which nothing was printed.
TEST(HostFailures, NoFontRefusesBeforeDrawing) {
  const std::string dir = g_folders.dir();
  {
    std::ofstream conf(dir + "/no-fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig></fontconfig>\n";
  }
  const std::string bcprint = std::string("'") + QUELLOR_BINARY_DIR "/bin/bcprint' --page 60x30 ";
  std::string out;
  const int status = testsupport::RunCommand("FONTCONFIG_FILE='" + dir + "/no-fonts.conf' " + bcprint + "-o '" + dir +
                             "/no-font.png' 'C=128,A=1,H=10,d=NOFONT'",
                         &out);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("-26: No font found for the human-readable text"), std::string::npos) << out;
  std::string blankOut;
  ASSERT_EQ(testsupport::RunCommand(bcprint + "-o '" + dir + "/blank.png' 'C=128,d='", &blankOut), 0) << blankOut;
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytes(dir + "/no-font.png"), bytes(dir + "/blank.png")) << "something was drawn";

  // Without text the symbol needs no font and prints.
  out.clear();
  EXPECT_EQ(testsupport::RunCommand("FONTCONFIG_FILE='" + dir + "/no-fonts.conf' " + bcprint + "-o '" + dir +
                    "/no-text.png' 'C=128,A=0,H=10,d=NOTEXT'",
                &out),
            0)
      << out;
}

}  // namespace
