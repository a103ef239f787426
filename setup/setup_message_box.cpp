#include "setup/setup_message_box.h"

#include <QApplication>
#include <QWidget>

#include "platform/qt/message_box.h"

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
  return ShowQtMessageBox(Owner(), text, caption, type);
}
