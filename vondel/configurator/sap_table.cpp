/*
 * Reads an SAP table into memory over RFC and gives out its fields by row and name.
 * CSAPGenericTable::Read first gets the field list into a SapTableStructure, then turns the key
 * values into a key image from that list's offsets and lengths, and last fetches the matching rows
 * into an RFC table it owns through a handle. The row functions answer from that table, so until a
 * Read has succeeded they see zero rows. Rows count from 0 here and from 1 in the RFC library,
 * hence the row + 1 in the getLine calls.
 */
#include "vondel/configurator/sap_table.h"

#include <algorithm>
#include <cstring>

#include "vondel/configurator/rfc_client.h"
#include "vondel/configurator/rfc_connection.h"
#include "vondel/configurator/sap_texts.h"

SapTableStructure DeviceTypeTableStructure;
SapTableStructure DeviceAttributeTableStructure;

namespace {

// Must equal the size of m_keys and the number of key parameters of Read and MatchesKeys.
constexpr int kKeyCount = 5;
// Size of FindRow's stack buffer; key fields reaching beyond it make FindRow return -1, the same
// answer as for a row not found.
constexpr int kFindImageSize = 100;

// Grows the image with blanks before writing, because CopyPadded writes straight into its buffer.
// The image never shrinks, so keys placed earlier stay.
void PlaceKey(std::string& image, int offset, int length, const std::string& key) {
  const size_t end = static_cast<size_t>(offset + length);
  if (image.size() < end) image.resize(end, ' ');
  CopyPadded(image.data() + offset, length, key.c_str());
}

}  // namespace

void SapTableStructure::Reset() { *this = SapTableStructure{}; }

// Fields may arrive in any order, since each goes to the slot of its position. Slots skipped on
// the way keep offset -1 and length 0: after positions 1 and 3 alone, slot 1 is such a gap, and
// IsConsistent refuses the list. The table name is taken from the first field accepted.
void SapTableStructure::AddField(const std::string& table, const std::string& field, int position, int offset,
                                 int length, int decimalPlaces, char type) {
  // Position 0 or less would give a negative index.
  if (position < 1) return;
  if (tableName.empty()) tableName = table;
  const size_t i = static_cast<size_t>(ColumnIndex(position));
  if (names.size() <= i) {
    names.resize(i + 1);
    offsets.resize(i + 1, -1);
    lengths.resize(i + 1, 0);
    decimals.resize(i + 1, 0);
    types.resize(i + 1, ' ');
  }
  names[i] = field;
  offsets[i] = offset;
  lengths[i] = length;
  decimals[i] = decimalPlaces;
  types[i] = type;
  highestPosition = std::max(highestPosition, position);
  index[field] = static_cast<int>(i);
  loaded = true;
}

int SapTableStructure::GetLineLength() const {
  long sum = 0;
  for (int length : lengths) sum += length;
  // The cap is one above the limit, 8193, so an oversized row still fails the test in IsConsistent
  // while the result fits an int.
  return static_cast<int>(std::min<long>(sum, kMaxSapLineLength + 1L));
}

int SapTableStructure::FieldIndex(const std::string& field) const {
  auto it = index.find(field);
  return it == index.end() ? -1 : it->second;
}

// An empty list passes, as there is no field to fail; `loaded` tells whether any field was added.
bool SapTableStructure::IsConsistent() const {
  const int line = GetLineLength();
  if (line > kMaxSapLineLength) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (lengths[i] <= 0 || offsets[i] < 0 || offsets[i] + lengths[i] > line) return false;
  }
  return true;
}

CSAPGenericTable::~CSAPGenericTable() { Clear(); }

void CSAPGenericTable::Clear() {
  if (m_table) {
    // Without a bound deleteTable entry the handle is just dropped. Resetting it below makes
    // repeated calls harmless.
    const RfcEntries rfc = BoundRfcEntries();
    if (rfc.deleteTable) rfc.deleteTable(m_table);
  }
  m_table = nullptr;
  m_loaded = false;
}

bool CSAPGenericTable::Read(RfcConnectionRecord& record, const std::string& tableName, const std::string& key1,
                            const std::string& key2, const std::string& key3, const std::string& key4,
                            const std::string& key5) {
  // Cleared first so that a Read failing early hides the previous rows: GetRowCount then gives 0,
  // though the old handle is kept until Clear.
  m_loaded = false;
  m_tableName = tableName;
  if (!ReadSapTableStructure(record, tableName.c_str(), m_structure)) return false;
  if (!m_structure.loaded) {
    record.lastErrorText = SapFormat(1, 94, false, "s", tableName.c_str());
    return false;
  }
  const std::string keys[kKeyCount] = {key1, key2, key3, key4, key5};
  // Key image: each given key at its field, "*" after the last; stops at the first key not given.
  std::string image;
  // The star is overwritten when the next key's field follows directly. With fields of length 3
  // and 2 and the keys "ABC" and "DE", the image goes from "ABC*" to "ABCDE*". With no key at all
  // it stays empty.
  for (int i = 0; i < kKeyCount && !keys[i].empty(); ++i) {
    if (i >= static_cast<int>(m_structure.names.size())) {
      record.lastErrorText = "The SAP table " + tableName + " has fewer key fields than keys given.";
      return false;
    }
    const int offset = m_structure.offsets[static_cast<size_t>(i)];
    const int length = m_structure.lengths[static_cast<size_t>(i)];
    PlaceKey(image, offset, length, keys[i]);
    PlaceKey(image, offset + length, 1, "*");
  }
  // Frees the old rows before m_table takes the new handle, which would otherwise leak them.
  Clear();
  const RfcEntries rfc = BoundRfcEntries();
  if (!rfc.createTable) return false;
  m_table = rfc.createTable(tableName.c_str(), m_structure.GetLineLength(), 0, 0);
  if (!m_table) return false;
  if (!ReadSapTable(record, tableName.c_str(), nullptr, nullptr, image.c_str(), kSapGenericMaxRows, m_table))
    return false;
  m_loaded = true;
  // Kept only after a successful read, so that MatchesKeys describes the rows really held.
  for (int i = 0; i < kKeyCount; ++i) m_keys[i] = keys[i];
  return true;
}

