/*
 * Reads the connection settings from one of two profile files, writes them back to the first, and
 * copies them into the record the RFC client uses. A stored system number decides which file is
 * read; the two sources are not mixed. File, section and key names come mostly from text module
 * 210, so loading and saving must use the same ids to find each other's values.
 */
#include "vondel/configurator/sap_connection.h"

#include <cstdlib>

#include "common/translate.h"
#include "platform/win32.h"
#include "vondel/configurator/config_text.h"
#include "vondel/configurator/rfc_connection.h"

namespace {

constexpr char kIniFile[] = "barcode.ini";
constexpr DWORD kValueSize = 100;  // texts of at most 99 characters

// A neutral text of module 210 that may have no entry: an empty default.
std::string OptionalText(int id) {
  // The translation is loaded before the module map is fetched. A missing map or a missing entry
  // both end as "", since a string must not be built from null.
  CTranslate& t = TheTranslator();
  t.EnsureTranslationLoaded();
  const CTranslateModuleMap* map = t.ModuleMap(210);
  const char* text = map ? CTranslate::LookupModuleText(map, id, kLanguageNeutral, true) : nullptr;
  return text ? text : "";
}

std::string ReadText(const std::string& section, int keyId, const std::string& fallback, const char* file) {
  char value[kValueSize] = {};
  GetPrivateProfileStringA(section.c_str(), NeutralText(210, keyId).c_str(), fallback.c_str(), value, kValueSize, file);
  return value;
}

void WriteText(const std::string& section, int keyId, const std::string& value) {
  WritePrivateProfileStringA(section.c_str(), NeutralText(210, keyId).c_str(), value.c_str(), kIniFile);
}

}  // namespace

SapConnectionSettings LoadSapConnectionSettings() {
  SapConnectionSettings s;
  const std::string section = NeutralText(210, 21);
  const int number = static_cast<int>(
      GetPrivateProfileIntA(section.c_str(), NeutralText(210, 22).c_str(), kNoSapSettingsStored, kIniFile));
  // The system number doubles as the marker: 12345 comes back when the key is absent, and then no
  // other key of this file is read.
  if (number != kNoSapSettingsStored) {
    s.systemNumber = number;
    s.systemName = ReadText(section, 23, OptionalText(39), kIniFile);
    s.client = ReadText(section, 24, OptionalText(25), kIniFile);
    s.routerString = ReadText(section, 26, OptionalText(27), kIniFile);
    s.messageServer = ReadText(section, 28, OptionalText(29), kIniFile);
    s.group = ReadText(section, 30, OptionalText(31), kIniFile);
    s.loadBalancing = static_cast<int>(GetPrivateProfileIntA(section.c_str(), NeutralText(210, 32).c_str(), 0, kIniFile));
    s.user = ReadText(section, 33, OptionalText(34), kIniFile);
    s.host = ReadText(section, 35, OptionalText(36), kIniFile);
    // The password has no built-in default.
    s.password = ReadText(section, 37, OptionalText(38), kIniFile);
    return s;
  }
  const std::string file = NeutralText(210, 4);
  // The second file has one section per setting under the same key, text 3, so only the section id
  // varies.
  auto fromSecond = [&](int sectionId, const std::string& fallback) {
    return ReadText(NeutralText(210, sectionId), 3, fallback, file.c_str());
  };
  s.systemName = fromSecond(2, OptionalText(1));
  // Text without leading digits becomes 0, and "07" becomes 7.
  s.systemNumber = std::atoi(fromSecond(5, "0").c_str());
  s.host = fromSecond(6, "");
  s.routerString = fromSecond(7, "");
  s.messageServer = fromSecond(40, "");
  // Group and client come from built-in texts here, while user and password stay empty.
  s.group = OptionalText(41);
  s.client = OptionalText(25);
  s.loadBalancing = 0;
  return s;
}

void SaveSapConnectionSettings(const SapConnectionSettings& s) {
  const std::string section = NeutralText(210, 21);
  WriteText(section, 22, std::to_string(s.systemNumber));
  WriteText(section, 23, s.systemName);
  WriteText(section, 24, s.client);
  WriteText(section, 26, s.routerString);
  WriteText(section, 28, s.messageServer);
  WriteText(section, 30, s.group);
  WriteText(section, 32, std::to_string(s.loadBalancing));
  WriteText(section, 33, s.user);
  WriteText(section, 35, s.host);
}

// Call again after the settings change, as the record holds copies. System number 5 also gives
// gateway service "3305"; language, connect string and last error text stay untouched.
void FillRfcConnectionRecord(const SapConnectionSettings& s, RfcConnectionRecord& r) {
  r.SetClient(s.client);
  r.SetHost(s.host);
  r.SetUser(s.user);
  r.SetPassword(s.password);
  r.SetSystemName(s.systemName);
  r.SetRouterString(s.routerString);
  r.SetMessageServer(s.messageServer);
  r.SetGroup(s.group);
  r.SetSystemNumber(s.systemNumber);
  r.SetLoadBalancing(s.loadBalancing);
}

std::vector<std::string> OrderDeviceTypes(const std::vector<std::string>& names) {
  std::vector<std::string> top, rest;
  for (const std::string& name : names) {
    // Comparison is case-sensitive, and a name shorter than a prefix does not match.
    const bool sapWin = name.compare(0, 4, "SWIN") == 0 || name.compare(0, 5, "ZSWIN") == 0 ||
                        name.compare(0, 6, "SAPWIN") == 0 || name.compare(0, 6, "ZSAPWI") == 0;
    // Inserting at the front reverses the arrival order: "SWINA", "LJ", "SAPWIN1" becomes
    // "SAPWIN1", "SWINA", "LJ".
    if (sapWin) top.insert(top.begin(), name);
    else rest.push_back(name);
  }
  top.insert(top.end(), rest.begin(), rest.end());
  return top;
}
