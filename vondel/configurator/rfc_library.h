// The RFC library's records and entry points as the client calls them. The library is loaded at
// run time (the binding of the test program); the SAP system stand-in `librfcsim.so` exports the
// same entries with these records. Records keep the library's field order; address and handle
// slots are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

using RfcHandle = void*;       // an open connection; null when the open failed
using RfcTableHandle = void*;  // an internal table of fixed-length lines

// Parameter types.
constexpr int32_t kRfcTypeChar = 0;
constexpr int32_t kRfcTypeInt = 8;

// One exporting or importing parameter; an array ends with an entry whose name is null.
struct RfcParameter {
  const char* name;
  int32_t nameLength;
  int32_t type;
  int32_t length;  // of the value in bytes
  void* value;
};
static_assert(sizeof(RfcParameter) == 32);
static_assert(offsetof(RfcParameter, nameLength) == 8);
static_assert(offsetof(RfcParameter, type) == 12);
static_assert(offsetof(RfcParameter, length) == 16);
static_assert(offsetof(RfcParameter, value) == 24);

// One table parameter; an array ends with an entry whose name is null.
struct RfcTableParameter {
  const char* name;
  int32_t nameLength;
  int32_t type;  // always 0
  int32_t lineLength;
  RfcTableHandle table;
  int64_t reserved;  // zero
};
static_assert(sizeof(RfcTableParameter) == 40);
static_assert(offsetof(RfcTableParameter, nameLength) == 8);
static_assert(offsetof(RfcTableParameter, type) == 12);
static_assert(offsetof(RfcTableParameter, lineLength) == 16);
static_assert(offsetof(RfcTableParameter, table) == 24);
static_assert(offsetof(RfcTableParameter, reserved) == 32);

// The library's last error, each text zero-terminated.
struct RfcErrorRecord {
  char key[33];
  char status[128];
  char message[256];
  char internalStatus[128];
};
static_assert(sizeof(RfcErrorRecord) == 545);
static_assert(offsetof(RfcErrorRecord, status) == 33);
static_assert(offsetof(RfcErrorRecord, message) == 161);
static_assert(offsetof(RfcErrorRecord, internalStatus) == 417);

// Filled by the open entry when it fails.
constexpr int kRfcOpenErrorSize = 552;
struct RfcOpenError {
  int32_t group;
  char key[33];
  char message[kRfcOpenErrorSize - 37];
};
static_assert(sizeof(RfcOpenError) == kRfcOpenErrorSize);
static_assert(offsetof(RfcOpenError, key) == 4);
static_assert(offsetof(RfcOpenError, message) == 37);

// The library calls the handler with its error text when a call fails inside the library.
// When the handler returns, the library abandons the call and the call entry answers
// kRfcCallHandlerFailure; the client never jumps across the library's frames.
using RfcErrorHandler = void (*)(const char* text);
struct RfcErrorHandlerRecord {
  RfcErrorHandler handler;
  intptr_t reserved;  // zero
};
static_assert(sizeof(RfcErrorHandlerRecord) == 16);

// Results of the call entry.
constexpr int kRfcCallOk = 0;
constexpr int kRfcCallException = 1;
constexpr int kRfcCallHandlerFailure = 2;

// The twelve entries, in the order of their name texts.
extern "C" {
using RfcCloseProc = void (*)(RfcHandle connection);
using RfcCallFunctionProc = int (*)(RfcHandle connection, const char* function, RfcParameter* exporting,
                                    RfcParameter* importing, RfcTableParameter* tables, char** exception);
using RfcGetLastErrorProc = int (*)(RfcErrorRecord* error);
using RfcSetErrorHandlerProc = void (*)(RfcErrorHandlerRecord* record);
using RfcOpenProc = RfcHandle (*)(const char* connectString, RfcOpenError* error);
using RfcPackedToTextProc = int (*)(const void* field, int32_t length, int32_t decimals, char* buffer,
                                    int32_t size);
using RfcDeleteTableProc = void (*)(RfcTableHandle table);
using RfcGetLineProc = void* (*)(RfcTableHandle table, int32_t line);
using RfcGetLineCountProc = int32_t (*)(RfcTableHandle table);
using RfcCreateTableProc = RfcTableHandle (*)(const char* name, int32_t lineLength, int32_t reserved1,
                                              int32_t reserved2);
using RfcGetLineLengthProc = int32_t (*)(RfcTableHandle table);
using RfcAppendLineProc = void* (*)(RfcTableHandle table);
}

// Index of each entry in the binding's table (name text 203/3 + index).
enum RfcEntry : int {
  kRfcClose = 0,
  kRfcCallFunction,
  kRfcGetLastError,
  kRfcSetErrorHandler,
  kRfcOpen,
  kRfcPackedToText,
  kRfcDeleteTable,
  kRfcGetLine,
  kRfcGetLineCount,
  kRfcCreateTable,
  kRfcGetLineLength,
  kRfcAppendLine,
};
