// The twelve entries of the RFC library, served by the simulated system. Every open reads the
// data file afresh; a remote program that changed a table writes it back. Every call is
// journaled, never the password.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sapsim/sha256.h"
#include "sapsim/sim_program.h"
#include "sapsim/sim_system.h"
#include "vondel/configurator/rfc_library.h"

// Answers RFC calls from an in-memory copy of a SAP system that belongs to one connection. A
// caller opens a connection, creates tables, passes them with named parameters to RfcCallFunction
// and reads the lines it appended. Handles are raw pointers that count only while the registry
// holds them, which is how stale ones are recognised. A call fails in one of two ways: a library
// failure fills g_lastError and runs the error handler, while an exception hands back a text.
// Faults configured in the system data can force either, or spoil a result.
#define RFCSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace sapsim {
namespace {

// Each line is its own heap block of lineLength bytes, so a pointer handed out by RfcGetLine or
// RfcAppendLine stays good while the vector grows, until the table is deleted. Lines are
// blank-filled and carry no terminating zero.
struct SimRfcTable {
  std::string name;
  int lineLength = 0;
  std::vector<std::unique_ptr<char[]>> lines;
};

struct SimConnection {
  SimSystem system;
  std::string user;
};

// Written by library failures of a call only. Exceptions, refused opens and successful calls leave
// it alone, so it may describe an older call.
struct LastError {
  std::string key, status, message, internalStatus;
};

// A program may delete the tables it keeps at its exit, after this library's globals are gone:
// from then on the entries touch nothing.
bool g_alive = true;
// Owns whatever callers have not deleted or closed by exit. The destructor clears g_alive before
// it frees anything, because the sets themselves are gone afterwards and a late RfcDeleteTable
// must not search them.
struct Registry {
  std::set<SimRfcTable*> tables;
  std::set<SimConnection*> connections;
  ~Registry() {
    g_alive = false;
    for (SimRfcTable* t : tables) delete t;
    for (SimConnection* c : connections) delete c;
  }
};
Registry g_registry;
std::set<SimRfcTable*>& g_tables = g_registry.tables;
std::set<SimConnection*>& g_connections = g_registry.connections;
RfcErrorHandler g_handler = nullptr;
LastError g_lastError;
// Exception texts handed out stay valid until the next call.
std::string g_exception;

// Turns a caller's handle into a table, or null if it was deleted or never created here. The
// pointer is only compared with the set, not read, until it is found; g_alive comes first because
// the set may already be destroyed.
SimRfcTable* LiveTable(RfcTableHandle handle) {
  if (!g_alive) return nullptr;
  auto* table = static_cast<SimRfcTable*>(handle);
  return g_tables.count(table) ? table : nullptr;
}

// Cuts the text to size - 1 bytes if need be and terminates it.
void CopyText(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

// Journals the key even when the caller passed no error record. g_lastError is not touched: open
// failures are reported through the record alone.
void OpenFailure(RfcOpenError* error, int group, const char* key, const std::string& message) {
  Journal("open refused: " + std::string(key));
  if (!error) return;
  error->group = group;
  CopyText(error->key, sizeof error->key, key);
  CopyText(error->message, sizeof error->message, message);
}

// KEY=VALUE pairs separated by blanks; a repeated key or a pair without "=" is refused.
bool ParseConnectString(const char* text, std::vector<std::pair<std::string, std::string>>& pairs) {
  // Null text counts as empty and parses to no pairs; RfcOpen then refuses it because no TYPE
  // matches.
  std::string s = text ? text : "";
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    size_t end = s.find(' ', i);
    if (end == std::string::npos) end = s.size();
    const std::string pair = s.substr(i, end - i);
    // The first "=" splits the pair, so a value may contain more of them: "A=b=c" gives key "A"
    // and value "b=c". An empty value is accepted, an empty key is not.
    const size_t eq = pair.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    std::string key = pair.substr(0, eq);
    for (const auto& p : pairs)
      if (p.first == key) return false;
    pairs.emplace_back(std::move(key), pair.substr(eq + 1));
    i = end;
  }
  return true;
}

// A missing key and a key with an empty value look the same to the caller.
std::string Value(const std::vector<std::pair<std::string, std::string>>& pairs, const char* key) {
  for (const auto& p : pairs)
    if (p.first == key) return p.second;
  return std::string();
}

// A parameter of the call by its name; null when the caller did not pass it.
template <typename Param>
Param* Find(Param* params, const char* name) {
  // The array ends at the first entry with a null name. Lengths are compared before the bytes,
  // since a name is taken by its nameLength and need not end in a zero.
  const size_t n = std::strlen(name);
  for (Param* p = params; p && p->name; ++p)
    if (static_cast<size_t>(p->nameLength) == n && std::memcmp(p->name, name, n) == 0) return p;
  return nullptr;
}

// Character parameters are blank-padded to their length, so trailing blanks are dropped; leading
// ones stay. A missing parameter or one of another type gives an empty string.
std::string CharValue(const RfcParameter* p) {
  if (!p || p->type != kRfcTypeChar || !p->value || p->length <= 0) return std::string();
  std::string v(static_cast<const char*>(p->value), static_cast<size_t>(p->length));
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

// Gives 0 for a missing or mistyped parameter, which ReadTable takes as "no limit" for
// MAX_ENTRIES. The copy by memcpy asks no alignment of the caller's buffer.
int IntValue(const RfcParameter* p) {
  int32_t v = 0;
  if (p && p->type == kRfcTypeInt && p->value && p->length == 4) std::memcpy(&v, p->value, 4);
  return v;
}

void SetInt(RfcParameter* p, int value) {
  if (p && p->type == kRfcTypeInt && p->value && p->length == 4) {
    const int32_t v = value;
    std::memcpy(p->value, &v, 4);
  }
}

// The returned pointer belongs to the table. Callers may write at most lineLength bytes through
// it.
char* Append(SimRfcTable* table) {
  auto line = std::make_unique<char[]>(static_cast<size_t>(table->lineLength));
  std::memset(line.get(), ' ', static_cast<size_t>(table->lineLength));
  table->lines.push_back(std::move(line));
  return table->lines.back().get();
}

// Longer input is cut to the line length; shorter input leaves the blanks that Append put there.
void AppendBytes(SimRfcTable* table, const std::string& bytes) {
  char* line = Append(table);
  std::memcpy(line, bytes.data(), std::min(bytes.size(), static_cast<size_t>(table->lineLength)));
}

// Why the call failed, as the caller of the call entry sees it.
struct CallFailure {
  // When set, g_lastError must be filled as well, because RfcCallFunction reports from it. It wins
  // over an exception; with neither set the call has succeeded.
  bool handler = false;
  std::string exception;
};

// The key mask of the generic readers: "*" matches any run of bytes; without one, the mask
// covers the fields it reaches into whole (so "ZQ" does not select "ZQ2").
bool MaskMatches(const SimTable& table, const std::string& mask, const std::string& row) {
  if (mask.empty()) return true;
  const size_t star = mask.find('*');
  if (star != std::string::npos) {
    // Only the first "*" is a wildcard; a later one is matched as a plain character. The part
    // before it must start the row, the part after it may stand anywhere behind that: "A*C"
    // matches "ABCD".
    std::string prefix = mask.substr(0, star);
    std::string suffix = mask.substr(star + 1);
    while (!suffix.empty() && suffix.back() == ' ') suffix.pop_back();
    if (row.compare(0, prefix.size(), prefix) != 0) return false;
    if (suffix.empty()) return true;
    return row.find(suffix, prefix.size()) != std::string::npos;
  }
  // The compared length grows to the end of the field in which the mask stops. With fields of 3
  // and 10 bytes, "ZQ" is compared over 3 bytes as "ZQ ", and a 5-byte mask over 13.
  size_t significant = mask.size();
  for (const SimField& f : table.fields) {
    const size_t begin = static_cast<size_t>(f.offset), end = static_cast<size_t>(f.offset + f.length);
    if (mask.size() > begin && mask.size() <= end) significant = std::max(significant, end);
  }
  std::string padded = mask;
  padded.resize(significant, ' ');
  // The row is cut or blank-padded to the same length, so bytes behind the last masked field play
  // no part.
  std::string image = row;
  image.resize(significant, ' ');
  return image == padded;
}

// Appends matching rows to the caller's ENTRIES table without clearing what it already holds. The
// mask is tested against the same image that is appended, so its columns follow the text or raw
// layout chosen by asText.
void ReadTable(SimConnection& c, RfcParameter* exporting, RfcParameter* importing, RfcTableParameter* tables,
               bool asText, CallFailure& failure) {
  const std::string name = CharValue(Find(exporting, "TABLE_NAME"));
  std::string mask;
  if (const RfcParameter* p = Find(exporting, "KEYMASK"); p && p->value && p->length > 0) {
    mask.assign(static_cast<const char*>(p->value), static_cast<size_t>(p->length));
    while (!mask.empty() && mask.back() == ' ') mask.pop_back();
  }
  const int maxRows = IntValue(Find(exporting, "MAX_ENTRIES"));
  RfcTableParameter* out = Find(tables, "ENTRIES");
  SimRfcTable* result = out ? LiveTable(out->table) : nullptr;
  SimTable* table = c.system.FindTable(name);
  Journal(std::string("  table ") + name + " mask '" + mask + "'");
  if (!result) {
    failure.handler = true;
    g_lastError = {"RFC_ERROR_PROGRAM", "ENTRIES", "Table parameter ENTRIES missing", ""};
    return;
  }
  if (!table) {
    failure.exception = "TABLE_NOT_AVAILABLE";
    return;
  }
  int count = 0;
  // Only matching rows count towards the limit, and a limit of 0 or less reads the whole table.
  for (size_t r = 0; r < table->rows.size() && (maxRows <= 0 || count < maxRows); ++r) {
    const std::string image = table->RowImage(r, asText);
    if (!MaskMatches(*table, mask, image)) continue;
    AppendBytes(result, image);
    ++count;
  }
  SetInt(Find(importing, "NUMBER_OF_ENTRIES"), count);
  // The raw reader reports an empty result as an exception, the text reader as a success with no
  // lines. NUMBER_OF_ENTRIES is set to 0 in both cases.
  if (count == 0 && !asText) failure.exception = "NOT_FOUND";
}

// Describes a table with one line per field: table name in bytes 0 to 29, field name in 30 to 59,
// four 32-bit integers in 60 to 75 and the type in byte 76. The rest stays blank.
void ReadFields(SimConnection& c, RfcParameter* exporting, RfcParameter* importing, RfcTableParameter* tables,
                CallFailure& failure) {
  const std::string name = CharValue(Find(exporting, "TABNAME"));
  RfcTableParameter* out = Find(tables, "FIELDS");
  SimRfcTable* result = out ? LiveTable(out->table) : nullptr;
  Journal("  fields of " + name);
  // The fixed offsets below are written without further checks, so a shorter line must be turned
  // away here.
  if (!result || result->lineLength < 101) {
    failure.handler = true;
    g_lastError = {"RFC_ERROR_PROGRAM", "FIELDS", "Table parameter FIELDS missing", ""};
    return;
  }
  const SimTable* table = c.system.FindTable(name);
  if (!table) {
    failure.exception = "NOT_FOUND";
    return;
  }
  // This fault moves the last field's offset 4096 bytes on and leaves the other fields correct, so
  // a caller can be tested against a layout that does not fit its line.
  const bool damaged = c.system.HasFault("Z_BC_TABLE_FIELDS", "bad-metadata");
  for (size_t i = 0; i < table->fields.size(); ++i) {
    const SimField& f = table->fields[i];
    char* line = Append(result);
    std::string padded = table->name;
    padded.resize(30, ' ');
    std::memcpy(line, padded.data(), 30);
    padded = f.name;
    padded.resize(30, ' ');
    std::memcpy(line + 30, padded.data(), 30);
    const int32_t values[4] = {f.position, damaged && i + 1 == table->fields.size() ? f.offset + 4096 : f.offset,
                               f.length, f.decimals};
    std::memcpy(line + 60, values, sizeof values);
    line[76] = f.type;
  }
  SetInt(Find(importing, "LINE_SIZE"), table->LineLength());
}

// Runs the lines of PROGRAM against this connection's copy of the system and returns the output in
// WRITES. A program error is not a failed call: the text goes to ERRORMESSAGE and the call itself
// returns kRfcCallOk.
void RunRemote(SimConnection& c, RfcParameter* importing, RfcTableParameter* tables, CallFailure& failure) {
  RfcTableParameter* programParam = Find(tables, "PROGRAM");
  RfcTableParameter* writesParam = Find(tables, "WRITES");
  SimRfcTable* program = programParam ? LiveTable(programParam->table) : nullptr;
  SimRfcTable* writes = writesParam ? LiveTable(writesParam->table) : nullptr;
  RfcParameter* message = Find(importing, "ERRORMESSAGE");
  if (!program || !writes) {
    failure.handler = true;
    g_lastError = {"RFC_ERROR_PROGRAM", "PROGRAM", "Table parameter PROGRAM or WRITES missing", ""};
    return;
  }
  // The right to run programs is looked up under the name stored at logon, before any line is
  // journaled or run.
  const SimUser* user = c.system.FindUser(c.user);
  if (!user || !user->remoteRun) {
    failure.exception = "NO_AUTHORITY";
    return;
  }
  std::vector<std::string> lines;
  Journal("program");
  for (const auto& line : program->lines) {
    std::string text(line.get(), static_cast<size_t>(program->lineLength));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    Journal("| " + text);
    lines.push_back(std::move(text));
  }
  Journal("end program");
  std::string error;
  ProgramResult result;
  if (c.system.HasFault("RFC_ABAP_INSTALL_AND_RUN", "message")) {
    error = "Program could not be generated";
  } else {
    result = RunProgram(c.system, lines, c.user);
    error = result.errorMessage;
  }
  if (!error.empty()) {
    Journal("  error: " + error);
    if (message && message->value && message->length > 0) {
      // Blanks first, then the text cut to the field, so no old content remains behind a short
      // message.
      std::memset(message->value, ' ', static_cast<size_t>(message->length));
      std::memcpy(message->value, error.data(), std::min(error.size(), static_cast<size_t>(message->length)));
    }
    return;
  }
  // Saving comes before any output is handed over, so a failed write gives an exception and no
  // lines. A program that ended in an error has already returned above and is not saved.
  if (result.changed && !SaveSystem(c.system)) {
    failure.exception = "SYSTEM_FAILURE";
    return;
  }
  // The output faults act after the save: the caller sees no lines, or just the first two,
  // although the changes are already in the data file.
  if (c.system.HasFault("RFC_ABAP_INSTALL_AND_RUN", "no-output")) result.output.clear();
  if (c.system.HasFault("RFC_ABAP_INSTALL_AND_RUN", "short-output") && result.output.size() > 2)
    result.output.resize(2);
  for (const std::string& line : result.output) {
    Journal("  output: " + line);
    AppendBytes(writes, line);
  }
}

}  // namespace
}  // namespace sapsim

