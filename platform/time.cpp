// Clocks and sleeping.
#include <ctime>

#include <cerrno>

#include "platform/win32/kernel.h"

namespace {

// struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes 2024
// and 1. The division truncates: 999999999 ns gives 999, never 1000.
void Fill(const struct tm& t, long nanoseconds, LPSYSTEMTIME out) {
  out->wYear = static_cast<WORD>(t.tm_year + 1900);
  out->wMonth = static_cast<WORD>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  out->wDay = static_cast<WORD>(t.tm_mday);
  out->wHour = static_cast<WORD>(t.tm_hour);
  out->wMinute = static_cast<WORD>(t.tm_min);
  out->wSecond = static_cast<WORD>(t.tm_sec > 59 ? 59 : t.tm_sec);  // no leap second on Windows
  out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

}  // namespace

// The monotonic clock keeps intervals right when the wall clock is set.
uint64_t WINAPI GetTickCount64(void) {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Keeps the low 32 bits, so unsigned differences stay correct across one wrap.
DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  ::localtime_r(&ts.tv_sec, &t);
  Fill(t, ts.tv_nsec, lpSystemTime);
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  ::gmtime_r(&ts.tv_sec, &t);
  Fill(t, ts.tv_nsec, lpSystemTime);
}

void WINAPI Sleep(DWORD dwMilliseconds) {
  // Taken as a number, INFINITE would end after about 49.7 days.
  if (dwMilliseconds == INFINITE) {
    for (;;) {
      struct timespec forever = {3600, 0};
      ::nanosleep(&forever, nullptr);
    }
  }
  // 1500 ms splits into 1 s and 500000000 ns; nanosleep rejects a tv_nsec of 1000000000 or more.
  struct timespec req = {static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  // A signal handler can interrupt the sleep; continuing with rem waits only the time left.
  struct timespec rem;
  while (::nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}
