/*
 * Fetches the SAP link's texts from the translator and formats them in two passes, one to measure
 * and one to write.
 */
#include "vondel/configurator/sap_texts.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/translate.h"

const char* SapNeutral(int module, int id) { return TheTranslator().GetText(module, id, true); }
const char* SapText(int module, int id) { return TheTranslator().GetText(module, id, false); }

std::string SapFormat(int module, int id, bool neutral, const char* conversions, ...) {
  CTranslate& tr = TheTranslator();
  const char* format = neutral ? tr.GetNeutralFormat(module, id, conversions) : tr.GetFormat(module, id, conversions);
  va_list args;
  va_start(args, conversions);
  // The measuring pass uses up its argument list, so it gets a copy and `args` stays fresh for the
  // second pass.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  // An empty text or a formatting error gives an empty string.
  if (n > 0) {
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}
