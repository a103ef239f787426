// The registry: one text file, <Windows directory>/registry.dat, read when it changed and
// rewritten atomically after every change. Handles name a key by its path, so that a handle
// stays valid across reloads and sees changes made through other handles or processes.
//
// File format (one key per "[...]" line, its values below it):
//   QUELLOR REGISTRY 1
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Ostrel\Quellor\Settings]
//   "DefPriv"=sz:1
//   "Count"=dword:0000000a
//   "Blob"=hex(3):0102ff
// Names and texts escape '%', '"', '[', ']', and control bytes as %XX.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sys_internal.h"
#include "platform/win32/kernel.h"

using namespace quellor::sys;

namespace {

// Load compares this with the start of the file, so changing it makes the existing stores read as
// broken, and Save then refuses to write.
constexpr const char* kHeader = "QUELLOR REGISTRY 1";
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
// As deep as a Windows registry tree goes; a deeper key (only a damaged or foreign store names
// one) would take a call per level to free, and the stack with it.
constexpr size_t kMaxKeyDepth = 512;
// Far more than the settings of every installation take: a larger store grew by accident, and
// reads as a broken one (nothing found, nothing written over it).
constexpr size_t kMaxStoreBytes = size_t{4} << 20;

// data holds raw bytes, with a string's terminating NUL included: the text "1" is two bytes.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// Each key owns its subkeys through unique_ptr, so a Key's address stays the same while the vector
// around it grows. Parse keeps such addresses in its maps. Values lie directly in their vector, so
// a Value pointer lasts only until that vector changes.
struct Key {
  std::string name;
  std::vector<Value> values;
  std::vector<std::unique_ptr<Key>> subkeys;

