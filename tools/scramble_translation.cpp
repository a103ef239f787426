// Writes a translation file with its lines scrambled, so that scrambled files can be made and
// tested. Comments and blank lines stay as they are; entry lines are scrambled, and with -a
// module and version lines too.
//
//   scramble_translation [-a] [-s HEXSEED] input output
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "common/translate.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: scramble_translation [-a] [-s HEXSEED] input output\n"
               "  -a          also scramble module (M) and version (V) lines\n"
               "  -s HEXSEED  seed of the line seeds (default 5EED1234)\n");
}

std::string Trimmed(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

}  // namespace

int main(int argc, char** argv) {
  bool all = false;
  uint32_t master = 0x5EED1234u;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "-a") == 0) {
      all = true;
    } else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
      char* end = nullptr;
      unsigned long v = std::strtoul(argv[++i], &end, 16);
      if (!end || *end || v > 0xFFFFFFFFul) {
        Usage();
        return 2;
      }
      master = static_cast<uint32_t>(v);
    } else {
      Usage();
      return 2;
    }
  }
  if (argc - i != 2) {
    Usage();
    return 2;
  }
  std::ifstream in(argv[i], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scramble_translation: cannot read %s\n", argv[i]);
    return 1;
  }
  std::ofstream out(argv[i + 1], std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "scramble_translation: cannot write %s\n", argv[i + 1]);
    return 1;
  }

  uint32_t seeds = ScrambleSeed(master);
  int version = 1;
  int lineNumber = 0;
  std::string raw;
  while (std::getline(in, raw)) {
    ++lineNumber;
    const std::string line = Trimmed(raw);
    const char kind = line.empty() ? '\0' : line[0];
    const int before = version;
    if (kind == 'V') version = std::atoi(line.c_str() + 1);
    const bool entry = kind >= '0' && kind <= '9';
    if (!(entry || (all && (kind == 'M' || kind == 'V')))) {
      out << raw << '\n';
      continue;
    }
    // Readers accept scrambled lines under versions 1 and 2 only; a "V" line itself is
    // decided under the version before it.
    if (before != 1 && before != 2) {
      std::fprintf(stderr, "scramble_translation: %s:%d: format version %d cannot hold scrambled lines\n",
                   argv[i], lineNumber, before);
      return 1;
    }
    if (static_cast<int>(line.size()) * 2 > kMaxScrambledHex ||
        (entry && static_cast<int>(line.size()) > kMaxTranslationLine)) {
      std::fprintf(stderr, "scramble_translation: %s:%d: line too long\n", argv[i], lineNumber);
      return 1;
    }
    uint32_t seed = 0;
    for (int k = 0; k < 4; ++k) seed = (seed << 8) | ScrambleNextKey(seeds);
    out << ScrambleLine(line, seed) << '\n';
  }
  out.flush();
  if (!out) {
    std::fprintf(stderr, "scramble_translation: write failed on %s\n", argv[i + 1]);
    return 1;
  }
  return 0;
}
