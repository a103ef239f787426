// Kernel and registry services: errors, processes, threads, time, files and folders,
// modules, the profile (INI) functions and the registry, under their Windows names (A forms).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/win32/types.h"

// Exported from libplatform.so whatever visibility the including code uses.
#pragma GCC visibility push(default)

// C linkage as on Windows, so that GetProcAddress finds these names too.
extern "C" {

// ---------------------------------------------------------------------------------------------
// Error codes (GetLastError values and registry results)

#define NO_ERROR 0L
#define ERROR_SUCCESS 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NOT_READY 21L
#define ERROR_WRITE_FAULT 29L
#define ERROR_GEN_FAILURE 31L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_DIRECTORY 267L
#define ERROR_FILE_TOO_LARGE 223L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#define ERROR_TIMEOUT 1460L
#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_BAD_EXE_FORMAT 193L

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD code);  // per thread, as on Windows

// FormatMessageA
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_GERMAN 0x07
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
typedef WORD LANGID;
typedef DWORD LCID;
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))

// FORMAT_MESSAGE_FROM_SYSTEM: the text of one of the ERROR_* codes above (or an errno value
// for codes the table lacks), followed by "\r\n" as Windows ends its system texts. For
// ERROR_MOD_NOT_FOUND and ERROR_PROC_NOT_FOUND set by LoadLibraryA/GetProcAddress on this
// thread, the loader's own reason is appended, and for the errors of printer DCs the print
// spooler's. FORMAT_MESSAGE_FROM_STRING: lpSource is the text; inserts %1..%99 (optionally
// %n!printf-format!) are taken from Arguments (a va_list*, or with
// FORMAT_MESSAGE_ARGUMENT_ARRAY a DWORD_PTR array); %n is a line break, %% a percent.
// FORMAT_MESSAGE_ALLOCATE_BUFFER: lpBuffer is a char** that receives a LocalAlloc'ed text
// (free with LocalFree). Returns the characters stored without the terminator, 0 on failure.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPSTR lpBuffer, DWORD nSize, va_list* Arguments);
// The reason that came with the last error of this thread (the loader's, the spooler's, a
// file's), without the code's system text: what FormatMessageA puts in brackets. Copies at
// most size - 1 characters and a terminator; returns the reason's length, 0 when there is none.
DWORD QuellorGetLastErrorReason(LPSTR buffer, DWORD size);

LCID WINAPI GetThreadLocale(void);        // from LC_ALL/LC_MESSAGES/LANG ("de..." = German)
LANGID WINAPI GetUserDefaultLangID(void);  // the same language

// ---------------------------------------------------------------------------------------------
// Memory

typedef HANDLE HLOCAL;
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
HLOCAL WINAPI LocalAlloc(UINT uFlags, size_t uBytes);
HLOCAL WINAPI LocalFree(HLOCAL hMem);  // NULL on success

// ---------------------------------------------------------------------------------------------
// Arithmetic

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is 0 or the result
// does not fit an int.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

// ---------------------------------------------------------------------------------------------
// Processes, threads and time

// Ends the process with this exit code: stdio is flushed and atexit handlers run (std::exit).
[[noreturn]] void WINAPI ExitProcess(UINT uExitCode);

DWORD WINAPI GetCurrentThreadId(void);   // stable, non-zero, distinct for each live thread
DWORD WINAPI GetCurrentProcessId(void);
DWORD WINAPI GetTickCount(void);         // milliseconds since an arbitrary start, wraps at 2^32
uint64_t WINAPI GetTickCount64(void);
#define INFINITE 0xFFFFFFFF
void WINAPI Sleep(DWORD dwMilliseconds);

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;  // 1 = January
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);  // UTC

#define MAX_COMPUTERNAME_LENGTH 15
// The host name. *nSize: buffer size in, characters stored (without terminator) out; when the
// buffer is too small, FALSE with ERROR_BUFFER_OVERFLOW and *nSize = the size needed.
#define ERROR_BUFFER_OVERFLOW 111L
BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);

// ---------------------------------------------------------------------------------------------
// Folders and paths

// Windows directory: $QUELLOR_WINDIR, else ~/.config/quellor (created on first use).
// System directory: $QUELLOR_SYSDIR, else the platform library's own folder when it holds
// Barcode.dat (an installation made by setup), else the installed data folder
// (<prefix>/share/quellor).
// Both are read from the environment on every call. They return the length copied without the
// terminator, or the size needed (with the terminator) when uSize is too small.
UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);  // ends in "/"

