// The SAP connection settings: both sources, saving without the password, the record, and the
// order of device types in the selection dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "configurator_test_support.h"
#include "platform/win32.h"
#include "vondel/configurator/rfc_connection.h"
#include "vondel/configurator/sap_connection.h"
#include "vondel/vondel_test_support.h"

namespace {

// Writes INI files into the test Windows directory, loads the settings from them and compares the
// fields. Where barcode.ini stores no settings, loading falls back to sapsystem.ini and then to
// default texts, so the two file-based tests clear the profiles before they start. The record and
// device type tests work on values in memory.
std::string Ini(const std::string& name) {
  std::ifstream in(vondeltest::WindowsDir() + "/" + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SapSettings, NoneStoredTakesTheSecondFile) {
  vondeltest::ClearProfiles();
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // the load below reads it.
  std::ofstream(vondeltest::WindowsDir() + "/sapsystem.ini")
      << "[SystemName]\nValue=QAS\n[SystemNumber]\nValue=07\n[Host]\nValue=sap.example\n[MessageServer]\nValue=ms\n";
  SapConnectionSettings s = LoadSapConnectionSettings();
  EXPECT_EQ(s.systemName, "QAS");
  EXPECT_EQ(s.systemNumber, 7);
  EXPECT_EQ(s.host, "sap.example");
  EXPECT_EQ(s.routerString, "");
  EXPECT_EQ(s.messageServer, "ms");
  // The second file above has no client or group entry, so both come from the default texts, while
  // user and password stay empty.
  EXPECT_EQ(s.client, configtest::Neutral(210, 25));
  EXPECT_EQ(s.group, configtest::Neutral(210, 41));
  EXPECT_EQ(s.user, "");
  EXPECT_EQ(s.password, "");
  EXPECT_EQ(s.loadBalancing, 0);

  // 12345 stored counts as nothing stored; without the second file its defaults.
  std::remove((vondeltest::WindowsDir() + "/sapsystem.ini").c_str());
  WritePrivateProfileStringA("SAP", "SystemNumber", "12345", "barcode.ini");
  s = LoadSapConnectionSettings();
  EXPECT_EQ(s.systemName, configtest::Neutral(210, 1));
  EXPECT_EQ(s.systemNumber, 0);
}

TEST(SapSettings, SavedWithoutThePasswordAndReadBack) {
  vondeltest::ClearProfiles();
  SapConnectionSettings s;
  s.client = "800";
  s.host = "app1";
  s.user = "TESTER";
  s.password = "Secret!pw";
  s.systemName = "PRD";
  s.routerString = "/H/router/S/3299";
  s.messageServer = "msg";
  s.group = "SPACE";
  s.systemNumber = 42;
  s.loadBalancing = 1;
  SaveSapConnectionSettings(s);
  const std::string ini = Ini("barcode.ini");
  EXPECT_EQ(ini.find("Secret"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("Password"), std::string::npos) << ini;

  // Reading the values back also proves that the file was written; the two searches above would
  // pass on an empty string too.
  SapConnectionSettings back = LoadSapConnectionSettings();
  EXPECT_EQ(back.systemNumber, 42);
  EXPECT_EQ(back.client, "800");
  EXPECT_EQ(back.host, "app1");
  EXPECT_EQ(back.user, "TESTER");
  EXPECT_EQ(back.password, "");
  EXPECT_EQ(back.systemName, "PRD");
  EXPECT_EQ(back.routerString, "/H/router/S/3299");
  EXPECT_EQ(back.messageServer, "msg");
  EXPECT_EQ(back.group, "SPACE");
  EXPECT_EQ(back.loadBalancing, 1);

  // A password a user keeps in the file is read.
  WritePrivateProfileStringA("SAP", "Password", "kept", "barcode.ini");
  EXPECT_EQ(LoadSapConnectionSettings().password, "kept");
  vondeltest::ClearProfiles();
}

TEST(SapSettings, RecordFilledFromTheSettings) {
  SapConnectionSettings s;
  s.client = "100";
  s.password = "pw";
  s.systemNumber = 5;
  s.loadBalancing = 1;
  s.group = "G";
  RfcConnectionRecord r;
  EXPECT_EQ(r.language, "EN");
  FillRfcConnectionRecord(s, r);
  EXPECT_EQ(r.client, "100");
  EXPECT_EQ(r.password, "pw");
  EXPECT_EQ(r.systemNumber, 5);
  // The service is 33 followed by the system number in two digits, so 5 gives 3305 and not 335.
  EXPECT_EQ(r.gatewayService, "3305");
  EXPECT_EQ(r.loadBalancing, 1);
  EXPECT_EQ(r.group, "G");
}

TEST(DeviceTypes, SapWindowsTypesOnTopInReverseArrival) {
  // A match goes in front of the matches before it, so ZSAPWIN2, which arrives last, leads; ABC
  // and XYZ keep their order.
  EXPECT_EQ(OrderDeviceTypes({"ABC", "SWIN1", "XYZ", "ZSAPWIN2"}),
            (std::vector<std::string>{"ZSAPWIN2", "SWIN1", "ABC", "XYZ"}));
  // Both SWIN and SAPWIN match anywhere in the name, but lower-case swin and the shorter ZSAPW and
  // SWI do not.
  EXPECT_EQ(OrderDeviceTypes({"SAPWIN", "ZSWINX", "swin", "ZSAPW", "SWI"}),
            (std::vector<std::string>{"ZSWINX", "SAPWIN", "swin", "ZSAPW", "SWI"}));
}

}  // namespace
