// Basic Windows types as the library and its programs use them, on a 64-bit Linux ABI.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

// Sets the widths that Windows code expects on an ABI where long has 64 bits: LONG and DWORD take
// 32-bit types, while WPARAM, LPARAM and LRESULT have pointer size so that they can carry an
// address. Handles are pointers that callers pass around without reading through them, and the
// macros split and join words and colours by shifts on these fixed widths.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;  // 32 bits as on Windows, not unsigned long
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef short SHORT;
typedef float FLOAT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef DWORD COLORREF;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
typedef BYTE* LPBYTE;
typedef int* LPINT;
typedef LONG* LPLONG;
typedef WORD* LPWORD;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* PSTR;
typedef const char* PCSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// Handles are opaque pointers: distinct tag types keep them from mixing by accident.
#define QUELLOR_DECLARE_HANDLE(name) \
  struct name##__ {                  \
    int unused;                      \
  };                                 \
  typedef struct name##__* name

typedef void* HANDLE;
// Being an untyped pointer, this takes an HFONT, HPEN or other handle without a cast; C++ needs a
// cast to get back.
typedef HANDLE HGDIOBJ;
QUELLOR_DECLARE_HANDLE(HDC);
QUELLOR_DECLARE_HANDLE(HWND);
QUELLOR_DECLARE_HANDLE(HINSTANCE);
QUELLOR_DECLARE_HANDLE(HKEY);
QUELLOR_DECLARE_HANDLE(HFONT);
QUELLOR_DECLARE_HANDLE(HBRUSH);
QUELLOR_DECLARE_HANDLE(HPEN);
QUELLOR_DECLARE_HANDLE(HBITMAP);
QUELLOR_DECLARE_HANDLE(HRGN);
QUELLOR_DECLARE_HANDLE(HPALETTE);
typedef HINSTANCE HMODULE;
typedef HKEY* PHKEY;
typedef HANDLE HGLOBAL;
typedef int (*FARPROC)();

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// Carries a 16-bit number in a pointer's place, so the result must not be dereferenced.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// For 0x00120034 this gives 0x0012 and LOWORD gives 0x0034; bits above 31 are dropped.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// Red sits in the lowest byte: RGB(1, 2, 3) is 0x00030201. The BYTE casts cut each part to 8 bits,
// so 256 becomes 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT, *PPOINT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *LPSIZE, *PSIZE;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT, *PRECT;
typedef const RECT* LPCRECT;
