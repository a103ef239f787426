/*
 * Runs the configurator's operations on an SAP system through the bound RFC library: a connection
 * test, a remote program run and table reads. They share one global call state: StartCall clears
 * it, OpenConnection and Session supply the connection, SetParameter and SetTable fill the slots,
 * and Call makes the call and sorts its result. That order is fixed, because StartCall would wipe
 * a connection or slot set earlier. Session frees its tables and connection when the operation
 * returns, so rows must be copied out before. The device functions read a table's structure first
 * and then cut fields out of text rows by its offsets.
 */
#include "vondel/configurator/rfc_client.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "common/log.h"
#include "platform/win32.h"
#include "vondel/configurator/rfc_connection.h"
#include "vondel/configurator/sap_table.h"
#include "vondel/configurator/sap_texts.h"
#include "vondel/library_binding.h"

namespace {

constexpr int kModule = 1;
// No call here fills more than six slots of an array, so the slots after them stay zero from
// StartCall.
constexpr int kParameterSlots = 10;
constexpr int kFunctionNameLength = 30;
constexpr int kOutputLineLength = 256;
constexpr int kTextResultLineLength = 512;
constexpr int kStructureRowLength = 101;
constexpr int kKeyWidth = 72;
constexpr int kTableNameWidth = 30;
constexpr int kRemoteMessageWidth = 50;
// The longest exception text the client takes from the library.
constexpr size_t kMaxExceptionText = 512;

// The state of the one remote call in progress. The error handler only marks it: the call
// entry then returns and the operation unwinds normally, so no destructor is ever skipped.
struct CallState {
  char function[kFunctionNameLength + 1];
  RfcParameter exporting[kParameterSlots];
  RfcParameter importing[kParameterSlots];
  RfcTableParameter tables[kParameterSlots];
  char* exception;
  RfcHandle connection;
  RfcErrorHandlerRecord handlerRecord;
  bool handlerEntered;
  bool badParameterName;
};
// Serves one operation at a time. Starting a second one before the first has ended would wipe the
// connection and the slots of the first.
CallState g_call;

const char* Neutral(int id) { return SapNeutral(kModule, id); }

// The text goes in as an argument, not as the format, so a percent sign in it is logged as it is.
void LogTextLine(int threshold, const std::string& text) { LogLine(threshold, "%s\n", text.c_str()); }

// One connection and the tables of one operation; closed and freed on every way out.
class Session {
 public:
  // Takes over the handle, which may be null after a failed open; the destructor then has no
  // connection to close.
  explicit Session(RfcHandle handle) : m_handle(handle) { g_call.connection = handle; }
  ~Session() {
    // Tables go first, then the connection they were used with. The null checks cover tables that
    // could not be created and entries that are not bound.
    const RfcEntries rfc = BoundRfcEntries();
    for (RfcTableHandle table : m_tables)
      if (table && rfc.deleteTable) rfc.deleteTable(table);
    if (m_handle && rfc.close) rfc.close(m_handle);
    g_call.connection = nullptr;
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  explicit operator bool() const { return m_handle != nullptr; }
  RfcHandle Handle() const { return m_handle; }
  // The session owns the table; the caller must check for null and must not use the table after
  // the session ends.
  RfcTableHandle NewTable(const char* name, int lineLength) {
    RfcTableHandle table = BoundRfcEntries().createTable(name, lineLength, 0, 0);
    m_tables.push_back(table);
    return table;
  }

 private:
  RfcHandle m_handle;
  std::vector<RfcTableHandle> m_tables;
};

// Must come before the session and the slots, since it clears both along with the bad-name mark.
// The zeroed slots matter because callFunction gets the arrays without a count.
void StartCall(int functionText) {
  std::memset(&g_call, 0, sizeof g_call);
  std::snprintf(g_call.function, sizeof g_call.function, "%s", Neutral(functionText));
}

// A parameter name is handed over with its fixed length; a text of another length would make
// the library read past it or match the wrong parameter.
const char* ParameterName(int nameText, int nameLength) {
  const char* name = Neutral(nameText);
  if (std::strlen(name) != static_cast<size_t>(nameLength)) {
    LogLine(1, "RFC parameter name %d/%d is not %d characters long\n", kModule, nameText, nameLength);
    g_call.badParameterName = true;
  }
  return name;
}

// Stores the address of the value, not a copy, so the variable must live until Call has returned.
// For an importing slot the library writes its answer there.
void SetParameter(RfcParameter* slots, int index, int nameText, int nameLength, int32_t type, void* value,
                  int length) {
  slots[index] = RfcParameter{ParameterName(nameText, nameLength), nameLength, type, length, value};
}

void SetTable(int index, int nameText, int nameLength, RfcTableHandle table, int lineLength) {
  g_call.tables[index] = RfcTableParameter{ParameterName(nameText, nameLength), nameLength, 0, lineLength, table, 0};
}

// The parameters of both generic table readers: table name, three keys, maximum rows and a
// flag, the row count they answer and the result table; their name texts follow one another
// from `firstText` on.
struct ReaderParameters {
  // The slots point into this object once Set has run, so it must stay in place until the call is
  // over. The texts are blank-padded without a terminator.
  char name[kTableNameWidth], key1[kKeyWidth], key2[kKeyWidth], key3[kKeyWidth], flag[1] = {' '};
  int32_t rows;
  int32_t entries = 0;

