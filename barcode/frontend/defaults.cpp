#include "barcode/frontend/defaults.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "barcode/frontend/barcode.h"
#include "barcode/frontend/option_parsers.h"
#include "common/log.h"
#include "common/symbology_table.h"
#include "common/translate.h"
#include "platform/win32.h"

namespace {

constexpr DefaultsRecord BuiltInDefaults() {
  DefaultsRecord d{};
  d.narrowBarWidth = 6;
  d.checkDigit = 1;
  d.annotation = 1;
  d.widthMm = 50;
  d.heightMm = 20;
  d.rotation = 0;
  d.pdfSecurity = 2;
  d.extraDotsPerSpace = 0;
  d.extraDotsPerBar = 0;
  d.barRatio = 20;
  d.saveDC = 0;
  d.symbologyId = 1;  // "2 of 5 Industrial"
  d.dmFormat = -1;    // AUTO
  d.dmEncodation = 5; // AUTO
  d.dmControlChar = 0;
  d.quietZone = 0;
  d.qrMode = 4;
  d.qrVersion = 0;
  d.qrErrorLevel = 1;
  d.qrFnc1Position = 0;
  d.qrKanjiPairing = 1;
  d.errorTextOnPage = 1;
  d.umlautMapping = 0;
  d.escapeDecoding = 1;
  d.trimMode = -1;
  d.windowOrgY = 0;
  d.referenceResolution = 600;
  d.code128Check = 0;
  return d;
}

DefaultsRecord g_defaults = BuiltInDefaults();

constexpr const char* kProfileFile = "barcode.ini";
constexpr const char* kDefaultSymbology = "2 of 5 Industrial";

const char* Key(int id) { return TheTranslator().GetText(501, id, true); }

int ReadInt(const char* section, int id, int fallback, const char* file) {
  return static_cast<int>(GetPrivateProfileIntA(section, Key(id), fallback, file));
}

// "P" when present, else "PZ": a key is present when two reads with different defaults agree.
int ReadIntPair(const char* section, int id, int alternativeId, int fallback, const char* file) {
  int first = ReadInt(section, id, fallback, file);
  int second = ReadInt(section, id, fallback + 1, file);
  if (first == second) return first;
  return ReadInt(section, alternativeId, fallback, file);
}

// Decimal value of a profile text, clamped to the int range; 0 when it holds no number.
int DecimalValue(const char* text) {
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

DefaultsRecord& TheDefaults() { return g_defaults; }

void InitDefaultsRecord() { g_defaults = BuiltInDefaults(); }

void ReadDefaultsFromIni(const char* section) {
  CTranslate& tr = TheTranslator();
  const char* file = kProfileFile;
  if (ReadInt(section, 37, 0, kProfileFile) == 0) file = tr.GetText(501, 38, true);

  LogText(1, tr.GetFormat(501, 61, ""));
  InitDefaultsRecord();
  DefaultsRecord& d = g_defaults;

  d.narrowBarWidth = ReadInt(section, 62, d.narrowBarWidth, file);
  d.checkDigit = ReadIntPair(section, 63, 64, d.checkDigit, file);
  d.annotation = ReadIntPair(section, 65, 66, d.annotation, file);
  d.widthMm = ReadInt(section, 67, d.widthMm, file);
  d.heightMm = ReadInt(section, 68, d.heightMm, file);
  d.rotation = ReadInt(section, 83, d.rotation, file);
  d.pdfSecurity = ReadInt(section, 69, d.pdfSecurity, file);
  d.extraDotsPerSpace = ReadInt(section, 70, d.extraDotsPerSpace, file);
  d.extraDotsPerBar = ReadInt(section, 71, d.extraDotsPerBar, file);
  d.barRatio = ReadInt(section, 72, d.barRatio, file);
  d.saveDC = ReadInt(section, 75, d.saveDC, file);
  d.quietZone = ReadInt(section, 82, d.quietZone, file);
  d.qrMode = ReadInt(section, 248, d.qrMode, file);
  d.qrVersion = ReadInt(section, 249, d.qrVersion, file);
  d.qrErrorLevel = ReadInt(section, 250, d.qrErrorLevel, file);
  d.qrFnc1Position = ReadInt(section, 251, d.qrFnc1Position, file);
  d.qrKanjiPairing = ReadInt(section, 252, d.qrKanjiPairing, file);
  d.errorTextOnPage = ReadInt(section, 76, d.errorTextOnPage, file);
  d.umlautMapping = ReadInt(section, 84, d.umlautMapping, file);
  d.escapeDecoding = ReadInt(section, 85, d.escapeDecoding, file);
  d.trimMode = ReadInt(section, 234, d.trimMode, file);
  d.windowOrgY = ReadInt(section, 246, d.windowOrgY, file);
  d.referenceResolution = ReadInt(section, 253, d.referenceResolution, file);

  char text[300] = {};
  GetPrivateProfileStringA(section, Key(77), "", text, sizeof text, file);
  if (text[0] != '\0') {
    const char* name = SymbologyNameFromCode(text);
    if (std::strcmp(name, "??") != 0) {
      std::snprintf(text, sizeof text, "%s", name);
    }
  }
  if (text[0] == '\0') GetPrivateProfileStringA(section, Key(78), kDefaultSymbology, text, sizeof text, file);
  d.symbologyId = SymbologyIdFromName(text);

  char word[300] = {};
  GetPrivateProfileStringA(section, Key(79), "AUTO", word, sizeof word, file);
  ParseDataMatrixEncodation(word, &d.dmEncodation);
  GetPrivateProfileStringA(section, Key(80), "AUTO", word, sizeof word, file);
  ParseDataMatrixFormat(word, &d.dmFormat);
  GetPrivateProfileStringA(section, Key(81), "0", word, sizeof word, file);
  d.dmControlChar = DecimalValue(word);

  for (int m = 0; m < MarkerCount; ++m) {
    GetPrivateProfileStringA(section, Key(86 + m), "", word, sizeof word, file);
    size_t n = strnlen(word, kMarkerMaxChars);
    std::memcpy(d.functionMarkers[m], word, n);
    d.functionMarkers[m][n] = '\0';
  }

  d.code128Check = static_cast<int>(GetPrivateProfileIntA(section, "NCHK128", 0, file));

  if (LogWouldWrite(3)) {
    LogText(3, tr.GetFormat(501, 93, "d"), d.narrowBarWidth);
    LogText(3, tr.GetFormat(501, 94, "d"), d.checkDigit);
    LogText(3, tr.GetFormat(501, 95, "d"), d.annotation);
    LogText(3, tr.GetFormat(501, 96, "d"), d.widthMm);
    LogText(3, tr.GetFormat(501, 97, "d"), d.heightMm);
    LogText(3, tr.GetFormat(501, 98, "d"), d.pdfSecurity);
    LogText(3, tr.GetFormat(501, 99, "d"), d.barRatio);
    LogText(3, tr.GetFormat(501, 100, "dd"), d.extraDotsPerSpace, d.extraDotsPerBar);
    LogText(3, tr.GetFormat(501, 101, "dd"), d.dmEncodation, d.dmFormat);
    LogText(3, tr.GetFormat(501, 102, "dd"), d.dmControlChar, d.quietZone);
    LogText(3, tr.GetFormat(501, 104, "d"), d.saveDC);
    LogText(3, tr.GetFormat(501, 237, "dd"), d.qrMode, d.qrVersion);
    LogText(3, tr.GetFormat(501, 238, "ddd"), d.qrErrorLevel, d.qrFnc1Position, d.qrKanjiPairing);
    LogText(3, tr.GetFormat(501, 247, "ddd"), d.trimMode, d.windowOrgY, d.referenceResolution);
    LogText(3, tr.GetFormat(501, 105, "sddd"), text, d.symbologyId, d.rotation, 0);
  }
}

bool ApplySetDefaultsRecord(const SetDefaultsRecord* record) {
  if (record == nullptr || record->structVersion != 2) return false;
  DefaultsRecord& d = g_defaults;
  d.narrowBarWidth = record->narrowBarWidth;
  d.checkDigit = record->checkDigit;
  d.annotation = record->annotation;
  d.widthMm = record->widthMm;
  d.heightMm = record->heightMm;
  d.symbologyId = record->symbologyId;
  d.rotation = record->rotation;
  d.pdfSecurity = record->pdfSecurity;
  d.extraDotsPerSpace = record->extraDotsPerSpace;
  d.extraDotsPerBar = record->extraDotsPerBar;
  d.barRatio = record->barRatio;
  return true;
}
