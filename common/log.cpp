/*
 * Keeps one process-wide log file whose level and handle live in g_logState. InitLogFile opens it
 * from ini settings, and until that succeeds the writers return without output. LogLine and
 * LogText both pass their arguments to LogLineV, which formats and flushes. CloseLogFile resets
 * the state so that setup can run again.
 */
#include "common/log.h"

#include <cstring>
#include <string>

#include "platform/win32.h"

LogState g_logState;

int InitLogFile(const char* iniFile, const char* section) {
  LogState& log = g_logState;
  if (log.file) {
    if (log.level >= 99) {
      std::fprintf(log.file, "[%s] reinit log level %d, log file \"%s\"\n", section ? section : "", log.level,
                   log.fileName);
      std::fflush(log.file);
    }
    return log.level;
  }
  log.level = static_cast<int>(GetPrivateProfileIntA(section, "LogEnabled", 0, iniFile));
  GetPrivateProfileStringA(section, "LogFile", "C:\\Barcode.Log", log.fileName, sizeof log.fileName, iniFile);
  if (std::strlen(log.fileName) < 2 || log.level == 0) {
    log.level = 0;
    return 0;
  }
  // The name may be written the Windows way ("C:\Barcode.Log"); the platform maps it.
  const std::string path = ToNativePath(log.fileName);
  // Mode "w+" empties an existing file, so each successful open starts a new log.
  log.file = std::fopen(path.c_str(), "w+");
  if (!log.file) {
    log.level = 0;
    return 0;
  }
  if (log.level >= 1) {
    std::fprintf(log.file, "[%s] log level %d, log file \"%s\"\n", section ? section : "", log.level,
                 log.fileName);
    std::fflush(log.file);
  }
  return log.level;
}

void CloseLogFile() {
  if (g_logState.file) std::fclose(g_logState.file);
  g_logState.file = nullptr;
  g_logState.level = 0;
  g_logState.fileName[0] = '\0';
}

const char* EscapeForLog(const char* text, int length) {
  static char buffer[5000];
  // An escape takes two bytes. The last pass can start with out at 4996 and leave it at 4998, so
  // the terminator still fits in the 5000 bytes.
  constexpr int kStop = 4997;
  int out = 0;
  if (text && length < 0) length = static_cast<int>(std::strlen(text));
  if (text) {
    for (int i = 0; i < length && out < kStop; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '^' || c == '\\') {
        buffer[out++] = '\\';
        buffer[out++] = static_cast<char>(c);
      } else if (c == '\n' || c == '\r' || c == '\t') {
        buffer[out++] = '\\';
        buffer[out++] = c == '\n' ? 'n' : c == '\r' ? 'r' : 't';
      } else if (c < 32) {
        buffer[out++] = '^';
        // Adding 64 maps control bytes to printable ones: 1 becomes ^A, 27 becomes ^[ and 0
        // becomes ^@.
        buffer[out++] = static_cast<char>(c + 64);
      } else {
        buffer[out++] = static_cast<char>(c);
      }
    }
  }
  buffer[out] = '\0';
  return buffer;
}

void LogLineV(int threshold, const char* format, va_list args) {
  if (!LogWouldWrite(threshold) || !format) return;
  std::vfprintf(g_logState.file, format, args);
  // Flushing after each write keeps text from waiting in the stdio buffer, where a crash would
  // lose it.
  std::fflush(g_logState.file);
}

void LogLine(int threshold, const char* format, ...) {
  if (!LogWouldWrite(threshold)) return;
  va_list args;
  va_start(args, format);
  LogLineV(threshold, format, args);
  va_end(args);
}

void LogText(int threshold, const char* format, ...) {
  if (!LogWouldWrite(threshold)) return;
  va_list args;
  va_start(args, format);
  LogLineV(threshold, format, args);
  va_end(args);
}
