// The MaxiCode carrier message: primary fields at fixed positions, then the structured
// shipment message or the request's own data.
#include "barcode/engine/maxicode/maxicode_message.h"

#include <algorithm>
#include <cstring>

#include "barcode/frontend/print_options.h"
#include "common/log.h"
#include "common/translate.h"

namespace {

constexpr char kGs = 0x1D, kRs = 0x1E, kEot = 0x04;

// Failure texts by code, -70 first. Each names the key a request uses for the field.
const char* const kFailureTexts[] = {
    "String to hold Maxicode data is too small (-70)",
    "Invalid Ship To Postal Code (MCPC=)",
    "Invalid Ship To Country Code (MCCC=)",
    "Invalid Class Of Service (MCCS=)",
    "Invalid Tracking Number (MCTR=)",
    "Invalid Shipper Number (MCSN=)",
    "Invalid Julian Date of Pickup (MCJD=)",
    "Invalid Shipment Id Number (MCSI=)",
    "Invalid Package In Shipment (MCPN=)",
    "Invalid Weight (MCPW=)",
    "Invalid Address Validation (MCAV=)",
    "Invalid Ship To Address (MCAD=)",
    "Invalid Ship To City (MCCI=)",
    "Invalid Ship To State (MCST=)",
    "Invalid Total Package In Shipment (MCPT=)",
};

int Refuse(char* message, int capacity, int code, int logText, const char* value) {
  if (LogWouldWrite(1)) {
    if (value) LogText(1, TheTranslator().GetFormat(106, logText, "s"), value);
    else LogText(1, TheTranslator().GetFormat(106, logText, ""));
  }
  if (message && capacity > 0) {
    const char* text = kFailureTexts[-70 - code];
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(capacity - 1));
    std::memcpy(message, text, n);
    message[n] = 0;
  }
  return kMaxiMessageRefused;
}

bool IsAddressValidation(const char* v) {
  return std::strlen(v) == 1 && (*v == 'Y' || *v == 'y' || *v == 'N' || *v == 'n');
}

// Primary fields: postal code, country and class at the places the encoder reads them.
// False (after refusing) for a postal code too long outside the US.
bool AppendPrimary(char* out, int capacity, const PrintOptions& o, char* message,
                   int messageCapacity, int* result) {
  char padded[10] = "         ";
  const size_t n = strnlen(o.postalCode, 9);
  std::memcpy(padded, o.postalCode, n);
  if (std::strcmp(o.countryCode, "840") == 0) {
    AppendMaxiField(out, capacity, padded, 5, false);
    AppendMaxiField(out, capacity, " ", -1, false);
    AppendMaxiField(out, capacity, padded[5] == ' ' ? "0000" : padded + 5, 4, false);
  } else {
    if (!IsLengthInRange(o.postalCode, 1, 6)) {
      *result = Refuse(message, messageCapacity, -71, 34, o.postalCode);
      return false;
    }
    AppendMaxiField(out, capacity, padded, 6, false);
  }
  AppendMaxiField(out, capacity, " ", -1, false);
  AppendMaxiField(out, capacity, o.countryCode, -1, false);
  AppendMaxiField(out, capacity, " ", -1, false);
  AppendMaxiField(out, capacity, o.serviceClass, -1, false);
  return true;
}

}  // namespace

// Kept out of line: a message appends some twenty fields, and a copy of this loop for each would
// be code a print fetches anew from memory.
__attribute__((noinline)) void AppendMaxiField(char* output, int capacity, const char* source, int n, bool upper) {
  if (!output || !source || capacity <= 0) return;
  const size_t length = strnlen(output, static_cast<size_t>(capacity));
  if (length + 1 >= static_cast<size_t>(capacity)) return;
  size_t take = std::strlen(source);
  if (n >= 0 && static_cast<size_t>(n) < take) take = static_cast<size_t>(n);
  const size_t room = static_cast<size_t>(capacity) - 1 - length;
  if (take > room) take = room;
  for (size_t i = 0; i < take; ++i) {
    char c = source[i];
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    output[length + i] = c;
  }
  output[length + take] = 0;
}

