// Values that come from outside the dialog (the default profile, a named code's parameter
// list) brought into what the dialog's controls can show and take, so that one stray value
// cannot leave the dialog refusing every action.
#pragma once

#include "vondel/test_settings.h"

// Limits the dialog itself enforces.
constexpr int kMaxRows = 90;       // FR
constexpr int kMaxColumns = 30;    // FC
constexpr int kMaxFnc1Chars = 7;   // F1, characters of code page 1252

// Numbers outside their range are moved to the nearest end, list indexes and texts the
// controls cannot hold are dropped to their defaults. Each change writes a log line that names
// `origin`, the key, the value found and the value used. Returns the number of changes.
int BringIntoRange(TestSettings& s, const char* origin);
