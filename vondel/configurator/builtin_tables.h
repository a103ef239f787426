// The built-in system barcode definitions and named codes of the default tree. Their texts are
// module 201 of the translation file; the numbers are fixed here.
#pragma once

struct BuiltInDefinition {
  int nameId;
  int descriptionId;
  int minChars, maxChars;
  float width, height;
  int typeId;
  int rotationId;
};

struct BuiltInNamedCode {
  int nameId;
  int printControlId;
  int codeId;
};

// Rows 1 to 36 (the system definitions); row 37, text 201/115, keeps every default.
extern const BuiltInDefinition kBuiltInDefinitions[36];
constexpr int kUserDefinitionNameId = 115;
constexpr int kDefinitionUnitId = 106;  // width and height unit of every row

extern const BuiltInNamedCode kBuiltInNamedCodes[26];
constexpr int kSecondPrintControlId = 116;
