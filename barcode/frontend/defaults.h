// The process-wide request defaults: built-in values overlaid by the INI profile.
// Read and written only under the print lock (see print_path.h).
#pragma once

#include <cstdint>

#include "barcode/frontend/print_options.h"

struct SetDefaultsRecord;

struct DefaultsRecord {
  int32_t narrowBarWidth;       // S1, dots of the reference resolution
  int32_t checkDigit;           // P
  int32_t annotation;           // A
  int32_t widthMm;              // B
  int32_t heightMm;             // H (0 counts as 20)
  int32_t rotation;             // R
  int32_t pdfSecurity;          // SEC
  int32_t extraDotsPerSpace;    // ADS
  int32_t extraDotsPerBar;      // ADB
  int32_t barRatio;             // RA
  int32_t saveDC;               // not 0: save and restore the device context around a request
  int32_t symbologyId;          // 0: none matched (the interpreter then uses 1)
  int32_t dmFormat;             // DMF code
  int32_t dmEncodation;         // DME code
  int32_t dmControlChar;        // DMC
  int32_t quietZone;            // DMM
  int32_t qrMode;
  int32_t qrVersion;
  int32_t qrErrorLevel;
  int32_t qrFnc1Position;
  int32_t qrKanjiPairing;
  int32_t errorTextOnPage;      // not 0: failures are printed on the page
  int32_t umlautMapping;
  int32_t escapeDecoding;
  int32_t trimMode;             // 1 trailing, 2 leading, 3 both, -1 the symbology's column
  int32_t windowOrgY;           // -1: leave the window origin alone
  int32_t referenceResolution;  // I, dots per inch of S1, widths, ADS, ADB and "px"
  char functionMarkers[MarkerCount][kMarkerMaxChars + 1];
  int32_t code128Check;         // NCHK128: 0 forces check option 1 on the Code 128 family
};

// The one instance of the process.
DefaultsRecord& TheDefaults();

// Every field to its built-in default.
void InitDefaultsRecord();

// Fills the defaults from the profile section (barcode.ini, or win.ini when its PRIV key is 0).
void ReadDefaultsFromIni(const char* section);

// Copies the eleven fields of a set-defaults record; false (nothing changed) unless version 2.
bool ApplySetDefaultsRecord(const SetDefaultsRecord* record);
