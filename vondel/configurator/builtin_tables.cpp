/*
 * Fills the default tree from two constant tables that hold text ids instead of strings. The two
 * CTreeList methods walk the tables in order and make one tree element per row, looking its texts
 * up in module 201 at that moment. Of these texts the description follows the current language;
 * names, types, rotations, units, print controls and codes are neutral.
 */
#include "vondel/configurator/builtin_tables.h"

#include "vondel/configurator/config_text.h"
#include "vondel/configurator/tree_model.h"

// name, description, characters, width, height (both in unit 201/106), type, rotation
const BuiltInDefinition kBuiltInDefinitions[36] = {
    {34, 70, 1, 10, 4.8f, 1.2f, 107, 108},  {35, 71, 1, 8, 4.8f, 1.2f, 107, 108},
    {36, 72, 1, 20, 5, 2, 107, 108},        {37, 73, 1, 40, 7, 1.3f, 109, 108},
    {38, 74, 1, 40, 9, 1.3f, 107, 108},     {39, 75, 1, 40, 5, 1.3f, 107, 108},
    {40, 76, 1, 40, 9, 1.3f, 107, 108},     {41, 77, 12, 12, 5, 1.3f, 107, 108},
    {42, 78, 7, 7, 3, 1.3f, 107, 108},      {43, 79, 1, 40, 9, 1.3f, 107, 108},
    {44, 80, 2, 26, 5, 1.3f, 107, 108},     {45, 81, 1, 25, 5, 1.3f, 107, 108},
    {46, 82, 1, 10, 4, 1.2f, 107, 108},     {47, 83, 1, 14, 9, 1.3f, 107, 108},
    {48, 84, 1, 14, 9, 1.3f, 107, 108},     {49, 85, 1, 14, 9, 1.3f, 107, 108},
    {50, 86, 1, 14, 9, 1.3f, 107, 108},     {51, 87, 11, 11, 7, 0.3f, 110, 108},
    {52, 88, 5, 5, 4, 0.3f, 107, 108},      {53, 89, 9, 9, 6.5f, 0.3f, 107, 108},
    {54, 90, 1, 15, 4, 0.5f, 111, 108},     {55, 91, 1, 15, 4, 0.5f, 111, 114},
    {56, 92, 1, 15, 4, 0.5f, 112, 108},     {57, 93, 1, 15, 4, 0.5f, 112, 114},
    {58, 94, 1, 15, 4, 0.5f, 113, 108},     {59, 95, 1, 15, 4, 0.5f, 113, 114},
    {60, 96, 1, 15, 4, 0.5f, 113, 108},     {61, 97, 1, 15, 4, 0.5f, 113, 114},
    {62, 98, 10, 10, 4.8f, 1.2f, 107, 108}, {63, 99, 6, 6, 4.8f, 1.2f, 107, 108},
    {64, 100, 10, 10, 5, 2, 107, 108},      {65, 101, 10, 14, 5, 1.2f, 107, 108},
    {66, 102, 10, 10, 4.8f, 1.2f, 107, 108}, {67, 103, 4, 4, 4.8f, 1.2f, 107, 108},
    {68, 104, 8, 14, 4.8f, 1.2f, 107, 108}, {69, 105, 10, 10, 8, 1.2f, 107, 108},
};

// name, first print control, code; rows 4 and 19 use the later ids 193 to 198.
const BuiltInNamedCode kBuiltInNamedCodes[26] = {
    {117, 141, 165}, {118, 142, 166}, {119, 143, 167}, {193, 194, 195}, {120, 144, 168},
    {121, 145, 169}, {122, 146, 170}, {123, 147, 171}, {124, 148, 172}, {125, 149, 173},
    {126, 150, 174}, {127, 151, 175}, {128, 152, 176}, {129, 153, 177}, {130, 154, 178},
    {131, 155, 179}, {132, 156, 180}, {133, 157, 181}, {196, 197, 198}, {134, 158, 182},
    {135, 159, 183}, {136, 160, 184}, {137, 161, 185}, {138, 162, 186}, {139, 163, 187},
    {140, 164, 188},
};

// Adds one system definition per row and then the user definition. The first row, for example,
// becomes a definition named by text 34 and described by text 70, for 1 to 10 characters, 4.8 wide
// and 1.2 high.
void CTreeList::CreateSystemDefinitions() {
  const std::string unit = NeutralText(201, kDefinitionUnitId);
  for (const BuiltInDefinition& row : kBuiltInDefinitions) {
    auto* d = Make<CNamedCodeDefinitionTreeElement>(NeutralText(201, row.nameId));
    d->SetSystem(true);
    // Works on the fields the new element already has, so what is not set below, such as the name,
    // goes back through SetFields as it was.
    DefinitionFields f = d->Fields();
    f.description = ConfigText(201, row.descriptionId);
    f.minChars = row.minChars;
    f.maxChars = row.maxChars;
    f.width = row.width;
    f.widthUnit = unit;
    f.height = row.height;
    f.heightUnit = unit;
    f.verticalAlign = false;
    f.barcodeType = NeutralText(201, row.typeId);
    f.checkDigit = false;
    f.rotation = NeutralText(201, row.rotationId);
    d->SetFields(f);
    AddDefinition(d);
  }
  // Added last, after the 36 rows, and without a SetFields call.
  auto* user = Make<CNamedCodeDefinitionTreeElement>(NeutralText(201, kUserDefinitionNameId));
  user->SetSystem(false);
  AddDefinition(user);
}

// Gives the configuration one child per row, all with the same second print control and read-only
// state. Row 4, for example, takes its name from text 193, its first print control from 194 and
// its code from 195.
void CTreeList::AddDefaultNamedCodes(CConfigTreeElement* config, bool readOnly) {
  const std::string second = NeutralText(201, kSecondPrintControlId);
  for (const BuiltInNamedCode& row : kBuiltInNamedCodes) {
    auto* code = Make<CNamedCodeTreeElement>(NeutralText(201, row.nameId));
    code->SetPrintControls(NeutralText(201, row.printControlId), second);
    code->SetCode(NeutralText(201, row.codeId));
    code->SetReadOnly(readOnly);
    config->AddChild(code);
  }
  // These codes come from the fixed table and not from a system, so the configuration is marked as
  // not existing in SAP.
  config->SetExistsInSap(false);
}
