// User-interface services: message boxes and the clipboard, under their Windows names.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

// Exported from libplatform.so whatever visibility the including code uses.
#pragma GCC visibility push(default)

// C linkage as on Windows, so that GetProcAddress finds these names too.
extern "C" {

// ---------------------------------------------------------------------------------------------
// Message boxes

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_TYPEMASK 0x0000000FL

#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L

#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_DEFMASK 0x00000F00L

#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// Every MessageBoxA goes to one process-wide handler. The default writes the caption and the
// text to stderr and answers the default button: the button MB_DEFBUTTONn picks among those of
// the type (IDOK for MB_OK and MB_OKCANCEL, IDYES for MB_YESNO and MB_YESNOCANCEL, ...).
// The Qt programs install a handler that shows a real box; tests install one that scripts it.
typedef int (*MessageBoxHandler)(HWND hWnd, const char* text, const char* caption, UINT type);
// Installs the handler (NULL restores the default) and returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The answer the default handler gives for this type.
int QuellorDefaultMessageBoxAnswer(UINT type);
// NULL text or caption is passed on as "" (caption "Error" as Windows does).
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

HWND WINAPI GetDesktopWindow(void);

// ---------------------------------------------------------------------------------------------
// Clipboard: one CF_BITMAP at a time, kept as a 1-bit BMP file at $QUELLOR_CLIPBOARD, else
// $XDG_RUNTIME_DIR/quellor-clipboard.bmp, else /tmp/quellor-clipboard-<uid>.bmp.

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8

// One process may hold the clipboard open at a time (FALSE with ERROR_ACCESS_DENIED otherwise).
BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
BOOL WINAPI CloseClipboard(void);
BOOL WINAPI EmptyClipboard(void);  // removes the file
// CF_BITMAP only: writes the bitmap to the file and takes ownership of it (the bitmap is
// deleted), as Windows does. Returns the handle passed in, NULL on failure.
HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
// CF_BITMAP only: a new bitmap read from the file; the clipboard keeps it until the next
// EmptyClipboard/GetClipboardData/process end, so the caller must not delete it.
HANDLE WINAPI GetClipboardData(UINT uFormat);
BOOL WINAPI IsClipboardFormatAvailable(UINT format);

// Where the clipboard lives now.
const char* QuellorClipboardPath(void);

}  // extern "C"

// The clipboard's 1-bit BMP file format, over raw rows: rows top-down, each `stride` bytes,
// 1 bit per pixel, most significant bit first, bit set = white (as a monochrome GDI bitmap).
// The file holds a two-entry palette (0 = black, 1 = white) and bottom-up rows padded to 4 bytes.
bool QuellorWriteMonoBmp(const char* path, int width, int height, const uint8_t* rows, int stride);
// Reads a 1-bit BMP (bottom-up or top-down) back into top-down rows with stride
// ((width + 15) / 16) * 2 (the GDI bitmap stride), set bit = white regardless of palette order.
bool QuellorReadMonoBmp(const char* path, int* width, int* height, std::vector<uint8_t>* rows);

#pragma GCC visibility pop
