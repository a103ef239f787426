// Our stand-in for the Windows services that the library and its programs call:
// GDI over cairo, the profile and registry over files, modules over dlopen, and so on.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/kernel.h"
#include "platform/win32/gdi.h"
#include "platform/win32/user.h"
#include "platform/win32/spooler.h"
