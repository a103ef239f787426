// One plain-text log per process; a line is written when the level reaches its threshold.
#pragma once

#include <cstdarg>
#include <cstdio>

struct LogState {
  int level = 0;              // 0 off; the larger, the more is written
  FILE* file = nullptr;       // open log, or none
  char fileName[200] = {};    // up to 199 characters
};

// The log of this process (each deliverable links its own copy).
extern LogState g_logState;

// Sets the log up from keys "LogEnabled" and "LogFile" of the section; returns the level in
// force. While a log is open it reads nothing again (at level 99+ it writes a reinit line).
int InitLogFile(const char* iniFile, const char* section);

// Closes the log and switches it off; a later InitLogFile reads the settings again.
void CloseLogFile();

// Printable form of a text for a log line: "^" and "\" escaped, control bytes as \n \r \t or
// ^X. Negative length: up to the terminating zero. One 5000-byte buffer, valid until the next
// call.
const char* EscapeForLog(const char* text, int length);

inline bool LogWouldWrite(int threshold) {
  return g_logState.file != nullptr && g_logState.level >= threshold;
}
inline int LogLevel() { return g_logState.level; }

// Writes the formatted line as it is (no prefix, no line end added) and flushes.
// Handles and device contexts are printed with "%p" so they show whole.
// The writers are cold: a print path that calls them only behind LogWouldWrite keeps their
// set-up out of its own cache lines. Ask LogWouldWrite first on a hot path.
void LogLine(int threshold, const char* format, ...) __attribute__((cold, format(printf, 2, 3)));
void LogLineV(int threshold, const char* format, va_list args) __attribute__((cold));

// Same for formats taken from translation texts; pass only formats checked by
// CTranslate::GetFormat.
void LogText(int threshold, const char* format, ...) __attribute__((cold));