  Key* Find(const std::string& n) const {
    for (const auto& k : subkeys) {
      if (EqualNoCase(k->name, n)) return k.get();
    }
    return nullptr;
  }
  Value* FindValue(const std::string& n) {
    for (Value& v : values) {
      if (EqualNoCase(v.name, n)) return &v;
    }
    return nullptr;
  }
};

// The order matters: RootIndex turns a predefined handle into a position in this list, and Store
// names its roots from it.
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
constexpr int kRootCount = 4;

struct Store {
  Key roots[kRootCount];
  Store() {
    for (int i = 0; i < kRootCount; ++i) roots[i].name = kRootNames[i];
  }
};

// Holds names and no Key pointer, because Load and Save may replace or drop the whole tree between
// two calls. sam keeps the rights asked for at opening, which KeyFor tests on each use.
struct Handle {
  std::vector<std::string> path;  // root name first
  REGSAM sam = 0;
};

// Guards all the globals below. The functions that change the store take it before the StoreLock;
// a new one must keep that order.
std::mutex g_mutex;
std::unique_ptr<Store> g_store;
std::string g_storePath;
struct timespec g_storeTime = {};
// -1 means that no file existed at the last load, which lets Load keep an empty store without
// reading again until a file appears.
off_t g_storeSize = -1;
ino_t g_storeIno = 0;
bool g_storeBroken = false;  // the file is there but unreadable or not ours: never overwrite it
std::unordered_map<uintptr_t, Handle> g_handles;
uintptr_t g_nextHandle = 0x10000;

std::string StorePath() { return WindowsDirectory(false) + "/registry.dat"; }

// ---------------------------------------------------------------------------------------------
// Text form

std::string Escape(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f || c == '%' || c == '"' || c == '[' || c == ']') {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits after it stays as it is, so "50%" typed by hand still reads as
// "50%". The bound i + 2 < size keeps both digits inside the string.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() + 0 && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// An odd length or a character that is no hex digit fails the whole string, and out may then hold
// the bytes decoded so far, so a caller must drop it. An empty string succeeds with no bytes.
bool DecodeHex(const std::string& s, std::string* out) {
  if (s.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

void WriteKey(const Key& key, const std::string& path, std::string* out) {
  *out += "[" + path + "]\n";
  for (const Value& v : key.values) {
    *out += "\"" + Escape(v.name) + "\"=";
    // The text form drops the final NUL and Parse adds one back, so it fits only data with exactly
    // one NUL, at the end. A REG_SZ with another NUL inside, or with none, goes to the hex form
    // below, which keeps each byte and the type number.
    const bool text = (v.type == REG_SZ || v.type == REG_EXPAND_SZ) && !v.data.empty() && v.data.back() == '\0' &&
                      v.data.find('\0') == v.data.size() - 1;
    if (text) {
      *out += (v.type == REG_SZ ? "sz:" : "expand:") + Escape(v.data.substr(0, v.data.size() - 1));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
      // Copied through an integer so that the file holds the number and not the byte order: 10
      // becomes dword:0000000a, and Parse copies it back the same way. A REG_DWORD that is not
      // four bytes long takes the hex form.
      uint32_t d;
      std::memcpy(&d, v.data.data(), 4);
      char buf[16];
      std::snprintf(buf, sizeof buf, "dword:%08x", d);
      *out += buf;
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "hex(%u):", v.type);
      *out += buf;
      for (unsigned char c : v.data) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        *out += buf;
      }
    }
    *out += "\n";
  }
  // One call per level of the tree; the depth limit that Parse and RegCreateKeyExA apply bounds
  // the recursion. A parent's header is written before those of its subkeys.
  for (const auto& sub : key.subkeys) WriteKey(*sub, path + "\\" + Escape(sub->name), out);
}

std::string Serialize(const Store& store) {
  std::string out = std::string(kHeader) + "\n";
  for (const Key& root : store.roots) WriteKey(root, root.name, &out);
  return out;
}

Key* RootByName(Store& store, const std::string& name) {
  for (Key& root : store.roots) {
    if (EqualNoCase(root.name, name)) return &root;
  }
  return nullptr;
}

std::string Folded(const std::string& name) {
  std::string folded(name);
  // The cast matters: tolower is undefined for a negative char other than EOF, which a byte from
  // 0x80 up may be.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// Lines that do not parse are skipped: a damaged line loses itself, not the store. The keys and
// values read so far are found by their folded names, so that a store of many costs no scan of
// all of them before each one.
void Parse(const std::string& text, Store* store) {
  std::unordered_map<const Key*, std::unordered_map<std::string, Key*>> subkeysOf;
  std::unordered_map<const Key*, std::unordered_map<std::string, size_t>> valuesOf;
  Key* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string path = line.substr(1, line.size() - 2);
      current = nullptr;
      std::vector<std::string> parts;
      // Stops once one part more than allowed has been collected, which is enough for the test
      // below to refuse the path without splitting the rest. The path is split before its parts
      // are unescaped, and empty parts from doubled or trailing backslashes are dropped.
      for (size_t i = 0; i <= path.size() && parts.size() <= kMaxKeyDepth + 1;) {
        size_t j = path.find('\\', i);
        if (j == std::string::npos) j = path.size();
        std::string part = Unescape(path.substr(i, j - i));
        i = j + 1;
        if (!part.empty()) parts.push_back(std::move(part));
      }
      // current is still null here, so the values under a refused header are skipped too and do
      // not land in the key before it. An unknown root name has the same effect.
      if (parts.empty() || parts.size() > kMaxKeyDepth + 1) continue;  // the root and its levels
      current = RootByName(*store, parts[0]);
      for (size_t p = 1; current && p < parts.size(); ++p) {
        // A reference into the map: the new key is entered by assigning to next. A parent that has
        // no header line of its own is created here on the way down, and a repeated header leads
        // back to the same key.
        Key*& next = subkeysOf[current][Folded(parts[p])];
        if (!next) {
          current->subkeys.push_back(std::make_unique<Key>());
          current->subkeys.back()->name = std::move(parts[p]);
          next = current->subkeys.back().get();
        }
        current = next;
      }
      continue;
    }
    if (!current || line.size() < 3 || line[0] != '"') continue;
    // The first quote after the opening one ends the name, since Escape writes a quote inside a
    // name as %22. For "a"=sz:1 close is 2, the '=' is at 3 and the data starts at 4.
    size_t close = line.find('"', 1);
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '=') continue;
    Value v;
    v.name = Unescape(line.substr(1, close - 1));
    std::string rest = line.substr(close + 2);
    if (rest.rfind("sz:", 0) == 0) {
      v.type = REG_SZ;
      v.data = Unescape(rest.substr(3)) + '\0';
    } else if (rest.rfind("expand:", 0) == 0) {
      v.type = REG_EXPAND_SZ;
      v.data = Unescape(rest.substr(7)) + '\0';
    } else if (rest.rfind("dword:", 0) == 0) {
      v.type = REG_DWORD;
      uint32_t d = static_cast<uint32_t>(std::strtoul(rest.c_str() + 6, nullptr, 16));
      v.data.assign(reinterpret_cast<const char*>(&d), 4);
    } else if (rest.rfind("hex(", 0) == 0) {
      size_t colon = rest.find("):");
      if (colon == std::string::npos) continue;
      // The type is decimal, as WriteKey prints it: hex(3):0102ff gives type 3 and three bytes.
      // Data that does not decode drops the value.
      v.type = static_cast<DWORD>(std::strtoul(rest.c_str() + 4, nullptr, 10));
      if (!DecodeHex(rest.substr(colon + 2), &v.data)) continue;
    } else {
      continue;
    }
    // For a name seen before, compared in folded form, the later line replaces the value but keeps
    // the earlier position. The index is stored rather than a pointer because push_back may move
    // the values.
    auto [at, added] = valuesOf[current].try_emplace(Folded(v.name), current->values.size());
    if (added) current->values.push_back(std::move(v));
    else current->values[at->second] = std::move(v);
  }
}

