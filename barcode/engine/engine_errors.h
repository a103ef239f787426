// Engine error codes: negative values kept in the symbol object and returned by the engine
// operations; 0 means success. The front end turns the magnitude into a text.
#pragma once

enum EngineError : int {
  kEngineOk = 0,
  kErrBadType = -1,           // engine type that no builder takes
  kErrDataTooLong = -2,       // data too long (also: the bar row or a work buffer would overflow)
  kErrTextTooLong = -3,       // human-readable text too long
  kErrInvalidSurface = -4,    // drawing surface not valid
  kErrBarHeight = -6,         // symbol too tall to report (measure result)
  kErrCheckSum = -7,          // check option out of range
  kErrEncoding = -9,          // the encoder refused the data
  kErrRotation = -11,         // rotation out of range
  kErrTextPosition = -12,     // annotation locator out of range
  kErrRatio = -13,            // ratio out of range
  kErrSupplement = -14,       // add-on digits out of range
  kErrNoData = -16,           // no data
  kErrAnchor = -17,           // anchor out of range
  kErrBitmap = -20,           // rendering produced no bitmap
  kErrClipboard = -21,        // clipboard cannot be opened
  kErrModuleWidth = -25,      // module width below one pixel
  kErrNoFont = -26,           // the human-readable text has no font to be drawn in
  kErrPdfSecurity = -30,      // PDF417 error-correction level out of range
  kErrPdfCodewords = -31,     // too many PDF417 codewords (or not a MicroPDF417 size)
  kErrPdfNoData = -32,        // no PDF417 data
  kErrPdfTooManyRows = -36,   // PDF417 rows over the limit
  kErrPdfTooFewRows = -37,    // PDF417 rows under the limit
  kErrPdfTooManyCols = -38,   // PDF417 columns over the limit
  kErrPdfTooFewCols = -39,    // PDF417 columns under the limit, or no column count fits
  kErrTooMuchData = -34,      // symbol too wide to report (measure result)
  kErrPdfTooLarge = -50,      // PDF417 rows times columns over the symbol's limit
  kErrMaxiPostalCode = -71,   // MaxiCode US postal code not of five or nine digits
  kErrDmEncodation = -120,    // Data Matrix encodation (DME) out of range
  kErrDmFormat = -121,        // Data Matrix size (DMF) out of range
  kErrDmModuleSize = -122,    // Data Matrix module size out of range
  kErrQrMode = -130,          // QR Code mode out of range
  kErrQrVersion = -131,       // QR Code version out of range
  kErrQrLevel = -132,         // QR Code error-correction level out of range
  kErrQrModuleSize = -133,    // QR Code module size out of range, or the symbol too large
  kErrQrQuietZone = -134,     // QR Code quiet zone out of range
};

// Why a build was refused with kErrEncoding, where the engine knows more than "a character the
// symbology cannot take". The code stays kErrEncoding (callers test for it); the front end names
// the cause in the failure text.
enum EngineRefusal : int {
  kRefusalCharacter = 0,           // a character the symbology cannot encode (or no more known)
  kRefusalTooLong = 1,             // more data than the symbol holds
  kRefusalTooShort = 2,            // fewer characters than the symbology takes
  kRefusalLength = 3,              // a length between the ones the symbology takes
  kRefusalUpcENumberSystem = 4,    // UPC-E with a number system other than 0 or 1
  kRefusalUpcEZeroSuppression = 5, // UPC-E digits that zero suppression cannot shorten
};
