// Bad requests through the real print path: every engine error a linear build can meet reaches
// the record's error text and the report printed on the page.
#include <string>

#include "decode_support.h"

namespace {

struct BadRequest {
  const char* request;
  const char* expected;  // the record's error text
};

const std::string kLong101(101, 'A');
// 99 characters, 100 with the FNC1 the request interpreter puts in front; 101 in the text "(10)...".
const std::string kGs1Long = "10" + std::string(97, '1');

}  // namespace

TEST(FailureReport, EngineErrorsReachRecordAndPage) {
  const std::string tooLong = "C=128,B=0,D=" + kLong101;
  const std::string gs1TooLong = "C=E128,B=0,D=" + kGs1Long;
  const std::string tooLongText = "-2: Text string too long: \"" + kLong101 + "\"\n";
  const std::string gs1Text = "-3: Text string too long \"" + std::string(1, '\x81') + kGs1Long +
                              "\"\n";
  const std::string invalidChar = "-9: Bar Code Generation error (Invalid char for this Barcode?)\n";
  // Refusals whose cause the engine knows keep -9 and name the cause.
  const std::string tooLongData = "-9: Bar Code Generation error (data too long for this Barcode)\n";
  const std::string tooShortData = "-9: Bar Code Generation error (data too short for this Barcode)\n";
  const std::string lengthNotAllowed =
      "-9: Bar Code Generation error (data length not allowed for this Barcode)\n";
  const std::string upcENumberSystem =
      "-9: Bar Code Generation error (UPC-E takes number system 0 or 1 only)\n";
  const std::string upcERule =
      "-9: Bar Code Generation error (UPC-E: these digits cannot be zero-suppressed)\n";
  struct Case {
    std::string request;
    std::string expected;
  } cases[] = {
      {"C=39,B=0,D=abc~", invalidChar},
      {"C=E13,B=0,D=12345678901X", invalidChar},
      {"C=G11,B=0,D=1234567890A", invalidChar},
      {"C=G11,B=0,D=123", tooShortData},
      {"C=G11,B=0,D=123456789012", lengthNotAllowed},
      {"C=G13,B=0,D=12345678901234", tooLongData},
      {"C=UPCE,B=0,D=0123456", upcERule},
      {"C=UPCE,B=0,D=01234500001", upcERule},
      {"C=UPCE,B=0,D=21234500005", upcENumberSystem},
      {"C=UPCE,B=0,D=0123450000X", invalidChar},
      {"C=128C,B=0,D=12AB", invalidChar},
      {"C=CODA,B=0,D=A12B34B", invalidChar},
      // Data a symbol would lose or misprint is refused rather than printed without it.
      {"ESC=1,UML=0,C=39X,B=0,S1=2,D=12\\x8034", invalidChar},
      {"C=ZIP,D=123456789012345678901234567890", tooLongData},
      {"C=ZIP,D=123456789012", tooLongData},
      {"C=ZIP,D=1234x", invalidChar},
      {"C=E13,B=0,S1=2,D=40063813339312345678", tooLongData},
      {"ESC=1,C=93X,B=0,S1=2,A=0,D=AB\\xAF", invalidChar},
      {"C=93,B=0,D=A\xA4" "1", invalidChar},
      {tooLong, tooLongText},
      {gs1TooLong, gs1Text},
      {"C=39,B=0,P=3,D=ABC", "-7: checkSum out of range\n"},
      {"C=128,B=0,R=7,D=ABC", "-11: rotation is out of range \n"},
      {"C=128,B=0,AN=25,D=ABC", "-17: alignment error\n"},
  };
  for (const Case& c : cases) {
    decodetest::Printed p =
        decodetest::PrintOnPage(c.request, 300, 0, decodetest::Extent{1500, 400}, 20, 100);
    EXPECT_EQ(p.result, 0) << c.request;
    EXPECT_EQ(p.error, c.expected) << c.request;
    // The report starts at the request's position (20, 120) and runs downwards.
    RECT drawn = enginetest::DarkBounds(p.page->dc, p.width, p.height);
    EXPECT_GE(drawn.left, 20) << c.request;
    EXPECT_GE(drawn.top, 120) << c.request;
    EXPECT_GT(drawn.bottom, drawn.top + 40) << c.request;  // four 7-point lines
  }
}