// ---------------------------------------------------------------------------------------------
// Loading and saving (g_mutex held)

Store& Load() {
  std::string path = StorePath();
  struct stat st;
  // Taken before the file is read: if another process replaces the file in between, the recorded
  // identity is the old one and the next call reads again.
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (g_store && path == g_storePath &&
      ((!exists && g_storeSize < 0) ||
       (exists && st.st_size == g_storeSize && st.st_ino == g_storeIno && st.st_mtim.tv_sec == g_storeTime.tv_sec &&
        st.st_mtim.tv_nsec == g_storeTime.tv_nsec))) {
    return *g_store;
  }
  auto store = std::make_unique<Store>();
  std::string text;
  g_storeBroken = false;
  if (exists) {
    // ReadWholeFile sets the last error when it fails, while the registry functions report through
    // their return value, so the caller's last error is put back.
    DWORD saved = GetLastError();
    // An empty file counts as an empty store. One that cannot be read, is over the limit or starts
    // differently leaves an empty tree and sets the flag that makes Save refuse.
    if (!ReadWholeFile(path, &text, kMaxStoreBytes) || (!text.empty() && text.rfind(kHeader, 0) != 0)) g_storeBroken = true;
    else Parse(text, store.get());
    SetLastError(saved);
  }
  g_store = std::move(store);
  g_storePath = path;
  g_storeSize = exists ? st.st_size : -1;
  g_storeIno = exists ? st.st_ino : 0;
  g_storeTime = exists ? st.st_mtim : timespec{};
  return *g_store;
}

// Writes the whole tree after a change made in memory. Each failure drops the cached tree, so that
// the unsaved change cannot be seen by later calls; the caller's Key pointers are then dangling,
// and it must return without using them.
LSTATUS Save() {
  if (g_storeBroken) {
    g_store.reset();
    return ERROR_BADDB;
  }
  WindowsDirectory(true);
  std::string path = StorePath();
  DWORD saved = GetLastError();
  const std::string text = Serialize(*g_store);
  // A store larger than any process reads back would lose every key: the change is refused.
  if (text.size() > kMaxStoreBytes) {
    g_store.reset();
    SetLastError(saved);
    return ERROR_FILE_TOO_LARGE;
  }
  bool ok = WriteFileAtomic(path, text);
  SetLastError(saved);
  if (!ok) {
    g_store.reset();  // the file still holds the old state: read it again next time
    return ERROR_CANTWRITE;
  }
  struct stat st;
  // Records the identity of the file just written so that the next Load keeps this tree. The
  // callers still hold the StoreLock here, which keeps other writers that hold it from replacing
  // the file between the write and this call. If stat fails, the tree is dropped and read again.
  if (::stat(path.c_str(), &st) == 0) {
    g_storePath = path;
    g_storeSize = st.st_size;
    g_storeIno = st.st_ino;
    g_storeTime = st.st_mtim;
  } else {
    g_store.reset();
  }
  return ERROR_SUCCESS;
}

