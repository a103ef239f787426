/*
 * Keeps the simulated system in memory and on disk. DataFilePath finds the data file and can put a
 * sample in its default place, LoadSystem reads the tab-separated lines into users, tables and
 * faults, and SaveSystem writes them back through a temporary file. A table line has to come
 * before the field and row lines that name it, and loading gives each row one value per field,
 * which code that indexes rows by field number needs. PackDecimal and UnpackDecimal convert
 * between number text and packed bytes, and Journal appends lines to a separate log.
 */
#include "sapsim/sim_system.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sapsim {
namespace {

namespace fs = std::filesystem;

// The most decimals of a packed number (of at most 16 bytes).
constexpr int kMaxDecimals = 31;

// Empty parts are kept, so blank values hold their column: a row line with two tabs in a row has
// an empty value between them. The result has at least one part even for an empty line, so
// LoadSystem may read p[0] untested.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return parts;
}

bool ToInt(const std::string& text, int& value) {
  // Nine digits at most always fit an int, so atoi cannot overflow. Signs and blanks are refused
  // by the digit test, which makes each accepted value zero or more.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  value = std::atoi(text.c_str());
  return true;
}

// Reads a list such as program=pc-fail,point=kind; items without an equals sign are skipped. The
// faults go into a map of their own, so SaveSystem does not write them to the data file.
void AddFaults(SimSystem& system, const char* list) {
  if (!list) return;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    const size_t eq = item.find('=');
    if (eq != std::string::npos) system.environmentFaults.emplace(item.substr(0, eq), item.substr(eq + 1));
  }
}

#ifndef RFCSIM_DATADIR_FROM_LIBDIR
// A build can set another path, relative to the folder of the library; SampleFile tries it before
// ../share.
#define RFCSIM_DATADIR_FROM_LIBDIR "../share"
#endif

// The sample beside the library: share/ next to lib/ in the build tree, the data folder of an
// installation.
std::string SampleFile() {
  Dl_info info{};
  // Asks the dynamic linker which loaded file contains this very function, so the sample is found
  // wherever the library has been installed.
  if (!dladdr(reinterpret_cast<void*>(&SampleFile), &info) || !info.dli_fname) return std::string();
  const fs::path lib = fs::path(info.dli_fname).parent_path();
  for (const char* relative : {RFCSIM_DATADIR_FROM_LIBDIR, "../share"}) {
    const fs::path sample = lib / relative / "quellor" / "sapsim" / "sample.txt";
    std::error_code error;
    if (fs::exists(sample, error)) return sample.string();
  }
  return std::string();
}

}  // namespace

// Takes the furthest field end, not the sum of the lengths, because explicit offsets may leave
// gaps or overlap. Fields at 0 and 10 with lengths 10 and 5 give 15; a table without fields gives
// 0.
int SimTable::LineLength() const {
  int length = 0;
  for (const SimField& f : fields) length = std::max(length, f.offset + f.length);
  return length;
}

int SimTable::FieldIndex(const std::string& field) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == field) return static_cast<int>(i);
  return -1;
}

std::string SimTable::RowImage(size_t row, bool asText) const {
  std::string image(static_cast<size_t>(LineLength()), ' ');
  for (size_t i = 0; i < fields.size(); ++i) {
    const SimField& f = fields[i];
    // A row with fewer values than the table has fields is read as if the rest were empty.
    const std::string& value = i < rows[row].size() ? rows[row][i] : std::string();
    std::string bytes;
    if (f.type == 'P' && !asText) {
      bytes = PackDecimal(value, f.length, f.decimals);
    } else if (f.type == 'N') {
      // Type N is filled with zeros on the left: 42 in a field of length 5 becomes 00042.
      bytes = std::string(static_cast<size_t>(std::max(0, f.length - static_cast<int>(value.size()))), '0') + value;
    } else {
      bytes = value;
    }
    // Brings the value to exactly the field length, with blanks on the right or by cutting, so
    // that replacing it cannot shift the fields behind it.
    bytes.resize(static_cast<size_t>(f.length), ' ');
    if (f.offset >= 0 && static_cast<size_t>(f.offset + f.length) <= image.size())
      image.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.length), bytes);
  }
  return image;
}

// The pointer leads into the tables vector and becomes invalid when a table is added.
SimTable* SimSystem::FindTable(const std::string& name) {
  for (SimTable& t : tables)
    if (t.name == name) return &t;
  return nullptr;
}

// User names match without regard to case. Comparing the sizes first is required, since std::equal
// reads as many characters of the second name as the first one has.
const SimUser* SimSystem::FindUser(const std::string& name) const {
  for (const SimUser& u : users) {
    if (u.name.size() != name.size()) continue;
    if (std::equal(u.name.begin(), u.name.end(), name.begin(),
                   [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) ==
                                               std::toupper(static_cast<unsigned char>(b)); }))
      return &u;
  }
  return nullptr;
}

bool SimSystem::HasFault(const std::string& point, const std::string& kind) const {
  // A point can have several kinds of fault, so all its entries are searched, first those of the
  // data file and then those of the environment.
  for (const auto* map : {&faults, &environmentFaults}) {
    auto range = map->equal_range(point);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == kind) return true;
  }
  return false;
}

