// SAP tables as the configurator reads them over RFC: the field list of a table, a table read
// by key values with field access by name, and the six-column result of an attribute read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vondel/configurator/rfc_library.h"

class RfcConnectionRecord;

// Bounds on what the remote side may describe: a table of more fields, or a row longer than
// this, is refused as damaged metadata.
constexpr int kMaxSapTableFields = 512;
constexpr int kMaxSapLineLength = 8192;

// The field list of one SAP table.
struct SapTableStructure {
  bool loaded = false;
  int highestPosition = 0;
  std::string tableName;
  std::vector<std::string> names;  // by position - 1
  std::vector<int> offsets;
  std::vector<int> lengths;
  std::vector<int> decimals;
  std::vector<char> types;  // 'C' characters, 'N' digits, 'P' packed, others
  std::map<std::string, int> index;  // field name to position - 1

  void Reset();
  void AddField(const std::string& table, const std::string& field, int position, int offset, int length,
                int decimalPlaces, char type);
  // Sum of the lengths of all fields.
  int GetLineLength() const;
  static int ColumnIndex(int position) { return position - 1; }
  // Index of a field by name, -1 when the table has none.
  int FieldIndex(const std::string& field) const;
  // True when every position up to the highest is filled and every field lies inside the row.
  bool IsConsistent() const;
};

// The two structures read once per program run.
extern SapTableStructure DeviceTypeTableStructure;
extern SapTableStructure DeviceAttributeTableStructure;

// One SAP table read through the generic table reader by up to five key values.
class CSAPGenericTable {
 public:
  CSAPGenericTable() = default;
  ~CSAPGenericTable();
  CSAPGenericTable(const CSAPGenericTable&) = delete;
  CSAPGenericTable& operator=(const CSAPGenericTable&) = delete;

  // Reads the rows whose key fields start with the given keys (empty = not given; later keys
  // are used only while every earlier one is given).
  bool Read(RfcConnectionRecord& record, const std::string& tableName, const std::string& key1 = "",
            const std::string& key2 = "", const std::string& key3 = "", const std::string& key4 = "",
            const std::string& key5 = "");
  bool MatchesKeys(const std::string& key1 = "", const std::string& key2 = "", const std::string& key3 = "",
                   const std::string& key4 = "", const std::string& key5 = "") const;
  int GetRowCount() const;
  // 0-based row whose first two fields equal the keys; -1 when none.
  int FindRow(const std::string& key1, const std::string& key2) const;
  // Copies the field into the buffer (terminated); false, buffer untouched, when the field is
  // unknown or the row does not exist.
  bool GetFieldByName(int row, const std::string& field, char* buffer, int size) const;
  bool GetField(int row, int offset, int length, int decimals, char type, char* buffer, int size) const;

  bool IsLoaded() const { return m_loaded; }
  const std::string& TableName() const { return m_tableName; }
  const SapTableStructure& Structure() const { return m_structure; }
  // Frees the rows (also done by the destructor and the next Read).
  void Clear();

 private:
  bool m_loaded = false;
  RfcTableHandle m_table = nullptr;
  std::string m_tableName;
  std::string m_keys[5];
  SapTableStructure m_structure;
};

// A row count and six columns of text, of equal length.
struct SapResultColumns {
  int count = 0;
  std::vector<std::string> columns[6];

  void Clear();
  int AddRow(const std::string& c1, const std::string& c2, const std::string& c3, const std::string& c4,
             const std::string& c5, const std::string& c6);
};