using namespace sapsim;

// Erasing from the set first makes a second close, or a close with an unknown handle, do nothing.
RFCSIM_EXPORT void RfcClose(RfcHandle connection) {
  auto* c = static_cast<SimConnection*>(connection);
  if (!g_alive || !g_connections.erase(c)) return;
  Journal("close");
  delete c;
}

// Checks in a fixed order: connect string, data file, refusal fault, address, then logon. Failures
// up to the address carry group 1, a failed logon group 3. The returned handle is the caller's
// until RfcClose.
RFCSIM_EXPORT RfcHandle RfcOpen(const char* connectString, RfcOpenError* error) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!ParseConnectString(connectString, pairs)) {
    OpenFailure(error, 1, "RFC_ERROR_PROGRAM", "The connect string is not understood");
    return nullptr;
  }
  // Held by unique_ptr so that each refusal below frees the connection; it is released only once
  // the logon has succeeded.
  auto c = std::make_unique<SimConnection>();
  std::string reason;
  if (!LoadSystem(DataFilePath(), c->system, reason)) {
    OpenFailure(error, 1, "RFC_ERROR_COMMUNICATION", "SAP system not reached: " + reason);
    return nullptr;
  }
  if (c->system.HasFault("open", "refuse")) {
    OpenFailure(error, 1, "RFC_ERROR_COMMUNICATION", "Connection refused by the SAP system");
    return nullptr;
  }
  const SimSystem& s = c->system;
  const std::string type = Value(pairs, "TYPE");
  bool reached = false;
  if (type == "A") {
    // The system number is compared as text with at least two digits: 5 must be given as "05", 12
    // as "12".
    reached = Value(pairs, "ASHOST") == s.host && Value(pairs, "SYSNR") == (s.systemNumber < 10 ? "0" : "") +
                                                                              std::to_string(s.systemNumber);
  } else if (type == "B") {
    const std::string path = Value(pairs, "R3NAME");
    // Only the part behind the last slash names the system, so "/a/b/XYZ" is compared as "XYZ".
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A system without a message server must be excluded first, or a connect string without MSHOST
    // would equal its empty name.
    reached = !s.messageServer.empty() && Value(pairs, "MSHOST") == s.messageServer && name == s.systemName &&
              Value(pairs, "GROUP") == s.group;
  }
  if (!reached) {
    OpenFailure(error, 1, "RFC_ERROR_COMMUNICATION", "Partner not reached: no SAP system at this address");
    return nullptr;
  }
  const std::string user = Value(pairs, "USER");
  const SimUser* known = s.FindUser(user);
  if (Value(pairs, "CLIENT") != s.client || !known ||
      Sha256Hex(known->salt + Value(pairs, "PASSWD")) != known->hash) {
    // The same answer for every cause, and nothing of what was typed.
    OpenFailure(error, 3, "RFC_ERROR_LOGON_FAILURE", "Name or password is incorrect (repeat logon)");
    return nullptr;
  }
  c->user = known->name;
  Journal("open client " + s.client + " user " + c->user);
  SimConnection* raw = c.release();
  g_connections.insert(raw);
  return raw;
}

