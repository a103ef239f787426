/*
 * Builds a QMessageBox from the bits of a Win32 type word. The type field picks a list of button
 * and id pairs, the icon field an icon, and the default field an index into that list. After the
 * modal run the same list turns Qt's result back into a Win32 id.
 */
#include "platform/qt/message_box.h"

#include <QMessageBox>
#include <vector>

int ShowQtMessageBox(QWidget* owner, const char* text, const char* caption, UINT type) {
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
  QMessageBox box(icon, QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text), QMessageBox::NoButton, owner);
  QMessageBox::StandardButtons standard;
  for (const Button& b : buttons) standard |= b.button;
  box.setStandardButtons(standard);
  // The field counts in steps of 0x100: MB_DEFBUTTON2 is 0x100 and gives 1, the second entry, so
  // the lists above must keep their order. An index past the end, such as 2 with MB_OKCANCEL,
  // falls back to the first button.
  const size_t which = (type & MB_DEFMASK) >> 8;
  box.setDefaultButton(buttons[which < buttons.size() ? which : 0].button);
  const int pressed = box.exec();
  for (const Button& b : buttons) {
    if (pressed == b.button) return b.id;
  }
  // Reached only when exec's result matches none of the buttons in the list.
  for (int safe : {IDCANCEL, IDNO}) {
    for (const Button& b : buttons) {
      if (b.id == safe) return safe;
    }
  }
  return buttons[0].id;
}
