// Message boxes through one replaceable handler.
#include <atomic>
#include <cstdio>

#include "platform/win32/user.h"

namespace {

int DefaultHandler(HWND, const char* text, const char* caption, UINT type) {
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  std::fflush(stderr);
  return QuellorDefaultMessageBoxAnswer(type);
}

std::atomic<MessageBoxHandler> g_handler{&DefaultHandler};

}  // namespace

int QuellorDefaultMessageBoxAnswer(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, 0, 0},                      // MB_OK
      {IDOK, IDCANCEL, 0},               // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},      // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},           // MB_YESNOCANCEL
      {IDYES, IDNO, 0},                  // MB_YESNO
      {IDRETRY, IDCANCEL, 0},            // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE} // MB_CANCELTRYCONTINUE
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind >= sizeof kButtons / sizeof kButtons[0]) kind = 0;
  UINT which = (type & MB_DEFMASK) >> 8;
  // A default button the box does not have falls back to the first, as Windows does.
  if (which >= 3 || kButtons[kind][which] == 0) which = 0;
  return kButtons[kind][which];
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  return g_handler.exchange(handler ? handler : &DefaultHandler);
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  MessageBoxHandler handler = g_handler.load();
  return handler(hWnd, lpText ? lpText : "", lpCaption ? lpCaption : "Error", uType);
}

HWND WINAPI GetDesktopWindow(void) {
  static int desktop;
  return reinterpret_cast<HWND>(&desktop);
}
