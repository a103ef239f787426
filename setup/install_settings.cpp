/*
 * Writes the registry values and INI keys an installation leaves behind, and reads back the ones
 * setup needs later. The defaults go in as a mapping first and values second, then one of them is
 * read through the INI calls as a check. The uninstall command is built in one place, and the
 * reader rebuilds it there to find the program folder again. Writers that return nothing stop
 * quietly when a key cannot be opened, and every key is closed by the function that got it.
 */
#include "setup/install_settings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "setup/install_paths.h"

namespace setup {

namespace {

constexpr const char* kMakerAddress = "https://www.korvane.example/quellor";

// Numbers are text here too, since WriteRegString stores nothing but REG_SZ.
struct DefaultValue {
  const char* name;
  const char* text;
};

// In this order; "DefPriv" twice, the second time last.
constexpr DefaultValue kDefaultValues[] = {
    {"DefPriv", "1"},
    {"DefPZ", "1"},
    {"DefBS", "1"},
    {"DefB", "0"},
    {"DefH", "20"},
    {"DefSEC", "3"},
    {"DefADS", "0"},
    {"DefADB", "0"},
    {"DefBarWidth", "6"},
    {"DefBarCodeNameForActiveXControl", "2 of 5 Interleave"},
    {"DefBarCodeWidthForActiveXControl", "6"},
    {"DefBarCodeHeightForActiveXControl", "66"},
    {"DefBarWidthReduction", "66"},
    {"RegTestDir", "C:\\Quellor\\RegTest\\"},
    {"DefLogEnabled", "0"},
    {"DefLogFile", "C:\\bc.log"},
    {"DefPrintError", "1"},
    {"DefC", "25I"},
    {"DefPriv", "1"},
};

// Opens the key when it exists already and creates it otherwise. Null means failure; any other
// result is the caller's to close. The handle is for writing only, so reading needs one of its
// own.
HKEY CreateKey(const char* path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

}  // namespace

bool WriteRegString(HKEY key, const char* name, const char* text) {
  // The size counts the terminating zero, as REG_SZ expects: "20" is stored as three bytes.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

bool WriteDefaultValue(HKEY key, const char* name, const char* text) {
  return key && WriteRegString(key, name, text);
}

void WriteDefaultSettings() {
  HKEY mapping = CreateKey(kIniMappingKey);
  if (!mapping) return;
  // "SYS:" stands for the Software branch of HKEY_LOCAL_MACHINE, so this names the same key as
  // kSettingsKey. The two must change together, or INI reads miss the values written below.
  const bool mapped = WriteRegString(mapping, "Settings", "SYS:Ostrel\\Quellor\\Settings");
  RegCloseKey(mapping);
  if (!mapped) return;
  HKEY settings = CreateKey(kSettingsKey);
  if (!settings) return;
  for (const DefaultValue& v : kDefaultValues) WriteDefaultValue(settings, v.name, v.text);
  RegCloseKey(settings);

  // With section, key and text all null the call makes the system reread the INI mapping; the read
  // below should go through the mapping just written and not an earlier state.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kIniFile);
  char width[81] = {};
  GetPrivateProfileStringA("Settings", "DefBarWidth", "Bogus Value: Get didn't work", width, sizeof width, kIniFile);
  // The stored "6" gives 6 and nothing more happens. When the value does not come back, the
  // fallback text starts with a letter, atoi gives 0, and the failure is noted in the INI file.
  if (std::atoi(width) == 0) WritePrivateProfileStringA("Settings", "DefIniok", "0", kIniFile);
}

void MapSettingsToDefaultValues(const char* sectionName) {
  char names[1001] = {};
  GetPrivateProfileSectionNamesA(names, 1000, kIniFile);
  // The names lie end to end, each with its own zero, and an empty one ends the list: from
  // "Barcode" the step is eight bytes.
  for (const char* name = names; *name; name += std::strlen(name) + 1) {
    if (std::strstr(name, sectionName)) return;
  }
  HKEY mapping = CreateKey(kIniMappingKey);
  if (!mapping) return;
  WriteRegString(mapping, sectionName, "SYS:Ostrel\\Quellor\\DefaultValues");
  RegCloseKey(mapping);
}

void WriteLibraryLocation(const std::string& systemDir) {
  WritePrivateProfileStringA("Barcode", "Priv", "1", kIniFile);
  WritePrivateProfileStringA("Barcode", "DLL-location", systemDir.c_str(), kIniFile);
}

namespace {

// "<P>/setup" in quotes, " -U " and the removal list of P.
std::string UninstallCommand(const std::string& programDir) {
  // For "/opt/q" this gives "/opt/q/setup" in quotes, then -U /opt/q/repair/uninstall.lst without
  // quotes. UninstallEntryListPath depends on this exact form.
  return "\"" + JoinPath(programDir, "setup") + "\" -U " + JoinPath(programDir, "repair/uninstall.lst");
}

}  // namespace

void WriteUninstallEntry(const std::string& programDir) {
  // There is one such key for the whole computer, so a later installation writes over the entry of
  // an earlier one.
  HKEY key = CreateKey(kUninstallKey);
  if (!key) return;
  const std::string command = UninstallCommand(programDir);
  WriteRegString(key, "DisplayName", "Quellor");
  WriteRegString(key, "Publisher", "Korvane");
  WriteRegString(key, "HelpLink", kMakerAddress);
  WriteRegString(key, "URLInfoAbout", kMakerAddress);
  WriteRegString(key, "URLUpdateInfo", kMakerAddress);
  WriteRegString(key, "UninstallString", command.c_str());
  RegCloseKey(key);
}

bool UninstallEntryExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string UninstallEntryCommand() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
  char command[2048] = {};
  // One byte is held back from the zeroed buffer, so the text ends even when it was stored without
  // its zero. A command that does not fit fails the query and comes back as empty.
  DWORD size = sizeof command - 1;
  const bool read = RegQueryValueExA(key, "UninstallString", nullptr, nullptr, reinterpret_cast<BYTE*>(command), &size) ==
                    ERROR_SUCCESS;
  RegCloseKey(key);
  return read ? std::string(command) : std::string();
}

std::string UninstallEntryListPath() {
  const std::string text = UninstallEntryCommand();
  // The program folder is the one that gives back the whole command, whatever it holds.
  const std::string tail = "/setup\" -U ";
  // A folder name may itself contain the tail, so the first match proves nothing. Each match
  // proposes the text between the opening quote and itself as the folder, and the one whose
  // rebuilt command equals the whole text wins.
  for (size_t at = text.find(tail); at != std::string::npos; at = text.find(tail, at + 1)) {
    if (text[0] == '"' && UninstallCommand(text.substr(1, at - 1)) == text) return text.substr(at + tail.size());
  }
  // A command of another shape lands here: whatever follows the first " -U " is taken as the list.
  const size_t at = text.find(" -U ");
  return at == std::string::npos ? std::string() : text.substr(at + 4);
}

bool DeleteUninstallEntry() { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey) == ERROR_SUCCESS; }

// Only the primary language is compared, so Austrian and Swiss German count as well.
bool UserInterfaceIsGerman() { return PRIMARYLANGID(LANGIDFROMLCID(GetThreadLocale())) == LANG_GERMAN; }

bool ComputerNameIsServerName() {
  char name[201] = {};
  DWORD size = 200;
  if (!GetComputerNameA(name, &size)) return false;
  if (name[0] != 'P' && name[0] != 'p') return false;
  // A shorter name stops at its zero, which is no digit: "P123" fails at the fourth place. What
  // follows the digits is not looked at, so "p1234-x" passes.
  for (int i = 1; i <= 4; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

}  // namespace setup
