#include "vondel/defaults_profile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/symbology_table.h"
#include "platform/win32.h"
#include "vondel/settings_range.h"
#include "vondel/symbology_access.h"

namespace {

constexpr const char* kBarcodeIni = "barcode.ini";
constexpr const char* kWinIni = "Win.ini";
constexpr const char* kSection = "BarCode";

int ReadInt(const char* key, int fallback, const char* file) {
  return static_cast<int>(GetPrivateProfileIntA(kSection, key, fallback, file));
}

std::string ReadText(const char* key, const char* fallback, const char* file, int size = 300) {
  std::string buffer(static_cast<size_t>(size), '\0');
  GetPrivateProfileStringA(kSection, key, fallback, buffer.data(), static_cast<DWORD>(size), file);
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// The key when present, else its older name: two reads with different defaults agree only
// when the key is there.
int ReadIntOrOlder(const char* key, const char* older, int current, const char* file) {
  const int first = ReadInt(key, current, file);
  const int second = ReadInt(key, current + 1, file);
  if (first == second) return first;
  return ReadInt(older, current, file);
}

bool StartsWithNoCase(const char* text, const std::string& prefix) {
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] == '\0') return false;
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

void WriteText(const char* key, const std::string& value) {
  WritePrivateProfileStringA(kSection, key, value.c_str(), kBarcodeIni);
}

}  // namespace

void WriteBarcodeIniInt(const char* section, const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileStringA(section, key, text, kBarcodeIni);
}

void LoadFactoryDefaults(TestSettings& s) {
  s.B = 0;
  s.enforceWidth = 0;
  s.H = 20;
  s.symbology = "2 of 5 Industrial";
  s.P = 1;
  s.A = 0;
  s.S1 = 6;
  s.R = 0;
  s.SEC = 2;
  s.ADS = 0;
  s.FR = 0;
  s.FC = 0;
  s.ratioIndex = 0;
  s.dmeIndex = 0;
  s.DMF = "AUTO";
  s.DMC = std::string(1, '0');
  s.DMM.clear();
  s.F1.clear();
  s.EM = 0;
  s.KB = 1;
  s.I = 600;
}

void LoadProfile(TestSettings& s) {
  const char* file = ReadInt("PRIV", 0, kBarcodeIni) != 0 ? kBarcodeIni : kWinIni;
  s.S1 = ReadInt("S1", s.S1, file);
  s.P = ReadIntOrOlder("P", "PZ", s.P, file);
  s.A = ReadIntOrOlder("A", "BS", s.A, file);
  s.B = ReadInt("B", s.B, file);
  s.H = ReadInt("H", s.H, file);
  s.R = ReadInt("R", 0, file);
  s.SEC = ReadInt("SEC", s.SEC, file);
  s.FC = ReadInt("FC", s.FC, file);
  s.FR = ReadInt("FR", s.FR, file);
  s.ADS = ReadInt("ADS", s.ADS, file);
  const int ra = ReadInt("RA", 5 * s.ratioIndex + 20, file);
  int index = (ra - 20) / 5;
  s.ratioIndex = index < 0 ? 0 : (index > 2 ? 2 : index);
  s.EM = ReadInt("EM", s.EM, file);

  std::string name = ReadText("C", "", file, 50);
  if (!name.empty()) {
    const char* longName = SymbologyNameFromCode(name.c_str());
    if (std::strcmp(longName, "??") != 0) name = longName;
  }
  if (name.empty()) name = ReadText("ID", s.symbology.c_str(), file, 50);
  s.symbology = name;

  const std::string dme = ReadText("DME", "AUTO", file);
  s.dmeIndex = -1;
  for (int i = 0; i < CountOf(kDmeItems); ++i) {
    if (StartsWithNoCase(kDmeItems[i], dme)) {
      s.dmeIndex = i;
      break;
    }
  }
  s.DMF = ReadText("DMF", "AUTO", file);
  s.DMC = ReadText("DMC", "0", file);
  const int dmm = ReadInt("DMM", 0, file);
  if (dmm != 0) s.DMM = std::to_string(dmm);
  s.enforceWidth = s.B != 0 ? 1 : 0;
  s.F1 = ReadText("F1", s.F1.c_str(), file);
  s.I = static_cast<unsigned>(ReadInt("I", 600, file));
  s.KB = ReadInt("KB", -1, file) > 0 ? 1 : 0;
  BringIntoRange(s, "profile");
}

void SaveProfile(const TestSettings& s) {
  WriteBarcodeIniInt(kSection, "PRIV", 1);
  WriteBarcodeIniInt(kSection, "S1", s.S1);
  WriteBarcodeIniInt(kSection, "A", s.A);
  WriteBarcodeIniInt(kSection, "P", s.P);
  WriteBarcodeIniInt(kSection, "B", s.enforceWidth ? s.B : 0);
  WriteBarcodeIniInt(kSection, "H", s.H);
  WriteBarcodeIniInt(kSection, "R", s.R);
  WriteBarcodeIniInt(kSection, "SEC", s.SEC);
  WriteBarcodeIniInt(kSection, "FR", s.FR);
  WriteBarcodeIniInt(kSection, "FC", s.FC);
  WriteBarcodeIniInt(kSection, "ADS", s.ADS);
  WriteBarcodeIniInt(kSection, "RA", 5 * s.ratioIndex + 20);
  WriteBarcodeIniInt(kSection, "EM", s.EM);
  WriteText("C", SymbologyCodeFromName(s.symbology.c_str()));
  WriteText("ID", s.symbology);
  if (s.dmeIndex >= 0 && s.dmeIndex < CountOf(kDmeItems)) WriteText("DME", kDmeItems[s.dmeIndex]);
  WriteText("DMF", s.DMF);
  WriteText("DMC", s.DMC);
  WriteText("DMM", s.DMM);
  WriteText("F1", s.F1);
  WriteBarcodeIniInt(kSection, "KB", s.KB ? 3 : -1);
  WriteBarcodeIniInt(kSection, "I", static_cast<int>(s.I));
  WritePrivateProfileStringA("Barcode", "Attention", "+++++ Profile moved to barcode.ini +++++", "win.ini");
}
