// The profile (INI) functions over files, with Windows' rules, and the IniFileMapping of the
// registry. Every change rewrites the file atomically. Reads go to the file, except inside a
// bracket of reads (QuellorBeginProfileReads), which finds, reads and maps each file once.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys_internal.h"
#include "platform/win32/kernel.h"

using namespace quellor::sys;

namespace {

// Read-modify-write of a file by two threads must not lose either change.
std::mutex g_writeMutex;

// Ends in a backslash because OpenMappingKey appends the bare file name to it: "win.ini" is looked
// up as the subkey of that name. Only HKEY_LOCAL_MACHINE is searched.
constexpr const char* kMappingKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\";

// ---------------------------------------------------------------------------------------------
// Which file

struct ProfileFile {
  std::string path;
  // Gates the registry: OpenMappingKey finds no mapping for a file where this is false.
  bool inWindowsDirectory = false;
};

// The cast matters: isalpha is undefined for a negative char, and names may hold bytes above 127.
bool IsDrivePath(const std::string& s) {
  return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// A name without a drive or leading separator lives in the Windows directory; ".." may not
// appear in it, so that a name from a request or a data file cannot reach another folder.
bool ResolveFileNow(const std::string& name, ProfileFile* out) {
  if (name.empty()) return false;
  std::string slashed = name;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  // Indexing slashed[0] relies on the empty name having been turned away above. The ".." check
  // covers only the other branch; full paths are taken as the caller gives them.
  if (IsDrivePath(name) || slashed[0] == '/') {
    out->path = ToNativePath(name.c_str());
    // A path that ends in a separator names a directory, so it cannot be a profile.
    if (out->path.empty() || out->path.back() == '/') return false;
  } else {
    // Rebuilt part by part: "sub\.\app.ini" becomes "sub/./app.ini" and then rel "/sub/app.ini",
    // ready to follow the directory name.
    std::vector<std::string> parts = SplitPath(slashed);
    if (parts.empty() || slashed.back() == '/') return false;
    std::string rel;
    for (const std::string& part : parts) {
      if (part == "..") return false;
      if (part == ".") continue;
      rel += "/" + part;
    }
    // A name made only of "." parts leaves nothing to open.
    if (rel.empty()) return false;
    out->path = ResolveCase(WindowsDirectory(false) + rel);
  }
  // Judged by the resolved path and not by the branch taken, so a drive path that leads into the
  // Windows directory counts too. A file in a subfolder of it does not, since only the direct
  // parent is compared.
  out->inWindowsDirectory = DirName(out->path) == WindowsDirectory(false);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The file's lines

struct Line {
  // kOther covers blank lines and comments. They are kept in the list so that a rewrite puts them
  // back where they were.
  enum Kind { kOther, kSection, kEntry } kind = kOther;
  // The line without its line ending, which WriteIni adds again.
  std::string raw;
  // Section or key name and entry value, trimmed: slices of raw, so that a line is held once.
  uint32_t nameAt = 0, nameLength = 0, valueAt = 0, valueLength = 0;
  // Tells "key" from "key=": ReadValue treats the first as missing and the second as an empty
  // value.
  bool hasValue = false;
  // The view points into this Line's own string, so it must not outlive the Line or a change to
  // it. Keeping offsets instead of views is what lets a Line be copied and moved, as the vector
  // does when it grows.
  std::string_view name() const { return std::string_view(raw).substr(nameAt, nameLength); }
  std::string_view value() const { return std::string_view(raw).substr(valueAt, valueLength); }
};

struct IniText {
  // In file order. Indices into it, as returned by FindSection and FindEntry, hold only until a
  // line is inserted or erased.
  std::vector<Line> lines;
  std::string eol = "\n";
  // Also false when the file is there but unreadable; the next flag tells the two apart.
  bool exists = false;
  bool unreadable = false;  // there, but could not be read (or too large): must not be rewritten
};

// Far beyond any profile in use (a few kilobytes): a larger file grew by accident, and reads
// like one that cannot be read, without being read.
constexpr size_t kMaxProfileBytes = size_t{1} << 20;

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The part of raw[at, at + length) without the blanks around it, as offsets into raw.
void TrimmedSlice(const std::string& raw, size_t at, size_t length, uint32_t* sliceAt, uint32_t* sliceLength) {
  // One past the slice. If everything in it is blank, the first loop runs up to end and the length
  // comes out as 0.
  size_t end = at + length;
  while (at < end && IsTrimmed(raw[at])) ++at;
  while (end > at && IsTrimmed(raw[end - 1])) --end;
  *sliceAt = static_cast<uint32_t>(at);
  *sliceLength = static_cast<uint32_t>(end - at);
}

Line ParseLine(std::string raw) {
  Line line;
  // Moved in before anything is measured, because the offsets must refer to the string the Line
  // keeps.
  line.raw = std::move(raw);
  uint32_t at = 0, length = 0;
  TrimmedSlice(line.raw, 0, line.raw.size(), &at, &length);
  const std::string_view t = std::string_view(line.raw).substr(at, length);
  // The line stays kOther with empty slices, so no lookup by name can match it.
  if (t.empty() || t[0] == ';') return line;
  if (t[0] == '[') {
    const size_t close = t.find(']');
    line.kind = Line::kSection;
    // Text after the bracket is ignored: "[ab] x" has close = 3 and a name of 2 characters, "ab".
    // Without a closing bracket the rest of the line is the name: "[abc" has length 4 and gives
    // "abc".
    TrimmedSlice(line.raw, at + 1, close == std::string_view::npos ? length - 1 : close - 1, &line.nameAt,
                 &line.nameLength);
    return line;
  }
  line.kind = Line::kEntry;
  // The first "=" divides, so a value may hold more of them. For " Name = a=b " at is 1, length 10
  // and eq 5: the name is cut from 5 characters at offset 1 and trimmed to "Name", the value from
  // 4 characters at offset 7 and trimmed to "a=b".
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) {
    line.nameAt = at;
    line.nameLength = length;
  } else {
    TrimmedSlice(line.raw, at, eq, &line.nameAt, &line.nameLength);
    TrimmedSlice(line.raw, at + eq + 1, length - eq - 1, &line.valueAt, &line.valueLength);
    line.hasValue = true;
  }
  return line;
}

IniText ReadIni(const std::string& path) {
  IniText ini;
  std::string text;
  // A missing profile is an ordinary case, so the caller's last error is put back then, as it is
  // after a successful read. For an unreadable file the error of the failed read is left standing
  // for the caller.
  DWORD saved = GetLastError();
  ini.exists = ReadWholeFile(path, &text, kMaxProfileBytes);
  if (!ini.exists) {
    DWORD err = GetLastError();
    // A file or folder that does not exist reads as an empty profile, which lets FileSetValue
    // create it. Any other failure means there may be content that must not be lost.
    ini.unreadable = err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND;
    if (!ini.unreadable) SetLastError(saved);
    return ini;
  }
  SetLastError(saved);
  const std::string_view all(text);
  // rfind with position 0 tests only the start of the text. The byte order mark has to be skipped,
  // or it would become part of the first line and hide a section header there.
  size_t pos = all.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  // One CRLF anywhere decides for the whole file: a rewrite gives each line the same ending, even
  // if the file mixed them.
  if (all.find("\r\n") != std::string_view::npos) ini.eol = "\r\n";
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string_view::npos) end = all.size();
    std::string_view raw = all.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    ini.lines.push_back(ParseLine(std::string(raw)));
    // A final newline adds no empty line: for "a\n" pos becomes 2, the size, and the loop ends. A
    // last line without a newline sets pos past the size, which ends it too.
    pos = end + 1;
  }
  return ini;
}

