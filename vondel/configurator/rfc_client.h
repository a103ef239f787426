// The RFC client: every operation opens its own connection to the SAP system, calls one
// function module and closes the connection again. Names of function modules, parameters,
// tables and fields are texts of module 1.
#pragma once

#include <string>
#include <vector>

#include "vondel/configurator/rfc_library.h"

class RfcConnectionRecord;
struct SapTableStructure;
struct SapResultColumns;

// Sizes of the text results and row limits of the reads.
constexpr int kSapTextBufferSize = 100000;
constexpr int kSapListMaxRows = 99999;
constexpr int kSapGenericMaxRows = 999999;
constexpr int kSapProgramLineLength = 72;

// Results of RunRemoteProgram.
constexpr int kRemoteRunOk = 0;
constexpr int kRemoteRunNoConnection = 1;
constexpr int kRemoteRunFailed = 2;

// True when the RFC library was bound with all twelve entries.
bool RfcAvailable();

// The connect string, also stored in the record. Empty, with the record's last error text
// naming the field, when a connect field holds a blank or "=" (it would add a parameter).
std::string BuildConnectString(RfcConnectionRecord& record);

bool TestSapConnection(RfcConnectionRecord& record);
// Runs the program text remotely; the output lines go into the buffer, each followed by "\n",
// and *outputSize becomes the number of bytes written.
int RunRemoteProgram(RfcConnectionRecord& record, const char* program, char* output, int* outputSize);
bool ReadSapTable(RfcConnectionRecord& record, const char* tableName, const char* key1, const char* key2,
                  const char* key3, int maxRows, RfcTableHandle table);
bool ReadSapTableText(RfcConnectionRecord& record, const char* tableName, const char* key1, const char* key2,
                      const char* key3, int maxRows, int widthLimit, int* rowCount, bool* truncated, char* buffer,
                      int* size);
bool ReadSapTableStructure(RfcConnectionRecord& record, const char* tableName, SapTableStructure& structure);
bool ReadDeviceTypeTableText(RfcConnectionRecord& record, const char* key1, const char* key2, const char* key3,
                             int maxRows, int* rowCount, bool* truncated, char* buffer, int* size);
bool ReadDeviceAttributeTableText(RfcConnectionRecord& record, const char* key1, const char* key2,
                                  const char* key3, int maxRows, int* rowCount, bool* truncated, char* buffer,
                                  int* size);
bool ReadDeviceTypeList(RfcConnectionRecord& record, std::vector<std::string>& names,
                        std::vector<std::string>& descriptions);
bool ReadDeviceTypeAttributes(RfcConnectionRecord& record, const std::string& deviceType, SapResultColumns& columns);
bool CheckRemoteExecution(RfcConnectionRecord& record, std::string& reason);

// Support operations.
// Splits the text at line breaks (runs of them count as one) into blank-padded lines of the
// table's width: 0 done, 1 no memory, 2 a line could not be appended, 3 a line is wider than
// the table (nothing appended: a cut line could end inside a quoted literal).
int FillTableFromText(RfcTableHandle table, const char* text);
int TrimmedLength(const char* bytes, int length);
// A value read from SAP without its trailing white space (blanks of the field's padding included).
std::string WithoutTrailingWhiteSpace(const std::string& text);
// The text in a field of that width, blank-padded, cut when longer; no terminator.
void CopyPadded(char* destination, int width, const char* text);

// The library's entries as bound at start-up (null when the library is missing).
struct RfcEntries {
  RfcCloseProc close;
  RfcCallFunctionProc callFunction;
  RfcGetLastErrorProc getLastError;
  RfcSetErrorHandlerProc setErrorHandler;
  RfcOpenProc open;
  RfcPackedToTextProc packedToText;
  RfcDeleteTableProc deleteTable;
  RfcGetLineProc getLine;
  RfcGetLineCountProc getLineCount;
  RfcCreateTableProc createTable;
  RfcGetLineLengthProc getLineLength;
  RfcAppendLineProc appendLine;
};
RfcEntries BoundRfcEntries();

// The error callback handed to the library: logs the library's error record, shows a box and
// marks the running call as failed; the call entry then returns to the client.
void OnRfcError(const char* text);

// Sets the record's last error text (the RFC client's only writer of it besides the record).
void SetRfcLastErrorText(RfcConnectionRecord& record, const std::string& text);