// Tells whether the rows in memory already cover a request. A key left empty in the Read matches
// whatever is asked: rows read with "A" alone serve a request for "A", "B", but rows read with
// "A", "B" don't serve one for "A" alone. The table name is not compared.
bool CSAPGenericTable::MatchesKeys(const std::string& key1, const std::string& key2, const std::string& key3,
                                   const std::string& key4, const std::string& key5) const {
  if (!m_loaded) return false;
  const std::string given[kKeyCount] = {key1, key2, key3, key4, key5};
  for (int i = 0; i < kKeyCount; ++i)
    if (!m_keys[i].empty() && given[i] != m_keys[i]) return false;
  return true;
}

int CSAPGenericTable::GetRowCount() const {
  if (!m_loaded || !m_table) return 0;
  return std::clamp<int32_t>(BoundRfcEntries().getLineCount(m_table), 0, kSapGenericMaxRows);
}

// Builds the start of the wanted row and compares it with each row's first l1 + l2 bytes, so the
// two fields must stand back to back at the row's start. It scans in table order and returns the
// first match.
int CSAPGenericTable::FindRow(const std::string& key1, const std::string& key2) const {
  if (m_structure.names.size() < 2) return -1;
  const int l1 = m_structure.lengths[0], l2 = m_structure.lengths[1];
  const int o1 = m_structure.offsets[0], o2 = m_structure.offsets[1];
  const int compared = l1 + l2;
  if (o1 + l1 > kFindImageSize || o2 + l2 > kFindImageSize || compared > kFindImageSize ||
      compared > m_structure.GetLineLength())
    return -1;
  char image[kFindImageSize];
  std::memset(image, ' ', sizeof image);
  CopyPadded(image + o1, l1, key1.c_str());
  CopyPadded(image + o2, l2, key2.c_str());
  const RfcEntries rfc = BoundRfcEntries();
  const int count = GetRowCount();
  for (int row = 0; row < count; ++row) {
    const char* line = static_cast<const char*>(rfc.getLine(m_table, row + 1));
    if (line && std::memcmp(line, image, static_cast<size_t>(compared)) == 0) return row;
  }
  return -1;
}

bool CSAPGenericTable::GetFieldByName(int row, const std::string& field, char* buffer, int size) const {
  const int i = m_structure.FieldIndex(field);
  if (i < 0) return false;
  const size_t k = static_cast<size_t>(i);
  return GetField(row, m_structure.offsets[k], m_structure.lengths[k], m_structure.decimals[k], m_structure.types[k],
                  buffer, size);
}

// Characters and digits are cut to the buffer and keep their padding blanks: a field of length 10
// in a buffer of 5 gives 4 characters and the terminator. Packed numbers are converted to text by
// the RFC library. Other types return false.
bool CSAPGenericTable::GetField(int row, int offset, int length, int decimals, char type, char* buffer,
                                int size) const {
  if (!m_table || !buffer || size <= 0 || row < 0 || row >= GetRowCount()) return false;
  const RfcEntries rfc = BoundRfcEntries();
  // Checked against the row length the RFC table reports, since callers may pass offsets that
  // don't come from the structure.
  if (offset < 0 || length < 0 || offset + length > rfc.getLineLength(m_table)) return false;
  const char* line = static_cast<const char*>(rfc.getLine(m_table, row + 1));
  if (!line) return false;
  if (type == 'C' || type == 'N') {
    const int n = std::min(length, size - 1);
    std::memcpy(buffer, line + offset, static_cast<size_t>(n));
    buffer[n] = '\0';
    return true;
  }
  if (type == 'P') {
    rfc.packedToText(line + offset, length, decimals, buffer, size);
    // Ends the text within the buffer whatever packedToText wrote.
    buffer[size - 1] = '\0';
    return true;
  }
  return false;
}

void SapResultColumns::Clear() {
  count = 0;
  for (auto& column : columns) column.clear();
}

// Returns the index of the new row, 0 for the first. Adding to all six columns at once keeps them
// as long as `count`.
int SapResultColumns::AddRow(const std::string& c1, const std::string& c2, const std::string& c3,
                             const std::string& c4, const std::string& c5, const std::string& c6) {
  const std::string* values[6] = {&c1, &c2, &c3, &c4, &c5, &c6};
  for (int i = 0; i < 6; ++i) columns[i].push_back(*values[i]);
  return count++;
}
