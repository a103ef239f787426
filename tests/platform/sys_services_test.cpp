// Last error and its text, message boxes, threads, time, process end and modules.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "platform/win32/kernel.h"
#include "platform/win32/user.h"
#include "sys_fixture.h"

namespace {

// Checks the parts of the Win32 layer around the process: the last error and FormatMessageA,
// message boxes, threads and clocks, ExitProcess and module loading. SystemText and FromString
// wrap the two sources of message text and return exactly the characters reported, so an empty
// string means failure. Failing calls are followed directly by GetLastError, before another call
// can replace the code. Message boxes run through a handler that a test can swap for Scripted,
// which takes its answer from one global and leaves what it saw in another.
class ServicesTest : public SysTest {};

std::string SystemText(DWORD code, DWORD flags = 0) {
  char buf[512];
  // No arguments are passed, so inserts in a system text have to be left as they are.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | flags, nullptr, code, 0, buf, sizeof buf,
                           nullptr);
  return std::string(buf, n);
}

std::string FromString(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  char buf[256];
  // FormatMessageA takes the address of the va_list and consumes its arguments; afterwards the
  // list is only fit for va_end.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING, pattern, 0, 0, buf, sizeof buf, &args);
  va_end(args);
  return std::string(buf, n);
}

TEST_F(ServicesTest, LastErrorIsPerThreadAndHasAText) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at 1, so the 0 expected below can only have come from the new thread.
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  EXPECT_EQ(SystemText(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.\r\n");
  // The width mask takes away the line break that otherwise ends the text.
  EXPECT_EQ(SystemText(ERROR_FILE_NOT_FOUND, FORMAT_MESSAGE_MAX_WIDTH_MASK), "The system cannot find the file specified.");
  EXPECT_EQ(SystemText(ENOSPC + 3000), "") << "no text, no success";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  EXPECT_NE(SystemText(EHOSTUNREACH), "") << "errno values outside the table read as errno";

  char* allocated = nullptr;
  // With ALLOCATE_BUFFER the buffer argument is really the address of a pointer, hence the cast.
  // The function fills in the pointer, and the caller frees the block with LocalFree.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_MOD_NOT_FOUND, 0,
                           reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::string(allocated, n), "The specified module could not be found.\r\n");
  LocalFree(allocated);

  char small[8];
  // The text has 44 characters with its line break. It is not cut to fit 8 bytes; the call returns
  // 0.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("x.dll"), 42};
  char buf[128];
  // %2 is 42 padded to four digits, %1 the file name, %n a line break and %% a single percent
  // sign. Each array element is as wide as a pointer, so it can hold either a number or a string
  // address.
  n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%2!04d! in %1%n100%%", 0, 0, buf,
                     sizeof buf, reinterpret_cast<va_list*>(args));
  EXPECT_EQ(std::string(buf, n), "0042 in x.dll\r\n100%");
  // A va_list can only be walked forwards, yet %2 is used twice: 255 is printed first in decimal,
  // then as ff.
  EXPECT_EQ(FromString("%1 %2!d! %3!lu! %2!x!", "a", 255, 7ul), "a 255 7 ff") << "va_list, inserts reused";
  // %0 ends the message, so " cut" is dropped.
  EXPECT_EQ(FromString("%1%0 cut", "only"), "only");
  EXPECT_EQ(FromString("%1!n! %1!*d!", "safe"), "safe safe") << "formats that write or take more are refused";
}

// The handler is a plain function pointer and cannot capture anything, so the answer and the
// record of the call pass through globals.
int g_scriptedAnswer = 0;
std::string g_seen;
int Scripted(HWND, const char* text, const char* caption, UINT type) {
  g_seen = std::string(caption) + "|" + text + "|" + std::to_string(type);
  return g_scriptedAnswer;
}

TEST_F(ServicesTest, MessageBoxesGoThroughTheHandler) {
  // The default button decides the answer: the third of Yes, No and Cancel is Cancel. Where the
  // chosen button does not exist, as with MB_OK and MB_DEFBUTTON2, OK remains. Icon and topmost
  // flags make no difference.
  struct {
    UINT type;
    int answer;
  } data[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OK | MB_DEFBUTTON2, IDOK},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_OK | MB_SERVICE_NOTIFICATION | MB_TOPMOST | MB_ICONERROR, IDOK},
  };
  for (const auto& d : data) EXPECT_EQ(QuellorDefaultMessageBoxAnswer(d.type), d.answer) << std::hex << d.type;

  // No handler has been set by this test yet: the text goes to stderr and the default button
  // answers.
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Cannot create file", "Barcode", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot create file"), std::string::npos);

  MessageBoxHandler previous = SetMessageBoxHandler(&Scripted);
  // The default for MB_OKCANCEL would be IDOK, so IDCANCEL proves that the handler's answer is
  // passed on.
  g_scriptedAnswer = IDCANCEL;
  EXPECT_EQ(MessageBoxA(nullptr, "text", nullptr, MB_OKCANCEL), IDCANCEL);
  // A null caption becomes "Error", and the final 1 is MB_OKCANCEL.
  EXPECT_EQ(g_seen, "Error|text|1");
  // Puts the earlier handler back, so that later tests do not run into Scripted.
  EXPECT_EQ(SetMessageBoxHandler(previous), &Scripted);
}

