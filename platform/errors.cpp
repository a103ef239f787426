// Last error, its message text, and LocalAlloc/LocalFree for FormatMessageA's buffers.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys_internal.h"
#include "platform/win32/kernel.h"

namespace {

thread_local DWORD t_lastError = 0;
// The code that t_reasonText belongs to, or 0 when no reason is held. The text counts only while
// this equals the code being asked about.
thread_local DWORD t_reasonCode = 0;
thread_local std::string t_reasonText;

struct ErrorText {
  DWORD code;
  const char* text;
};

// The texts Windows gives for the codes this layer sets.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CLIPBOARD_NOT_OPEN, "Thread does not have a clipboard open."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_INVALID_PRINTER_NAME, "The printer name is invalid."},
};

// Looks in the table first, so a number that is both a Windows code and an errno value gets the
// Windows text. On failure *out is left as it was.
bool SystemText(DWORD code, std::string* out) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.code == code) {
      *out = e.text;
      return true;
    }
  }
  // Codes outside the table are taken as errno values.
  if (code > 0 && code < 4096) {
    char buf[256];
    // This is the GNU form of strerror_r: it returns the text, which need not lie in buf. For a
    // number it does not know it makes up an "Unknown error" text, which is refused below so that
    // the caller sees a failure.
    const char* text = strerror_r(static_cast<int>(code), buf, sizeof buf);
    if (text && std::strncmp(text, "Unknown error", 13) != 0) {
      *out = text;
      // The C library's texts have no full stop, while those of the table do.
      out->push_back('.');
      return true;
    }
  }
  return false;
}