// Turns a Windows-style path into the native path that stands for it:
// - "\" becomes "/"; runs of separators collapse to one.
// - A drive path "X:\rest" or "X:/rest" maps to <drive root>/rest, where the root of drive C is
//   $QUELLOR_DRIVE_C, else the parent of the Windows directory joined with "C" (for the default
//   ~/.config/quellor that is ~/.config/C); drive D is $QUELLOR_DRIVE_D, else .../D, and so on.
//   "C:\bc.log" -> ~/.config/C/bc.log. "." and ".." segments are resolved inside the drive, and
//   ".." never climbs above the drive root. The drive's root folder is created when missing.
// - A drive-relative "X:name" is taken as "X:\name".
// - A UNC path "\\server\share\x" maps under the drive root "UNC": <root of UNC>/server/share/x.
// - Any other path (relative or absolute POSIX) only has its separators turned; it is not
//   confined: callers that take a bare file name from outside use the profile rules below.
// - Names compare without case as on Windows: a segment that does not exist as spelled but
//   exists in another case takes the existing spelling ("C:\QUELLOR" finds .../C/Quellor).
}  // extern "C"
std::string ToNativePath(const char* windowsPath);
// The same mapping without creating the drive's root folder: for a path that is only offered
// (an installer's default folder), not yet written.
std::string ToNativePathUncreated(const char* windowsPath);
extern "C" {

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// File functions take Windows-style or native paths (through ToNativePath).
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);  // READONLY only
BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
}  // extern "C"
// Quellor's own: the whole of a regular file, for a reader that must not wait. A FIFO or a device
// at the path (a link to /dev/zero) fails like a file that cannot be opened (ERROR_ACCESS_DENIED),
// and a file is read no further than the size it had when opened. A missing file gives
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND, a failing read ERROR_READ_FAULT. A file larger
// than maxBytes is not read at all (ERROR_FILE_TOO_LARGE).
bool QuellorReadWholeFile(const char* path, std::string* out, size_t maxBytes = SIZE_MAX);
extern "C" {

// ---------------------------------------------------------------------------------------------
// Modules

// A name with a folder ("/", "\" or a drive) is loaded from there (through ToNativePath); when
// "<folder>\x.dll" does not exist, "<folder>/libx.so" is taken. A bare name "barcode",
// "barcode.dll" or "libbarcode.so" is looked for as lib<base>.so (then the name as given) in the
// folder of the running program, its ../lib, then the system's library search. The current
// directory is never searched for a bare name: pass ".\name" to load from there.
// Failure: NULL with ERROR_MOD_NOT_FOUND; FormatMessageA adds the loader's reason.
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// NULL with ERROR_PROC_NOT_FOUND when the module does not export the name.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The module already loaded under that name (same lookup as LoadLibraryA, nothing is loaded);
// NULL = the main program. Does not add a reference.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// Full native path of the module's file (NULL = the running program). Returns the characters
// copied; when the buffer is too small the path is cut to nSize - 1, terminated, and nSize is
// returned with ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// ---------------------------------------------------------------------------------------------
// Profile (INI) functions
//
// A file name that is not a full path (no drive, no leading separator) lives in the Windows
// directory, subfolders included; one with a ".." segment is refused (no file is read or
// written; ERROR_INVALID_NAME), so no name can reach outside that folder. A full path ("C:\x",
// "/x") goes through ToNativePath. File names compare without case. NULL = "win.ini".
// Section and key names compare without case and are trimmed; values are trimmed, and one pair
// of matching quotes ('...' or "...") around a read value is removed. win.ini is an ordinary
// file in the Windows directory. Writes replace the file atomically (temporary file + rename);
// a file that exists but cannot be read is never rewritten. A section, key or value holding a
// line break, a section holding "]", or a key holding "=" or starting with "[" or ";" is refused
// (ERROR_INVALID_PARAMETER): it would add lines of its own to the file.
//
// IniFileMapping (for files in the Windows directory): when the registry holds the key
//   HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\IniFileMapping\<file name>
// with a value named after the section, reads and writes of that section go to the registry key
// the value names instead of the file:
//   "USR:path" = HKEY_CURRENT_USER\path, "SYS:path" = HKEY_LOCAL_MACHINE\SOFTWARE\path.
// The default value ("") maps every section not named: each section is the subkey of its own
// name below the key it names. The key's values are the section's keys (REG_SZ; REG_DWORD reads
// as decimal). Leading flags: "!" writes go to the file as well; "@" a key missing in the
// registry is not looked for in the file (without "@" the file answers such reads); "#" is
// accepted and ignored. Any other form is no mapping. Listing the sections of a mapped file
// adds the named mapped sections whose registry key exists.

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName);
// NULL key deletes the section, NULL string deletes the key; NULL section (and key and string)
// only flushes, which drops what a bracket of reads (below) keeps.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName);
DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
// "key=value\0...\0\0"
DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                       LPCSTR lpFileName);
// Replaces the section's keys by the "key=value\0...\0\0" list.
BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

// The same over "win.ini".
DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize);
UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);

// Quellor's own: a bracket of reads, for a caller that reads many keys in one go (the library
// setting itself up or reloading its defaults). Between Begin and End (per thread, nestable) each
// file is found, read and looked up in the IniFileMapping once, and the bracket's later reads
// are answered from that: one state of the files. A profile write or flush drops what it keeps;
// so does the outermost End, so that reads after it see what other processes wrote meanwhile.
void QuellorBeginProfileReads(void);
void QuellorEndProfileReads(void);

// ---------------------------------------------------------------------------------------------
// Registry: one file-backed store, <Windows directory>/registry.dat, rewritten atomically on
// every change (and read again whenever another process changed it). Key and value names compare
// without case. Functions return ERROR_* codes and leave the last error alone. A store file that
// cannot be read, or is not ours, is never overwritten: changes fail with ERROR_BADDB.
// Handles keep the rights asked for: setting a value needs KEY_SET_VALUE, reading KEY_QUERY_VALUE.

typedef LONG LSTATUS;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                               DWORD dwOptions, REGSAM samDesired,
                               const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition);
LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                             PHKEY phkResult);
LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LSTATUS WINAPI RegCloseKey(HKEY hKey);
LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                              const BYTE* lpData, DWORD cbData);
// Without lpData only type and size are reported; a buffer too small gives ERROR_MORE_DATA
// with the size needed in *lpcbData.
LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData);
LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Subkey names in order of creation; ERROR_NO_MORE_ITEMS past the end.
LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                             LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                             PFILETIME lpftLastWriteTime);
LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LSTATUS WINAPI RegFlushKey(HKEY hKey);

}  // extern "C"

#pragma GCC visibility pop