// Serialises read-modify-write cycles between processes that share the store.
class StoreLock {
 public:
  explicit StoreLock(bool write) {
    if (!write) return;
    std::string lockPath = WindowsDirectory(true) + "/registry.lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~StoreLock() {
    // Closing the descriptor releases the flock, so the lock lasts until the end of the caller's
    // scope, after Save has run.
    if (fd_ >= 0) ::close(fd_);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

// ---------------------------------------------------------------------------------------------
// Handles and paths (g_mutex held)

int RootIndex(HKEY key) {
  uintptr_t v = reinterpret_cast<uintptr_t>(key);
  uintptr_t base = reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT);
  if (v >= base && v < base + kRootCount) return static_cast<int>(v - base);
  return -1;
}

// The handle's path and rights, or nullptr for an unknown handle.
bool Resolve(HKEY key, std::vector<std::string>* path, REGSAM* sam) {
  int root = RootIndex(key);
  if (root >= 0) {
    *path = {kRootNames[root]};
    *sam = KEY_ALL_ACCESS;
    return true;
  }
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
  if (it == g_handles.end()) return false;
  *path = it->second.path;
  *sam = it->second.sam;
  return true;
}

// The path must not be empty, which holds for what Resolve returns, as it starts with the root
// name. Gives null as soon as one level is missing, as when the key was deleted after the handle
// was opened.
Key* Walk(Store& store, const std::vector<std::string>& path) {
  Key* k = RootByName(store, path[0]);
  for (size_t i = 1; k && i < path.size(); ++i) k = k->Find(path[i]);
  return k;
}

// Splits a subkey path; a name longer than Windows allows is refused.
bool SplitSubKey(LPCSTR subKey, std::vector<std::string>* parts) {
  parts->clear();
  if (!subKey) return true;
  std::string s = subKey;
  if (!s.empty() && s[0] == '\\') return false;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('\\', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) {
      if (j - i > kMaxKeyName) return false;
      parts->push_back(s.substr(i, j - i));
    }
    i = j + 1;
  }
  return true;
}

HKEY NewHandle(std::vector<std::string> path, REGSAM sam) {
  // The counter only moves forward, so the number of a closed handle is not given to another key,
  // and using it again fails with ERROR_INVALID_HANDLE.
  uintptr_t id = g_nextHandle;
  g_nextHandle += 16;
  g_handles[id] = Handle{std::move(path), sam};
  return reinterpret_cast<HKEY>(id);
}

// Looks up the key behind a handle for an operation that needs `need` rights.
LSTATUS KeyFor(HKEY hKey, REGSAM need, Key** out, std::vector<std::string>* pathOut = nullptr) {
  std::vector<std::string> path;
  REGSAM sam = 0;
  if (!Resolve(hKey, &path, &sam)) return ERROR_INVALID_HANDLE;
  // Each needed bit must be present: a handle opened with KEY_READ fails here for KEY_SET_VALUE.
  // This is tested before the store is loaded. The key returned belongs to the cached tree and is
  // good only until the next Load or Save.
  if ((sam & need) != need) return ERROR_ACCESS_DENIED;
  Key* k = Walk(Load(), path);
  if (!k) return ERROR_KEY_DELETED;
  *out = k;
  if (pathOut) *pathOut = path;
  return ERROR_SUCCESS;
}