TEST_F(ServicesTest, ThreadIdsAndClocks) {
  DWORD mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  std::set<DWORD> ids{mine};
  DWORD a = 0, b = 0;
  // The sleep makes the two threads overlap; the id of a finished thread may be given to a new
  // one.
  std::thread t1([&] { a = GetCurrentThreadId(); Sleep(20); });
  std::thread t2([&] { b = GetCurrentThreadId(); Sleep(20); });
  t1.join();
  t2.join();
  ids.insert(a);
  ids.insert(b);
  EXPECT_EQ(ids.size(), 3u) << "distinct while alive";

  DWORD before = GetTickCount();
  Sleep(5);
  // The unsigned difference holds even if the counter wraps: from 0xFFFFFFFE to 4 gives 6.
  EXPECT_GE(GetTickCount() - before, 5u);

  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  EXPECT_GE(utc.wYear, 2024);
  EXPECT_TRUE(utc.wMonth >= 1 && utc.wMonth <= 12 && utc.wDay >= 1 && utc.wDay <= 31 && utc.wDayOfWeek <= 6);
  EXPECT_LT(local.wMilliseconds, 1000);

  char name[256];
  DWORD size = sizeof name;
  EXPECT_TRUE(GetComputerNameA(name, &size));
  EXPECT_EQ(std::strlen(name), size);
  DWORD tiny = 1;
  EXPECT_FALSE(GetComputerNameA(name, &tiny));
  // On failure the size needed includes the terminator; on success the length returned does not.
  EXPECT_EQ(tiny, size + 1);
}

// The child re-runs this test alone in a fresh process ("threadsafe" style), so it carries
// nothing of earlier tests; the file for its output comes from the parent's environment.
TEST(ExitProcessTest, FlushesStdioAndEndsWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Unset in the parent, which creates the file and sets the variable before the child starts. The
  // child runs this code again from the top, finds the name and writes to the same file.
  const char* given = getenv("QUELLOR_TEST_EXIT_FILE");
  std::string out;
  if (given) {
    out = given;
  } else {
    char pattern[] = "/tmp/quellor-exit-XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    out = pattern;
    setenv("QUELLOR_TEST_EXIT_FILE", out.c_str(), 1);
  }
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
        std::printf("flushed");
        ExitProcess(3);
      },
      testing::ExitedWithCode(3), "");
  // Output to a file is buffered and "flushed" has no line feed, so it reaches the disk only if
  // ExitProcess flushes stdio.
  EXPECT_EQ(SysTest::Slurp(out), "flushed");
  unlink(out.c_str());
  // A repeated run in this process must create its own file, not take the deleted one.
  unsetenv("QUELLOR_TEST_EXIT_FILE");
}

std::string LibDir() { return std::string(QUELLOR_BINARY_DIR) + "/lib"; }

TEST_F(ServicesTest, ModulesLoadByBareNameFromTheProgramsLibFolder) {
  // The test program lives in <build>/bin; libplatform.so in <build>/lib.
  for (const char* name : {"platform", "PLATFORM.DLL", "libplatform.so"}) {
    HMODULE h = LoadLibraryA(name);
    ASSERT_NE(h, nullptr) << name;
    auto tick = reinterpret_cast<DWORD (*)()>(GetProcAddress(h, "GetTickCount"));
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(GetModuleHandleA("platform"), h) << "the loaded module is found again";
    char path[1024];
    DWORD n = GetModuleFileNameA(h, path, sizeof path);
    EXPECT_EQ(std::string(path, n), std::filesystem::canonical(LibDir() + "/libplatform.so").string());
    char cut[8];
    // A return value equal to the buffer size signals truncation: 7 characters and the terminator
    // were written.
    EXPECT_EQ(GetModuleFileNameA(h, cut, sizeof cut), sizeof cut);
    EXPECT_EQ(std::strlen(cut), sizeof cut - 1);
    EXPECT_TRUE(FreeLibrary(h));
  }
  std::string windowsStyle = LibDir() + "\\platform.dll";
  HMODULE h = LoadLibraryA(windowsStyle.c_str());
  EXPECT_NE(h, nullptr) << "a folder with a .dll name finds lib<name>.so there";
  FreeLibrary(h);

  char exe[1024];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  EXPECT_EQ(std::string(exe, n), std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

TEST_F(ServicesTest, ModuleFailuresSetTheLastError) {
  EXPECT_EQ(LoadLibraryA("no-such-module-here"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // After a failed load the same code gives a longer text, with the loader's reason in
  // parentheses.
  std::string text = SystemText(ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(text.find("The specified module could not be found. ("), 0u) << text;
  EXPECT_NE(text.find("no-such-module-here"), std::string::npos) << "the loader's reason follows";

  std::string notALibrary = root_ + "/fake.so";
  Spit(notALibrary, "not an ELF file");
  EXPECT_EQ(LoadLibraryA(notALibrary.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  EXPECT_EQ(GetModuleHandleA("never-loaded"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  HMODULE h = LoadLibraryA("platform");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetProcAddress(h, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // An ordinal is a small number in place of the name pointer, so it must be refused without being
  // read as a string.
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(3)), nullptr);
  FreeLibrary(h);
  // A non-null address that LoadLibraryA never returned has to be told apart from a real module
  // handle.
  int notAModule = 0;
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "x"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
