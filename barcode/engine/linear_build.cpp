// Build and drawing of every linear symbol: parameter checks, data fitting, the encoder call, and
// the bars, guard bars, add-ons, bearer bars and human-readable text on the surface.
#include "barcode/engine/linear_build.h"

#include <cstring>
#include <string>

#include "barcode/engine/bar_batch.h"
#include "barcode/engine/linear/bar_row.h"
#include "barcode/engine/linear/linear_encoders.h"
#include "barcode/frontend/CbcHDC.h"

namespace {

// Checked against m_data after fitting, so for Codabar the start and stop letters added by the
// build count, while the FNC1 mark put before GS1 data does not.
constexpr int kMaxLinearData = 100;
constexpr int kItf14Digits = 14;
constexpr int kMaxLinearText = 100;
constexpr int kGs1TextCapacity = 200;

// Length of the fitted EAN/UPC data without add-on digits; 0 for other types.
int EanDataLength(int type) {
  // These counts leave out the check digit. They are also the index at which add-on digits begin,
  // so fitting, encoding and drawing all slice by the same number.
  switch (type) {
    case kTypeUpcA:
    case kTypeUpcE: return 11;
    case kTypeEan13: return 12;
    case kTypeEan8: return 7;
    case kTypeUpcE0:
    case kTypeUpcE1: return 6;
    default: return 0;
  }
}

// Codabar start and stop letters, in either case as the encoder takes them.
bool IsAbcd(char c) { return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'); }

// Takes 0 (default) and three shorthand values, else wide * 100 + narrow. 205 gives wide 2 and
// narrow 5 and passes; 300 gives narrow 0 and fails. Negative values fail because neither part can
// reach 1.
bool RatioValid(int ratio) {
  if (ratio == 0 || ratio == 20 || ratio == 25 || ratio == 30) return true;
  int wide = ratio / 100, narrow = ratio % 100;
  return wide >= 1 && wide <= 50 && narrow >= 1 && narrow <= 10;
}

// Maps an encoder's refusal to the reason kept in m_refusal. Codes without a case of their own,
// such as the plain kEncodeRefused, count as a bad character. kEncodeTooLong is handled by the
// caller before it gets here.
int RefusalOf(int result) {
  switch (result) {
    case kEncodeRefusedTooShort: return kRefusalTooShort;
    case kEncodeRefusedLength: return kRefusalLength;
    case kEncodeRefusedOverLength: return kRefusalTooLong;
    case kEncodeRefusedUpcENumberSystem: return kRefusalUpcENumberSystem;
    case kEncodeRefusedUpcEZeroSuppression: return kRefusalUpcEZeroSuppression;
    default: return kRefusalCharacter;
  }
}

// Clamps to the end of the text: a start at or past the end gives an empty string, and a count
// that is too large gives what is left.
std::string Slice(const char* text, int start, int count) {
  size_t n = std::strlen(text);
  if (static_cast<size_t>(start) >= n) return std::string();
  return std::string(text + start, std::min(n - static_cast<size_t>(start), static_cast<size_t>(count)));
}

}  // namespace

// Tells how a bar is shortened to make room for text: 0 full height, 1 a digit bar, 2 an add-on
// bar. barNumber counts bars only, from 1. In UPC-A, bars 1-2 are the guard and 3-4 the first
// digit, which stays full height because it is printed outside; 5-14 are the next five digits at
// two bars each. With the caller's own text no bar is shortened.
int ClassifyEanUpcElement(int engineType, bool textDiffers, int barNumber) {
  if (textDiffers) return 0;
  const int n = barNumber;
  switch (engineType) {
    case kTypeUpcA:
      if (n >= 31) return 2;
      if ((n >= 5 && n <= 14) || (n >= 17 && n <= 26)) return 1;
      return 0;
    case kTypeUpcE:
    case kTypeUpcE0:
    case kTypeUpcE1:
      if (n >= 18) return 2;
      if (n >= 3 && n <= 14) return 1;
      return 0;
    case kTypeEan13:
      if (n >= 31) return 2;
      if ((n >= 3 && n <= 14) || (n >= 17 && n <= 28)) return 1;
      return 0;
    case kTypeEan8:
      if (n >= 23) return 2;
      if ((n >= 3 && n <= 10) || (n >= 13 && n <= 20)) return 1;
      return 0;
    default:
      return 0;
  }
}

// Fits the data to the type, runs one encoder and turns the bar row into runs that DrawLinear
// walks later. Parameter errors do not stop it at once: m_error keeps the latest failure, so an
// encoding error replaces an earlier parameter error. The geometry is set only when no error is
// left after encoding.
void CBarcodeObject::BuildLinear(const SymbolParams& params, const char* data, const char* text) {
  if (!data) data = "";
  if (!text) text = "";
  m_error = 0;
  m_textDiffers = 0;
  m_data.Assign(data);
  // Text equal to the data counts as no text of its own, so EAN/UPC symbols then keep the split
  // digit layout and the shortened bars.
  if (*text && std::strcmp(text, data) != 0) {
    m_text.Assign(text);
    m_textDiffers = 1;
  } else {
    m_text.Assign(data);
  }

  m_params = params;
  m_type = params.barCodeType;
  m_rotation = params.rotation;
  m_ratio = params.ratio ? params.ratio : 30;
  m_textFont = nullptr;

  if (params.textPosition < 0 || params.textPosition > 8) m_error = kErrTextPosition;
  if (params.supplement != 0 && params.supplement != 2 && params.supplement != 5)
    m_error = kErrSupplement;
  if (!RatioValid(params.ratio)) m_error = kErrRatio;
  if (params.rotation < 0 || params.rotation > 3) m_error = kErrRotation;
  if (params.checkSum < 0 || params.checkSum > 2) m_error = kErrCheckSum;
  // Below one pixel every element would be drawn 1 px wide: the bars would not hold the data.
  if (params.moduleWidth < 1) m_error = kErrModuleWidth;

  // The encoders work through shared globals, so these are set again for each symbol. The 2 of 5
  // encoders write SymbolCheckChar only when they add a check digit; without the reset, a digit
  // from the previous symbol would be printed with this one.
  NarrowUnit = 2;
  WideUnit = 5;
  int divisor = 1;
  SymbolCheckChar = 0;
  SecondCheckChar = 0;
  ResetBarRow();
  // As strncpy would (the rest cleared), without its code: only this call would fetch it.
  const size_t workLength = strnlen(data, kEncoderWorkTextSize - 1);
  // This is the data as passed in, before any fitting. At least one zero byte follows it, because
  // the copied length stops one short of the buffer size.
  std::memcpy(EncoderWorkText, data, workLength);
  std::memset(EncoderWorkText + workLength, 0, kEncoderWorkTextSize - workLength);

  const int type = m_type;
  const int check = params.checkSum;
  // A bad supplement is already in m_error; here it counts as none, so that the lengths below stay
  // valid.
  const int supplement = (params.supplement == 2 || params.supplement == 5) ? params.supplement : 0;

  // Data fitting before the length check. EAN/UPC data may carry the symbol's check digit
  // between its digits and the add-on; the symbol takes its own, so that digit is left out.
  // Shorter data is padded with zeros; longer data has no room and is refused, never cut.
  bool overLength = false;
  if (IsEanFamily(type)) {
    const int digits = EanDataLength(type);
    const int length = digits + supplement;
    overLength = m_data.Length() > length + 1;
    // Only data exactly one longer than the fitted length is taken to carry a check digit. For
    // UPC-A with a two-digit add-on, digits is 11 and length is 13, so 14 characters lose the one
    // at index 11 and the add-on moves up behind the data.
    if (m_data.Length() == length + 1) {
      std::string withoutCheck(m_data.CStr());
      withoutCheck.erase(static_cast<size_t>(digits), 1);
      m_data.Assign(withoutCheck.c_str());
    }
    if (!overLength) m_data.SetLength(length, '0');
    if (!m_textDiffers) m_text.Assign(m_data.CStr());
  } else if (type == kTypeItf14) {
    // ITF-14 holds 14 digits, the last its check digit: given 14, the last stands in the check
    // digit's place, and a symbol that computes its own check digit leaves it out (as EAN/UPC
    // does). More has no room and is refused.
    overLength = m_data.Length() > kItf14Digits;
    // Cut to 13 digits, the data is back to 14 once the encoder appends its check digit, an even
    // count that needs no leading zero. With check 0, all 14 digits are encoded as given.
    if (m_data.Length() == kItf14Digits && (check == 1 || check == 2)) {
      m_data.SetLength(kItf14Digits - 1, '0');
      if (!m_textDiffers) m_text.Assign(m_data.CStr());
    }
  } else if (type == kTypeCodabar) {
    // The letters are added to m_data only. m_text was set from the caller's data, so added
    // letters are not printed.
    if (!IsAbcd(m_data.GetAt(0))) m_data.Prepend("A");
    if (!IsAbcd(m_data.GetAt(m_data.Length() - 1))) m_data.Append("A");
  }

  int result = kEncodeOk;
  bool known = true;
  // A case that breaks on this leaves result at kEncodeOk; the same test after the switch then
  // reports the error. This works because m_data does not change in between.
  auto tooLong = [&]() { return m_data.Length() > kMaxLinearData; };
  // Taken only after fitting, since the steps above may change the contents of m_data.
  const char* d = m_data.CStr();
  switch (type) {
    case kTypeUpcA:
    case kTypeUpcE:
    case kTypeEan13:
    case kTypeEan8:
    case kTypeUpcE0:
    case kTypeUpcE1: {
      if (overLength) {
        result = kEncodeRefusedOverLength;
        break;
      }
      int addOnStart = EanDataLength(type);
      switch (type) {
        case kTypeUpcA:
          result = EncodeUpcA(Slice(d, 0, 1).c_str(), Slice(d, 1, 5).c_str(), Slice(d, 6, 5).c_str());
          break;
        case kTypeUpcE:
          result = EncodeUpcE(Slice(d, 0, 1).c_str(), Slice(d, 1, 5).c_str(), Slice(d, 6, 5).c_str());
          break;
        case kTypeEan13:
          result = EncodeEan13(Slice(d, 0, 2).c_str(), Slice(d, 2, 5).c_str(), Slice(d, 7, 5).c_str());
          break;
        case kTypeEan8:
          result = EncodeEan8(Slice(d, 0, 2).c_str(), Slice(d, 2, 5).c_str());
          break;
        default:
          // The number system digit comes from the type, not from the data, which holds just the
          // six digits.
          result = EncodeUpcE6(type == kTypeUpcE0 ? '0' : '1', Slice(d, 0, 6).c_str());
          break;
      }
      // The add-on is encoded after the main symbol, because ClassifyEanUpcElement recognises its
      // bars by their higher numbers.
      if (result == kEncodeOk && supplement == 2)
        result = EncodeAddOn2(Slice(d, addOnStart, 2).c_str());
      else if (result == kEncodeOk && supplement == 5)
        result = EncodeAddOn5(Slice(d, addOnStart, 5).c_str());
      break;
    }
    case kTypeCode39:
      if (tooLong()) break;
      divisor = 2;
      result = EncodeCode39(d, check);
      break;
    case kTypeCode39Ext:
      if (tooLong()) break;
      divisor = 2;
      result = EncodeCode39Extended(d, check);
      break;
    case kTypeInterleaved2of5:
    case kTypeItf14:
      if (overLength) {
        result = kEncodeRefusedOverLength;
        break;
      }
      if (tooLong()) break;
      divisor = 2;
      // For ITF-14 the encoder adds the upright bearer at each end; the horizontal ones are drawn
      // in DrawLinear.
      result = EncodeInterleaved2of5(d, check, type == kTypeItf14 ? 1 : 0);
      break;
    case kTypeCode128:
    case kTypeCode128A:
    case kTypeCode128B:
    case kTypeCode128C:
      if (tooLong()) break;
      // Gives 0 for the plain type and 1, 2, 3 for A, B, C, which relies on those three type
      // constants being consecutive. It must be set before the encoder call.
      Code128CodeSet = type == kTypeCode128 ? 0 : type - kTypeCode128A + 1;
      result = EncodeCode128(d, 0, check);
      break;
    case kTypeCodabar:
      if (tooLong()) break;
      divisor = 2;
      result = EncodeCodabar(d, check);
      break;
    case kTypeMsi:
      if (tooLong()) break;
      divisor = 2;
      result = EncodeMsi(d, check);
      break;
    case kTypeCode93:
      if (tooLong()) break;
      result = EncodeCode93(d, check);
      break;
    case kTypeCode93Ext:
      if (tooLong()) break;
      result = EncodeCode93Extended(d, check);
      break;
    case kTypeUcc128:
    case kTypeEan128:
    case kTypeEan128A:
    case kTypeEan128B:
    case kTypeEan128C: {
      if (tooLong()) break;
      Code128CodeSet = type == kTypeUcc128 || type == kTypeEan128 ? 0 : type - kTypeEan128A + 1;
      // The mark goes into a copy, and only if the data does not already start with one, so m_data
      // stays as fitted. The formatted GS1 text replaces m_text even when the caller passed text
      // of its own.
      std::string withFnc1(d);
      if (withFnc1.empty() || static_cast<unsigned char>(withFnc1[0]) != kMarkFnc1)
        withFnc1.insert(withFnc1.begin(), static_cast<char>(kMarkFnc1));
      char gs1Text[kGs1TextCapacity] = {};
      FormatGs1HumanReadable(withFnc1.c_str(), gs1Text, kGs1TextCapacity);
      m_text.Assign(gs1Text);
      // Only the UCC type passes the caller's checkSum on; the EAN types pass a fixed 1.
      if (type == kTypeUcc128)
        result = EncodeCode128(withFnc1.c_str(), 1, check);
      else
        result = EncodeCode128(withFnc1.c_str(), 0, 1);
      break;
    }
    case kTypeHibc:
      if (tooLong()) break;
      divisor = 2;
      result = EncodeHibc(d, check);
      break;
    case kType2of5Industrial:
      if (tooLong()) break;
      divisor = 2;
      result = Encode2of5Industrial(d, check);
      break;
    case kType2of5Matrix:
      if (tooLong()) break;
      divisor = 2;
      result = Encode2of5Matrix(d, check);
      break;
    case kTypeGermanPtt:
      if (tooLong()) break;
      divisor = 2;
      // No check option is passed: the encoder computes the check digit itself and accepts just 11
      // or 13 digits.
      result = EncodeGermanPtt(d);
      break;
    default:
      known = false;
      break;
  }
  if (!known) {
    m_error = kErrBadType;
    return;
  }
  // Over-length EAN/UPC and ITF-14 data is left out here, even beyond 100 characters, so that it
  // is reported below as an encoding error with kRefusalTooLong.
  if (tooLong() && !overLength) {
    m_error = kErrDataTooLong;
    return;
  }

  if (m_text.Length() > kMaxLinearText) m_error = kErrTextTooLong;
  // The overflow flag is tested as well as the result, so a full bar row counts as too long
  // whatever the encoder returned. m_refusal is written only together with kErrEncoding.
  if (result == kEncodeTooLong || BarRowOverflow) m_error = kErrDataTooLong;
  else if (result != kEncodeOk) {
    m_error = kErrEncoding;
    m_refusal = RefusalOf(result);
  }
  if (m_error) return;

  // An underscore in the caller's text is a placeholder for the check character: "1234_" with
  // check digit 7 prints as "12347". Without a check character the underscore stays.
  if (m_textDiffers && SymbolCheckChar) {
    int underscore = FindCharIndex(m_text.CStr(), '_');
    if (underscore >= 0) m_text.SetAt(underscore, static_cast<char>(SymbolCheckChar));
  }

  // m_textHeight is provisional here; LayoutHumanReadable replaces it at draw time with the
  // measured height, or with 0 when no text is shown.
  m_height = m_barHeight = params.barHeight;
  m_moduleWidth = params.moduleWidth;
  m_textHeight = m_barHeight / 2;
  m_width = 0;
  ConvertBarRowToRuns(divisor);

  // EAN/UPC data cannot be empty here, because fitting pads it with zeros.
  if (m_data.Length() == 0) m_error = kErrNoData;
}

// Lays out the text, places the origin, draws the bars and then the text on top. Brush, text
// colour, font and text alignment are borrowed from the surface and put back before the return,
// also on the early exit for a missing font.
void CBarcodeObject::DrawLinear(CbcHDC* surface, int x, int y, int anchor) {
  HBRUSH brush = surface->CreateSolidBrush(static_cast<COLORREF>(m_params.color));
  HGDIOBJ previousBrush = brush ? surface->SelectObject(brush) : nullptr;
  COLORREF previousColor = surface->SetTextColor(static_cast<COLORREF>(m_params.color));

  // Must run before ComputeAnchorOrigin and before the sizes are read below, since it settles the
  // text height and margins. It creates m_textFont but leaves it unselected.
  LayoutHumanReadable(surface);
  if (m_drawError == kErrNoFont) {
    surface->SetTextColor(previousColor);
    if (brush) {
      surface->SelectObject(static_cast<HBRUSH>(previousBrush));
      surface->DeleteObject(brush);
    }
    ReleaseTextFont(surface);
    return;
  }
  ComputeAnchorOrigin(x, y, anchor);
  const int T = m_textHeight, B = m_barHeight, M = m_moduleWidth, W = m_width, H = m_height;
  const int position = m_params.textPosition;
  const bool below = TextBelowBars(position), above = TextAboveBars(position);

  // Bars, drawn together before the text.
  CBarBatch bars(surface, PATCOPY);
  // Points at a local object, so it has to be cleared before this function ends.
  m_barBatch = &bars;
  int pen = 0;
  int barNumber = 0;
  const char* runs = m_runs.CStr();
  // Runs alternate bar and space, starting with a bar, and a zero byte ends them. The pen moves on
  // for spaces too.
  for (int i = 0; runs[i]; ++i) {
    const bool isBar = (i % 2) == 0;
    const int w = ElementWidth(runs[i], isBar);
    if (isBar) {
      ++barNumber;
      int topCut = 0, bottomCut = 0;
      int kind = ClassifyEanUpcElement(m_type, m_textDiffers != 0, barNumber);
      // Digit bars give up half the text height on the text side; add-on bars give up a full text
      // height on the opposite side, where their digits stand. With B 100, T 20 and text below, a
      // digit bar runs from 0 to 90 and an add-on bar from 20 to 100.
      if (below) {
        if (kind == 1) bottomCut = T / 2;
        if (kind == 2) topCut = T;
      } else if (above) {
        if (kind == 1) topCut = T / 2;
        if (kind == 2) bottomCut = T;
      }
      DrawBar(surface, pen, topCut, w, B - topCut - bottomCut);
    }
    pen += w;
  }

  // ITF-14 bearer bars over the whole drawn width.
  if (m_type == kTypeItf14 && B > 15 * M) {
    // After the loop pen holds the full drawn width. The height test above leaves more than 5
    // modules of bars visible between the two bearers, which take 10 together.
    DrawBar(surface, 0, 0, pen, 5 * M);
    DrawBar(surface, 0, B - 5 * M, pen, 5 * M);
  }
  m_barBatch = nullptr;
  // Flushed before any text work, because the white box of positions 7 and 8 and the text itself
  // must land on top of the bars.
  if (!bars.Flush()) m_drawError = kErrInvalidSurface;

  HGDIOBJ previousFont = nullptr;
  bool fontSelected = false;
  if (position != 0) {
    if (m_textFont) {
      previousFont = surface->SelectObject(m_textFont);
      fontSelected = true;
    }
    m_textAlignBefore = m_textAlignNow = surface->GetTextAlign();
    const char* t = m_text.CStr();
    // Positions are in half modules so that group centres can fall between modules. The left UPC-A
    // group covers modules 10 to 45, centre 27.5, hence 55; with M 3 that is pixel 82 after
    // integer division.
    auto at = [M](int halfModules) { return halfModules * M / 2; };
    if (IsEanFamily(m_type) && !m_textDiffers) {
      // Group digits are centred in the gap left by the shortened bars. Outside digits stand
      // beside the symbol, and add-on digits use the gap at the other end of the add-on bars. Each
      // y goes with its alignment: with text below, groupY is the top of the text but outsideY and
      // addOnY are its bottom.
      const int outsideY = below ? B + T / 5 : 0;
      const int groupY = below ? B - T / 2 : T / 2;
      const int addOnY = below ? T : B - 4 * T / 5;
      const int leadAlign = below ? kAlignBottomRight : kAlignTopRight;
      const int checkAlign = below ? kAlignBottomLeft : kAlignTopLeft;
      const int groupAlign = below ? kAlignTopCentre : kAlignBottomCentre;
      const int addOnAlign = below ? kAlignBottomCentre : kAlignTopCentre;
      std::string checkDigit = SymbolCheckChar ? std::string(1, static_cast<char>(SymbolCheckChar)) : std::string();
      int addOnStart = EanDataLength(m_type);
      int addOnX2 = 0, addOnX5 = 0;
      switch (m_type) {
        case kTypeUpcA:
          DrawHumanReadable(surface, -M, outsideY, leadAlign, Slice(t, 0, 1).c_str());
          DrawHumanReadable(surface, at(55), groupY, groupAlign, Slice(t, 1, 5).c_str());
          DrawHumanReadable(surface, at(135), groupY, groupAlign, Slice(t, 6, 5).c_str());
          DrawHumanReadable(surface, at(192), outsideY, checkAlign, checkDigit.c_str());
          addOnX2 = at(228);
          addOnX5 = at(255);
          break;
        case kTypeUpcE:
          DrawHumanReadable(surface, -M, outsideY, leadAlign, Slice(t, 0, 1).c_str());
          // The text holds the 11 digits given to the encoder, not the six that the symbol shows,
          // so those are taken from UpcEDigits.
          DrawHumanReadable(surface, at(48), groupY, groupAlign, UpcEDigits);
          DrawHumanReadable(surface, at(104), outsideY, checkAlign, checkDigit.c_str());
          addOnX2 = at(140);
          addOnX5 = at(167);
          break;
        case kTypeEan13:
          DrawHumanReadable(surface, -M, outsideY, leadAlign, Slice(t, 0, 1).c_str());
          DrawHumanReadable(surface, at(48), groupY, groupAlign, Slice(t, 1, 6).c_str());
          // Fitting left the check digit out of the text, so the computed one is added to complete
          // the group of six.
          DrawHumanReadable(surface, at(142), groupY, groupAlign, (Slice(t, 7, 5) + checkDigit).c_str());
          addOnX2 = at(228);
          addOnX5 = at(255);
          break;
        case kTypeEan8:
          DrawHumanReadable(surface, at(34), groupY, groupAlign, Slice(t, 0, 4).c_str());
          DrawHumanReadable(surface, at(100), groupY, groupAlign, (Slice(t, 4, 3) + checkDigit).c_str());
          addOnX2 = at(172);
          addOnX5 = at(199);
          break;
        default:  // UPC-E0, UPC-E1
          DrawHumanReadable(surface, -M, outsideY, leadAlign, m_type == kTypeUpcE0 ? "0" : "1");
          DrawHumanReadable(surface, at(48), groupY, groupAlign, Slice(t, 0, 6).c_str());
          DrawHumanReadable(surface, at(104), outsideY, checkAlign, checkDigit.c_str());
          addOnX2 = at(140);
          addOnX5 = at(167);
          break;
      }
      const int supplement = m_params.supplement;
      if (supplement == 2)
        DrawHumanReadable(surface, addOnX2, addOnY, addOnAlign, Slice(t, addOnStart, 2).c_str());
      else if (supplement == 5)
        DrawHumanReadable(surface, addOnX5, addOnY, addOnAlign, Slice(t, addOnStart, 5).c_str());
    } else {
      std::string line = t;
      const bool showCheck = (m_params.textStyle & kStyleShowCheck) && SymbolCheckChar;
      // Groups the digits with dots: 12345678901 becomes 12.345.678901, and 1234567890123 becomes
      // 12345.678.901.23. Text of another length takes the plain branch.
      if (m_type == kTypeGermanPtt && (line.size() == 11 || line.size() == 13)) {
        if (line.size() == 11)
          line = line.substr(0, 2) + "." + line.substr(2, 3) + "." + line.substr(5, 6);
        else
          line = line.substr(0, 5) + "." + line.substr(5, 3) + "." + line.substr(8, 3) + "." +
                 line.substr(11, 2);
        if (m_params.textStyle & kStyleShowCheck) {
          line += ' ';
          if (SymbolCheckChar) line += static_cast<char>(SymbolCheckChar);
        }
      } else {
        if (showCheck) line += static_cast<char>(SymbolCheckChar);
        // Added after the check character, so that the asterisks enclose it.
        if (m_type == kTypeCode39 && (m_params.textStyle & kStyleAsterisks)) line = "*" + line + "*";
      }
      m_text.Assign(line.c_str());

      int yBelow = H;
      // Positions 7 and 8 move the line up into the bars by half or all of the text height; the
      // others move it up by a fifth. ITF-14 stays at H so that the text does not run into the
      // lower bearer bar.
      if (m_type != kTypeItf14) {
        if (position == 7) yBelow = H - T / 2;
        else if (position == 8) yBelow = H - T;
        else yBelow = H - T / 5;
      }
      // Clears a box in the bars behind the text, as wide as the finished line and centred like
      // it. With a measured height of 20 it is 8 high for position 7 and 16 for position 8,
      // starting 5 below yBelow. If the text cannot be measured, no box is drawn.
      if (position == 7 || position == 8) {
        HBRUSH white = surface->CreateSolidBrush(RGB(255, 255, 255));
        HGDIOBJ previous = white ? surface->SelectObject(white) : nullptr;
        SIZE size{};
        if (surface->GetTextExtent(line.c_str(), static_cast<int>(line.size()), &size)) {
          int tw = size.cx, th = size.cy;
          int boxHeight = (position == 7 ? 4 : 8) * th / 10;
          DrawBar(surface, W / 2 - tw / 2, yBelow + th / 5 + 1, tw, boxHeight);
        }
        if (white) {
          surface->SelectObject(static_cast<HBRUSH>(previous));
          surface->DeleteObject(white);
        }
      }
      // Positions 1 to 3 hang the text from yBelow, while 4 to 6 stand it on the top edge of the
      // bars at 0; each set runs left, centre, right.
      switch (position) {
        case 1: DrawHumanReadable(surface, 0, yBelow, kAlignTopLeft, line.c_str()); break;
        case 2: DrawHumanReadable(surface, W / 2, yBelow, kAlignTopCentre, line.c_str()); break;
        case 3: DrawHumanReadable(surface, W, yBelow, kAlignTopRight, line.c_str()); break;
        case 4: DrawHumanReadable(surface, 0, 0, kAlignBottomLeft, line.c_str()); break;
        case 5: DrawHumanReadable(surface, W / 2, 0, kAlignBottomCentre, line.c_str()); break;
        case 6: DrawHumanReadable(surface, W, 0, kAlignBottomRight, line.c_str()); break;
        case 7:
        case 8: DrawHumanReadable(surface, W / 2, yBelow, kAlignTopCentre, line.c_str()); break;
        default: break;
      }
    }
  }

  // Restored only if it was read successfully and has changed since.
  if (position != 0 && m_textAlignBefore != GDI_ERROR && m_textAlignNow != m_textAlignBefore)
    surface->SetTextAlign(m_textAlignBefore);
  // The font and the brush must be out of the surface before they are deleted, as GDI does not
  // delete an object that is still selected.
  if (fontSelected) surface->SelectObject(static_cast<HFONT>(previousFont));
  surface->SetTextColor(previousColor);
  if (brush) {
    surface->SelectObject(static_cast<HBRUSH>(previousBrush));
    surface->DeleteObject(brush);
  }
  ReleaseTextFont(surface);
}