bool LoadSystem(const std::string& path, SimSystem& system, std::string& reason) {
  // The old content is gone before the file is opened. After a failure the system holds only what
  // was read up to the bad line, and reason names the file and that line.
  system = SimSystem{};
  system.path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = "no data file " + path;
    return false;
  }
  std::string line;
  int number = 0;
  bool header = true;
  while (std::getline(in, line)) {
    ++number;
    // The file is opened in binary mode, so the carriage return of a Windows line end has to be
    // removed here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '#') {
      // Only comments ahead of the first data line are kept for SaveSystem; later ones are lost
      // when the file is rewritten.
      if (header) system.headerComments.push_back(line);
      continue;
    }
    header = false;
    const std::vector<std::string> p = SplitTabs(line);
    const std::string& kind = p[0];
    bool ok = true;
    if (kind == "system" && p.size() >= 2) {
      system.systemName = p[1];
    } else if (kind == "host" && p.size() >= 2) {
      system.host = p[1];
    } else if (kind == "sysnr" && p.size() >= 2) {
      ok = ToInt(p[1], system.systemNumber);
    } else if (kind == "msserver" && p.size() >= 2) {
      system.messageServer = p[1];
    } else if (kind == "group" && p.size() >= 2) {
      system.group = p[1];
    } else if (kind == "client" && p.size() >= 2) {
      system.client = p[1];
    } else if (kind == "user" && p.size() >= 4) {
      system.users.push_back(SimUser{p[1], p[2], p[3], !(p.size() >= 5 && p[4] == "noremote")});
    } else if (kind == "table" && p.size() >= 2) {
      // A repeated table line is accepted and leaves the existing table with its fields and rows.
      if (!system.FindTable(p[1])) system.tables.push_back(SimTable{p[1], {}, {}});
    } else if (kind == "field" && p.size() >= 5) {
      SimTable* t = system.FindTable(p[1]);
      SimField f;
      f.name = p[2];
      f.type = p[3].empty() ? 'C' : p[3][0];
      // A field for an unknown table fails here, before t is used. A length of zero is refused
      // too; PackDecimal could not work with it.
      ok = t && ToInt(p[4], f.length) && f.length > 0;
      if (ok && p.size() >= 6) ok = ToInt(p[5], f.decimals) && f.decimals <= kMaxDecimals;
      if (ok) {
        // By default a field follows the ones before it: after lengths 10 and 5, the third field
        // gets offset 15 and position 3. Two further numbers on the line replace these values.
        f.offset = t->LineLength();
        f.position = static_cast<int>(t->fields.size()) + 1;
        // Explicit metadata, for systems that describe their tables wrongly.
        if (p.size() >= 8) ok = ToInt(p[6], f.offset) && ToInt(p[7], f.position);
        // Every field lies within a table line.
        ok = ok && f.length <= kMaxLineLength && f.offset <= kMaxLineLength - f.length;
      }
      if (ok) {
        t->fields.push_back(f);
        // Rows read before this field get an empty value for it: every row holds one per field.
        for (auto& row : t->rows) row.resize(t->fields.size());
      }
    } else if (kind == "row" && p.size() >= 2) {
      SimTable* t = system.FindTable(p[1]);
      ok = t != nullptr;
      if (ok) {
        std::vector<std::string> values(p.begin() + 2, p.end());
        // Missing values at the end become empty and surplus ones are dropped.
        values.resize(t->fields.size());
        t->rows.push_back(std::move(values));
      }
    } else if (kind == "fault" && p.size() >= 3) {
      system.faults.emplace(p[1], p[2]);
    } else {
      ok = false;
    }
    if (!ok) {
      reason = path + ":" + std::to_string(number) + ": line not understood";
      return false;
    }
  }
  // Read on each successful load, so faults from the environment also apply to a freshly loaded
  // system.
  AddFaults(system, std::getenv("QUELLOR_SAPSIM_FAULTS"));
  return true;
}

bool SaveSystem(const SimSystem& system) {
  // The new content is written beside the old file and renamed over it at the end, so a failed
  // write leaves the previous data file in place.
  const std::string temp = system.path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& c : system.headerComments) out << c << '\n';
    out << "system\t" << system.systemName << '\n';
    if (!system.host.empty()) out << "host\t" << system.host << '\n';
    out << "sysnr\t" << system.systemNumber << '\n';
    if (!system.messageServer.empty()) out << "msserver\t" << system.messageServer << '\n';
    if (!system.group.empty()) out << "group\t" << system.group << '\n';
    out << "client\t" << system.client << '\n';
    for (const SimUser& u : system.users)
      out << "user\t" << u.name << '\t' << u.salt << '\t' << u.hash << (u.remoteRun ? "" : "\tnoremote") << '\n';
    for (const SimTable& t : system.tables) {
      out << "\ntable\t" << t.name << '\n';
      int offset = 0;
      for (size_t i = 0; i < t.fields.size(); ++i) {
        const SimField& f = t.fields[i];
        out << "field\t" << t.name << '\t' << f.name << '\t' << f.type << '\t' << f.length << '\t' << f.decimals;
        // Offset and position are written only where they differ from fields laid end to end and
        // numbered from 1, which keeps ordinary tables short.
        if (f.offset != offset || f.position != static_cast<int>(i) + 1) out << '\t' << f.offset << '\t' << f.position;
        out << '\n';
        offset += f.length;
      }
      for (const auto& row : t.rows) {
        out << "row\t" << t.name;
        for (const std::string& v : row) out << '\t' << v;
        out << '\n';
      }
    }
    for (const auto& [point, kind] : system.faults) out << "fault\t" << point << '\t' << kind << '\n';
    // Flushing brings out a late write error, such as a full disk, before the old file is
    // replaced. The block then closes the stream ahead of the rename.
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(temp, system.path, error);
  return !error;
}