// Both kinds of failure are gathered in one CallFailure and turned into the return code at the
// end, so the readers and RunRemote only fill it in.
RFCSIM_EXPORT int RfcCallFunction(RfcHandle connection, const char* function, RfcParameter* exporting,
                                  RfcParameter* importing, RfcTableParameter* tables, char** exception) {
  if (exception) *exception = nullptr;
  const std::string name = function ? function : "";
  CallFailure failure;
  auto* c = static_cast<SimConnection*>(connection);
  if (!g_connections.count(c)) {
    failure.handler = true;
    g_lastError = {"RFC_ERROR_PROGRAM", "HANDLE", "Invalid connection handle", ""};
  } else {
    Journal("call " + name);
    // Faults are tested before the name is dispatched, so they replace the function's work
    // altogether and nothing is read or changed.
    if (c->system.HasFault(name, "handler")) {
      failure.handler = true;
      g_lastError = {"RFC_ERROR_SYSTEM_FAILURE", "CPIC-CALL: 'ThSAPCMRCV'", "Connection to partner broken",
                     "simulated fault"};
    } else if (c->system.HasFault(name, "exception")) {
      failure.exception = "SYSTEM_FAILURE";
    } else if (name == "RFC_PING") {
      // nothing to do: the partner answers
    } else if (name == "Z_BC_READ_TABLE") {
      ReadTable(*c, exporting, importing, tables, false, failure);
    } else if (name == "Z_BC_READ_TABLE_TEXT") {
      ReadTable(*c, exporting, importing, tables, true, failure);
    } else if (name == "Z_BC_TABLE_FIELDS") {
      ReadFields(*c, exporting, importing, tables, failure);
    } else if (name == "RFC_ABAP_INSTALL_AND_RUN") {
      RunRemote(*c, importing, tables, failure);
    } else {
      failure.exception = "FUNCTION_NOT_FOUND";
    }
  }
  if (failure.handler) {
    Journal("  library failure: " + g_lastError.message);
    // g_lastError is complete by now, so the handler can call RfcGetLastError for the details.
    if (g_handler) g_handler(g_lastError.message.c_str());
    return kRfcCallHandlerFailure;
  }
  if (!failure.exception.empty()) {
    Journal("  exception " + failure.exception);
    // The caller gets a pointer into this global, not a copy, and must not free it; the next
    // exception overwrites it.
    g_exception = failure.exception;
    if (exception) *exception = g_exception.data();
    return kRfcCallException;
  }
  return kRfcCallOk;
}

