// The default profile: the request defaults that the library reads, kept as keys of section
// "BarCode" of barcode.ini (or of win.ini while barcode.ini's "PRIV" is 0 or absent).
#pragma once

#include "vondel/test_settings.h"

// Built-in values of every profile key.
void LoadFactoryDefaults(TestSettings& s);
// Overlays the values with the profile.
void LoadProfile(TestSettings& s);
// Writes the profile into barcode.ini (PRIV=1) and the moved-mark into win.ini.
void SaveProfile(const TestSettings& s);
// "%d" of the value into the key of the section of barcode.ini.
void WriteBarcodeIniInt(const char* section, const char* key, int value);
