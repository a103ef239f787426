// bcprint: the print-host stand-in. Loads the barcode library at run time, as a print daemon
// does, makes a page device context, sends each request with one print call and writes the page.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "barcode/frontend/barcode.h"
#include "platform/win32.h"

namespace {

// Ends every piece of a request but the last; a piece without it completes the command.
constexpr const char* kMarker = "&+ConT+&";

struct Options {
  std::string output = "page.png";
  // Matters with --clipboard, where the page is written only if -o was given.
  bool outputGiven = false;
  int dpi = 300;
  double pageWidthMm = 210, pageHeightMm = 297;
  int x = 0, y = 0;
  // Tells a given 0,0 from no --at at all, which gets the computed default position.
  bool atGiven = false;
  bool twips = false;
  // Bytes per piece; 0 sends each request whole.
  int pieces = 0;
  bool clipboard = false;
  int clipboardX = 0, clipboardY = 0;
  bool timing = false;
  std::string library = "barcode";
  std::vector<std::string> requests;
};

void Usage(FILE* out) {
  std::fputs(
      "usage: bcprint [options] REQUEST...\n"
      "Prints each REQUEST (one request text) with one call of the barcode library.\n"
      "  -o FILE              page file, .png, .pdf or .svg (default page.png)\n"
      "  --dpi N              device resolution (default 300)\n"
      "  --page WxH           page size in millimetres (default 210x297)\n"
      "  --at X,Y             the record's x and y in logical units of the map mode, where the\n"
      "                       symbol's bottom left corner goes (default: a symbol of the default\n"
      "                       width, 50 mm, and as high lies in the middle of the page)\n"
      "  --map-mode text|twips  map mode of the page (twips: y grows upwards, use negative y)\n"
      "  --file F             more requests, one per line of at most 3000 bytes (empty lines\n"
      "                       and lines starting with # are skipped)\n"
      "  --pieces N           send every request through the data channel in pieces of N bytes\n"
      "  --clipboard XRES,YRES  render each symbol to the clipboard bitmap at that resolution\n"
      "                       (BarcodePrintCB) instead of drawing it on the page\n"
      "  --library PATH       the library to load (default: barcode, found beside bcprint)\n"
      "  --timing             write the duration of every call to stderr\n"
      "Exit status: 0 when every call succeeded, 1 when any failed, 2 for a usage error.\n",
      out);
}

// The whole text must be a number: "12x" and "" fail. strtol answers the limits of long on
// overflow, which the range check refuses too, and the range keeps the cast to int exact. *value
// is written on success only.
bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
  *value = static_cast<int>(v);
  return true;
}

// Splits at the first separator, so "10,-20" gives 10 and -20, while "1,2,3" fails because the
// second half "2,3" is no whole number. *a may already be changed when the second half fails.
bool ParsePair(const char* text, char separator, int* a, int* b) {
  const char* sep = std::strchr(text, separator);
  if (sep == nullptr) return false;
  std::string first(text, sep);
  return ParseInt(first.c_str(), a) && ParseInt(sep + 1, b);
}

// Reads "210x297": strtod stops at the x, and the second number must run to the end of the text.
// The comparisons also refuse NaN and infinity, and the limit of 2000 mm keeps the pixel size in
// main within an int at the highest --dpi (2000 * 4800 / 25.4 is about 378,000).
bool ParsePage(const char* text, double* w, double* h) {
  char* end = nullptr;
  *w = std::strtod(text, &end);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  *h = std::strtod(rest, &end);
  return end != rest && *end == '\0' && *w > 0 && *h > 0 && *w <= 2000 && *h <= 2000;
}

// The library takes no command longer than this: a longer line is no request, and a file
// without line ends (a device) must not be read for ever.
constexpr size_t kMaxRequestLine = 3000;

// 0 read, else the message of why not.
std::string ReadRequestFile(const char* path, std::vector<std::string>* requests) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("cannot read ") + path;
  std::string line;
  long number = 0;
  for (;;) {
    line.clear();
    // An int, not a char, so that a byte 0xFF stays distinct from EOF.
    int c;
    while ((c = in.get()) != EOF && c != '\n') {
      // Up to 3001 bytes are gathered, as the last may be the CR of a CR LF line end; a further
      // byte proves the line too long without reading on. This line is not counted in number yet,
      // hence the + 1 in the message.
      if (line.size() == kMaxRequestLine + 1)  // room for a CR before the line end
        return std::string(path) + ": line " + std::to_string(number + 1) + " is longer than " +
               std::to_string(kMaxRequestLine) + " bytes";
      line.push_back(static_cast<char>(c));
    }
    // After a final line end this pass finds nothing: that is the end of the file, not one more
    // empty line. A last line without a line end still goes on below.
    if (c == EOF && line.empty()) break;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Catches a line of exactly 3001 bytes that did not end in a CR.
    if (line.size() > kMaxRequestLine)
      return std::string(path) + ": line " + std::to_string(number) + " is longer than " +
             std::to_string(kMaxRequestLine) + " bytes";
    // Skipped lines still count in number, so that messages give the true line of the file. When
    // such a line ends at EOF, the next pass meets EOF again with nothing read and leaves the
    // loop.
    if (line.empty() || line[0] == '#') continue;
    requests->push_back(line);
    if (c == EOF) break;
  }
  // Tells a read error from a plain end of file, as get() answers EOF for both.
  if (in.bad()) return std::string("cannot read ") + path;
  return "";
}