  ReaderParameters(const char* table, const char* k1, const char* k2, const char* k3, int maxRows) : rows(maxRows) {
    CopyPadded(name, sizeof name, table);
    CopyPadded(key1, sizeof key1, k1);
    CopyPadded(key2, sizeof key2, k2);
    CopyPadded(key3, sizeof key3, k3);
  }
  // With firstText 18, as ReadSapTable uses it, the exporting names are texts 18 to 23, the row
  // count is 24 and the table 25. The literal numbers are the exact name lengths that
  // ParameterName checks.
  void Set(int firstText, RfcTableHandle table, int lineLength) {
    SetParameter(g_call.exporting, 0, firstText, 10, kRfcTypeChar, name, sizeof name);
    SetParameter(g_call.exporting, 1, firstText + 1, 8, kRfcTypeChar, key1, sizeof key1);
    SetParameter(g_call.exporting, 2, firstText + 2, 6, kRfcTypeChar, key2, sizeof key2);
    SetParameter(g_call.exporting, 3, firstText + 3, 7, kRfcTypeChar, key3, sizeof key3);
    SetParameter(g_call.exporting, 4, firstText + 4, 11, kRfcTypeInt, &rows, sizeof rows);
    SetParameter(g_call.exporting, 5, firstText + 5, 13, kRfcTypeChar, flag, sizeof flag);
    SetParameter(g_call.importing, 0, firstText + 6, 17, kRfcTypeInt, &entries, sizeof entries);
    SetTable(0, firstText + 7, 7, table, lineLength);
  }
};

// Steps 1-4 of every operation: the connect string and the open. Logs the operation's
// open-failure line and keeps the open message as the last error text.
RfcHandle OpenConnection(RfcConnectionRecord& record, int openFailureText) {
  const std::string connect = BuildConnectString(record);
  if (connect.empty()) return nullptr;  // a refused field; the record says which
  // Drops the error of an earlier operation; a refusal by BuildConnectString has already returned
  // above with its own text intact.
  SetRfcLastErrorText(record, "");
  RfcOpenError error;
  std::memset(&error, 0, sizeof error);
  RfcHandle handle = BoundRfcEntries().open(connect.c_str(), &error);
  if (!handle) {
    error.key[sizeof error.key - 1] = '\0';
    error.message[sizeof error.message - 1] = '\0';
    LogTextLine(1, SapFormat(kModule, openFailureText, false, "dss", static_cast<int>(error.group), error.key,
                             error.message));
    SetRfcLastErrorText(record, error.message);
  }
  return handle;
}

enum class CallOutcome { kOk, kException, kFailed };

// Steps 6 and 7: the handler, the call, and the library's error when the handler ran.
CallOutcome Call(RfcConnectionRecord& record, std::string& exception) {
  const RfcEntries rfc = BoundRfcEntries();
  // Set by ParameterName while the slots were filled. The call is given up before the library sees
  // a name of the wrong length.
  if (g_call.badParameterName) {
    SetRfcLastErrorText(record, "The translation file holds a damaged RFC parameter name.");
    return CallOutcome::kFailed;
  }
  g_call.handlerRecord = RfcErrorHandlerRecord{&OnRfcError, 0};
  g_call.handlerEntered = false;
  g_call.exception = nullptr;
  rfc.setErrorHandler(&g_call.handlerRecord);
  const int result = rfc.callFunction(g_call.connection, g_call.function, g_call.exporting, g_call.importing,
                                      g_call.tables, &g_call.exception);
  // The handler is checked before the exception, so a library failure wins over an exception text.
  if (g_call.handlerEntered || result == kRfcCallHandlerFailure) {
    RfcErrorRecord error;
    std::memset(&error, 0, sizeof error);
    rfc.getLastError(&error);
    error.message[sizeof error.message - 1] = '\0';
    SetRfcLastErrorText(record, error.message);
    return CallOutcome::kFailed;
  }
  if (g_call.exception) {
    // Copies at most 512 characters, so the text outlives the connection and a missing terminator
    // cannot carry the read on past that.
    exception.assign(g_call.exception, strnlen(g_call.exception, kMaxExceptionText));
    return CallOutcome::kException;
  }
  return CallOutcome::kOk;
}

// memcpy reads the integer from a byte position without asking for alignment; the bytes are taken
// in the machine's own order.
int32_t ReadInt32(const char* bytes) {
  int32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::string TrimmedField(const char* bytes, int length) {
  return std::string(bytes, static_cast<size_t>(TrimmedLength(bytes, length)));
}

void TrimLeading(std::string& text) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  text.erase(0, start);
}

// A connect value with a blank, a control byte or "=" would add or change a parameter.
bool IsSafeConnectValue(const std::string& value) {
  // Blanks at the end count too, since BuildConnectString trims just the front: "abc " is refused.
  // An empty value passes.
  return std::none_of(value.begin(), value.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= ' ' || u == 0x7F || c == '=';
  });
}

// A negative count becomes 0 and a count above the limit is cut to it, so the loops over rows stay
// bounded.
int32_t LineCount(RfcTableHandle table) {
  const int32_t n = BoundRfcEntries().getLineCount(table);
  return std::clamp<int32_t>(n, 0, kSapGenericMaxRows);
}

// Lines of a text result, padded or cut to the width.
std::vector<std::string> TextLines(const char* buffer, int size, int maxLines, int width) {
  // With width 3, the 5 bytes "AB\nC\n" give "AB" with one blank and "C" with two; the newline at
  // the end starts no third line. The padding restores the blanks the table readers strip, so a
  // field offset near the end of a line still lies inside it.
  std::vector<std::string> lines;
  int start = 0;
  while (start < size && static_cast<int>(lines.size()) < maxLines) {
    const char* end = static_cast<const char*>(std::memchr(buffer + start, '\n', static_cast<size_t>(size - start)));
    const int length = end ? static_cast<int>(end - (buffer + start)) : size - start;
    std::string line(buffer + start, static_cast<size_t>(std::min(length, width)));
    line.resize(static_cast<size_t>(width), ' ');
    lines.push_back(std::move(line));
    start += length + 1;
  }
  return lines;
}

// The field's place in a padded text line, or false when the structure does not know it.
bool FieldSpan(const SapTableStructure& structure, int nameText, int& offset, int& length) {
  const int i = structure.FieldIndex(Neutral(nameText));
  if (i < 0) return false;
  offset = structure.offsets[static_cast<size_t>(i)];
  length = structure.lengths[static_cast<size_t>(i)];
  return true;
}

void UnknownField(RfcConnectionRecord& record, const SapTableStructure& structure, int nameText) {
  const std::string text = SapFormat(kModule, 90, false, "ss", structure.tableName.c_str(), Neutral(nameText));
  LogTextLine(1, text);
  SetRfcLastErrorText(record, text);
}

std::string FieldText(const std::string& line, int offset, int length) {
  // substr throws when the offset lies beyond the line, so lines must come padded from TextLines.
  return WithoutTrailingWhiteSpace(line.substr(static_cast<size_t>(offset), static_cast<size_t>(length)));
}

}  // namespace