bool WriteIni(const std::string& path, const IniText& ini) {
  std::string text;
  // Each line gets an ending, so a file whose last line had none gains one when it is rewritten.
  for (const Line& line : ini.lines) text += line.raw + ini.eol;
  // A file larger than any process reads back would lose every key in it: the change is refused.
  if (text.size() > kMaxProfileBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  return WriteFileAtomic(path, text);
}

// Index of the section's header line, or -1.
int FindSection(const IniText& ini, const std::string& section) {
  // The first header of that name wins, compared without case. A second section with the same name
  // is never reached by lookups or changes.
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    if (ini.lines[i].kind == Line::kSection && EqualNoCase(ini.lines[i].name(), section)) return static_cast<int>(i);
  }
  return -1;
}

// One past the section's last line.
size_t SectionEnd(const IniText& ini, int header) {
  // The header index must be a real one; callers deal with the -1 of FindSection first. The result
  // may equal lines.size() when the section is the last.
  size_t i = static_cast<size_t>(header) + 1;
  while (i < ini.lines.size() && ini.lines[i].kind != Line::kSection) ++i;
  return i;
}

// Of duplicate keys in a section the first one counts, for reading, changing and deleting alike.
// The header must be valid here as well.
int FindEntry(const IniText& ini, int header, const std::string& key) {
  size_t end = SectionEnd(ini, header);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    if (ini.lines[i].kind == Line::kEntry && EqualNoCase(ini.lines[i].name(), key)) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// IniFileMapping

struct Mapping {
  // The other fields mean something only when this is true: ParseMappingTarget may set flags
  // before it finds the target unusable.
  bool mapped = false;
  // One of the predefined roots, so it is not closed by anyone.
  HKEY root = nullptr;
  std::string key;
  bool alsoFile = false;      // "!": writes go to the file as well
  bool registryOnly = false;  // "@": a value missing in the registry is not looked for in the file
};

// ---------------------------------------------------------------------------------------------
// Brackets of reads

// What a bracket of reads has found so far, per thread: a bracket is one caller's burst of reads
// (the library reading its defaults), and another thread's reads must still go to the files.
struct ProfileReads {
  // Brackets nest. The stored data is used while this is above 0 and dropped when the outermost
  // bracket ends.
  int depth = 0;
  // The directory is part of the key so that the same name is resolved afresh if the Windows
  // directory changes within a bracket.
  std::map<std::string, ProfileFile> files;  // by Windows directory and name as given
  // A missing or unreadable file is kept here as well, so it is not tried again within the
  // bracket.
  std::map<std::string, IniText> texts;      // by path
  std::map<std::string, Mapping> mappings;   // by path and section name in lower case
  void Clear() {
    files.clear();
    texts.clear();
    mappings.clear();
  }
};
thread_local ProfileReads t_reads;

bool ResolveFile(LPCSTR fileName, ProfileFile* out) {
  // A null file name means win.ini, which then follows the rule for names without a path.
  const std::string name = fileName ? fileName : "win.ini";
  if (t_reads.depth == 0) return ResolveFileNow(name, out);
  const std::string key = WindowsDirectory(false) + '\n' + name;
  if (auto it = t_reads.files.find(key); it != t_reads.files.end()) {
    *out = it->second;
    return true;
  }
  // Failures are not stored; a bad name is simply checked again next time.
  if (!ResolveFileNow(name, out)) return false;
  t_reads.files.emplace(key, *out);
  return true;
}

// The file's lines for a read; inside a bracket, read once and kept to its end.
const IniText& IniForReading(const std::string& path, IniText* scratch) {
  // The result refers to the caller's scratch here, so scratch must live as long as the reference
  // is used. Inside a bracket it refers to the map's entry, which later insertions leave in place
  // but Clear destroys.
  if (t_reads.depth == 0) return *scratch = ReadIni(path);
  auto it = t_reads.texts.find(path);
  if (it == t_reads.texts.end()) it = t_reads.texts.emplace(path, ReadIni(path)).first;
  return it->second;
}

// ---------------------------------------------------------------------------------------------
// IniFileMapping, continued

bool ReadString(HKEY key, const std::string& name, std::string* out) {
  // Asked twice, first for the size and then for the data. If the value grows between the two
  // calls, the second fails and the value reads as missing.
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  std::string data(size, '\0');
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return false;
  data.resize(size);
  // Numbers are handed out as decimal text, so a DWORD of 10 reads like the line "key=10" would.
  if (type == REG_DWORD && size == 4) {
    uint32_t d;
    std::memcpy(&d, data.data(), 4);
    *out = std::to_string(d);
    return true;
  }
  // Other types count as missing. REG_EXPAND_SZ text is returned with its variables unexpanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // Registry strings may be stored with or without a terminating NUL, so the text is cut at the
  // first one if there is any.
  size_t nul = data.find('\0');
  *out = nul == std::string::npos ? data : data.substr(0, nul);
  return true;
}

// The marks may come in any number and order. "!@USR:Software\App\" sets both flags and gives
// HKEY_CURRENT_USER with "Software\App"; "SYS:App" gives HKEY_LOCAL_MACHINE with "SOFTWARE\App". A
// "#" is passed over without effect. Trailing backslashes go because FindMappingNow may append one
// and the section.
bool ParseMappingTarget(std::string data, Mapping* m) {
  size_t i = 0;
  while (i < data.size() && (data[i] == '!' || data[i] == '#' || data[i] == '@')) {
    if (data[i] == '!') m->alsoFile = true;
    if (data[i] == '@') m->registryOnly = true;
    ++i;
  }
  data = data.substr(i);
  if (data.size() >= 4 && EqualNoCase(data.substr(0, 4), "USR:")) {
    m->root = HKEY_CURRENT_USER;
    m->key = data.substr(4);
  } else if (data.size() >= 4 && EqualNoCase(data.substr(0, 4), "SYS:")) {
    m->root = HKEY_LOCAL_MACHINE;
    m->key = "SOFTWARE\\" + data.substr(4);
  } else {
    // Any other target leaves the section unmapped, and callers then use the file alone.
    return false;
  }
  while (!m->key.empty() && m->key.back() == '\\') m->key.pop_back();
  return true;
}

// The caller closes the returned key. Null covers both a file outside the Windows directory and
// one that has no mapping.
HKEY OpenMappingKey(const ProfileFile& file) {
  if (!file.inWindowsDirectory) return nullptr;
  HKEY key = nullptr;
  std::string path = std::string(kMappingKey) + BaseName(file.path);
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

// The mapping of one section: a value named after it, else the default value, under which each
// section is a subkey of its own name.
Mapping FindMappingNow(const ProfileFile& file, const std::string& section) {
  Mapping m;
  HKEY key = OpenMappingKey(file);
  if (!key) return m;
  std::string data;
  // The empty section is excluded because an empty value name means the default value. Once a
  // value named after the section is read, the default is not consulted, even if that value does
  // not parse.
  if (!section.empty() && ReadString(key, section, &data)) {
    m.mapped = ParseMappingTarget(data, &m);
  } else if (ReadString(key, "", &data)) {
    m.mapped = ParseMappingTarget(data, &m);
    // With the default "SYS:App", section "Fonts" lives in "SOFTWARE\App\Fonts".
    if (m.mapped) m.key += "\\" + section;
  }
  RegCloseKey(key);
  return m;
}

Mapping FindMapping(const ProfileFile& file, const std::string& section) {
  if (t_reads.depth == 0) return FindMappingNow(file, section);
  // The newline keeps path and section apart, and lower case lets "Fonts" and "FONTS" share an
  // entry, as section names compare without case.
  std::string key = file.path + '\n';
  for (char c : section) key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (auto it = t_reads.mappings.find(key); it != t_reads.mappings.end()) return it->second;
  // Unmapped results are stored too, which saves the registry lookup for ordinary files.
  return t_reads.mappings.emplace(key, FindMappingNow(file, section)).first->second;
}

// Writing creates the key if needed, reading never does. The caller closes a non-null result.
HKEY OpenTarget(const Mapping& m, bool write) {
  HKEY key = nullptr;
  LSTATUS rc = write ? RegCreateKeyExA(m.root, m.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                       nullptr, &key, nullptr)
                     : RegOpenKeyExA(m.root, m.key.c_str(), 0, KEY_READ, &key);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

std::vector<std::pair<std::string, std::string>> TargetValues(HKEY key) {
  std::vector<std::pair<std::string, std::string>> out;
  for (DWORD i = 0;; ++i) {
    char name[16384];
    // Reset on each pass, because the call overwrites it with the length of the name it found.
    DWORD cch = sizeof name;
    if (RegEnumValueA(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::string value;
    // The key's default value has no name and cannot be shown as an entry; values of types
    // ReadString refuses are left out too.
    if (cch > 0 && ReadString(key, name, &value)) out.emplace_back(name, value);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Reading

std::string StripQuotes(const std::string& v) {
  // Removes one matching pair only: "'a'" in double quotes keeps its single quotes. The size test
  // stops a lone quote from counting as both ends.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

// The registry is asked first. A mapped section whose key or value is missing there falls through
// to the file, unless the mapping is marked registryOnly.
bool ReadValue(const ProfileFile& file, const std::string& section, const std::string& key, std::string* out) {
  Mapping m = FindMapping(file, section);
  if (m.mapped) {
    if (HKEY target = OpenTarget(m, false)) {
      // Registry text is trimmed here because it has not been through ParseLine, which does this
      // for lines of the file.
      bool found = ReadString(target, key, out);
      RegCloseKey(target);
      if (found) {
        *out = StripQuotes(Trim(*out));
        return true;
      }
    }
    if (m.registryOnly) return false;
  }
  // Declared here so that it outlives ini, which may refer to it; the value is copied into *out
  // before both end.
  IniText scratch;
  const IniText& ini = IniForReading(file.path, &scratch);
  int header = FindSection(ini, section);
  if (header < 0) return false;
  int entry = FindEntry(ini, header, key);
  // A line without "=" gives the caller's default and not an empty string.
  if (entry < 0 || !ini.lines[entry].hasValue) return false;
  *out = StripQuotes(std::string(ini.lines[entry].value()));
  return true;
}

std::vector<std::string> SectionNames(const ProfileFile& file) {
  std::vector<std::string> names;
  // Keeps the first spelling of each name, so a section that is both in the file and mapped is
  // listed once, as the file writes it.
  auto add = [&](const std::string& n) {
    for (const std::string& have : names) {
      if (EqualNoCase(have, n)) return;
    }
    names.push_back(n);
  };
  IniText scratch;
  for (const Line& line : IniForReading(file.path, &scratch).lines) {
    if (line.kind == Line::kSection) add(std::string(line.name()));
  }
  // Sections mapped by name whose registry key exists read like sections of the file.
  if (HKEY key = OpenMappingKey(file)) {
    for (DWORD i = 0;; ++i) {
      char name[16384];
      DWORD cch = sizeof name;
      if (RegEnumValueA(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // The default value names no section; it maps sections that cannot be listed from here.
      if (cch == 0) continue;
      Mapping m = FindMapping(file, name);
      if (!m.mapped) continue;
      // Opened only to learn whether the key exists.
      if (HKEY target = OpenTarget(m, false)) {
        add(name);
        RegCloseKey(target);
      }
    }
    RegCloseKey(key);
  }
  return names;
}

// "key=value" lines (withValues) or key names of one section.
std::vector<std::string> SectionEntries(const ProfileFile& file, const std::string& section, bool withValues) {
  std::vector<std::string> out;
  Mapping m = FindMapping(file, section);
  if (m.mapped) {
    // Unlike ReadValue, this does not mix sources: once the target key opens, its values are the
    // whole answer, even if there are none.
    if (HKEY target = OpenTarget(m, false)) {
      for (const auto& [name, value] : TargetValues(target)) out.push_back(withValues ? name + "=" + value : name);
      RegCloseKey(target);
      return out;
    }
    if (m.registryOnly) return out;
  }
  IniText scratch;
  const IniText& ini = IniForReading(file.path, &scratch);
  int header = FindSection(ini, section);
  if (header < 0) return out;
  size_t end = SectionEnd(ini, header);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    const Line& line = ini.lines[i];
    if (line.kind != Line::kEntry) continue;
    std::string entry(line.name());
    // Quotes around a value stay in the list; only ReadValue strips them. An entry without "=" is
    // listed as its bare name.
    if (withValues && line.hasValue) entry.append("=").append(line.value());
    out.push_back(std::move(entry));
  }
  return out;
}

// Copies a double-NUL-terminated list. When it does not fit, the list is cut, ends in two NULs,
// and size - 2 is returned.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  size_t pos = 0;
  for (const std::string& item : items) {
    // Room is needed for the item, its NUL and the NUL that ends the list. With size 8 and the
    // items "ab" and "cdef", pos is 3 and 3 + 4 + 2 exceeds 8, so 3 bytes, "cde", are copied,
    // bytes 6 and 7 become NUL and 6 is returned. The failed test also means the item is longer
    // than room, so the copy stays inside it.
    if (pos + item.size() + 1 + 1 > size) {
      // The previous name may have filled the buffer up to its last byte.
      size_t room = pos < size - 2 ? size - 2 - pos : 0;
      std::memcpy(buffer + pos, item.data(), room);
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + pos, item.c_str(), item.size() + 1);
    pos += item.size() + 1;
  }
  // The test in the loop keeps pos at most size - 1. This last NUL is not counted: "ab" and "c"
  // return 5.
  buffer[pos] = '\0';
  // An empty list still ends in two NULs, for callers that step from string to string.
  if (pos == 0 && size > 1) buffer[1] = '\0';
  return static_cast<DWORD>(pos);
}

DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size) {
  if (size == 0) return 0;
  // A cut value returns size - 1, and the buffer is terminated either way. The check for 0 above
  // keeps the subtraction from wrapping.
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// ---------------------------------------------------------------------------------------------
// Writing

// A name or value that would change the file's structure when written is refused.
bool SafeText(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos && s.find('\0') == std::string::npos; }

// Has to run before a file is written. For a path outside the Windows directory the folder must
// already exist.
bool PrepareDirectory(const ProfileFile& file) {
  if (file.inWindowsDirectory) WindowsDirectory(true);
  if (!IsDirectory(DirName(file.path))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

// The caller holds g_writeMutex from the read to the write. The lines come from ReadIni directly
// and not from the bracket's store, so the change is made to the file as it is now.
bool FileSetValue(const ProfileFile& file, const std::string& section, const std::string& key, const std::string& value) {
  if (!PrepareDirectory(file)) return false;
  IniText ini = ReadIni(file.path);
  // Going on would replace the unknown content with this one entry. The last error is still the
  // one from the read.
  if (ini.unreadable) return false;
  std::string line = key + "=" + value;
  int header = FindSection(ini, section);
  if (header < 0) {
    // Parts the new section from the text before it, unless the file is empty or already ends in a
    // blank line.
    if (!ini.lines.empty() && !Trim(ini.lines.back().raw).empty()) ini.lines.push_back(ParseLine(""));
    ini.lines.push_back(ParseLine("[" + section + "]"));
    ini.lines.push_back(ParseLine(line));
    return WriteIni(file.path, ini);
  }
  int entry = FindEntry(ini, header, key);
  if (entry >= 0) {
    const Line& old = ini.lines[entry];
    if (old.hasValue && old.value() == value) return true;  // unchanged: leave the file alone
    // Keeps the key's spelling from the file but not the blanks around "=": setting color to blue
    // turns "Color = red" into "Color=blue". The new Line is complete before the assignment
    // destroys the one old refers to.
    ini.lines[entry] = ParseLine(std::string(old.name()) + "=" + value);
  } else {
    // After the section's last entry, ahead of the blank lines that part it from the next.
    size_t at = SectionEnd(ini, header);
    // With the header at 0, an entry at 1, blanks at 2 and 3 and the next header at 4, at moves
    // from 4 to 2. A comment line stops the walk, and the lower bound keeps the entry below its
    // header.
    while (at > static_cast<size_t>(header) + 1 && ini.lines[at - 1].kind == Line::kOther && Trim(ini.lines[at - 1].raw).empty())
      --at;
    ini.lines.insert(ini.lines.begin() + static_cast<long>(at), ParseLine(line));
  }
  return WriteIni(file.path, ini);
}

bool FileDeleteKey(const ProfileFile& file, const std::string& section, const std::string& key) {
  IniText ini = ReadIni(file.path);
  if (ini.unreadable) return false;
  int header = FindSection(ini, section);
  // A missing section or key is already the wanted state: success, and the file is not rewritten.
  if (header < 0) return true;
  int entry = FindEntry(ini, header, key);
  if (entry < 0) return true;
  ini.lines.erase(ini.lines.begin() + entry);
  return WriteIni(file.path, ini);
}

bool FileDeleteSection(const ProfileFile& file, const std::string& section) {
  IniText ini = ReadIni(file.path);
  if (ini.unreadable) return false;
  int header = FindSection(ini, section);
  if (header < 0) return true;
  // Everything up to the next header goes, including the section's comments and blank lines.
  ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + static_cast<long>(SectionEnd(ini, header)));
  return WriteIni(file.path, ini);
}

// A null value deletes the entry. Either way the key is opened for writing, which creates it if it
// is missing.
bool RegistryWrite(const Mapping& m, const std::string& key, const char* value) {
  HKEY target = OpenTarget(m, true);
  if (!target) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  LSTATUS rc = ERROR_SUCCESS;
  if (value) {
    // The length includes the terminating NUL, as REG_SZ data should.
    rc = RegSetValueExA(target, key.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>(std::strlen(value) + 1));
  } else if (RegDeleteValueA(target, key.c_str()) == ERROR_CANTWRITE) {
    // The one failure of a delete that is reported; deleting a value that is not there counts as
    // success.
    rc = ERROR_CANTWRITE;
  }
  RegCloseKey(target);
  if (rc != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(rc));
  return rc == ERROR_SUCCESS;
}

bool RegistryClear(const Mapping& m) {
  // Tried for reading first, since opening for writing would create the key of a section that has
  // nothing to clear.
  HKEY target = OpenTarget(m, false);
  if (!target) return true;
  RegCloseKey(target);
  target = OpenTarget(m, true);
  if (!target) return false;
  bool ok = true;
  // TargetValues gathers the names before any is deleted, because deleting during an enumeration
  // shifts the indices. The call stands ahead of "&& ok" so that one failure does not stop the
  // rest. The key itself remains, as do values TargetValues leaves out.
  for (const auto& [name, value] : TargetValues(target)) ok = RegDeleteValueA(target, name.c_str()) == ERROR_SUCCESS && ok;
  RegCloseKey(target);
  return ok;
}

}  // namespace

// A null section lists the section names, a null key lists the keys of the section, and otherwise
// one value is read. An unusable file name acts like an empty file, apart from the last error set
// with the default.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ProfileFile file;
  const bool valid = ResolveFile(lpFileName, &file);
  if (!lpAppName) {
    // Set before the lookup, so that the error ReadIni leaves for an unreadable file is not wiped
    // out.
    SetLastError(ERROR_SUCCESS);
    return CopyList(valid ? SectionNames(file) : std::vector<std::string>(), lpReturnedString, nSize);
  }
  if (!lpKeyName) {
    SetLastError(ERROR_SUCCESS);
    return CopyList(valid ? SectionEntries(file, Trim(lpAppName), false) : std::vector<std::string>(), lpReturnedString,
                    nSize);
  }
  std::string value;
  if (valid && ReadValue(file, Trim(lpAppName), Trim(lpKeyName), &value)) {
    SetLastError(ERROR_SUCCESS);
    return CopyValue(value, lpReturnedString, nSize);
  }
  // The default loses its trailing blanks, as on Windows.
  std::string def = lpDefault ? lpDefault : "";
  while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.pop_back();
  SetLastError(valid ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
  return CopyValue(def, lpReturnedString, nSize);
}

// The default stands in for a missing or blank value only. Text that does not start with a digit,
// such as "abc", gives 0.
UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  ProfileFile file;
  std::string value;
  if (!lpAppName || !lpKeyName || !ResolveFile(lpFileName, &file) || !ReadValue(file, Trim(lpAppName), Trim(lpKeyName), &value) ||
      Trim(value).empty())
    return static_cast<UINT>(nDefault);
  // Leading digits in the manner of RtlCharToInteger: optional sign, 0x/0o/0b prefixes.
  const char* p = value.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  // Steps over either sign, but only "-" sets the flag.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) base = 16, p += 2;
  else if (p[0] == '0' && (p[1] == 'o' || p[1] == 'O')) base = 8, p += 2;
  else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) base = 2, p += 2;
  uint32_t result = 0;
  for (;; ++p) {
    unsigned digit;
    if (*p >= '0' && *p <= '9') digit = static_cast<unsigned>(*p - '0');
    else if (*p >= 'a' && *p <= 'f') digit = static_cast<unsigned>(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'F') digit = static_cast<unsigned>(*p - 'A' + 10);
    else break;
    // Letters are taken as digits up to f and then checked against the base: "12abc" stops at "a"
    // and gives 12, "0x1F" gives 1 * 16 + 15 = 31, and "0b102" stops at the 2 and gives 2.
    if (digit >= base) break;
    // Unsigned arithmetic wraps on overflow: "4294967297" gives 1.
    result = result * base + digit;
  }
  // The negative result is the two's complement: "-16" returns 4294967280, which a caller reads as
  // -16 through an INT.
  return negative ? static_cast<UINT>(0u - result) : result;
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName) {
    // Flushing the cache: only a bracket of reads keeps anything. Windows answers FALSE whatever
    // happens.
    t_reads.Clear();
    return FALSE;
  }
  ProfileFile file;
  if (!ResolveFile(lpFileName, &file)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::string section = Trim(lpAppName);
  std::string key = lpKeyName ? Trim(lpKeyName) : std::string();
  std::string value = lpString ? lpString : "";
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
  // These texts would parse back as something else: a "]" ends the header early, a "=" moves part
  // of the key into the value, and a leading "[" or ";" turns the entry into a header or a
  // comment. A key that is given but blank is refused, so that it is not confused with the null
  // key that deletes the section.
  if (!SafeText(section) || section.find(']') != std::string::npos || !SafeText(key) ||
      key.find('=') != std::string::npos || (!key.empty() && (key[0] == '[' || key[0] == ';')) ||
      (lpKeyName && key.empty()) || !SafeText(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Held over both the registry and the file part. The mutex is not recursive, so nothing called
  // below may come back into this function.
  std::lock_guard<std::mutex> guard(g_writeMutex);
  t_reads.Clear();  // the bracket's reads must see this write
  Mapping m = FindMapping(file, section);
  // A mapped section is written to the registry alone unless its mapping has the "!" mark. The
  // registry goes first, and if it fails the file is left untouched.
  bool toFile = !m.mapped || m.alsoFile;
  bool ok = true;
  if (m.mapped) {
    if (!lpKeyName) ok = RegistryClear(m);
    else ok = RegistryWrite(m, key, lpString ? value.c_str() : nullptr);
  }
  if (ok && toFile) {
    if (!lpKeyName) ok = FileDeleteSection(file, section);
    else if (!lpString) ok = FileDeleteKey(file, section, key);
    else ok = FileSetValue(file, section, key, value);
  }
  return ok ? TRUE : FALSE;
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
  if (!lpszReturnBuffer) return 0;
  // Null section selects the list of names; the null key and default are not looked at.
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  ProfileFile file;
  // Without a section or a usable file name the caller still gets a properly terminated empty
  // list.
  if (!lpAppName || !ResolveFile(lpFileName, &file)) return CopyList({}, lpReturnedString, nSize);
  return CopyList(SectionEntries(file, Trim(lpAppName), true), lpReturnedString, nSize);
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null key deletes the old section, so the new list replaces it and is not merged with it.
  // Each call takes g_writeMutex itself, so it must not be held here.
  if (!WritePrivateProfileStringA(lpAppName, nullptr, nullptr, lpFileName)) return FALSE;
  if (!lpString) return TRUE;
  // The list is a run of NUL-terminated strings closed by an empty one, as in "a=1\0b=2\0\0".
  for (const char* p = lpString; *p; p += std::strlen(p) + 1) {
    std::string entry = p;
    size_t eq = entry.find('=');
    // Strings without "=" have no value to write and are skipped.
    if (eq == std::string::npos) continue;
    std::string key = entry.substr(0, eq), value = entry.substr(eq + 1);
    // Each entry is a write of its own. A failure ends the loop with the old section gone and the
    // earlier entries in place.
    if (!WritePrivateProfileStringA(lpAppName, key.c_str(), value.c_str(), lpFileName)) return FALSE;
  }
  return TRUE;
}

// The bare name resolves to the Windows directory, so registry mappings for win.ini apply here and
// in the two functions below.
DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize) {
  return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, "win.ini");
}

UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
  return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, "win.ini");
}

BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
  return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, "win.ini");
}

// Counts for the calling thread only, so the matching end must be called on the same thread.
void QuellorBeginProfileReads(void) { ++t_reads.depth; }

void QuellorEndProfileReads(void) {
  // An end without a begin is ignored, which keeps depth from going below 0.
  if (t_reads.depth > 0 && --t_reads.depth == 0) t_reads.Clear();
}