// Reads insert number n's argument as text. Arguments come either from an array of DWORD_PTR
// or, in order of number, from a va_list whose types the printf formats of the inserts name.
class Inserts {
 public:
  // A va_list can only be read front to back, and each step needs the argument's type. So the
  // pattern is scanned for formats first, and then the values are taken in order of number into
  // raw_, whatever order the inserts stand in. Without args both sources stay empty and Get gives
  // an empty text.
  Inserts(const std::string& pattern, va_list* args, bool isArray) {
    if (!args) return;
    if (isArray) {
      // With the array flag the va_list pointer is really the address of an array of DWORD_PTR,
      // where no types are needed to find a value.
      array_ = reinterpret_cast<const DWORD_PTR*>(args);
      return;
    }
    // First pass: the printf format of each insert number.
    formats_.assign(100, std::string());
    int maxIndex = 0;
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
      if (pattern[i] != '%') continue;
      size_t j = i + 1;
      if (pattern[j] < '1' || pattern[j] > '9') {
        // Steps over the character after the '%' too, so that in "%%1" the second '%' does not
        // start an insert.
        i = j;
        continue;
      }
      int n = pattern[j++] - '0';
      // At most two digits are read, so n is 99 at most and fits the 100 entries of formats_.
      // "%123" is insert 12 followed by a '3'.
      if (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) n = n * 10 + (pattern[j++] - '0');
      std::string fmt = "s";
      if (j < pattern.size() && pattern[j] == '!') {
        size_t end = pattern.find('!', j + 1);
        // "%1!5d!" gives the format "5d". Without a closing '!' the insert is a plain string.
        if (end != std::string::npos) fmt = pattern.substr(j + 1, end - j - 1);
      }
      // An argument is taken off the list just once, so the first format seen for a number settles
      // its type, even if the number comes again with another.
      if (formats_[n].empty()) formats_[n] = Checked(fmt);
      if (n > maxIndex) maxIndex = n;
      i = j - 1;
    }
    va_list copy;
    // Reading from a copy leaves the caller's list where it was.
    va_copy(copy, *args);
    raw_.assign(static_cast<size_t>(maxIndex) + 1, 0);
    // A number that the pattern skips must still be taken, or those after it would shift. In "%1
    // %3" argument 2 has no format and is stepped over as a string pointer.
    for (int n = 1; n <= maxIndex; ++n) raw_[static_cast<size_t>(n)] = Take(&copy, formats_[n].empty() ? "s" : formats_[n]);
    va_end(copy);
  }

  std::string Get(int n, const std::string& fmt) const {
    // Inserts count from 1 and the array from 0, so "%1" reads array_[0]. Slot 0 of raw_ is left
    // unused instead, so there the number is the index.
    if (array_) return Format(fmt, array_[n - 1]);
    if (n < static_cast<int>(raw_.size())) return Format(fmt, raw_[static_cast<size_t>(n)]);
    return std::string();
  }

 private:
  static char Conversion(const std::string& fmt) { return fmt.empty() ? 's' : fmt.back(); }

  // printf formats that read one value and write nothing: flags, width, precision, a length
  // (h, l, ll, I64) and one of d i o u x X c s p. Anything else ("n", "*") is printed as "s".
  static std::string Checked(const std::string& fmt) {
    size_t i = 0;
    while (i < fmt.size() && std::strchr("-+ #0123456789.", fmt[i])) ++i;
    std::string rest = fmt.substr(i);
    // After the flags, width and precision there must be exactly one length and one conversion
    // letter. "08I64x" passes with "I64" and 'x'; "*d" fails, since '*' is neither, and becomes
    // "s".
    for (const char* len : {"I64", "ll", "l", "h", ""}) {
      size_t k = std::strlen(len);
      if (rest.compare(0, k, len) == 0 && rest.size() == k + 1 && std::strchr("diouxXcsp", rest[k])) return fmt;
    }
    return "s";
  }

  static std::string Format(const std::string& given, DWORD_PTR v) {
    // Checked again because Expand passes the format as it stands in the pattern. The text goes to
    // snprintf as a format, so it must read exactly one value.
    const std::string fmt = Checked(given);
    std::string f = "%" + fmt;
    // snprintf cuts what does not fit, so one insert gives 511 characters at most.
    char buf[512];
    char c = Conversion(fmt);
    if (c == 's') {
      const char* s = reinterpret_cast<const char*>(v);
      // A null string is shown as "(null)", as printf is not defined for a null pointer with %s.
      std::snprintf(buf, sizeof buf, f.c_str(), s ? s : "(null)");
    } else if (fmt.find("I64") != std::string::npos || fmt.find("ll") != std::string::npos) {
      std::string g = f;
      size_t p = g.find("I64");
      // "I64" is the Windows spelling of the 64-bit length; printf here knows it as "ll", so
      // "%I64u" becomes "%llu".
      if (p != std::string::npos) g.replace(p, 3, "ll");
      std::snprintf(buf, sizeof buf, g.c_str(), static_cast<unsigned long long>(v));
    } else if (fmt.find('l') != std::string::npos) {
      std::snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned long>(v));
    } else if (c == 'p') {
      std::snprintf(buf, sizeof buf, f.c_str(), reinterpret_cast<void*>(v));
    } else {
      // Keeps the low 32 bits. With "d" the same bits are read as signed, so 0xFFFFFFFF prints as
      // -1.
      std::snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned int>(v));
    }
    return buf;
  }

  // Takes one argument off the list as the type its (first) format names.
  static DWORD_PTR Take(va_list* ap, const std::string& fmt) {
    // The tests stand in the same order as in Format, so that a value is taken with the width it
    // is later printed with. Change the two together.
    char c = Conversion(fmt);
    if (c == 's') return reinterpret_cast<DWORD_PTR>(va_arg(*ap, const char*));
    if (c == 'p') return reinterpret_cast<DWORD_PTR>(va_arg(*ap, void*));
    if (fmt.find("I64") != std::string::npos || fmt.find("ll") != std::string::npos)
      return static_cast<DWORD_PTR>(va_arg(*ap, unsigned long long));
    if (fmt.find('l') != std::string::npos) return static_cast<DWORD_PTR>(va_arg(*ap, unsigned long));
    // Short and char arguments arrive here too, since the language widens them to int when passed
    // through "...".
    return static_cast<DWORD_PTR>(va_arg(*ap, unsigned int));
  }

  // When not null, Get reads from here and ignores raw_. The array belongs to the caller and must
  // outlive this object.
  const DWORD_PTR* array_ = nullptr;
  std::vector<std::string> formats_;
  std::vector<DWORD_PTR> raw_;
};