// Reads the pointers from the binding at each call instead of keeping them, so a caller sees the
// binding as it is then. An unbound entry stays null; the operations that connect ask RfcAvailable
// before they use the entries.
RfcEntries BoundRfcEntries() {
  const LibraryBinding& b = TheBinding();
  auto entry = [&](RfcEntry e) { return reinterpret_cast<void (*)()>(b.rfcEntries[e]); };
  // Filled by position: the casts must keep the order of the members of RfcEntries. The compiler
  // checks each cast type against its member but not the kRfc constant beside it.
  return RfcEntries{
      reinterpret_cast<RfcCloseProc>(entry(kRfcClose)),
      reinterpret_cast<RfcCallFunctionProc>(entry(kRfcCallFunction)),
      reinterpret_cast<RfcGetLastErrorProc>(entry(kRfcGetLastError)),
      reinterpret_cast<RfcSetErrorHandlerProc>(entry(kRfcSetErrorHandler)),
      reinterpret_cast<RfcOpenProc>(entry(kRfcOpen)),
      reinterpret_cast<RfcPackedToTextProc>(entry(kRfcPackedToText)),
      reinterpret_cast<RfcDeleteTableProc>(entry(kRfcDeleteTable)),
      reinterpret_cast<RfcGetLineProc>(entry(kRfcGetLine)),
      reinterpret_cast<RfcGetLineCountProc>(entry(kRfcGetLineCount)),
      reinterpret_cast<RfcCreateTableProc>(entry(kRfcCreateTable)),
      reinterpret_cast<RfcGetLineLengthProc>(entry(kRfcGetLineLength)),
      reinterpret_cast<RfcAppendLineProc>(entry(kRfcAppendLine)),
  };
}

