// The simulated SAP system: logon data, tables with their fields and rows, fault switches; read
// from a tab-separated data file and written back after a remote program changed a table.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sapsim {

// The longest line a table of the library holds; every field of a table lies within it.
inline constexpr int kMaxLineLength = 65535;

struct SimField {
  std::string name;
  char type = 'C';  // C characters, N digits, P packed number
  int length = 1;   // bytes in a row
  int decimals = 0;
  int offset = 0;    // as the structure reader reports it
  int position = 1;  // 1-based
};

struct SimTable {
  std::string name;
  std::vector<SimField> fields;
  std::vector<std::vector<std::string>> rows;  // one value per field

  int LineLength() const;
  int FieldIndex(const std::string& field) const;
  // The row as the generic reader delivers it (packed fields as packed bytes) or as text.
  std::string RowImage(size_t row, bool asText) const;
};

struct SimUser {
  std::string name;
  std::string salt;
  std::string hash;  // SHA-256 of salt + password
  bool remoteRun = true;
};

struct SimSystem {
  std::string path;
  std::vector<std::string> headerComments;
  std::string systemName;
  std::string host;
  int systemNumber = 0;
  std::string messageServer;
  std::string group;
  std::string client;
  std::vector<SimUser> users;
  std::vector<SimTable> tables;
  std::multimap<std::string, std::string> faults;  // point -> kind, kept in the data file
  std::multimap<std::string, std::string> environmentFaults;  // from $QUELLOR_SAPSIM_FAULTS

  SimTable* FindTable(const std::string& name);
  const SimUser* FindUser(const std::string& name) const;
  bool HasFault(const std::string& point, const std::string& kind) const;
};

// Loads the data file; false with a reason when it cannot be read or a line is not understood.
bool LoadSystem(const std::string& path, SimSystem& system, std::string& reason);
// Writes the system back in place (through a temporary file and a rename).
bool SaveSystem(const SimSystem& system);

// The data file in use: $QUELLOR_SAPSIM_DATA, else sapsim.txt in the Windows directory
// (copied from the installed sample on first use).
std::string DataFilePath();
// The journal: $QUELLOR_SAPSIM_JOURNAL, else the data file's path + ".journal".
std::string JournalPath();
void Journal(const std::string& line);

// Packed decimal (BCD, sign in the last nibble) of a decimal text into `length` bytes.
std::string PackDecimal(const std::string& text, int length, int decimals);
// The text of a packed field.
std::string UnpackDecimal(const unsigned char* bytes, int length, int decimals);

}  // namespace sapsim
