// The request interpreter's working record of one request. It is cleared for every request,
// filled from the defaults and the request's keywords, and handed with the request copy to the
// print step, symbol fitting and the MaxiCode carrier message.
#pragma once

#include <cstdint>

// Function markers: the data bytes that replace the configured marker texts.
enum FunctionMarker { MarkerShift = 0, MarkerFnc1, MarkerFnc2, MarkerFnc3, MarkerFnc4, MarkerCount };
constexpr unsigned char kFunctionMarkerByte[MarkerCount] = {128, 129, 130, 131, 132};
constexpr int kMarkerMaxChars = 7;

// Anchor codes of the drawing position (5 x 5 grid over the symbol and its margins).
constexpr int kAnchorBottomLeft = 16;
constexpr int kAnchorBottomRight = 18;
constexpr int kAnchorTopLeft = 6;
constexpr int kAnchorTopRight = 8;

// Longest value of each MaxiCode field. The fields hold one character more than that, so that an
// over-long request value still arrives over-long (and is refused by the MaxiCode step) without
// the request being able to write past the field.
constexpr int kMaxiPostalCodeMax = 10;
constexpr int kMaxiCountryCodeMax = 3;
constexpr int kMaxiServiceClassMax = 3;
constexpr int kMaxiTrackingNumberMax = 11;
constexpr int kMaxiShipperNumberMax = 6;
constexpr int kMaxiPickupDayMax = 3;
constexpr int kMaxiShipmentIdMax = 30;
constexpr int kMaxiPackageNumberMax = 3;
constexpr int kMaxiTotalPackagesMax = 3;
constexpr int kMaxiWeightMax = 5;
constexpr int kMaxiAddressValidationMax = 1;
constexpr int kMaxiShipToAddressMax = 35;
constexpr int kMaxiShipToCityMax = 35;
constexpr int kMaxiShipToStateMax = 2;

struct PrintOptions {
  int32_t rotation;             // R: 0-3 = 0, 90, 180, 270 degrees
  int32_t pdfSecurity;          // SEC
  int32_t forcedRows;           // FR
  int32_t forcedColumns;        // FC
  int32_t extraDotsPerSpace;    // ADS, device pixels
  int32_t extraDotsPerBar;      // ADB, device pixels
  int32_t barRatio;             // RA: wide to narrow in tenths, 20, 25 or 30
  int32_t dmEncodation;         // DME: 0-5
  int32_t dmFormat;             // DMF: -1 automatic, 0-29 size-table row
  int32_t dmControlChar;        // DMC
  int32_t quietZone;            // DMM (Data Matrix and QR Code)
  int32_t qrMode;               // 0 alphanumeric, 1 byte, 2 numeric, 3 Kanji, 4 mixed
  int32_t qrVersion;            // 0 automatic, 1-40
  int32_t qrErrorLevel;         // 0 L, 1 M, 2 Q, 3 H
  int32_t qrFnc1Position;       // 0 none, 1 first, 2 second
  int32_t qrKanjiPairing;       // not 0: pair Shift JIS double bytes
  const char* errorText;        // failure text of the print step, null when none
  int32_t umlautMapping;        // not 0: map German umlauts
  int32_t escapeDecoding;       // greater than 0: decode backslash escapes
  int32_t clipboard;            // not 0: render to a clipboard bitmap instead of drawing
  int32_t shipment;             // MaxiCode: shipment fields were given
  // MaxiCode fields, zero-terminated.
  char postalCode[kMaxiPostalCodeMax + 2];                  // MCPC
  char countryCode[kMaxiCountryCodeMax + 2];                // MCCC
  char serviceClass[kMaxiServiceClassMax + 2];              // MCCS
  char trackingNumber[kMaxiTrackingNumberMax + 2];          // MCTN
  char shipperNumber[kMaxiShipperNumberMax + 2];            // MCSN
  char pickupDay[kMaxiPickupDayMax + 2];                    // MCJD
  char shipmentId[kMaxiShipmentIdMax + 2];                  // MCSI
  char packageNumber[kMaxiPackageNumberMax + 2];            // MCPN
  char totalPackages[kMaxiTotalPackagesMax + 2];            // MCPT
  char weight[kMaxiWeightMax + 2];                          // MCPW, pounds
  char addressValidation[kMaxiAddressValidationMax + 2];    // MCAV
  char shipToAddress[kMaxiShipToAddressMax + 2];            // MCAD
  char shipToCity[kMaxiShipToCityMax + 2];                  // MCCI
  char shipToState[kMaxiShipToStateMax + 2];                // MCST
  char functionMarkers[MarkerCount][kMarkerMaxChars + 1];   // SHIFT, FNC1..FNC4; empty = none
  int32_t bitmapXResolution;    // clipboard bitmap resolution, dots per inch
  int32_t bitmapYResolution;
  int32_t anchor;               // anchor code of the drawing position, 16 unless asked
};