bool RfcAvailable() { return TheBinding().rfcAvailable; }

void SetRfcLastErrorText(RfcConnectionRecord& record, const std::string& text) { record.lastErrorText = text; }

// Called by the library while callFunction runs. It logs the error details, tells the user and
// marks the call; Call then asks for the last error again to put it into the record, which this
// function cannot reach.
void OnRfcError(const char* text) {
  const RfcEntries rfc = BoundRfcEntries();
  LogTextLine(1, SapFormat(kModule, 57, false, "s", text ? text : ""));
  RfcErrorRecord error;
  std::memset(&error, 0, sizeof error);
  rfc.getLastError(&error);
  error.key[sizeof error.key - 1] = '\0';
  error.status[sizeof error.status - 1] = '\0';
  error.message[sizeof error.message - 1] = '\0';
  error.internalStatus[sizeof error.internalStatus - 1] = '\0';
  LogTextLine(1, SapText(kModule, 58));
  LogTextLine(1, SapFormat(kModule, 59, false, "s", error.key));
  LogTextLine(1, SapFormat(kModule, 60, false, "s", error.status));
  LogTextLine(1, SapFormat(kModule, 61, false, "s", error.message));
  LogTextLine(1, SapFormat(kModule, 62, false, "s", error.internalStatus));
  // MB_SERVICE_NOTIFICATION requires a null owner window, so the box cannot be tied to the
  // configurator's own.
  MessageBoxA(nullptr, SapText(kModule, 63), SapText(kModule, 64),
              MB_OK | MB_ICONSTOP | MB_TOPMOST | MB_SERVICE_NOTIFICATION);
  g_call.handlerEntered = true;
}

// Trims and checks the record's values, then formats them with text 1 for load balancing or text 2
// for a direct host. The trimmed values and the added slash stay in the record, and so does the
// finished string. An empty return stands for a refused value.
std::string BuildConnectString(RfcConnectionRecord& record) {
  TrimLeading(record.client);
  TrimLeading(record.user);
  TrimLeading(record.password);
  TrimLeading(record.language);
  TrimLeading(record.host);
  std::string systemPath;
  if (record.loadBalancing) {
    // A router string "/H/gw" with system "ABC" gives "/H/gw/ABC"; one that ends in a slash gets
    // no second one, and an empty one leaves the system name alone.
    if (!record.routerString.empty() && record.routerString.back() != '/') record.routerString += '/';
    systemPath = record.routerString + record.systemName;
  }
  // Labels as the connection dialog shows them; the values themselves are never repeated.
  struct Field {
    const char* label;
    const std::string* value;
  };
  std::vector<Field> fields = {{"Client", &record.client}, {"User", &record.user}, {"Password", &record.password}};
  if (record.loadBalancing) {
    fields.push_back({"Groupname", &record.group});
    fields.push_back({"MesageServer Hostname", &record.messageServer});
    fields.push_back({"Router String", &record.routerString});
    fields.push_back({"Systemname", &record.systemName});
  } else {
    fields.push_back({"Hostname", &record.host});
  }
  for (const Field& field : fields) {
    if (!IsSafeConnectValue(*field.value)) {
      const std::string text = SapFormat(kModule, 89, false, "s", field.label);
      LogTextLine(1, text);
      SetRfcLastErrorText(record, text);  // the caller's failure box shows it, over its window
      record.connectString.clear();
      return std::string();
    }
  }
  if (record.loadBalancing) {
    record.connectString = SapFormat(kModule, 1, true, "ssssssddd", record.client.c_str(), record.user.c_str(),
                                     record.password.c_str(), record.group.c_str(), record.messageServer.c_str(),
                                     systemPath.c_str(), 2, 0, 0);
  } else {
    record.connectString = SapFormat(kModule, 2, true, "ssssdddd", record.client.c_str(), record.user.c_str(),
                                     record.password.c_str(), record.host.c_str(), record.systemNumber, 2, 0, 0);
  }
  return record.connectString;
}