// Reading does not clear the record, so repeated calls give the same answer. Texts too long for a
// field are cut.
RFCSIM_EXPORT int RfcGetLastError(RfcErrorRecord* error) {
  if (!error) return 0;
  CopyText(error->key, sizeof error->key, g_lastError.key);
  CopyText(error->status, sizeof error->status, g_lastError.status);
  CopyText(error->message, sizeof error->message, g_lastError.message);
  CopyText(error->internalStatus, sizeof error->internalStatus, g_lastError.internalStatus);
  return 1;
}

// Only the function pointer is kept, so the record need not outlive the call. A null record
// removes the handler.
RFCSIM_EXPORT void RfcSetErrorHandler(RfcErrorHandlerRecord* record) { g_handler = record ? record->handler : nullptr; }

// Returns 0 without touching the buffer when an argument is out of range. A buffer too small for
// the text receives its beginning and the result is still 1.
RFCSIM_EXPORT int RfcPackedToText(const void* field, int32_t length, int32_t decimals, char* buffer, int32_t size) {
  if (!field || !buffer || size <= 0 || length <= 0 || length > 16 || decimals < 0) return 0;
  const std::string text = UnpackDecimal(static_cast<const unsigned char*>(field), length, decimals);
  CopyText(buffer, static_cast<size_t>(size), text);
  return 1;
}

