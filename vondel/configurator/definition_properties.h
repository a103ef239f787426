// The properties dialog of a system barcode definition as plain data: the texts its controls
// show for a definition, and the way back with the dialog's checks.
#pragma once

#include <string>

#include "vondel/configurator/tree_model.h"

// In the order the sorted type combo lists them.
inline constexpr const char* kBarcodeTypeItems[] = {"2OF5", "C128",  "C128_A", "C128_B",  "C128_C",
                                                    "C39",  "C39X",  "C93",    "CODABAR", "EAN13",
                                                    "EAN8", "POSTNET", "UNDEF", "UPC_A"};
inline constexpr const char* kDefinitionUnitItems[] = {"CM   (Centimeter)", "MM   (Millimeters)", "PT    (Point)",
                                                       "TW  (Twips)"};
inline constexpr const char* kDefinitionRotationItems[] = {"0", "90", "180", "270"};

// What the controls show; a combo box's text is the whole text of its selected item or, for
// the editable type combo, the typed text.
struct DefinitionForm {
  std::string name, description, barcodeType, width, widthUnit, height, heightUnit, rotation, minChars, maxChars;
  bool checkDigit = false, verticalAlign = false;
};

// Index of the first item that begins with the text (without regard to case, as a list box
// searches); -1 when none does or the text is empty.
int FindItemWithPrefix(const char* const* items, int count, const std::string& text);

// The controls' texts for the fields: combo boxes on their first matching item, numbers with up
// to six significant digits. A drop-down list without a match shows nothing.
DefinitionForm ShowDefinitionForm(const DefinitionFields& fields);

// Checks the controls in their order and takes the values; false with the message and the
// control id of the first refused field (the fields keep their values then).
bool ReadDefinitionForm(const DefinitionForm& form, DefinitionFields& fields, std::string& message, int& refusedId);