// Opens a connection and calls a function without parameters, so success shows that both the open
// and a remote call work.
bool TestSapConnection(RfcConnectionRecord& record) {
  if (!RfcAvailable()) return false;
  StartCall(81);
  Session session(OpenConnection(record, 3));
  if (!session) return false;
  std::string exception;
  switch (Call(record, exception)) {
    case CallOutcome::kFailed: return false;
    case CallOutcome::kException: LogTextLine(1, SapText(kModule, 84)); return false;
    case CallOutcome::kOk: break;
  }
  return true;
}

int RunRemoteProgram(RfcConnectionRecord& record, const char* program, char* output, int* outputSize) {
  if (!RfcAvailable()) return kRemoteRunNoConnection;
  // The size is the capacity on the way in and the length without the terminator on the way out,
  // so it has to be read before it is set to 0 for the early returns.
  const int size = outputSize ? *outputSize : 0;
  if (outputSize) *outputSize = 0;
  if (output && size > 0) output[0] = '\0';
  StartCall(11);
  Session session(OpenConnection(record, 5));
  if (!session) return kRemoteRunNoConnection;
  RfcTableHandle programTable = session.NewTable("        ", kSapProgramLineLength);
  RfcTableHandle outputTable = session.NewTable(Neutral(6), kOutputLineLength);
  if (!programTable || !outputTable) return kRemoteRunFailed;
  if (program && FillTableFromText(programTable, program) != 0) {
    // A line that does not fit is never cut and sent: the program would change its meaning.
    const std::string text = SapText(kModule, 91);
    LogTextLine(1, text);
    SetRfcLastErrorText(record, text);
    return kRemoteRunFailed;
  }
  char programName[8];
  std::memset(programName, ' ', sizeof programName);
  char mode[1] = {'F'};
  // Starts blank, so a message the function leaves unset trims to length 0 and counts as success
  // below.
  char message[kRemoteMessageWidth];
  std::memset(message, ' ', sizeof message);
  SetParameter(g_call.exporting, 0, 7, 11, kRfcTypeChar, programName, sizeof programName);
  SetParameter(g_call.exporting, 1, 8, 4, kRfcTypeChar, mode, sizeof mode);
  SetParameter(g_call.importing, 0, 9, 12, kRfcTypeChar, message, sizeof message);
  SetTable(0, 10, 7, programTable, kSapProgramLineLength);
  SetTable(1, 12, 6, outputTable, kOutputLineLength);

  std::string exception;
  switch (Call(record, exception)) {
    case CallOutcome::kFailed: return kRemoteRunFailed;
    case CallOutcome::kException: {
      LogTextLine(1, SapFormat(kModule, 85, false, "s", exception.c_str()));
      const std::string text = std::string(Neutral(14)) + exception;
      // The caller gets the exception text as output, cut to leave room for the terminator.
      // CheckRemoteExecution tells failures apart by its beginning.
      if (output && size > 0) {
        const int n = std::min(static_cast<int>(text.size()), size - 1);
        std::memcpy(output, text.data(), static_cast<size_t>(n));
        output[n] = '\0';
        if (outputSize) *outputSize = n;
      }
      SetRfcLastErrorText(record, text);
      return kRemoteRunFailed;
    }
    case CallOutcome::kOk: break;
  }
  // The call itself may succeed and still report a problem here: a message that is not blank means
  // the program run failed.
  const int messageLength = TrimmedLength(message, kRemoteMessageWidth);
  if (messageLength > 0) {
    const std::string text(message, static_cast<size_t>(messageLength));
    LogTextLine(1, SapFormat(kModule, 15, false, "s", text.c_str()));
    SetRfcLastErrorText(record, text);
    return kRemoteRunFailed;
  }
  const RfcEntries rfc = BoundRfcEntries();
  const int width = std::min<int>(rfc.getLineLength(outputTable), kOutputLineLength);
  const int count = LineCount(outputTable);
  int written = 0;
  for (int i = 1; i <= count && output && written + 2 <= size; ++i) {
    const char* line = static_cast<const char*>(rfc.getLine(outputTable, i));
    if (!line) break;
    int length = TrimmedLength(line, width);
    // The last row is cut to what fits: with size 6 and the row "ABCDEF", 4 characters go in, then
    // newline and terminator, and written becomes 5, which ends the loop.
    length = std::min(length, size - written - 2);
    std::memcpy(output + written, line, static_cast<size_t>(length));
    output[written + length] = '\0';
    LogLine(88, "%s\n", output + written);
    output[written + length] = '\n';
    output[written + length + 1] = '\0';
    written += length + 1;
  }
  if (outputSize) *outputSize = written;
  return kRemoteRunOk;
}

