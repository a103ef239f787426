#include "frontend_test_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "barcode/frontend/request_interpreter.h"
#include "support/test_folders.h"

namespace frontend_test {
namespace fs = std::filesystem;

namespace {

testsupport::TestFolders g_folders("frontend");

std::vector<StepCall> g_calls;
int g_result = 0;

int Record(CbcHDC*, const char* data, const char* text, PrintRequestItem* request, PrintOptions* options,
           int mode) {
  StepCall call{data, text, std::string(request->text, static_cast<size_t>(request->textLength)), *request,
                *options, mode};
  g_calls.push_back(call);
  return g_result;
}

}  // namespace

const std::string& WindowsDir() { return g_folders.dir(); }

void WriteWindowsFile(const std::string& name, const std::string& text) {
  fs::path path = fs::path(WindowsDir()) / name;
  if (text.empty()) {
    std::error_code ignored;
    fs::remove(path, ignored);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void RemoveProfiles() {
  WriteWindowsFile("barcode.ini", "");
  WriteWindowsFile("win.ini", "");
}

RecordingPrintStep::RecordingPrintStep(int result) {
  g_calls.clear();
  g_result = result;
  SetPrintStepForTesting(&Record);
}
RecordingPrintStep::~RecordingPrintStep() {
  SetPrintStepForTesting(nullptr);
  g_calls.clear();
}
const std::vector<StepCall>& RecordingPrintStep::Calls() const { return g_calls; }
void RecordingPrintStep::Clear() { g_calls.clear(); }

// The text lies in a block of exactly its size, so that a read past its end is caught.
Request::Request(const std::string& text, int x, int y) : bytes_(new char[text.empty() ? 1 : text.size()]) {
  std::memcpy(bytes_.get(), text.data(), text.size());
  item.structVersion = 3;
  item.x = x;
  item.y = y;
  item.text = bytes_.get();
  item.textLength = static_cast<int>(text.size());
}

}  // namespace frontend_test
