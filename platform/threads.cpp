// Process and thread identity, and ending the process.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/kernel.h"

DWORD WINAPI GetCurrentThreadId(void) {
  // The kernel's thread id: unique among live threads and the id that ps and gdb show. Not
  // cached, so that a forked child answers with its own.
  return static_cast<DWORD>(::syscall(SYS_gettid));
}

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(::getpid()); }

void WINAPI ExitProcess(UINT uExitCode) {
  std::fflush(nullptr);
  std::exit(static_cast<int>(uExitCode));
}

BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
  if (!nSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
  if (char* dot = std::strchr(host, '.')) *dot = '\0';
  size_t len = std::strlen(host);
  if (!lpBuffer || len + 1 > *nSize) {
    *nSize = static_cast<DWORD>(len + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(lpBuffer, host, len + 1);
  *nSize = static_cast<DWORD>(len);
  return TRUE;
}
