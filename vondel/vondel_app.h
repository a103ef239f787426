// The test program's life: log, library binding, start dialog, main dialog until Cancel.
#pragma once

#include "platform/win32.h"

class CTestData;
class QWidget;

class CVondelApp {
 public:
  CVondelApp();
  ~CVondelApp();
  // Runs the whole program; always false (no message loop follows).
  bool InitInstance();
  void OnAppAbout();
};

// The application object while it exists.
extern CVondelApp* TheApp;

// Shows the library path and runs the main dialog until a run ends with Cancel.
void RunMainDialog(CTestData& dialog);

// The window handle a dialog hands to MessageBoxA so that its box is owned by the dialog.
HWND WindowHandle(QWidget* window);

// The message-box handler that shows a real box (installed by the program), owned by the
// window of the handle when it is one of the program's.
int QtMessageBoxHandler(HWND owner, const char* text, const char* caption, UINT type);