std::string DataFilePath() {
  // A path given this way is returned as it is, without a check that the file exists and without
  // copying the sample.
  if (const char* path = std::getenv("QUELLOR_SAPSIM_DATA"); path && *path) return path;
  fs::path dir;
  if (const char* windir = std::getenv("QUELLOR_WINDIR"); windir && *windir) {
    dir = windir;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = fs::path(home) / ".config" / "quellor";
  } else {
    return std::string();
  }
  const fs::path file = dir / "sapsim.txt";
  std::error_code error;
  if (!fs::exists(file, error)) {
    const std::string sample = SampleFile();
    // Errors of creating and copying are not reported here; the path is returned all the same, and
    // LoadSystem gives the reason if the file cannot be opened.
    fs::create_directories(dir, error);
    if (!sample.empty()) fs::copy_file(sample, file, error);
  }
  return file.string();
}

std::string JournalPath() {
  if (const char* path = std::getenv("QUELLOR_SAPSIM_JOURNAL"); path && *path) return path;
  // Without a journal path of its own this goes through DataFilePath, so asking for it can also
  // create the data file from the sample.
  const std::string data = DataFilePath();
  return data.empty() ? std::string() : data + ".journal";
}

void Journal(const std::string& line) {
  const std::string path = JournalPath();
  if (path.empty()) return;
  // Opened for appending and closed again for each line, so the line is handed over before the
  // call returns. If the file cannot be opened, the line is dropped silently.
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Packs two digits per byte, with the sign in the last half byte. For -12.5 with length 3 and 2
// decimals the digits become 1250, then 01250, and the bytes are 01 25 0D. The length must be at
// least 1.
std::string PackDecimal(const std::string& text, int length, int decimals) {
  bool negative = false;
  std::string digits;
  int fraction = -1;
  for (char c : text) {
    if (c == '-') negative = true;
    else if (c == '.' || c == ',') fraction = 0;
    else if (std::isdigit(static_cast<unsigned char>(c))) {
      if (fraction >= 0) {
        // Surplus decimals are cut, not rounded: 1.239 with 2 decimals gives the digits 123.
        if (fraction >= decimals) continue;
        ++fraction;
      }
      digits += c;
    }
  }
  for (int i = std::max(fraction, 0); i < decimals; ++i) digits += '0';
  const size_t capacity = static_cast<size_t>(length) * 2 - 1;
  // If the number is too long, its leading digits are lost and the decimals stay in place.
  if (digits.size() > capacity) digits = digits.substr(digits.size() - capacity);
  digits.insert(0, capacity - digits.size(), '0');
  std::string bytes(static_cast<size_t>(length), '\0');
  for (size_t i = 0; i < capacity; ++i) {
    const int nibble = digits[i] - '0';
    bytes[i / 2] = static_cast<char>(bytes[i / 2] | (i % 2 == 0 ? nibble << 4 : nibble));
  }
  bytes[static_cast<size_t>(length) - 1] |= static_cast<char>(negative ? 0x0D : 0x0C);
  return bytes;
}

// The way back from PackDecimal: 01 25 0D with 2 decimals gives -12.50. A half byte above 9 is
// shown as 9.
std::string UnpackDecimal(const unsigned char* bytes, int length, int decimals) {
  std::string digits;
  for (int i = 0; i < length * 2 - 1; ++i) {
    const int nibble = i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F;
    digits += static_cast<char>('0' + std::min(nibble, 9));
  }
  const int sign = bytes[length - 1] & 0x0F;
  while (static_cast<int>(digits.size()) <= decimals) digits.insert(0, "0");
  std::string text = digits;
  if (decimals > 0) text.insert(text.size() - static_cast<size_t>(decimals), ".");
  const size_t first = text.find_first_not_of('0');
  const size_t point = text.find('.');
  // Marks the last digit before the point, which must survive the removal of leading zeros: 000.00
  // becomes 0.00, and without decimals 00000 becomes 0.
  const size_t keep = point == std::string::npos ? text.size() - 1 : point - 1;
  text.erase(0, std::min(first, keep));
  return (sign == 0x0D || sign == 0x0B ? "-" : "") + text;
}

}  // namespace sapsim