// Copies the pattern to the result, replacing inserts and '%' escapes on the way. Inserts is built
// from the whole pattern before the first character is copied, as a va_list needs all types known
// beforehand.
std::string Expand(const std::string& pattern, va_list* args, DWORD flags) {
  const bool ignore = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  // Only the full mask has an effect: line breaks of the text become spaces. A smaller width is
  // not applied.
  const bool oneLine = (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK;
  Inserts inserts(pattern, ignore ? nullptr : args, (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char ch = pattern[i];
    if (ch == '\r' || ch == '\n') {
      if (oneLine) {
        if (ch == '\r' && i + 1 < pattern.size() && pattern[i + 1] == '\n') ++i;
        // A run of breaks gives one space, and none at the start: "a\r\n\r\nb" becomes "a b".
        if (!out.empty() && out.back() != ' ') out.push_back(' ');
      } else {
        out.push_back(ch);
      }
      continue;
    }
    if (ch != '%' || i + 1 >= pattern.size()) {
      // A '%' at the very end has nothing to escape and is kept as text.
      out.push_back(ch);
      continue;
    }
    char next = pattern[i + 1];
    if (next >= '1' && next <= '9') {
      size_t j = i + 1;
      int n = pattern[j++] - '0';
      // The number and format must be read just as the Inserts constructor reads them, or a value
      // would be looked up under another number.
      if (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) n = n * 10 + (pattern[j++] - '0');
      std::string fmt = "s";
      size_t end = j;
      if (j < pattern.size() && pattern[j] == '!') {
        size_t close = pattern.find('!', j + 1);
        if (close != std::string::npos) {
          fmt = pattern.substr(j + 1, close - j - 1);
          // Moves past the closing '!'. When there is none, end stays behind the digits and the
          // '!' is copied as ordinary text.
          end = close + 1;
        }
      }
      // Without arguments to fill it, the insert is copied unchanged with its format, so the text
      // can be expanded later.
      if (ignore || !args) out.append(pattern, i, end - i);
      else out += inserts.Get(n, fmt);
      i = end - 1;
      continue;
    }
    ++i;
    switch (next) {
      // A break asked for by "%n" is written in one-line mode too; only breaks that stand in the
      // pattern itself turn into spaces.
      case 'n': out += "\r\n"; break;
      case '0': return out;  // ends the text without a line break
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'b': out.push_back(' '); break;
      default: out.push_back(next); break;  // %%, %., %! ...
    }
  }
  if (oneLine) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

}  // namespace

DWORD WINAPI GetLastError(void) { return t_lastError; }

void WINAPI SetLastError(DWORD code) {
  t_lastError = code;
  // Another code makes the stored reason stale, so it is dropped. Setting the same code again
  // keeps it, which lets a caller save and restore the error without losing the detail.
  if (code != t_reasonCode) {
    t_reasonCode = 0;
    t_reasonText.clear();
  }
}

namespace quellor::sys {

// Sees the number alone, so ENOENT is "file not found" here; callers that know the path tell a
// missing folder apart themselves. Values not listed become ERROR_GEN_FAILURE, so a failure is not
// reported as success.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ELOOP: return ERROR_BAD_PATHNAME;
    case EIO: return ERROR_GEN_FAILURE;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD SetLastErrorFromErrno() {
  // Must be called straight after the failed call, before another library call can change errno.
  DWORD code = ErrorFromErrno(errno);
  SetLastError(code);
  return code;
}

// Sets the code together with a detail that FormatMessageA adds in brackets to the system text and
// QuellorGetLastErrorReason returns alone. It lasts until this thread sets a different code.
void SetLastErrorWithReason(DWORD code, const std::string& detail) {
  t_lastError = code;
  t_reasonCode = code;
  t_reasonText = detail;
}

}  // namespace quellor::sys

HLOCAL WINAPI LocalAlloc(UINT uFlags, size_t uBytes) {
  // A request for 0 bytes allocates 1, because malloc(0) may return null and null must mean
  // failure here.
  void* p = (uFlags & LMEM_ZEROINIT) ? std::calloc(uBytes ? uBytes : 1, 1) : std::malloc(uBytes ? uBytes : 1);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

// Null is accepted, as free ignores it. A null result means success, as on Windows.
HLOCAL WINAPI LocalFree(HLOCAL hMem) {
  std::free(hMem);
  return nullptr;
}

// Returns the full length of the reason even when the buffer is missing or too small, so a caller
// can ask for the size first. A reason of 10 characters with a size of 4 copies 3 and a terminator
// and returns 10.
DWORD QuellorGetLastErrorReason(LPSTR buffer, DWORD size) {
  const std::string reason = t_lastError == t_reasonCode ? t_reasonText : std::string();
  if (buffer && size > 0) {
    const size_t n = std::min<size_t>(reason.size(), size - 1);
    std::memcpy(buffer, reason.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<DWORD>(reason.size());
}

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD /*dwLanguageId*/,
                            LPSTR lpBuffer, DWORD nSize, va_list* Arguments) {
  if (!lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string pattern;
  // A string source goes before the system texts when both flags are given.
  if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    if (!lpSource) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    pattern = static_cast<const char*>(lpSource);
  } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
    if (!SystemText(dwMessageId, &pattern)) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  std::string text;
  if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    text = Expand(pattern, Arguments, dwFlags);
  } else {
    // System texts hold no inserts this layer fills; a "%1" stays as Windows leaves it. The
    // reason given with the code is added after expansion so that a '%' in it is kept as it is.
    text = Expand(pattern, nullptr, dwFlags | FORMAT_MESSAGE_IGNORE_INSERTS);
    // Denied access with the reason "x" gives "Access is denied. (x)". The reason shows only for
    // the code it was set with, not for another message asked for meanwhile.
    if (dwMessageId == t_reasonCode && !t_reasonText.empty()) text += " (" + t_reasonText + ")";
    if ((dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != FORMAT_MESSAGE_MAX_WIDTH_MASK) text += "\r\n";
  }
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    size_t size = text.size() + 1;
    // When allocating, nSize is the least size of the block, not a limit.
    if (size < nSize) size = nSize;
    // The block passes to the caller, who releases it with LocalFree. In this mode lpBuffer is the
    // address of the caller's pointer, which receives the block.
    char* mem = static_cast<char*>(LocalAlloc(LMEM_FIXED, size));
    if (!mem) return 0;
    std::memcpy(mem, text.c_str(), text.size() + 1);
    *reinterpret_cast<char**>(lpBuffer) = mem;
    return static_cast<DWORD>(text.size());
  }
  // nSize counts the terminator. A text that does not fit is not cut: the buffer gets an empty
  // string, the result is 0 and the error says why.
  if (text.size() + 1 > nSize) {
    if (nSize > 0) lpBuffer[0] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpBuffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

LCID WINAPI GetThreadLocale(void) {
  // The order is the one POSIX gives for messages. The first variable that is not empty decides,
  // so LC_ALL=C gives English even when LANG names German.
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : names) {
    const char* v = std::getenv(name);
    if (v && *v) {
      // "de", "de_DE.UTF-8" and "DE.utf8" match, "den" does not. Each test runs only if the one
      // before held, so nothing is read beyond the end of a short value.
      if ((v[0] == 'd' || v[0] == 'D') && (v[1] == 'e' || v[1] == 'E') && (v[2] == '\0' || v[2] == '_' || v[2] == '.'))
        return MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT);
      break;
    }
  }
  return MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);
}

LANGID WINAPI GetUserDefaultLangID(void) { return LANGIDFROMLCID(GetThreadLocale()); }
