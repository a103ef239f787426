// Shared set-up of the front-end tests: a Windows directory of their own, the built translation
// file as the System directory, a page device context, and a print step that records what
// reaches it instead of drawing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "barcode/frontend/barcode.h"
#include "barcode/frontend/print_options.h"
#include "platform/win32.h"

class CbcHDC;

namespace frontend_test {

// The Windows directory of this test process (set before the first library call).
const std::string& WindowsDir();
// Writes (or with empty text removes) a file of the Windows directory.
void WriteWindowsFile(const std::string& name, const std::string& text);
void RemoveProfiles();  // barcode.ini and win.ini

struct DcDeleter {
  void operator()(HDC__* dc) const { DeleteDC(dc); }
};
using PageDC = std::unique_ptr<HDC__, DcDeleter>;
inline PageDC MakePage(int dpi = 300) { return PageDC(QuellorCreateImageDC(1000, 1000, dpi, dpi)); }

// One call of the print step as it was seen.
struct StepCall {
  std::string data;
  std::string text;
  std::string command;  // the request copy's text: the command that was interpreted
  PrintRequestItem request;
  PrintOptions options;
  int mode;
};

// Installs the recording print step for the life of the object (and restores the real one).
class RecordingPrintStep {
 public:
  explicit RecordingPrintStep(int result = 0);
  ~RecordingPrintStep();
  const std::vector<StepCall>& Calls() const;
  void Clear();
};

// A request record over exactly the bytes of `text` (no terminator behind them).
class Request {
 public:
  explicit Request(const std::string& text, int x = 100, int y = 100);
  PrintRequestItem item{};
  std::string ErrorText() const { return item.errorText ? item.errorText : "(null)"; }

 private:
  std::unique_ptr<char[]> bytes_;
};

}  // namespace frontend_test