// Fills a table that belongs to the caller. It is not made through the session, so it survives the
// return, and its own line length goes into the call.
bool ReadSapTable(RfcConnectionRecord& record, const char* tableName, const char* key1, const char* key2,
                  const char* key3, int maxRows, RfcTableHandle table) {
  if (!RfcAvailable()) return false;
  StartCall(16);
  Session session(OpenConnection(record, 82));
  if (!session) return false;
  ReaderParameters parameters(tableName, key1, key2, key3, maxRows);
  parameters.Set(18, table, BoundRfcEntries().getLineLength(table));
  std::string exception;
  switch (Call(record, exception)) {
    case CallOutcome::kFailed: return false;
    case CallOutcome::kException:
      if (exception == Neutral(27)) return true;  // no rows: an empty table
      LogTextLine(1, SapFormat(kModule, 86, false, "s", exception.c_str()));
      return false;
    case CallOutcome::kOk: break;
  }
  return true;
}

bool ReadSapTableText(RfcConnectionRecord& record, const char* tableName, const char* key1, const char* key2,
                      const char* key3, int maxRows, int widthLimit, int* rowCount, bool* truncated, char* buffer,
                      int* size) {
  if (!RfcAvailable()) return false;
  const int capacity = size ? *size : 0;
  StartCall(28);
  Session session(OpenConnection(record, 29));
  if (!session) return false;
  RfcTableHandle result = session.NewTable(Neutral(30), kTextResultLineLength);
  if (!result) return false;
  ReaderParameters parameters(tableName, key1, key2, key3, maxRows);
  parameters.Set(31, result, kTextResultLineLength);
  std::string exception;
  switch (Call(record, exception)) {
    case CallOutcome::kFailed: return false;
    case CallOutcome::kException:
      LogTextLine(1, SapFormat(kModule, 87, false, "s", exception.c_str()));
      break;  // whatever rows arrived are taken
    case CallOutcome::kOk: break;
  }
  const RfcEntries rfc = BoundRfcEntries();
  const int lineLength = std::min<int>(rfc.getLineLength(result), kTextResultLineLength);
  // A limit of 0 or less, or one not below the real line length, means the whole line.
  const int width = widthLimit > 0 && widthLimit < lineLength ? widthLimit : lineLength;
  const int count = LineCount(result);
  int written = 0;
  int copied = 0;
  bool cut = false;
  if (buffer && capacity > 0) buffer[0] = '\0';
  for (int i = 1; i <= count && buffer; ++i) {
    const char* line = static_cast<const char*>(rfc.getLine(result, i));
    if (!line) break;
    const int length = TrimmedLength(line, width);
    // Unlike in RunRemoteProgram, a row that does not fit is left out whole: with capacity 10,
    // "ABCDEFGH" needs 8 + 2 bytes and fits, while a following "XY" would need 9 + 2 + 2 = 13 and
    // sets the mark.
    if (written + length + 2 > capacity) {
      cut = true;
      break;
    }
    std::memcpy(buffer + written, line, static_cast<size_t>(length));
    buffer[written + length] = '\0';
    LogLine(88, "%s", buffer + written);
    buffer[written + length] = '\n';
    buffer[written + length + 1] = '\0';
    written += length + 1;
    ++copied;
  }
  if (rowCount) *rowCount = copied;
  if (truncated) *truncated = cut;
  if (size) *size = written;
  return true;
}