// 0 ok, 2 usage error (message written).
int ParseCommandLine(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so that the loop does not
    // see it again as a request.
    auto value = [&](const char** out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "bcprint: %s needs a value\n", arg.c_str());
        return false;
      }
      *out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (arg == "-h" || arg == "--help") {
      Usage(stdout);
      std::exit(0);
    } else if (arg == "-o") {
      if (!value(&v)) return 2;
      o->output = v;
      o->outputGiven = true;
    } else if (arg == "--dpi") {
      if (!value(&v) || !ParseInt(v, &o->dpi) || o->dpi < 10 || o->dpi > 4800) {
        std::fprintf(stderr, "bcprint: --dpi takes a resolution from 10 to 4800\n");
        return 2;
      }
    } else if (arg == "--page") {
      if (!value(&v) || !ParsePage(v, &o->pageWidthMm, &o->pageHeightMm)) {
        std::fprintf(stderr, "bcprint: --page takes WxH in millimetres, e.g. 210x297\n");
        return 2;
      }
    } else if (arg == "--at") {
      if (!value(&v) || !ParsePair(v, ',', &o->x, &o->y)) {
        std::fprintf(stderr, "bcprint: --at takes X,Y\n");
        return 2;
      }
      o->atGiven = true;
    } else if (arg == "--map-mode") {
      if (!value(&v)) return 2;
      if (std::strcmp(v, "text") == 0) {
        o->twips = false;
      } else if (std::strcmp(v, "twips") == 0) {
        o->twips = true;
      } else {
        std::fprintf(stderr, "bcprint: --map-mode is text or twips\n");
        return 2;
      }
    } else if (arg == "--file") {
      if (!value(&v)) return 2;
      if (const std::string why = ReadRequestFile(v, &o->requests); !why.empty()) {
        std::fprintf(stderr, "bcprint: %s\n", why.c_str());
        return 2;
      }
    } else if (arg == "--pieces") {
      if (!value(&v) || !ParseInt(v, &o->pieces) || o->pieces < 1) {
        std::fprintf(stderr, "bcprint: --pieces takes a piece size of 1 or more bytes\n");
        return 2;
      }
    } else if (arg == "--clipboard") {
      if (!value(&v) || !ParsePair(v, ',', &o->clipboardX, &o->clipboardY) || o->clipboardX < 1 ||
          o->clipboardY < 1) {
        std::fprintf(stderr, "bcprint: --clipboard takes XRES,YRES\n");
        return 2;
      }
      o->clipboard = true;
    } else if (arg == "--library") {
      if (!value(&v)) return 2;
      o->library = v;
    } else if (arg == "--timing") {
      o->timing = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // No request text starts with "-": a mistyped option is a usage error, not a request.
      std::fprintf(stderr, "bcprint: unknown option %s\n", arg.c_str());
      return 2;
    } else {
      o->requests.push_back(arg);
    }
  }
  if (!o->atGiven) {
    // A symbol is placed by its bottom left corner: by default one of the library's default
    // width (50 mm, which a square symbol takes as its height too) in the middle of the page;
    // on a smaller page as far left and as low as the page allows.
    constexpr double kDefaultSymbolMm = 50;
    // With 210x297 at 300 dpi, xMm is (210 - 50) / 2 = 80 and yMm is (297 + 50) / 2 = 173.5, which
    // gives x 945 and y 2049. On a page 40 mm wide and high the limits take over: xMm is 0 and yMm
    // is 40, the bottom edge.
    const double xMm = std::max(0.0, (o->pageWidthMm - kDefaultSymbolMm) / 2);
    const double yMm = std::min(o->pageHeightMm, (o->pageHeightMm + kDefaultSymbolMm) / 2);
    // A twip is 1/1440 inch whatever the device resolution; in text mode one unit is one device
    // pixel.
    const double unitsPerMm = (o->twips ? 1440 : o->dpi) / 25.4;
    o->x = static_cast<int>(xMm * unitsPerMm + 0.5);
    // Rounded first and negated after, as adding 0.5 and cutting off rounds to nearest for
    // positive values only. The page above gives y -9836 in twips.
    o->y = static_cast<int>(yMm * unitsPerMm + 0.5) * (o->twips ? -1 : 1);
  }
  if (o->requests.empty()) {
    std::fprintf(stderr, "bcprint: no request given\n");
    Usage(stderr);
    return 2;
  }
  return 0;
}

