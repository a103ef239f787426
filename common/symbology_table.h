// The symbologies the system knows: names, ids, request codes and which options apply.
#pragma once

#include <cstdint>

struct SymbologyRecord {
  const char* longName;  // null in the closing row
  int32_t id;            // symbology id of the print request record (1-52; 30 for all Postnet rows)
  const char* shortCode; // code key value in a request text
  int32_t checkDigit;    // >0 option offered; -1 not offered, set on; 0 not offered, set off
  int32_t text;          // human-readable text option offered
  int32_t rotation;      // rotation option offered
  int32_t ratio;         // ratio and extra dots offered
  int32_t pdf417;        // PDF417 security, rows and columns offered
  int32_t dataMatrix;    // Data Matrix options offered
  int32_t maxiCode;      // MaxiCode message fields offered
  int32_t f1;            // key "F1" offered
  int32_t trim;          // default blank trimming: 0 none, 1 trailing, 2 leading, 3 both
};

// Looked up in order; the first match wins.
inline constexpr SymbologyRecord SymbologyTable[] = {
    {"2 of 5 Industrial", 1, "25I", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"2 of 5 Matrix", 3, "25M", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"2 of 5 Interleave", 2, "25L", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"German PTT 11", 47, "G11", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"German PTT 13", 48, "G13", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"Code 39", 5, "39", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"Code 39 extended", 6, "39X", 1, 1, 1, 1, 0, 0, 0, 0, 0},
    {"Code 93", 7, "93", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"Code 93 extended", 8, "93X", 1, 1, 1, 1, 0, 0, 0, 0, 0},
    {"Code 128", 9, "128", -1, 1, 1, 1, 0, 0, 0, 1, 0},
    {"Code 128 Subset A", 10, "128A", -1, 1, 1, 1, 0, 0, 0, 1, 0},
    {"Code 128 Subset B", 11, "128B", -1, 1, 1, 1, 0, 0, 0, 1, 0},
    {"Code 128 Subset C", 12, "128C", -1, 1, 1, 1, 0, 0, 0, 1, 3},
    {"Codabar", 4, "CODA", 2, 1, 1, 1, 0, 0, 0, 0, 3},
    {"EAN13", 13, "E13", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"EAN13+2", 14, "E13+2", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"EAN13+5", 15, "E13+5", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"EAN8", 16, "E8", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"EAN8+2", 17, "E8+2", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"EAN8+5", 18, "E8+5", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"EAN 128", 19, "E128", -1, 1, 1, 1, 0, 0, 0, 1, 0},
    {"EAN 128 Subset A", 20, "E128A", -1, 1, 1, 1, 0, 0, 0, 1, 0},
    {"EAN 128 Subset B", 21, "E128B", -1, 1, 1, 1, 0, 0, 0, 1, 0},
    {"EAN 128 Subset C", 22, "E128C", -1, 1, 1, 1, 0, 0, 0, 1, 3},
    {"UPCA", 24, "UPCA", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCA+2", 25, "UPCA+2", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCA+5", 26, "UPCA+5", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCE", 27, "UPCE", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCE+2", 28, "UPCE+2", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCE+5", 29, "UPCE+5", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCE0", 34, "UPCE0", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCE0+2", 35, "UPCE0+2", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCE0+5", 36, "UPCE0+5", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCE1", 37, "UPCE1", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCE1+2", 38, "UPCE1+2", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UPCE1+5", 39, "UPCE1+5", -1, 1, 1, 1, 0, 0, 0, 0, 3},
    {"ZIP Postnet", 30, "ZIP", 0, 0, 1, 0, 0, 0, 0, 0, 3},
    {"ZIP Postnet 5", 30, "PSN5", 0, 0, 1, 0, 0, 0, 0, 0, 3},
    {"ZIP Postnet 9", 30, "PSN9", 0, 0, 1, 0, 0, 0, 0, 0, 3},
    {"ZIP Postnet 11", 30, "PSN11", 0, 0, 1, 0, 0, 0, 0, 0, 3},
    {"MSI Plessey", 31, "MSI", 2, 1, 1, 1, 0, 0, 0, 0, 3},
    {"UCC128", 32, "UCC128", -1, 1, 1, 1, 0, 0, 0, 0, 0},
    {"HIBC", 33, "HIBC", -1, 1, 1, 1, 0, 0, 0, 0, 0},
    {"Code 49", 40, "C49", -1, 0, 1, 0, 0, 0, 0, 0, 0},
    {"Code 16K", 41, "C16K", -1, 0, 1, 0, 0, 0, 0, 0, 0},
    {"Code 16K Subset A", 42, "C16KA", -1, 0, 1, 0, 0, 0, 0, 0, 0},
    {"Code 16K Subset B", 43, "C16KB", -1, 0, 1, 0, 0, 0, 0, 0, 0},
    {"Code 16K Subset C", 44, "C16KC", -1, 0, 1, 0, 0, 0, 0, 0, 0},
    {"PDF 417", 23, "PDF417", -1, 0, 1, 0, 1, 0, 0, 0, 0},
    {"PDF 417 Truncated", 49, "PDF417T", -1, 0, 1, 0, 1, 0, 0, 0, 0},
    {"PDF 417 Micro", 50, "PDF417M", -1, 0, 1, 0, 1, 0, 0, 0, 0},
    {"Data Matrix", 46, "DM", -1, 0, 1, 0, 0, 1, 0, 0, 0},
    {"Maxicode", 45, "MC", -1, 0, 1, 0, 0, 0, 1, 0, 0},
    {"QRCode", 51, "QR", -1, 0, 1, 0, 0, 0, 0, 0, 0},
    {"ITF-14", 52, "I14", 1, 1, 1, 1, 0, 0, 0, 0, 3},
    {nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Rows plus the closing empty row: 56.
constexpr int SymbologyTableSize() {
  return static_cast<int>(sizeof(SymbologyTable) / sizeof(SymbologyTable[0]));
}
static_assert(SymbologyTableSize() == 56);

// Id of the first row whose long name equals the whole text (case-sensitive); 0 when none.
int SymbologyIdFromName(const char* name);

// Long name of the first row with that id; "unknown id" when none.
const char* SymbologyNameFromId(int id);

// First row whose short code stands at the start of the text (case-sensitive) and is followed
// there by the end of the text or ","; null when none. The text need not be zero-terminated:
// only its first `length` bytes are read.
const SymbologyRecord* SymbologyRecordFromCode(const char* text, int length);

// Long name of the row SymbologyRecordFromCode finds on a zero-terminated text; "??" when none.
const char* SymbologyNameFromCode(const char* text);