RFCSIM_EXPORT void RfcDeleteTable(RfcTableHandle table) {
  auto* t = static_cast<SimRfcTable*>(table);
  if (g_alive && g_tables.erase(t)) delete t;
}

RFCSIM_EXPORT void* RfcGetLine(RfcTableHandle table, int32_t line) {
  SimRfcTable* t = LiveTable(table);
  if (!t || line < 1 || static_cast<size_t>(line) > t->lines.size()) return nullptr;
  return t->lines[static_cast<size_t>(line) - 1].get();
}

RFCSIM_EXPORT int32_t RfcGetLineCount(RfcTableHandle table) {
  SimRfcTable* t = LiveTable(table);
  return t ? static_cast<int32_t>(t->lines.size()) : 0;
}

// The caller owns the table until RfcDeleteTable; the registry frees it at exit otherwise. The
// last two arguments are ignored.
RFCSIM_EXPORT RfcTableHandle RfcCreateTable(const char* name, int32_t lineLength, int32_t, int32_t) {
  if (lineLength <= 0 || lineLength > kMaxLineLength) return nullptr;
  auto* t = new SimRfcTable{name ? name : "", lineLength, {}};
  g_tables.insert(t);
  return t;
}

RFCSIM_EXPORT int32_t RfcGetLineLength(RfcTableHandle table) {
  SimRfcTable* t = LiveTable(table);
  return t ? t->lineLength : 0;
}

// The new line is blank, and its number is the line count after the call.
RFCSIM_EXPORT void* RfcAppendLine(RfcTableHandle table) {
  SimRfcTable* t = LiveTable(table);
  return t ? Append(t) : nullptr;
}

// Not part of the library: the tests ask how many tables and connections are still open.
RFCSIM_EXPORT int RfcSimOpenObjects() { return static_cast<int>(g_tables.size() + g_connections.size()); }
