#include "vondel/vondel_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "common/log.h"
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

void CVondelApp::OnAppAbout() {
  CAboutDlg about;
  about.exec();
}

void RunMainDialog(CTestData& dialog) {
  dialog.SetLibraryPath(TheBinding().printLibraryPath);
  while (dialog.exec() != kDialogCancel) {
  }
}

HWND WindowHandle(QWidget* window) { return reinterpret_cast<HWND>(window); }

int QtMessageBoxHandler(HWND owner, const char* text, const char* caption, UINT type) {
  struct Button {
    QMessageBox::StandardButton button;
    int id;
  };
  static const Button kOk{QMessageBox::Ok, IDOK}, kCancel{QMessageBox::Cancel, IDCANCEL},
      kAbort{QMessageBox::Abort, IDABORT}, kRetry{QMessageBox::Retry, IDRETRY},
      kIgnore{QMessageBox::Ignore, IDIGNORE}, kYes{QMessageBox::Yes, IDYES}, kNo{QMessageBox::No, IDNO};
  std::vector<Button> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {kOk, kCancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {kAbort, kRetry, kIgnore}; break;
    case MB_YESNOCANCEL: buttons = {kYes, kNo, kCancel}; break;
    case MB_YESNO: buttons = {kYes, kNo}; break;
    case MB_RETRYCANCEL: buttons = {kRetry, kCancel}; break;
    default: buttons = {kOk}; break;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONASTERISK: icon = QMessageBox::Information; break;
    default: break;
  }
  // Only a handle that names one of our widgets becomes the owner.
  QWidget* parent = nullptr;
  for (QWidget* w : QApplication::allWidgets()) {
    if (WindowHandle(w) == owner) parent = w->window();
  }
  QMessageBox box(icon, QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text), QMessageBox::NoButton,
                  parent);
  QMessageBox::StandardButtons standard;
  for (const Button& b : buttons) standard |= b.button;
  box.setStandardButtons(standard);
  const size_t which = (type & MB_DEFMASK) >> 8;
  box.setDefaultButton(buttons[which < buttons.size() ? which : 0].button);
  const int pressed = box.exec();
  for (const Button& b : buttons) {
    if (pressed == b.button) return b.id;
  }
  // Closed without a button: Cancel where the box has one, else its first button.
  for (const Button& b : buttons) {
    if (b.id == IDCANCEL) return IDCANCEL;
  }
  return buttons[0].id;
}
