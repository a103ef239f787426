// The message-box handler of the installer: a real box over the window the user works in.
#pragma once

#include "platform/win32.h"

int SetupMessageBoxHandler(HWND owner, const char* text, const char* caption, UINT type);
