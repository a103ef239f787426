// The properties of a system barcode definition: what the controls show and the checks on OK.
#include <gtest/gtest.h>

#include <string>

#include "vondel/configurator/definition_properties.h"

namespace {

// Follows stored values into the form and back. A stored value selects an item that begins with
// it, so "CM" shows "CM   (Centimeter)" and "9" shows "90".
TEST(DefinitionForm, CombosStartOnTheFirstItemWithTheStoredPrefix) {
  DefinitionFields f;
  f.name = "BC_X";
  f.widthUnit = "CM";
  f.heightUnit = "inch";
  f.barcodeType = "C39";
  f.rotation = "9";
  f.width = 4.8f;
  DefinitionForm form = ShowDefinitionForm(f);
  EXPECT_EQ(form.widthUnit, "CM   (Centimeter)");
  EXPECT_EQ(form.heightUnit, "") << "no item matches: no selection";
  EXPECT_EQ(form.barcodeType, "C39");
  EXPECT_EQ(form.rotation, "90");
  EXPECT_EQ(form.width, "4.8");

  f.barcodeType = "QRCODE";  // the editable type combo shows a text no item has
  EXPECT_EQ(ShowDefinitionForm(f).barcodeType, "QRCODE");
  // The match ignores case, and the item's own spelling replaces the stored one.
  f.barcodeType = "c128";
  EXPECT_EQ(ShowDefinitionForm(f).barcodeType, "C128");

  // OK takes the whole item text.
  DefinitionFields out = f;
  std::string message;
  int refused = 0;
  // The form was built before the barcode type in f was changed, so it still holds C39. Reading it
  // back widens the unit "CM" to the full item text and replaces the unmatched "inch" with an
  // empty string.
  ASSERT_TRUE(ReadDefinitionForm(form, out, message, refused)) << message;
  EXPECT_EQ(out.widthUnit, "CM   (Centimeter)");
  EXPECT_EQ(out.heightUnit, "");
  EXPECT_EQ(out.name, "BC_X");
}

// Each case spoils one control of an otherwise acceptable form and expects its id in refused; the
// second half accepts values on the limits.
TEST(DefinitionForm, RangesAndLengthsKeepTheDialogOpen) {
  DefinitionFields f;
  f.name = "BC_X";
  struct Case {
    const char* what;
    void (*change)(DefinitionForm&);
    int refusedId;
  };
  const Case cases[] = {
      {"name of 9", [](DefinitionForm& d) { d.name = "BC_TOOLONG"; }, 197},
      {"description of 31", [](DefinitionForm& d) { d.description = std::string(31, 'd'); }, 198},
      {"type of 9", [](DefinitionForm& d) { d.barcodeType = "CODABARXX"; }, 196},
      {"width above 999.9", [](DefinitionForm& d) { d.width = "1000"; }, 201},
      {"width negative", [](DefinitionForm& d) { d.width = "-1"; }, 201},
      {"height not a number", [](DefinitionForm& d) { d.height = "2cm"; }, 203},
      {"minimum 0", [](DefinitionForm& d) { d.minChars = "0"; }, 199},
      {"maximum 51", [](DefinitionForm& d) { d.maxChars = "51"; }, 200},
  };
  for (const Case& c : cases) {
    // A fresh form for each case keeps an earlier bad value from causing the refusal.
    DefinitionForm form = ShowDefinitionForm(f);
    c.change(form);
    DefinitionFields out = f;
    std::string message;
    int refused = 0;
    EXPECT_FALSE(ReadDefinitionForm(form, out, message, refused)) << c.what;
    EXPECT_EQ(refused, c.refusedId) << c.what;
    EXPECT_FALSE(message.empty()) << c.what;
    // A refused form must leave the caller's description as it was, which matters most for the
    // case with 31 characters.
    EXPECT_EQ(out.description, f.description) << c.what;
  }
  // The accepted side of the limits: 999.9 passes where 1000 was refused, 30 characters where 31
  // were, and 50 and 1 where 51 and 0 were.
  DefinitionForm form = ShowDefinitionForm(f);
  form.width = "999.9";
  form.height = "0";
  form.minChars = "50";
  form.maxChars = "1";  // no check that the minimum stays below the maximum
  form.description = std::string(30, 'd');
  DefinitionFields out = f;
  std::string message;
  int refused = 0;
  ASSERT_TRUE(ReadDefinitionForm(form, out, message, refused)) << message;
  EXPECT_FLOAT_EQ(out.width, 999.9f);
  EXPECT_EQ(out.minChars, 50);
  EXPECT_EQ(out.maxChars, 1);
}

}  // namespace