__attribute__((noinline)) bool IsMaxiNumber(const char* text) {
  if (!text) return false;
  while (*text == ' ') ++text;
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

bool IsLengthInRange(const char* text, int min, int max) {
  const int n = text ? static_cast<int>(std::strlen(text)) : 0;
  return n >= min && n <= max;
}

int BuildMaxicodeCarrierMessage(char* message, char* output, int outputCapacity, const char* data,
                                const PrintOptions* options, int messageCapacity) {
  if (!output || outputCapacity <= 0 || !options) return Refuse(message, messageCapacity, -70, 26, nullptr);
  const PrintOptions& o = *options;
  if (!data) data = "";
  output[0] = 0;
  const int cap = outputCapacity;
  int result = 0;

  if (o.shipment == 0) {
    if (o.postalCode[0] == 0) {
      AppendMaxiField(output, cap, data, -1, false);
      return 0;
    }
    if (!IsLengthInRange(o.postalCode, 1, 9)) return Refuse(message, messageCapacity, -71, 27, o.postalCode);
    if (!IsLengthInRange(o.countryCode, 3, 3)) return Refuse(message, messageCapacity, -72, 28, o.countryCode);
    if (!IsMaxiNumber(o.countryCode)) return Refuse(message, messageCapacity, -72, 29, o.countryCode);
    if (!IsLengthInRange(o.serviceClass, 3, 3)) return Refuse(message, messageCapacity, -73, 30, o.serviceClass);
    if (!IsMaxiNumber(o.serviceClass)) return Refuse(message, messageCapacity, -73, 31, o.serviceClass);
    if (!AppendPrimary(output, cap, o, message, messageCapacity, &result)) return result;
    AppendMaxiField(output, cap, " ", -1, false);
    AppendMaxiField(output, cap, data, -1, true);
    if (std::strlen(output) >= 199 || std::strlen(output) + 1 >= static_cast<size_t>(cap))
      return Refuse(message, messageCapacity, -70, 32, nullptr);
    return 0;
  }

  struct Check {
    bool ok;
    int code, logText;
    const char* value;
  };
  const bool addressNeeded = o.addressValidation[0] == 'Y' || o.addressValidation[0] == 'y';
  const Check checks[] = {
      {IsLengthInRange(o.postalCode, 1, 9), -71, 6, o.postalCode},
      {IsLengthInRange(o.countryCode, 3, 3), -72, 7, o.countryCode},
      {IsMaxiNumber(o.countryCode), -72, 8, o.countryCode},
      {IsLengthInRange(o.serviceClass, 3, 3), -73, 9, o.serviceClass},
      {IsMaxiNumber(o.serviceClass), -73, 10, o.serviceClass},
      {IsLengthInRange(o.trackingNumber, 0, 11), -74, 11, o.trackingNumber},
      {IsLengthInRange(o.shipperNumber, 0, 6), -75, 12, o.shipperNumber},
      {IsLengthInRange(o.pickupDay, 1, 3), -76, 13, o.pickupDay},
      {IsMaxiNumber(o.pickupDay), -76, 14, o.pickupDay},
      {IsLengthInRange(o.shipmentId, 0, 30), -77, 15, o.shipmentId},
      {IsLengthInRange(o.packageNumber, 1, 3), -78, 16, o.packageNumber},
      {IsMaxiNumber(o.packageNumber), -78, 17, o.packageNumber},
      {IsLengthInRange(o.totalPackages, 1, 3), -84, 18, o.totalPackages},
      {IsMaxiNumber(o.totalPackages), -84, 19, o.totalPackages},
      {IsLengthInRange(o.weight, 1, 5), -79, 20, o.weight},
      {IsMaxiNumber(o.weight), -79, 21, o.weight},
      {IsAddressValidation(o.addressValidation), -80, 22, o.addressValidation},
      {!addressNeeded || IsLengthInRange(o.shipToAddress, 1, 35), -81, 23, o.shipToAddress},
      {IsLengthInRange(o.shipToCity, 1, 35), -82, 24, o.shipToCity},
      {IsLengthInRange(o.shipToState, 0, 2), -83, 25, o.shipToState},
  };
  for (const Check& c : checks)
    if (!c.ok) return Refuse(message, messageCapacity, c.code, c.logText, c.value);

  if (!AppendPrimary(output, cap, o, message, messageCapacity, &result)) return result;
  const char header[] = {' ', '[', ')', '>', kRs, '0', '1', kGs, '9', '6', 0};
  const char gs[] = {kGs, 0};
  const char upsn[] = {kGs, 'U', 'P', 'S', 'N', kGs, 0};
  const char trailer[] = {kRs, kEot, 0};
  AppendMaxiField(output, cap, header, -1, false);
  AppendMaxiField(output, cap, o.trackingNumber, -1, true);
  AppendMaxiField(output, cap, upsn, -1, false);
  AppendMaxiField(output, cap, o.shipperNumber, -1, true);
  AppendMaxiField(output, cap, gs, -1, false);
  AppendMaxiField(output, cap, o.pickupDay, -1, false);
  AppendMaxiField(output, cap, gs, -1, false);
  AppendMaxiField(output, cap, o.shipmentId, -1, true);
  AppendMaxiField(output, cap, gs, -1, false);
  AppendMaxiField(output, cap, o.packageNumber, -1, false);
  AppendMaxiField(output, cap, "/", -1, false);
  AppendMaxiField(output, cap, o.totalPackages, -1, false);
  AppendMaxiField(output, cap, gs, -1, false);
  AppendMaxiField(output, cap, o.weight, -1, false);
  AppendMaxiField(output, cap, gs, -1, false);
  AppendMaxiField(output, cap, o.addressValidation, -1, true);
  AppendMaxiField(output, cap, gs, -1, false);
  AppendMaxiField(output, cap, o.shipToAddress, -1, true);
  AppendMaxiField(output, cap, gs, -1, false);
  AppendMaxiField(output, cap, o.shipToCity, -1, true);
  AppendMaxiField(output, cap, gs, -1, false);
  AppendMaxiField(output, cap, o.shipToState, -1, true);
  AppendMaxiField(output, cap, trailer, -1, false);
  if (std::strlen(output) >= 199 || std::strlen(output) + 1 >= static_cast<size_t>(cap))
    return Refuse(message, messageCapacity, -70, 26, nullptr);
  return 0;
}
