#include "setup/setup_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <vector>

namespace {

// The dialog in front, else the active window, else (between two dialogs, when none is active)
// the window that is shown: the background.
QWidget* Owner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) return w;
  }
  return nullptr;
}

}  // namespace

int SetupMessageBoxHandler(HWND, const char* text, const char* caption, UINT type) {
  struct Button {
    QMessageBox::StandardButton button;
    int id;
  };
  std::vector<Button> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONASTERISK: icon = QMessageBox::Information; break;
    default: break;
  }
  QWidget* owner = Owner();
  QMessageBox box(icon, QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text), QMessageBox::NoButton, owner);
  for (const Button& b : buttons) box.addButton(b.button);
  const size_t which = (type & MB_DEFMASK) >> 8;
  box.setDefaultButton(buttons[which < buttons.size() ? which : 0].button);
  const int pressed = box.exec();
  for (const Button& b : buttons) {
    if (pressed == b.button) return b.id;
  }
  return buttons.size() > 1 ? buttons.back().id : buttons[0].id;  // closed: Cancel or No
}
