// The request interpreter: keyword scan, units, data phase, data preparation and failures.
#include "barcode/frontend/request_interpreter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "barcode/frontend/CbcHDC.h"
#include "barcode/frontend/defaults.h"
#include "common/translate.h"
#include "frontend_test_support.h"

namespace {

using namespace frontend_test;

// Marks a column that a case leaves unchecked. Neither 0 nor -1 could serve, because 0 and
// negative numbers such as -236 and -18 are real expected results.
constexpr int kAny = INT_MIN;

// Each test gets its own recording print step, runs requests through Interpret, then compares the
// recorded calls and error_. Nothing is drawn, so the tests see exactly what the interpreter hands
// over.
class RequestInterpreter : public ::testing::Test {
 protected:
  // Runs before each test because the defaults record is shared: DeviceContextStateIsRestored, for
  // one, writes saveDC and windowOrgY there and leaves them set.
  void SetUp() override { InitDefaultsRecord(); }

  // Interprets on a 300 dpi page with a record at (100, 100); the print step only records.
  int Interpret(const std::string& command, Request* request = nullptr, int mapMode = MM_TEXT) {
    // Built even when the caller brings a request. In that case the command argument plays no
    // part, which is why those callers pass an empty string.
    Request local(command);
    // A caller's own request lets a test preset record fields before the call and read them back
    // afterwards.
    Request& r = request ? *request : local;
    PageDC page = MakePage(300);
    // The mode is set before the call because the interpreter reads it from the device context to
    // decide how x and y are to be converted.
    SetMapMode(page.get(), mapMode);
    CbcWinHDC surface(page.get());
    // The text goes in with its length, so a command with a NUL byte inside arrives whole. The
    // Failures cases depend on this.
    int result = DoBarcodePrint(&surface, r.item.text, r.item.textLength, &r.item, 0, 0, 0);
    // Copied into the fixture because the local request, and its error text with it, ends with
    // this function.
    error_ = r.ErrorText();
    // Read while the page still exists, so that MapModes can tell whether the call left the mode
    // as it found it.
    mapModeAfter_ = GetMapMode(page.get());
    return result;
  }

