// The message box of the Qt programs: MessageBoxA's buttons, icon and default button shown as a
// real QMessageBox. Each program's handler picks the owner and calls this.
#pragma once

#include "platform/win32.h"

class QWidget;

// Shows the box modally over owner (none when null) and gives the id of the button pressed. A
// box closed without a button answers Cancel where it has one, else No, else its only button.
int ShowQtMessageBox(QWidget* owner, const char* text, const char* caption, UINT type);
