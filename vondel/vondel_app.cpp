#include "vondel/vondel_app.h"

#include <QAbstractButton>
#include <QApplication>

#include "common/log.h"
#include "platform/qt/message_box.h"
#include "vondel/library_binding.h"
#include "vondel/small_dialogs.h"
#include "vondel/test_data.h"

CVondelApp* TheApp = nullptr;

CVondelApp::CVondelApp() { TheApp = this; }

CVondelApp::~CVondelApp() {
  if (TheApp == this) TheApp = nullptr;
}

bool CVondelApp::InitInstance() {
  InitLogFile("barcode.ini", "Vondel");
  BindLibraries();
  {
    CStartDialog start;
    start.exec();
    StartMode = start.Mode();
    CTestData main;
    RunMainDialog(main);
    FreePrintLibrary();
  }
  return false;
}

void CVondelApp::OnAppAbout(QWidget* owner) {
  CAboutDlg about(owner);
  about.exec();
}

void RunMainDialog(CTestData& dialog) {
  dialog.SetLibraryPath(TheBinding().printLibraryPath);
  while (dialog.exec() != kDialogCancel) {
  }
}

HWND WindowHandle(QWidget* window) { return reinterpret_cast<HWND>(window); }

int QtMessageBoxHandler(HWND owner, const char* text, const char* caption, UINT type) {
  // Only a handle that names one of our widgets becomes the owner.
  QWidget* parent = nullptr;
  for (QWidget* w : QApplication::allWidgets()) {
    if (WindowHandle(w) == owner) parent = w->window();
  }
  return ShowQtMessageBox(parent, text, caption, type);
}