bool ReadSapTableStructure(RfcConnectionRecord& record, const char* tableName, SapTableStructure& structure) {
  if (structure.loaded) return true;
  if (!RfcAvailable()) return false;
  StartCall(83);
  Session session(OpenConnection(record, 40));
  if (!session) return false;
  RfcTableHandle result = session.NewTable(Neutral(41), kStructureRowLength);
  if (!result) return false;
  char name[kTableNameWidth];
  CopyPadded(name, sizeof name, tableName);
  int32_t lineSize = 0;
  SetParameter(g_call.exporting, 0, 42, 7, kRfcTypeChar, name, sizeof name);
  SetParameter(g_call.importing, 0, 43, 9, kRfcTypeInt, &lineSize, sizeof lineSize);
  SetTable(0, 44, 6, result, kStructureRowLength);
  std::string exception;
  switch (Call(record, exception)) {
    case CallOutcome::kFailed: return false;
    case CallOutcome::kException: LogTextLine(1, SapFormat(kModule, 88, false, "s", exception.c_str())); break;
    case CallOutcome::kOk: break;
  }
  const RfcEntries rfc = BoundRfcEntries();
  // Reset only now, so a failed open or call leaves the structure as it was.
  structure.Reset();
  // Rows shorter than expected are not read at all, since the fixed offsets below would reach past
  // them.
  const int count = rfc.getLineLength(result) >= kStructureRowLength ? LineCount(result) : 0;
  bool sound = true;
  for (int i = 1; i <= count && sound; ++i) {
    const char* row = static_cast<const char*>(rfc.getLine(result, i));
    if (!row) break;
    // A row holds two texts of 30 bytes at 0 and 30, four integers from 60 to 75 and one character
    // at 76.
    const int32_t position = ReadInt32(row + 60);
    const int32_t offset = ReadInt32(row + 64);
    const int32_t length = ReadInt32(row + 68);
    const int32_t decimals = ReadInt32(row + 72);
    // Metadata is used to index rows: nothing outside the bounds is taken.
    sound = position >= 1 && position <= kMaxSapTableFields && offset >= 0 && offset < kMaxSapLineLength &&
            length >= 1 && length <= kMaxSapLineLength && decimals >= 0 && decimals <= 31;
    if (sound)
      structure.AddField(TrimmedField(row, 30), TrimmedField(row + 30, 30), position, offset, length, decimals,
                         row[76]);
  }
  // One bad row discards the whole structure, so later readers do not cut fields by half of it.
  if (!sound || (structure.loaded && !structure.IsConsistent())) {
    structure.Reset();
    const std::string text = SapFormat(kModule, 92, false, "s", tableName);
    LogTextLine(1, text);
    SetRfcLastErrorText(record, text);
    return false;
  }
  return true;
}

bool ReadDeviceTypeTableText(RfcConnectionRecord& record, const char* key1, const char* key2, const char* key3,
                             int maxRows, int* rowCount, bool* truncated, char* buffer, int* size) {
  // The structure comes first because its line length limits the rows of the second read. Unless
  // it is loaded already, this takes a connection of its own, closed before the second read opens
  // one.
  if (!ReadSapTableStructure(record, Neutral(46), DeviceTypeTableStructure)) return false;
  return ReadSapTableText(record, Neutral(46), key1, key2, key3, maxRows, DeviceTypeTableStructure.GetLineLength(),
                          rowCount, truncated, buffer, size);
}

bool ReadDeviceAttributeTableText(RfcConnectionRecord& record, const char* key1, const char* key2,
                                  const char* key3, int maxRows, int* rowCount, bool* truncated, char* buffer,
                                  int* size) {
  if (!ReadSapTableStructure(record, Neutral(49), DeviceAttributeTableStructure)) return false;
  return ReadSapTableText(record, Neutral(49), key1, key2, key3, maxRows,
                          DeviceAttributeTableStructure.GetLineLength(), rowCount, truncated, buffer, size);
}

// Reads the table as text with blank keys and cuts two fields out of each line. A line without a
// name is skipped in both lists, so equal indexes belong together. The lists are cleared after the
// reads and lookups have succeeded, so on failure they keep their contents.
bool ReadDeviceTypeList(RfcConnectionRecord& record, std::vector<std::string>& names,
                        std::vector<std::string>& descriptions) {
  std::vector<char> buffer(kSapTextBufferSize);
  int size = kSapTextBufferSize;
  int rows = 0;
  bool truncated = false;
  if (!ReadDeviceTypeTableText(record, nullptr, nullptr, nullptr, kSapListMaxRows, &rows, &truncated, buffer.data(),
                               &size))
    return false;
  const SapTableStructure& structure = DeviceTypeTableStructure;
  int nameOffset = 0, nameLength = 0, textOffset = 0, textLength = 0;
  if (!FieldSpan(structure, 47, nameOffset, nameLength)) return UnknownField(record, structure, 47), false;
  if (!FieldSpan(structure, 48, textOffset, textLength)) return UnknownField(record, structure, 48), false;
  names.clear();
  descriptions.clear();
  for (const std::string& line : TextLines(buffer.data(), size, rows, structure.GetLineLength())) {
    std::string name = FieldText(line, nameOffset, nameLength);
    if (name.empty()) continue;
    names.push_back(std::move(name));
    descriptions.push_back(FieldText(line, textOffset, textLength));
  }
  return true;
}

