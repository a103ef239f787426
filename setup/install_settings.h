// What an installation writes besides files: the library's default values in the registry with
// the INI mapping onto them, the keys of "Barcode.ini", and the uninstall entry.
#pragma once

#include <string>

#include "platform/win32.h"

namespace setup {

inline constexpr const char* kSettingsKey = "Software\\Ostrel\\Quellor\\Settings";
inline constexpr const char* kIniMappingKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\barcode.ini";
inline constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellor";
inline constexpr const char* kIniFile = "Barcode.ini";

// The INI mapping of section "Settings" and the nineteen default values.
void WriteDefaultSettings();
// One REG_SZ value; WriteDefaultValue does nothing when the key is not open.
bool WriteRegString(HKEY key, const char* name, const char* text);
bool WriteDefaultValue(HKEY key, const char* name, const char* text);
// Maps sectionName onto the "DefaultValues" key, unless "Barcode.ini" already lists a section
// whose name contains sectionName.
void MapSettingsToDefaultValues(const char* sectionName);
// "Priv" and "DLL-location" of section "Barcode".
void WriteLibraryLocation(const std::string& systemDir);

void WriteUninstallEntry(const std::string& programDir);
bool UninstallEntryExists();
bool DeleteUninstallEntry();
// The command the uninstall entry runs; empty when there is none.
std::string UninstallEntryCommand();
// The removal list the uninstall entry names (after " -U "); empty when there is none.
std::string UninstallEntryListPath();

// The primary language of the thread locale is German.
bool UserInterfaceIsGerman();
// The computer's name starts with "P" or "p" and four digits.
bool ComputerNameIsServerName();

}  // namespace setup
