/*
 * Turns a barcode definition into the texts of its properties dialog and back. ShowDefinitionForm
 * picks combo items by prefix and prints the numbers; ReadDefinitionForm checks the texts in a
 * fixed order, stops at the first refused one and hands over the values together at the end.
 */
#include "vondel/configurator/definition_properties.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "vondel/data_exchange.h"
#include "vondel/test_settings.h"

namespace {

constexpr int kMaxName = 8, kMaxDescription = 30, kMaxType = 8;
constexpr double kMaxSize = 999.9;

// %g drops the digits a float gains as a double: 4.8f, about 4.80000019, prints as 4.8.
std::string SixDigits(float value) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Takes the text as a number when nothing but blanks or tabs follows it: "2.5 " passes, "2.5 cm"
// is refused. On refusal the value stays as it was.
bool ExchangeFloat(const std::string& text, double low, double high, float& value, std::string& message) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // strtod also accepts "nan" and "inf". A nan would pass the range test below, where both
  // comparisons are false for it, so isfinite has to stop it here.
  if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
    message = "Please enter a number.";
    return false;
  }
  if (v < low || v > high) {
    char range[80];
    std::snprintf(range, sizeof range, "Please enter a number between %g and %g.", low, high);
    message = range;
    return false;
  }
  value = static_cast<float>(v);
  return true;
}

// A stored "c12" shows as the item "C128". Without a match the editable combo keeps the text, so a
// type outside the list is not lost.
std::string ItemOrText(const char* const* items, int count, const std::string& text, bool editable) {
  const int index = FindItemWithPrefix(items, count, text);
  if (index >= 0) return items[index];
  return editable ? text : std::string();
}

}  // namespace

// The order of the items decides between several matches: "EAN" gives EAN13 because it stands
// before EAN8, and "C39" gives C39 and not C39X.
int FindItemWithPrefix(const char* const* items, int count, const std::string& text) {
  if (text.empty()) return -1;
  for (int i = 0; i < count; ++i) {
    const std::string item = items[i];
    if (item.size() < text.size()) continue;
    bool same = true;
    for (size_t k = 0; k < text.size() && same; ++k)
      same = std::toupper(static_cast<unsigned char>(item[k])) == std::toupper(static_cast<unsigned char>(text[k]));
    if (same) return i;
  }
  return -1;
}

DefinitionForm ShowDefinitionForm(const DefinitionFields& f) {
  DefinitionForm form;
  form.name = f.name;
  form.description = f.description;
  form.barcodeType = ItemOrText(kBarcodeTypeItems, CountOf(kBarcodeTypeItems), f.barcodeType, true);
  form.width = SixDigits(f.width);
  form.widthUnit = ItemOrText(kDefinitionUnitItems, CountOf(kDefinitionUnitItems), f.widthUnit, false);
  form.height = SixDigits(f.height);
  form.heightUnit = ItemOrText(kDefinitionUnitItems, CountOf(kDefinitionUnitItems), f.heightUnit, false);
  form.rotation = ItemOrText(kDefinitionRotationItems, CountOf(kDefinitionRotationItems), f.rotation, false);
  form.minChars = std::to_string(f.minChars);
  form.maxChars = std::to_string(f.maxChars);
  form.checkDigit = f.checkDigit;
  form.verticalAlign = f.verticalAlign;
  return form;
}

bool ReadDefinitionForm(const DefinitionForm& form, DefinitionFields& fields, std::string& message, int& refusedId) {
  // Collects in a copy, so a refusal halfway leaves the caller's fields whole.
  DefinitionFields t = fields;
  std::string ignored;
  auto fail = [&](int id) {
    refusedId = id;
    return false;
  };
  // The name is shown only, but checked like the others.
  if (!ExchangeText(form.name, kMaxName, ignored, message)) return fail(197);
  if (!ExchangeText(form.description, kMaxDescription, t.description, message)) return fail(198);
  if (!ExchangeText(form.barcodeType, kMaxType, t.barcodeType, message)) return fail(196);
  if (!ExchangeFloat(form.width, 0, kMaxSize, t.width, message)) return fail(201);
  t.widthUnit = form.widthUnit;
  if (!ExchangeFloat(form.height, 0, kMaxSize, t.height, message)) return fail(203);
  t.heightUnit = form.heightUnit;
  t.rotation = form.rotation;
  if (!ExchangeInt(form.minChars, 1, 50, t.minChars, message)) return fail(199);
  if (!ExchangeInt(form.maxChars, 1, 50, t.maxChars, message)) return fail(200);
  t.checkDigit = form.checkDigit;
  t.verticalAlign = form.verticalAlign;
  t.name = fields.name;
  fields = t;
  return true;
}