bool ReadDeviceTypeAttributes(RfcConnectionRecord& record, const std::string& deviceType, SapResultColumns& columns) {
  // Read here because the key length and the field places are needed before the query;
  // ReadDeviceAttributeTableText below then finds a loaded structure and does not fetch it again.
  if (!ReadSapTableStructure(record, Neutral(49), DeviceAttributeTableStructure)) return false;
  const SapTableStructure& structure = DeviceAttributeTableStructure;
  int keyOffset = 0, keyLength = 0;
  if (!FieldSpan(structure, 50, keyOffset, keyLength)) return UnknownField(record, structure, 50), false;
  // The key gets exactly the field's length: with 8, "LP" becomes "LP" and six blanks, and a
  // longer name is cut to 8.
  std::string key = deviceType.substr(0, static_cast<size_t>(keyLength));
  key.resize(static_cast<size_t>(keyLength), ' ');
  int offsets[6], lengths[6];
  for (int i = 0; i < 6; ++i)
    if (!FieldSpan(structure, 51 + i, offsets[i], lengths[i])) return UnknownField(record, structure, 51 + i), false;
  std::vector<char> buffer(kSapTextBufferSize);
  int size = kSapTextBufferSize;
  int rows = 0;
  bool truncated = false;
  if (!ReadDeviceAttributeTableText(record, nullptr, nullptr, key.c_str(), kSapListMaxRows, &rows, &truncated,
                                    buffer.data(), &size))
    return false;
  columns.Clear();
  for (const std::string& line : TextLines(buffer.data(), size, rows, structure.GetLineLength())) {
    std::string v[6];
    for (int i = 0; i < 6; ++i) v[i] = FieldText(line, offsets[i], lengths[i]);
    if (!v[0].empty() && !v[1].empty()) columns.AddRow(v[0], v[1], v[2], v[3], v[4], v[5]);
  }
  return true;
}

bool CheckRemoteExecution(RfcConnectionRecord& record, std::string& reason) {
  std::vector<char> output(kSapTextBufferSize);
  int size = kSapTextBufferSize;
  if (RunRemoteProgram(record, Neutral(77), output.data(), &size) == kRemoteRunOk) return true;
  // The first 25 characters choose between the two reasons, so what follows them in an exception
  // text has no influence.
  reason = std::strncmp(output.data(), Neutral(78), 25) == 0 ? SapText(kModule, 79) : SapText(kModule, 80);
  return false;
}

// Returns 0 when the text is in the table, 1 when memory ran out while splitting, 2 when a line
// could not be appended and 3 when one is too wide.
int FillTableFromText(RfcTableHandle table, const char* text) {
  const RfcEntries rfc = BoundRfcEntries();
  const int width = rfc.getLineLength(table);
  std::vector<std::string> pieces;
  try {
    const std::string copy = text ? text : "";
    size_t start = 0;
    while (start < copy.size()) {
      // A CR LF pair yields an empty piece between its two characters, which is skipped; so
      // "A\r\nB" gives two lines, and empty lines of the text are dropped too.
      size_t end = copy.find_first_of("\r\n", start);
      if (end == std::string::npos) end = copy.size();
      if (end > start) pieces.push_back(copy.substr(start, end - start));
      start = end + 1;
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
  // Widths are checked before the first append, so result 3 leaves the table untouched. Result 2
  // can leave earlier lines in it.
  for (const std::string& piece : pieces)
    if (static_cast<int>(piece.size()) > width) return 3;
  for (const std::string& piece : pieces) {
    char* line = static_cast<char*>(rfc.appendLine(table));
    if (!line) return 2;
    CopyPadded(line, width, piece.c_str());
  }
  return 0;
}

std::string WithoutTrailingWhiteSpace(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(0, end);
}

// Removes trailing blanks and nothing else, from a field that needs no terminator; null or a
// negative length gives 0.
int TrimmedLength(const char* bytes, int length) {
  if (!bytes) return 0;
  while (length > 0 && bytes[length - 1] == ' ') --length;
  return std::max(length, 0);
}

// Fills exactly width bytes and writes no terminator: "AB" with width 5 becomes "AB" and three
// blanks. A longer text is cut, a null text gives blanks.
void CopyPadded(char* destination, int width, const char* text) {
  if (!destination || width <= 0) return;
  const size_t n = text ? strnlen(text, static_cast<size_t>(width)) : 0;
  if (n) std::memcpy(destination, text, n);
  std::memset(destination + n, ' ', static_cast<size_t>(width) - n);
}