LSTATUS CopyName(const std::string& name, LPSTR buffer, LPDWORD cch) {
  if (!cch) return ERROR_INVALID_PARAMETER;
  // On entry *cch counts the NUL, on success it does not: "Settings" needs 9 and gives back 8.
  // When the buffer is too small *cch stays as it was.
  if (!buffer || name.size() + 1 > *cch) {
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LSTATUS CopyData(const Value& v, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpType) *lpType = v.type;
  // Without a size pointer the call can only ask for the type or whether the value exists. With a
  // size but no buffer it gives the size needed.
  if (!lpcbData) return lpData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(v.data.size());
  if (!lpData) {
    *lpcbData = need;
    return ERROR_SUCCESS;
  }
  // The type has already been set at this point. For the text "1" and a buffer of one byte, the
  // caller gets 2 as the size, ERROR_MORE_DATA and no data.
  if (*lpcbData < need) {
    *lpcbData = need;
    return ERROR_MORE_DATA;
  }
  std::memcpy(lpData, v.data.data(), need);
  *lpcbData = need;
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                               const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  if (!SplitSubKey(lpSubKey, &parts)) return ERROR_BAD_PATHNAME;
  std::lock_guard<std::mutex> guard(g_mutex);
  StoreLock lock(true);
  std::vector<std::string> path;
  REGSAM sam = 0;
  if (!Resolve(hKey, &path, &sam)) return ERROR_INVALID_HANDLE;
  // Counts the root too, as Parse does, so a path may have one root and kMaxKeyDepth levels below
  // it.
  if (path.size() + parts.size() > kMaxKeyDepth + 1) return ERROR_BAD_PATHNAME;  // the store would not read it back
  Key* k = Walk(Load(), path);
  if (!k) return ERROR_KEY_DELETED;
  bool created = false;
  for (const std::string& part : parts) {
    Key* next = k->Find(part);
    if (!next) {
      // The right is tested only at the first missing level, before anything has been added, so a
      // refusal leaves the tree unchanged. Opening a path that exists in full does not need it.
      if (!created && !(sam & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      k->subkeys.push_back(std::make_unique<Key>());
      k->subkeys.back()->name = part;
      next = k->subkeys.back().get();
      created = true;
    }
    // Takes the stored spelling, which may differ in case from the one asked for.
    path.push_back(next->name);
    k = next;
  }
  // The handle is made only after the new keys have been saved, so a failed save leaves no handle
  // behind. An existing path is not written again.
  if (created) {
    LSTATUS rc = Save();
    if (rc != ERROR_SUCCESS) return rc;
  }
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *phkResult = NewHandle(std::move(path), samDesired);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  // RegCreateKeyExA refuses a null subkey, so a null or empty one is opened instead, which gives a
  // new handle to hKey's own key.
  if (!lpSubKey || !*lpSubKey) {
    return RegOpenKeyExA(hKey, nullptr, 0, KEY_ALL_ACCESS, phkResult);
  }
  return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, phkResult, nullptr);
}

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  if (!SplitSubKey(lpSubKey, &parts)) return ERROR_BAD_PATHNAME;
  // No StoreLock is needed for reading: the store is replaced by a rename, so a reader gets either
  // the old file or the new one, whole.
  std::lock_guard<std::mutex> guard(g_mutex);
  std::vector<std::string> path;
  REGSAM sam = 0;
  if (!Resolve(hKey, &path, &sam)) return ERROR_INVALID_HANDLE;
  Key* k = Walk(Load(), path);
  if (!k) return ERROR_KEY_DELETED;
  for (const std::string& part : parts) {
    k = k->Find(part);
    if (!k) return ERROR_FILE_NOT_FOUND;
    path.push_back(k->name);
  }
  *phkResult = NewHandle(std::move(path), samDesired);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return RegOpenKeyExA(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  // The predefined roots have no entry in g_handles; closing one succeeds and it stays usable.
  if (RootIndex(hKey) >= 0) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  std::string name = lpValueName ? lpValueName : "";
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  // The inner choice gives the constructor a valid pointer when lpData is null, which the test
  // above allows only with a size of 0.
  std::string data(reinterpret_cast<const char*>(lpData ? lpData : reinterpret_cast<const BYTE*>("")), cbData);
  // A string stored without its terminator reads back terminated.
  if ((dwType == REG_SZ || dwType == REG_EXPAND_SZ) && (data.empty() || data.back() != '\0')) data.push_back('\0');
  std::lock_guard<std::mutex> guard(g_mutex);
  StoreLock lock(true);
  Key* k = nullptr;
  LSTATUS rc = KeyFor(hKey, KEY_SET_VALUE, &k);
  if (rc != ERROR_SUCCESS) return rc;
  // An existing value keeps its position and the spelling of its name; only type and data change.
  // A null name was turned into the empty one, under which a key's unnamed value is kept.
  if (Value* v = k->FindValue(name)) {
    v->type = dwType;
    v->data = std::move(data);
  } else {
    k->values.push_back(Value{name, dwType, std::move(data)});
  }
  return Save();
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  std::lock_guard<std::mutex> guard(g_mutex);
  Key* k = nullptr;
  LSTATUS rc = KeyFor(hKey, KEY_QUERY_VALUE, &k);
  if (rc != ERROR_SUCCESS) return rc;
  Value* v = k->FindValue(lpValueName ? lpValueName : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  return CopyData(*v, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  std::lock_guard<std::mutex> guard(g_mutex);
  StoreLock lock(true);
  Key* k = nullptr;
  LSTATUS rc = KeyFor(hKey, KEY_SET_VALUE, &k);
  if (rc != ERROR_SUCCESS) return rc;
  std::string name = lpValueName ? lpValueName : "";
  auto it = std::find_if(k->values.begin(), k->values.end(), [&](const Value& v) { return EqualNoCase(v.name, name); });
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  k->values.erase(it);
  return Save();
}

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  if (!SplitSubKey(lpSubKey, &parts)) return ERROR_BAD_PATHNAME;
  std::lock_guard<std::mutex> guard(g_mutex);
  StoreLock lock(true);
  std::vector<std::string> path;
  REGSAM sam = 0;
  if (!Resolve(hKey, &path, &sam)) return ERROR_INVALID_HANDLE;
  for (const std::string& p : parts) path.push_back(p);
  // The path is the handle's own plus the subkey parts, so a root handle with an empty subkey has
  // length 1 and is refused.
  if (path.size() < 2) return ERROR_ACCESS_DENIED;  // a root cannot go
  Store& store = Load();
  std::vector<std::string> parentPath(path.begin(), path.end() - 1);
  Key* parent = Walk(store, parentPath);
  // With no subkey parts the handle's own key is the one missing, so the answer is that it was
  // deleted; otherwise the named subkey was not found.
  if (!parent) return parts.empty() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
  auto it = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                         [&](const std::unique_ptr<Key>& k) { return EqualNoCase(k->name, path.back()); });
  if (it == parent->subkeys.end()) return parts.empty() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
  // Only a key without subkeys can go, so a tree has to be deleted from its leaves up. Its values
  // go with it. Handles still open on it then get ERROR_KEY_DELETED, until a key is created at the
  // same path.
  if (!(*it)->subkeys.empty()) return ERROR_ACCESS_DENIED;
  parent->subkeys.erase(it);
  return Save();
}

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                             LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  std::lock_guard<std::mutex> guard(g_mutex);
  Key* k = nullptr;
  LSTATUS rc = KeyFor(hKey, KEY_ENUMERATE_SUB_KEYS, &k);
  if (rc != ERROR_SUCCESS) return rc;
  // Indexes follow the order in the vector. Deleting a subkey moves the later ones down by one, so
  // a caller that deletes while counting up would miss keys.
  if (dwIndex >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  rc = CopyName(k->subkeys[dwIndex]->name, lpName, lpcchName);
  if (rc != ERROR_SUCCESS) return rc;
  if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
  // The store keeps neither classes nor write times, so an empty class and a zero time are
  // reported.
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  std::lock_guard<std::mutex> guard(g_mutex);
  Key* k = nullptr;
  LSTATUS rc = KeyFor(hKey, KEY_QUERY_VALUE, &k);
  if (rc != ERROR_SUCCESS) return rc;
  if (dwIndex >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = k->values[dwIndex];
  rc = CopyName(v.name, lpValueName, lpcchValueName);
  if (rc != ERROR_SUCCESS) return rc;
  // The name and its length are already written when this reports ERROR_MORE_DATA for the data, so
  // a caller must set the name's size again before it retries.
  return CopyData(v, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  std::lock_guard<std::mutex> guard(g_mutex);
  std::vector<std::string> path;
  REGSAM sam = 0;
  // There is nothing to write, as each change is saved before its call returns; only the handle is
  // checked.
  return Resolve(hKey, &path, &sam) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