// The extension with its dot, in lower case: "OUT.PNG" gives ".png". A dot in a folder name does
// not count, so "a.b/page" gives "".
std::string Extension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return "";
  std::string ext = path.substr(dot);
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The entries a print host binds.
struct Library {
  HMODULE module = nullptr;
  BarcodePrintProc print = nullptr;
  BarcodePrintCBProc printCB = nullptr;
};

// GetProcAddress answers a generic function pointer; void (*)() converts to any other type.
template <typename Proc>
Proc Bind(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Loads the library and looks both entries up by name. Both must be there, even if the options
// need only one, so that a wrong library is refused before any page is made.
bool BindLibrary(const std::string& path, Library* lib) {
  lib->module = LoadLibraryA(path.c_str());
  if (lib->module == nullptr) {
    // Zeroed, so that an error without a message text prints as an empty string.
    char message[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0,
                   message, sizeof message, nullptr);
    std::fprintf(stderr, "bcprint: cannot load the barcode library \"%s\": %s\n", path.c_str(), message);
    return false;
  }
  lib->print = Bind<BarcodePrintProc>(lib->module, "BarcodePrint");
  lib->printCB = Bind<BarcodePrintCBProc>(lib->module, "BarcodePrintCB");
  if (lib->print == nullptr || lib->printCB == nullptr) {
    std::fprintf(stderr, "bcprint: \"%s\" lacks the print entries\n", path.c_str());
    return false;
  }
  return true;
}

// Sends requests to the library on one page device context and reports how each went. It keeps
// references to the options and the library and does not own the device context, so all three must
// outlive it.
class Printer {
 public:
  Printer(const Options& o, const Library& lib, HDC dc, int pageWidth, int pageHeight)
      : o_(o), lib_(lib), dc_(dc), pageWidth_(pageWidth), pageHeight_(pageHeight) {}

  // One call; 1 success, 0 failure (error text reported).
  int Call(const std::string& text, int requestNumber) {
    PrintRequestItem item{};
    item.structVersion = 3;
    item.x = o_.x;
    item.y = o_.y;
    // The text goes by pointer and length, and stays owned by the caller's string, which lives
    // through the call.
    item.text = text.data();
    item.textLength = static_cast<int>(text.size());
    // Starts collecting the bounds of what is drawn, from empty, so that WarnWhenCut sees this
    // call's drawing and not that of earlier requests.
    SetBoundsRect(dc_, nullptr, DCB_ENABLE | DCB_RESET);
    auto start = std::chrono::steady_clock::now();
    int result = o_.clipboard ? lib_.printCB(dc_, &item, 1, o_.clipboardX, o_.clipboardY) : lib_.print(dc_, &item);
    // The time is taken before WarnWhenCut, so its work does not count as the library's.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    WarnWhenCut(requestNumber);
    if (o_.timing)
      std::fprintf(stderr, "bcprint: request %d: call took %.3f ms\n", requestNumber, micros.count() / 1000.0);
    if (result != 1) {
      // Trailing line ends are stripped from a copy, as the message adds its own.
      std::string error = item.errorText ? item.errorText : "(no error text)";
      while (!error.empty() && error.back() == '\n') error.pop_back();
      std::fprintf(stderr, "bcprint: request %d failed: %s\n", requestNumber, error.c_str());
    }
    return result;
  }

  // The request through the data channel: "%" first piece, "&" middle pieces with the marker,
  // "&" last piece without it.
  int CallInPieces(const std::string& request, int requestNumber) {
    const size_t n = static_cast<size_t>(o_.pieces);
    // A request that fits one piece needs no marker: "%" alone makes it first and last.
    if (request.size() <= n) return Call("%" + request, requestNumber);
    int result = 1;
    // A request of 10 bytes with n = 4 goes out as "%" + 4 bytes + marker, "&" + 4 bytes + marker,
    // "&" + 2 bytes. With 8 bytes the second piece is already the last, as 4 + 4 >= 8, so no empty
    // piece follows.
    for (size_t at = 0; at < request.size(); at += n) {
      const bool first = at == 0, last = at + n >= request.size();
      std::string piece = (first ? "%" : "&") + request.substr(at, n) + (last ? "" : kMarker);
      int r = Call(piece, requestNumber);
      if (last) return r;
      if (r != 1) result = r;
    }
    return result;
  }

 private:
  // A symbol that reaches beyond the page is cut there: said, as the call itself succeeded.
  void WarnWhenCut(int requestNumber) {
    RECT drawn{};
    // Reads the bounds and clears them in one step; the next line then stops the collecting that
    // Call switched on.
    const UINT state = GetBoundsRect(dc_, &drawn, DCB_RESET);
    SetBoundsRect(dc_, nullptr, DCB_DISABLE);
    // DCB_SET is made of two bits, and one of them alone (DCB_RESET) means an empty rectangle, so
    // both must be there. A call that drew nothing, such as one that failed early, gives no
    // warning.
    if ((state & DCB_SET) != DCB_SET) return;
    POINT corners[2] = {{drawn.left, drawn.top}, {drawn.right, drawn.bottom}};
    // The bounds come in logical units, while the page size is in pixels. In twips the y axis
    // points upwards, so top and bottom may change places: hence the min and max below.
    LPtoDP(dc_, corners, 2);
    const long left = std::min(corners[0].x, corners[1].x), right = std::max(corners[0].x, corners[1].x);
    const long top = std::min(corners[0].y, corners[1].y), bottom = std::max(corners[0].y, corners[1].y);
    // Right and bottom lie just past the last pixel, so a value equal to the page size still fits.
    if (left >= 0 && top >= 0 && right <= pageWidth_ && bottom <= pageHeight_) return;
    std::fprintf(stderr,
                 "bcprint: warning: request %d reaches beyond the page (it covers x %ld to %ld and y %ld to %ld "
                 "pixels of a page of %d x %d): the symbol is cut; move it with --at\n",
                 requestNumber, left, right, top, bottom, pageWidth_, pageHeight_);
  }

  const Options& o_;
  const Library& lib_;
  HDC dc_;
  int pageWidth_, pageHeight_;  // device pixels
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int rc = ParseCommandLine(argc, argv, &o); rc != 0) return rc;

  // Checked before the library is loaded or anything is drawn, as the extension also chooses the
  // kind of device context below.
  const std::string ext = Extension(o.output);
  if (ext != ".png" && ext != ".pdf" && ext != ".svg") {
    std::fprintf(stderr, "bcprint: -o takes a .png, .pdf or .svg file\n");
    return 2;
  }
  Library lib;
  if (!BindLibrary(o.library, &lib)) return 1;

  // Rounded to the nearest pixel: 210 mm at 300 dpi is 2480.3, so 2480, and 297 mm is 3507.9, so
  // 3508.
  const int widthPx = static_cast<int>(o.pageWidthMm * o.dpi / 25.4 + 0.5);
  const int heightPx = static_cast<int>(o.pageHeightMm * o.dpi / 25.4 + 0.5);
  // With --clipboard the page is only a device context for the call, and is written just when -o
  // asks for it.
  const bool writePage = !o.clipboard || o.outputGiven;
  // A document context is given the output path when it is made; an image context is not, and is
  // saved at the end. A page that will not be written therefore takes an image context, whatever
  // the extension.
  HDC dc = (ext == ".png" || !writePage) ? QuellorCreateImageDC(widthPx, heightPx, o.dpi, o.dpi)
                                         : QuellorCreateDocumentDC(o.output.c_str(), widthPx, heightPx, o.dpi);
  if (dc == nullptr) {
    std::fprintf(stderr, "bcprint: cannot make a page for %s\n", o.output.c_str());
    return 1;
  }
  if (o.twips) SetMapMode(dc, MM_TWIPS);

  Printer printer(o, lib, dc, widthPx, heightPx);
  int failures = 0;
  // A failed request does not stop the rest; it only counts towards the exit status. Numbers in
  // messages start at 1.
  for (size_t i = 0; i < o.requests.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    int r = o.pieces > 0 ? printer.CallInPieces(o.requests[i], number) : printer.Call(o.requests[i], number);
    if (r != 1) ++failures;
  }

  bool written = true;
  // The save must come before DeleteDC, which ends the device context holding the pixels.
  if (writePage && ext == ".png") written = QuellorSavePng(dc, o.output.c_str()) != FALSE;
  DeleteDC(dc);
  if (!written) {
    std::fprintf(stderr, "bcprint: cannot write %s\n", o.output.c_str());
    return 1;
  }
  if (writePage) std::printf("bcprint: page written to %s\n", o.output.c_str());
  if (o.clipboard) std::printf("bcprint: clipboard bitmap in %s\n", QuellorClipboardPath());
  FreeLibrary(lib.module);
  return failures == 0 ? 0 : 1;
}