  // Calls pile up over the requests of one test, so Clear() comes before a request whose calls are
  // counted or read by index.
  RecordingPrintStep step_;
  std::string error_;
  int mapModeAfter_ = 0;
};

// What the scan and the conversions leave for the print step (300 dpi, reference I = 600:
// half a reference dot per device pixel; millimetres give 300 * v * 10 / 254).
TEST_F(RequestInterpreter, KeywordsValuesAndUnits) {
  // Results are cut to whole pixels, not rounded: B=50 gives 300 * 500 / 254 = 590.55, kept as
  // 590, and H=20 gives 236. A signed position is added to the record's 100: X=+30 mm gives 354 +
  // 100 = 454, Y=-10mm gives 100 - 118 = -18.
  struct Case {
    const char* command;
    // The ratio is held in tenths. RA goes to the nearest multiple of 5 (21 to 20, 27 to 25, 28 to
    // 30), and S2=15 over the default S1 of 6 gives 2.5, so 25. SP works by its difference from
    // S1: 8 - 6 = 2 reference dots make ADS 1 pixel, 6 - 2 = 4 make ADB 2.
    int id, width, height, x, y, check, annotation, s1, rotation, ratio, ads, adb, anchor;
    const char* data;
    const char* comment;
  } cases[] = {
      {"C=25I,B=0,H=20,KB=3,S1=6,Z=0010000,d=12345", 1, 0, 236, 100, 100, 1, 0, 3, 0, 20, 0, 0, 16, "12345", "test program default request"},
      {"d=1", 1, 590, 236, 100, 100, 1, 1, 3, 0, 20, 0, 0, 16, "1", "defaults: B 50 mm, H 20 mm, S1 6"},
      {"B=50,d=1", kAny, 590, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "millimetres"},
      {"B=1000mil,d=1", kAny, 300, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "mil"},
      {"B=50 mm,H=100px,d=1", kAny, 590, 50, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "px is a reference dot"},
      {"B=-5,d=1", kAny, 0, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "B takes digits only"},
      {"H=-20,d=1", kAny, kAny, -236, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "negative height kept"},
      {"X=+30 mm,d=1", kAny, kAny, kAny, 454, 100, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "relative x"},
      {"X=30px,d=1", kAny, kAny, kAny, 15, 100, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "absolute x in px"},
      {"X= 30,Y=-10mm,d=1", kAny, kAny, kAny, 354, -18, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "blank before x; sign makes y relative"},
      {"X=99999999999999,H=-9999999999,d=1", kAny, kAny, -(1 << 20), 1 << 20, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "huge values are held at a bound"},
      {"P=3,A=2,R=1,d=1", kAny, kAny, kAny, kAny, kAny, 3, 2, kAny, 1, kAny, kAny, kAny, kAny, "1", "P= is taken as given"},
      {"RA=21,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 20, kAny, kAny, kAny, "1", ""},
      {"RA=27,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 25, kAny, kAny, kAny, "1", ""},
      {"RA=28,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 30, kAny, kAny, kAny, "1", ""},
      {"S2=15,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, 3, kAny, 25, kAny, kAny, kAny, "1", "wide bar gives the ratio"},
      {"S2=15,RA=20,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 20, kAny, kAny, kAny, "1", "explicit ratio wins"},
      {"SP=8,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, 3, kAny, kAny, 1, 0, kAny, "1", "space wider than S1 gives ADS"},
      {"SP=2,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, 3, kAny, kAny, 0, 2, kAny, "1", "space narrower gives ADB"},
      {"SP=8,ADS=0,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 0, kAny, kAny, "1", "explicit ADS: not derived"},
      {"ADS=4,ADB=6,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 2, 3, kAny, "1", "reference dots"},
      {"Z=0521432,d=1", kAny, kAny, kAny, kAny, kAny, 2, 5, kAny, 2, 25, 2, 1, kAny, "1", "compact key"},
      {"Z=12,d=1", kAny, kAny, kAny, kAny, kAny, 1, 1, kAny, kAny, 20, kAny, kAny, kAny, "1", "compact key needs all six"},
      {"C=E13+2,d=1", 14, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "longer code matches whole"},
      {"C=E13,d=1", 13, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", ""},
      {"AN=TR,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 8, "1", "corner word"},
      {"AN=12,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 12, "1", "anchor number"},
      {"A=0,ADS=2,d=1", kAny, kAny, kAny, kAny, kAny, kAny, 0, kAny, kAny, kAny, 1, kAny, kAny, "1", "ADS= is not A="},
      {"I=300,VS=2,EM=1,DPI=3,S3=1,S7=2,d=1", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1", "accepted, unused"},
      {"C=39,d= 12 ", 5, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "12", "symbology trims both sides"},
      {"KB=2,d= 12 ", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "12 ", "leading blanks only"},
      {"KB=1,d= 12 ", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, " 12", "trailing blanks only"},
      {"KB=0,C=39,d= 12 ", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, " 12 ", "KB before C= wins"},
      {"DME=C40,D=1,2", kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, "1,2", "data runs to the end"},
  };
  for (const Case& c : cases) {
    step_.Clear();
    // Stops the test on failure, because the lines below index the first recorded call and would
    // read past an empty list.
    ASSERT_EQ(Interpret(c.command), 1) << c.command << ": " << error_;
    ASSERT_EQ(step_.Calls().size(), 1u) << c.command;
    const StepCall& s = step_.Calls()[0];
    const PrintRequestItem& r = s.request;
    // Skips the columns marked kAny and otherwise reports a mismatch without stopping, so one run
    // shows every wrong field of a case. The command and comment in the message tell which case it
    // was.
    auto check = [&](int expected, int actual, const char* what) {
      if (expected != kAny) {
        EXPECT_EQ(actual, expected) << c.command << " (" << c.comment << "): " << what;
      }
    };
    check(c.id, r.symbologyId, "id");
    check(c.width, r.width, "width");
    check(c.height, r.height, "height");
    check(c.x, r.x, "x");
    check(c.y, r.y, "y");
    check(c.check, r.checkDigit, "check");
    check(c.annotation, r.annotation, "annotation");
    check(c.s1, r.narrowBarWidth, "S1");
    // From here on most values come from the options, not the request item: the interpreter splits
    // its results over the two records.
    check(c.rotation, s.options.rotation, "rotation");
    check(c.ratio, s.options.barRatio, "ratio");
    check(c.ads, s.options.extraDotsPerSpace, "ADS");
    check(c.adb, s.options.extraDotsPerBar, "ADB");
    check(c.anchor, s.options.anchor, "anchor");
    // Data, command, mode and error text have no skip marker and are compared for each case, so a
    // new case must give its exact data.
    EXPECT_EQ(s.data, c.data) << c.command;
    EXPECT_EQ(s.command, c.command) << "the copy carries the command";
    EXPECT_EQ(s.mode, 2);
    EXPECT_EQ(error_, "") << c.command;
  }
}

// A device whose resolutions differ (300 x 600 dpi): x counts in the horizontal resolution and
// y in the vertical one; a symbol's width in that of the axis its bars run along (x, or y when
// it is turned a quarter) and its height in the other, in every unit and for the defaults.
TEST_F(RequestInterpreter, HeightsCountInTheVerticalResolution) {
  // With 600 dpi down the page, 20 mm is 600 * 200 / 254 = 472 pixels and Y=+30mm is 100 + 708 =
  // 808. A quarter turn (R=1 or R=3) swaps the resolutions for the size: width 600 * 500 / 254 =
  // 1181, height 236. Positions are not swapped, so X and Y give 454 and 808 with or without R=1.
  const struct {
    const char* command;
    int width, height, x, y;
  } cases[] = {
      {"d=1", 590, 472, 100, 100},                      // defaults: B 50 mm, H 20 mm
      {"B=50,H=20,d=1", 590, 472, 100, 100},            // millimetres
      {"B=1000mil,H=1000mil,d=1", 300, 600, 100, 100},  // an inch each way
      {"B=100px,H=100px,d=1", 50, 100, 100, 100},       // reference dots of I = 600
      {"H=-20,d=1", 590, -472, 100, 100},               // a negative height stays negative
      {"X=+30mm,Y=+30mm,d=1", 590, 472, 454, 808},
      {"R=2,B=50,H=20,d=1", 590, 472, 100, 100},
      {"R=1,d=1", 1181, 236, 100, 100},
      {"R=3,B=50,H=20,d=1", 1181, 236, 100, 100},
      {"R=1,B=1000mil,H=1000mil,d=1", 600, 300, 100, 100},
      {"R=1,B=100px,H=100px,d=1", 100, 50, 100, 100},
      {"R=1,X=+30mm,Y=+30mm,d=1", 1181, 236, 454, 808},
  };
  // Built here because Interpret makes a page with equal resolutions. One page serves all the
  // cases, so each request relies on the one before leaving the device context as it was.
  PageDC page(QuellorCreateImageDC(1000, 1000, 300, 600));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    step_.Clear();
    Request r(c.command);
    CbcWinHDC surface(page.get());
    ASSERT_EQ(DoBarcodePrint(&surface, r.item.text, r.item.textLength, &r.item, 0, 0, 0), 1) << r.ErrorText();
    ASSERT_EQ(step_.Calls().size(), 1u);
    const PrintRequestItem& got = step_.Calls()[0].request;
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(got.height, c.height);
    EXPECT_EQ(got.x, c.x);
    EXPECT_EQ(got.y, c.y);
  }
}

// Word values reach the print step as numbers: C40 becomes 1, 8X18 becomes 24, NUMERIC becomes 2
// and H becomes 3. Plain numbers pass through unchanged.
TEST_F(RequestInterpreter, SymbolOptionKeywords) {
  ASSERT_EQ(Interpret("C=DM,SEC=5,FR=4,FC=3,DME=C40,DMF=8X18,DMC=65,DMM=2,d=x"), 1) << error_;
  // at(0) throws if nothing was recorded, which fails the test instead of reading a call that is
  // not there.
  const PrintOptions& o = step_.Calls().at(0).options;
  EXPECT_EQ(o.pdfSecurity, 5);
  EXPECT_EQ(o.forcedRows, 4);
  EXPECT_EQ(o.forcedColumns, 3);
  EXPECT_EQ(o.dmEncodation, 1);
  EXPECT_EQ(o.dmFormat, 24);
  EXPECT_EQ(o.dmControlChar, 65);
  EXPECT_EQ(o.quietZone, 2);

  // The reference o points into the recorded calls and must not be used after this, hence the
  // second name q for the next request.
  step_.Clear();
  ASSERT_EQ(Interpret("C=QR,QRM=NUMERIC,QRV=5,QRL=H,QRF=1,QRK=0,d=1"), 1) << error_;
  const PrintOptions& q = step_.Calls().at(0).options;
  EXPECT_EQ(q.qrMode, 2);
  EXPECT_EQ(q.qrVersion, 5);
  EXPECT_EQ(q.qrErrorLevel, 3);
  EXPECT_EQ(q.qrFnc1Position, 1);
  EXPECT_EQ(q.qrKanjiPairing, 0);
  EXPECT_EQ(step_.Calls().at(0).request.checkDigit, 1) << "matrix codes take check option 1";
}

TEST_F(RequestInterpreter, MaxiCodeFields) {
  // D= normally refuses empty data, and here it passes because the shipment fields set the
  // shipment flag. The weight is converted from kilograms and cut: 10 kg is 22.05 pounds, stored
  // as 22.
  ASSERT_EQ(Interpret("C=MC,MCPC=12345, MCCC=840,\n,MCCS=001,MCPKG=10,MCAV=Y,MCTR=1Z12345,D="), 1) << error_;
  const StepCall& s = step_.Calls().at(0);
  EXPECT_STREQ(s.options.postalCode, "12345");
  EXPECT_STREQ(s.options.countryCode, "840") << "blanks, commas and line feeds after a value are skipped";
  EXPECT_STREQ(s.options.serviceClass, "001");
  EXPECT_STREQ(s.options.weight, "22") << "10 kg in whole pounds";
  EXPECT_STREQ(s.options.addressValidation, "Y");
  EXPECT_STREQ(s.options.trackingNumber, "1Z12345");
  EXPECT_EQ(s.options.shipment, 1);
  EXPECT_EQ(s.data, "") << "shipment fields allow empty data";

  // Postal code and country alone leave the flag clear: empty data is then missing data.
  step_.Clear();
  // The same empty D= now fails: these two fields also belong to a symbol without shipment data,
  // so they don't raise the flag.
  EXPECT_EQ(Interpret("C=MC,MCPC=12345,MCCC=840,D="), 0);
  EXPECT_TRUE(step_.Calls().empty());

  // An over-long value arrives over-long (the MaxiCode step refuses it) but stays in its field.
  step_.Clear();
  // 500 characters are far more than the field holds, so a copy without a bound would run into the
  // fields behind it.
  std::string longCity(500, 'C');
  ASSERT_EQ(Interpret("C=MC,MCCI=" + longCity + ",MCPKG=99999999,d=x"), 1);
  const PrintOptions& o = step_.Calls().at(0).options;
  // One character more than the maximum is kept: enough for the later step to see that the value
  // is too long, where a cut to the maximum would look valid.
  EXPECT_EQ(std::string(o.shipToCity).size(), static_cast<size_t>(kMaxiShipToCityMax + 1));
  // 99999999 kg is about 220 million pounds, a nine-digit number, so the weight becomes too long
  // only through the conversion.
  EXPECT_GT(std::string(o.weight).size(), static_cast<size_t>(kMaxiWeightMax));
}

TEST_F(RequestInterpreter, Failures) {
  using namespace std::string_literals;
  // The command is a std::string because a case with the s suffix keeps its NUL bytes, which a
  // plain pointer would end at. An empty error means that the request must succeed. Messages show
  // a NUL in the command as ^@ and double each backslash. The data byte number counts from 1 in
  // the data as written, before trimming and decoding: two blanks, a 1 and then \x00 give byte 4.
  struct Case {
    std::string command;
    const char* error;
  } cases[] = {
      {"C=25I,D=", "Missing data (D=) in command C=25I,D=\n"},
      {"", "Missing data (D=) in command \n"},
      {"C=25I,B=3", "Missing data (D=) in command C=25I,B=3\n"},
      {"C=XYZ,d=1", "Barcode unknown: XYZ\n"},
      {"C=E13+,d=1", "Barcode unknown: E13+\n"},
      {"Q=1,d=1", "Unknown option 'Q' in command Q=1,d=1\n"},
      {"SE=1,d=1", "Unknown option 'S' in command SE=1,d=1\n"},
      {"d", "Unknown option 'd' in command d\n"},
      {"B=1,MCP=1,d=1", "Unknown option 'M' in command B=1,MCP=1,d=1\n"},
      {"DME=FOO,d=1", "Unknown option DME='FOO' in command DME=FOO,d=1\n"},
      {"DME=auto,d=1", "Unknown option DME='auto' in command DME=auto,d=1\n"},
      {"DMF=9X9,d=1", "Unknown option DMF='9X9' in command DMF=9X9,d=1\n"},
      {"QRM=ALPHANUM,d=1", "Unknown option QRM='ALPHANUM' in command QRM=ALPHANUM,d=1\n"},
      {"QRL=X,d=1", "Unknown option QRL='X' in command QRL=X,d=1\n"},
      {"C=25I,d=\x01", ""},  // control byte in data is fine
      // The request text is length-delimited: a NUL byte is refused, never cut at.
      {"C=128,d=A\0B"s, "Data holds a NUL byte (data byte 2) in command C=128,d=A^@B\n"},
      {"C=128,d=\0"s, "Data holds a NUL byte (data byte 1) in command C=128,d=^@\n"},
      {"C=25I,\0d=1"s, "Unknown option '\\x00' in command C=25I,^@d=1\n"},
      // So is the NUL an escape stands for, in every family that decodes escapes.
      {"C=QR,B=0,S1=8,D=AB\\x00CD", "Data holds a NUL byte (data byte 3) in command C=QR,B=0,S1=8,D=AB\\\\x00CD\n"},
      {"C=DM,D=\\x00", "Data holds a NUL byte (data byte 1) in command C=DM,D=\\\\x00\n"},
      {"C=MC,KB=3,D=  1\\x00", "Data holds a NUL byte (data byte 4) in command C=MC,KB=3,D=  1\\\\x00\n"},
      {"C=PDF417,D=A\\x00", "Data holds a NUL byte (data byte 2) in command C=PDF417,D=A\\\\x00\n"},
      {"C=C49,D=\\\\\\x00", "Data holds a NUL byte (data byte 3) in command C=C49,D=\\\\\\\\\\\\x00\n"},
      {"C=128,D=1\\x00", "Data holds a NUL byte (data byte 2) in command C=128,D=1\\\\x00\n"},
      {"C=128C,D=12\\x00", "Data holds a NUL byte (data byte 3) in command C=128C,D=12\\\\x00\n"},
      {"C=39X,D=\\x00A", "Data holds a NUL byte (data byte 1) in command C=39X,D=\\\\x00A\n"},
      {"C=QR,ESC=0,D=AB\\x00CD", ""},  // no escapes: the text as written
      {"\x7f"s, "Unknown option '\\x7f' in command \x7f\n"},
  };
  for (const Case& c : cases) {
    step_.Clear();
    int result = Interpret(c.command);
    EXPECT_EQ(error_, c.error) << c.command;
    // The expected result follows from the error text: 0 when there is one, 1 when it is empty.
    EXPECT_EQ(result, c.error[0] ? 0 : 1) << c.command;
    // A refused request must not reach the print step at all, and an accepted one must.
    EXPECT_EQ(step_.Calls().empty(), c.error[0] != '\0') << c.command;
  }
}

// The compact key's text is a scanf format from the translation file (a planted file in the
// current directory counts too): one that would store more than six ints is not used.
TEST_F(RequestInterpreter, CompactKeyFormatIsCheckedUnderScanfRules) {
  // The translator is shared by the whole program, so a changed text would stay in force for later
  // tests. The shipped text is copied first and put back at the end.
  CTranslate& tr = TheTranslator();
  const std::string shipped = tr.GetText(501, 144, true);
  // Long enough to feed the whole of %300c. Used as it stands, that format would store 300
  // characters where one int belongs, and %s would store the entire run.
  const std::string run(400, '0');
  for (const char* planted : {"%2d%1d%1d%1d%1d%300c", "%2d%1d%1d%1d%1d%ld", "%2d%1d%1d%1d%1d%s"}) {
    tr.SetText(501, 144, planted, true);
    step_.Clear();
    // A format that is turned down costs only the compact key: the request itself still prints.
    EXPECT_EQ(Interpret("C=128,Z=" + run + ",d=1"), 1) << planted << ": " << error_;
    ASSERT_EQ(step_.Calls().size(), 1u);
    EXPECT_EQ(step_.Calls()[0].options.rotation, 0) << planted << ": the key is not applied";
  }
  tr.SetText(501, 144, shipped.c_str(), true);
  step_.Clear();
  // Shows that the check lets the proper format through, so the key is not simply ignored for
  // good.
  EXPECT_EQ(Interpret("Z=0521432,d=1"), 1);
  EXPECT_EQ(step_.Calls().at(0).options.rotation, 2) << "the shipped text works as before";
}

// Keyword texts come from the translation: a changed text counts from the next request on, the
// old one no longer names the key.
TEST_F(RequestInterpreter, KeywordTextsFollowTheTranslation) {
  CTranslate& tr = TheTranslator();
  const std::string shipped = tr.GetText(501, 127, true);  // the symbology key
  EXPECT_EQ(Interpret("C=39,d=1"), 1) << error_;
  // The change is made between two requests with no restart or reload, so a keyword table built
  // once and kept would fail the next line.
  tr.SetText(501, 127, "K=", true);
  step_.Clear();
  EXPECT_EQ(Interpret("K=39,d=1"), 1) << error_;
  step_.Clear();
  // C= now matches no keyword, so the request fails as it would for any unknown option.
  EXPECT_EQ(Interpret("C=39,d=1"), 0);
  tr.SetText(501, 127, shipped.c_str(), true);
  step_.Clear();
  EXPECT_EQ(Interpret("C=39,d=1"), 1) << error_;
  // The reverse check: putting the shipped text back must also remove K=.
  EXPECT_EQ(Interpret("K=39,d=1"), 0);
}

// A keyword found late in the table, by a first byte no shipped keyword has: as a short text, and
// as one too long to be kept with the others (compared where the translation keeps it).
TEST_F(RequestInterpreter, AChangedKeywordIsFoundWhateverByteItStartsWith) {
  CTranslate& tr = TheTranslator();
  const std::string shipped = tr.GetText(501, 189, true);  // accepted, value not used
  // The long text comes first and the short one replaces it, so the switch from one way of keeping
  // the text to the other is covered too. Both begin with J, so a lookup by first byte must learn
  // that byte from the changed text.
  for (const char* text : {"JUSTALONGKEY=", "J="}) {
    tr.SetText(501, 189, text, true);
    step_.Clear();
    EXPECT_EQ(Interpret(std::string("C=39,") + text + "7,d=1"), 1) << text << ": " << error_;
    EXPECT_EQ(step_.Calls().size(), 1u) << text;
  }
  tr.SetText(501, 189, shipped.c_str(), true);
  step_.Clear();
  EXPECT_EQ(Interpret("C=39,J=7,d=1"), 0) << "the old text no longer names the key";
}

TEST_F(RequestInterpreter, DataLengthLimitAndEmptyData) {
  // The limit counts the two bytes of the keyword: 2 + 2000 = 2002 is the longest text accepted
  // here, and one more digit makes 2003.
  std::string ok = "d=" + std::string(2000, '1');
  EXPECT_EQ(Interpret(ok), 1) << error_;
  EXPECT_EQ(step_.Calls().at(0).data.size(), 2000u);

  step_.Clear();
  EXPECT_EQ(Interpret("d=" + std::string(2001, '1')), 0);
  EXPECT_EQ(error_, "Data too long, max 2002 bytes total\n");
  EXPECT_TRUE(step_.Calls().empty());

  // "d=" allows empty data: success, nothing printed, empty error text.
  Request r("C=25I,d=");
  // Set beforehand so that the empty text checked below proves the interpreter cleared it, not
  // that it was never written.
  r.item.errorText = "stale";
  EXPECT_EQ(Interpret("", &r), 1);
  EXPECT_EQ(error_, "");
  EXPECT_TRUE(step_.Calls().empty());
  // C=25I is written back to the caller's record as id 1 even though nothing was printed.
  EXPECT_EQ(r.item.symbologyId, 1) << "the host learns the id once the data is reached";
}

TEST_F(RequestInterpreter, RecordDefaultsAndUnknownId) {
  Request r("d=1");
  r.item.checkDigit = 3;  // outside 1-2: default
  // The command has no C=, so the symbology comes from the record. Width and S1 are likewise taken
  // from it, as B= and S1= are absent.
  r.item.symbologyId = 9;
  r.item.width = 77;
  r.item.narrowBarWidth = 8;
  ASSERT_EQ(Interpret("", &r), 1) << error_;
  const PrintRequestItem& c = step_.Calls().at(0).request;
  EXPECT_EQ(c.checkDigit, 1) << "Code 128 forces check option 1";
  // Without B= the record's width is taken as device pixels and not converted, unlike S1 below,
  // where 8 reference dots become 4 pixels.
  EXPECT_EQ(c.width, 77) << "the record's pixels stay";
  EXPECT_EQ(c.narrowBarWidth, 4) << "S1 is in reference dots";

  Request bad("d=1");
  // An id from the record skips the name lookup of C=, so it has its own check and its own
  // message.
  bad.item.symbologyId = 53;
  EXPECT_EQ(Interpret("", &bad), 0);
  EXPECT_EQ(error_, "Unknown barcode!\nQuellor called with commandd=1\n");
}

TEST_F(RequestInterpreter, MapModes) {
  // Twips: x and y become pixels, and y turns downwards.
  Request r("d=1", 1440, -720);
  // A twip is 1/1440 inch, so x = 1440 is one inch or 300 pixels. In MM_TWIPS y grows upwards, so
  // -720 lies half an inch down the page and becomes +150.
  ASSERT_EQ(Interpret("", &r, MM_TWIPS), 1) << error_;
  EXPECT_EQ(step_.Calls().at(0).request.x, 300);
  EXPECT_EQ(step_.Calls().at(0).request.y, 150);
  EXPECT_EQ(mapModeAfter_, MM_TWIPS) << "map mode restored";

  step_.Clear();
  // Other modes are refused before anything is printed, and the caller's mode must survive this
  // early exit as well.
  EXPECT_EQ(Interpret("d=1", nullptr, MM_LOMETRIC), 0);
  EXPECT_EQ(error_, "Windows-MAPMODE must be MM_TEXT or MM_TWIPS\n");
  EXPECT_EQ(mapModeAfter_, MM_LOMETRIC);
  EXPECT_TRUE(step_.Calls().empty());
}

TEST_F(RequestInterpreter, NoSymbolFromThePrintStep) {
  // It is not handed to Interpret: creating it is enough to put it in place of step_ for this
  // test.
  RecordingPrintStep failing(64);
  EXPECT_EQ(Interpret("d=1"), 0);
  // The interpreter supplies this text itself when the print step yields no symbol, so the caller
  // doesn't get a 0 without a reason.
  EXPECT_EQ(error_, "No barcode symbol could be created for this request");
}

TEST_F(RequestInterpreter, DeviceContextStateIsRestored) {
  // saveDC makes the interpreter save the device context, and windowOrgY gives it an origin to
  // change. Together they make a missing restore visible.
  TheDefaults().saveDC = 1;
  TheDefaults().windowOrgY = 40;
  PageDC page = MakePage(300);
  SetWindowOrgEx(page.get(), 5, 6, nullptr);
  CbcWinHDC surface(page.get());
  // An unknown symbology makes the request fail, so the restore is tested on an error path, where
  // it is easiest to miss.
  Request r("C=XYZ,d=1");
  EXPECT_EQ(DoBarcodePrint(&surface, r.item.text, r.item.textLength, &r.item, 0, 0, 0), 0);
  POINT origin{};
  GetWindowOrgEx(page.get(), &origin);
  EXPECT_EQ(origin.x, 5);
  EXPECT_EQ(origin.y, 6);
  // SaveDC returns the depth of the saved states. It gives 1 on a context with none left, and
  // would give 2 if the interpreter had not popped its own.
  EXPECT_EQ(SaveDC(page.get()), 1) << "the saved state was popped again";
}

TEST_F(RequestInterpreter, DataPreparationBySymbology) {
  // The data is what gets encoded and the text is what is printed for people, and they can differ:
  // DM decodes escapes in the data only, PDF417 in both. E128 starts with FNC1 (\x81) exactly
  // once, whether or not the command gives it. Literals such as "\xC4" "1" are split because a hex
  // escape would otherwise take the 1 as a further digit.
  struct Case {
    const char* command;
    const char* data;
    const char* text;
  } cases[] = {
      {"C=39,UML=1,d=\xC4" "1", "[1", "\xC4" "1"},
      {"C=39,d=\xC4" "1", "\xC4" "1", "\xC4" "1"},
      {"C=39,d=A\\x41", "A\\x41", "A\\x41"},
      {"C=39X,UML=1,d=\\x41\xFC", "A}", "\\x41\xFC"},
      {"C=128,F1=#,d=12#34", "12\x81" "34", "12\x81" "34"},
      {"C=128,F1=##,SH=$,F4=+,d=##$1+", "\x81\x80" "1\x84", "\x81\x80" "1\x84"},
      {"C=E128,d=0101", "\x81" "0101", "\x81" "0101"},
      {"C=E128,F1=#,d=#0101", "\x81" "0101", "\x81" "0101"},
      {"C=128C,F1=#,SH=$,d=$12#34", "$12\x81" "34", "$12\x81" "34"},
      {"C=128C,UML=1,d=\xC4", "\xC4", "\xC4"},
      {"C=PDF417,UML=1,d=a\\tb\xC4", "a\tb\xC4", "a\tb\xC4"},
      {"C=DM,d=\\x41\\g", "A\x1D", "\\x41\\g"},
      {"C=QR,ESC=0,d=\\x41", "\\x41", "\\x41"},
      {"C=HIBC,d=\\x41", "\\x41", "\\x41"},
  };
  for (const Case& c : cases) {
    step_.Clear();
    ASSERT_EQ(Interpret(c.command), 1) << c.command << ": " << error_;
    EXPECT_EQ(step_.Calls().at(0).data, c.data) << c.command;
    EXPECT_EQ(step_.Calls().at(0).text, c.text) << c.command;
  }
}

TEST_F(RequestInterpreter, PromptCancelPrintsNothing) {
  // Static so that the handler can count in it without a capture.
  static int answers = 0;
  MessageBoxHandler previous = SetMessageBoxHandler([](HWND, const char*, const char*, UINT type) {
    ++answers;
    // The mask leaves only the button set, so an icon or other flag in the type doesn't matter
    // here.
    EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
    return IDCANCEL;
  });
  // A cancelled prompt counts as success: the result is 1, as for a printed request, and only the
  // empty call list shows the difference.
  EXPECT_EQ(Interpret("M=1,d=1"), 1);
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(step_.Calls().empty());
  // The handler is global, so the previous one goes back before other tests run.
  SetMessageBoxHandler(previous);
}

TEST(DataPreparation, BackslashEscapes) {
  // Decoding goes once from left to right, so an escaped backslash followed by x41 stays the text
  // \x41. \x takes exactly two hex digits (1\x2C2 gives "1,2"), and an incomplete or unknown
  // escape stays as written. Note that \e gives 0x04, not the usual ESC.
  struct Case {
    const char* in;
    const char* out;
    // Counts from 1 in the text before decoding, and 0 means none. The output ends there: AB\x00CD
    // gives "AB" and 3, and only the first of two NULs is reported.
    int nul = 0;  // position of an escaped NUL
  } cases[] = {
      {"\\\\", "\\"},      {"\\a\\b\\e\\f", "\x07\x08\x04\x0C"}, {"\\g\\n\\r\\s", "\x1D\n\r\x1E"},
      {"\\t\\v", "\t\v"},  {"\\x41\\x7a", "Az"},                  {"\\x4", "\\x4"},
      {"\\\\x41", "\\x41"}, {"\\q", "\\q"},                        {"ab\\", "ab\\"},
      {"\\xg1", "\\xg1"},  {"\\x4g", "\\x4g"},                    {"1\\x2C2", "1,2"},
      {"AB\\x00CD", "AB", 3}, {"\\n\\x00\\x00", "\n", 3},          {"\\\\x00", "\\x00"},
  };
  PrintOptions on{};
  on.escapeDecoding = 1;
  for (const Case& c : cases) {
    char data[32];
    // Decoding works in place, so each case needs a writable copy. An escape never grows, so the
    // buffer only has to hold the input.
    std::snprintf(data, sizeof data, "%s", c.in);
    EXPECT_EQ(DecodeBackslashEscapes(data, &on), c.nul) << c.in;
    EXPECT_STREQ(data, c.out) << c.in;
  }
  // Zeroed options leave decoding off: the text stays untouched and its \x00 is not reported as a
  // NUL.
  PrintOptions off{};
  char data[] = "\\x00";
  EXPECT_EQ(DecodeBackslashEscapes(data, &off), 0);
  EXPECT_STREQ(data, "\\x00");
}

TEST(DataPreparation, GermanUmlauts) {
  PrintOptions on{};
  on.umlautMapping = 1;
  // Each umlaut is one Latin-1 byte and is replaced by one ASCII byte, so the length stays the
  // same. \xE9 (e acute) is not in the mapping and stays.
  char data[] = "\xC4\xD6\xDC\xDF\xE4\xF6\xFC\xE9x";
  MapGermanUmlauts(data, &on);
  EXPECT_STREQ(data, "[\\]~{|}\xE9x");
}

TEST(DataPreparation, FunctionMarkersNeverOverflowTheBuffer) {
  PrintOptions o{};
  PrintRequestItem r{};
  r.symbologyId = 19;  // EAN 128: a leading FNC1 is added
  char data[kDataBufferSize];
  // Fills the data to the longest length allowed, so the added FNC1 makes it one byte longer than
  // the limit.
  std::memset(data, '7', kMaxDataLength);
  data[kMaxDataLength] = '\0';
  SubstituteFunctionCodes(data, kDataBufferSize, &r, &o);
  // The cast is needed because char may be signed, and 129 would then compare as -127.
  EXPECT_EQ(static_cast<unsigned char>(data[0]), 129);
  // No digit is dropped to make room, so the buffer needs at least kMaxDataLength + 2 bytes: the
  // data, the marker and the closing NUL.
  EXPECT_EQ(std::strlen(data), static_cast<size_t>(kMaxDataLength + 1));
}

}  // namespace
