// The SAP connection settings the main dialog keeps: read once at start-up from "barcode.ini"
// or, when that holds none, from the second settings file; saved without the password.
#pragma once

#include <string>
#include <vector>

class RfcConnectionRecord;

struct SapConnectionSettings {
  std::string client;
  std::string host;
  std::string user;
  std::string password;  // never written to a file
  std::string systemName;
  std::string routerString;
  std::string messageServer;
  std::string group;
  int systemNumber = 0;
  int loadBalancing = 0;
};

// The system number that stands for "no settings stored" in barcode.ini.
constexpr int kNoSapSettingsStored = 12345;

SapConnectionSettings LoadSapConnectionSettings();
// Writes every setting but the password into barcode.ini.
void SaveSapConnectionSettings(const SapConnectionSettings& settings);
// Copies the settings into the record (the gateway service follows the system number).
void FillRfcConnectionRecord(const SapConnectionSettings& settings, RfcConnectionRecord& record);

// Device-type names as the selection dialog lists them: names beginning "SWIN", "ZSWIN",
// "SAPWIN" or "ZSAPWI" on top in the reverse order of their arrival, then the others in order.
std::vector<std::string> OrderDeviceTypes(const std::vector<std::string>& names);
