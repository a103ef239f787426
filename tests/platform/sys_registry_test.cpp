// Registry store and the IniFileMapping of the profile functions.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/kernel.h"
#include "sys_fixture.h"

namespace {

constexpr const char* kMapping = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\barcode.ini";

class RegistryTest : public SysTest {
 protected:
  static void SetSz(HKEY key, const char* name, const char* text) {
    // The size includes the terminator, so "20" is stored as 3 bytes. A failed ASSERT_EQ leaves
    // only this helper; the calling test runs on.
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1)),
              ERROR_SUCCESS);
  }
  // Failures come back as marker texts, so a single EXPECT_EQ can tell a missing key, a missing
  // value and a value of another type apart. "<no value>" stands for any failed query, including a
  // value larger than the 256-byte buffer.
  static std::string GetSz(HKEY root, const char* path, const char* name) {
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    char buf[256];
    DWORD size = sizeof buf, type = 0;
    LSTATUS rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    // Closed before rc is looked at, so neither return below leaks the handle.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return "<no value>";
    return type == REG_SZ ? std::string(buf) : "<type>";
  }
  // The root may be an open key as well as a predefined one, in which case the path is relative to
  // it. The caller owns the returned handle and has to close it.
  static HKEY Create(HKEY root, const char* path, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key, nullptr), ERROR_SUCCESS);
    return key;
  }
  static std::string Profile(const char* section, const char* key, const char* file = "barcode.ini") {
    char buf[128];
    // "<default>" in the result means that neither the registry nor the file supplied the value.
    GetPrivateProfileStringA(section, key, "<default>", buf, sizeof buf, file);
    return buf;
  }
};

TEST_F(RegistryTest, KeysAndValuesPersistAndCompareWithoutCase) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Quellor\\Settings", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  SetSz(key, "DefH", "20");
  SetSz(key, "defh", "21");  // same value
  DWORD number = 0x12345678;
  ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
  // Three bytes, so the text is stored without its terminator; the query further down must still
  // give a proper string.
  ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  // The store is a text file with one value per line, so a raw line feed here would split the
  // entry. Quotes and backslashes are also part of the file's syntax, which is why the value name
  // carries quotes too.
  const char odd[] = "100%\"[x]\n\\";
  SetSz(key, "Odd \"name\"", odd);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // Other case in every part of the path, yet the disposition must say that the key already
  // existed.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ostrel\\QUELLOR\\settings", 0, nullptr, 0, KEY_READ, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);

  EXPECT_TRUE(std::filesystem::exists(win_ + "/registry.dat"));
  // Another writer changes the file: the store is read again.
  std::string text = Slurp(win_ + "/registry.dat");
  // The second SetSz replaced the data but kept the spelling of the first: the name is still DefH,
  // with the value 21.
  EXPECT_NE(text.find("\"DefH\"=sz:21"), std::string::npos) << text;
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "software\\OSTREL\\quellor\\Settings", "DEFH"), "21");
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Quellor\\Settings", "Bare"), "abc") << "terminator added";
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Quellor\\Settings", "Odd \"name\""), odd);
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "Software\\Ostrel\\Quellor\\Settings", "DefH"), "<no key>") << "roots are apart";

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Quellor\\Settings", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0, value = 0;
  // A null data pointer asks only for type and size. The size goes from 0 to 4 and then serves as
  // the buffer capacity in the next query.
  EXPECT_EQ(RegQueryValueExA(key, "count", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegQueryValueExA(key, "count", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 0x12345678u);
  char small[2];
  size = sizeof small;
  // "21" with its terminator needs 3 bytes and the buffer has 2, so the call fails but reports the
  // size needed.
  EXPECT_EQ(RegQueryValueExA(key, "DefH", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(RegQueryValueExA(key, "none", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_ACCESS_DENIED)
      << "opened for reading only";
  RegCloseKey(key);
  // The handle was closed on the line before; a closed handle must be recognised, not followed.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nope", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EnumeratesAndDeletes) {
  HKEY parent = Create(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
  HKEY child = Create(parent, "Quellor");
  SetSz(child, "DisplayName", "Quellor");
  SetSz(child, "Publisher", "Korvane");
  RegCloseKey(Create(parent, "Other"));

  char name[64];
  DWORD cch = sizeof name;
  // Subkeys come in the order they were created: Quellor has index 0 although Other sorts before
  // it. The count on return leaves out the terminator, hence 7.
  EXPECT_EQ(RegEnumKeyExA(parent, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Quellor");
  EXPECT_EQ(cch, 7u);
  // "Other" needs 6 characters with its terminator, so room for 3 is too little.
  cch = 3;
  EXPECT_EQ(RegEnumKeyExA(parent, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  cch = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(parent, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  cch = sizeof name;
  EXPECT_EQ(RegEnumValueA(child, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Publisher");

  EXPECT_EQ(RegDeleteValueA(child, "publisher"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(child, "publisher"), ERROR_FILE_NOT_FOUND);
  // Uninstall still lies below this key. Deleting a key does not take its subtree along.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion"), ERROR_ACCESS_DENIED)
      << "a key with subkeys stays";
  // DisplayName is still set and child is still open; neither values nor open handles prevent the
  // deletion.
  EXPECT_EQ(RegDeleteKeyA(parent, "QUELLOR"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(parent, "Quellor"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(child, "DisplayName", nullptr, nullptr, nullptr, &cch), ERROR_KEY_DELETED)
      << "a handle to a deleted key";
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellor", "DisplayName"),
            "<no key>");
  // The key is gone, but the handle still has to be released.
  RegCloseKey(child);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, StoreFollowsTheWindowsDirectory) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\A"));
  std::string other = root_ + "/other-win";
  // The directory is looked up again for later calls, so changing the variable in a running
  // process switches to another store, where the key is unknown.
  setenv("QUELLOR_WINDIR", other.c_str(), 1);
  HKEY key;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  setenv("QUELLOR_WINDIR", win_.c_str(), 1);
  // Back in the first directory the key is found again: switching away neither lost it nor carried
  // it over.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DamagedLinesAreSkipped) {
  // Four kinds of damage: a digit that is not hex, a line without any form, a name without its
  // closing quote and a section under an unknown root. The heading for X appears a second time,
  // and its values join those read under the first.
  Spit(win_ + "/registry.dat",
       "QUELLOR REGISTRY 1\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n\"ok\"=sz:yes\n\"bad\"=hex(3):0g\ngarbage\n\"no end\n"
       "[HKEY_NOWHERE\\Y]\n\"lost\"=sz:1\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n\"n\"=dword:0000002a\n");
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "ok"), "yes");
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "bad"), "<no value>");
  // "<type>" is the good outcome here: the value was loaded as a DWORD. Had its line been dropped,
  // GetSz would answer "<no value>".
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "n"), "<type>") << "lines after the damage still count";
}

// A key goes 512 levels below its root, as in a Windows registry: deeper is refused when made,
// and a line of the file that names one is skipped like a damaged line.
TEST_F(RegistryTest, KeysGoNoDeeperThanARegistryGoes) {
  std::string deepest;
  // The first level gets no leading backslash, so the path is 512 names and 511 separators, 1023
  // characters. The root itself does not count as a level.
  for (int level = 0; level < 512; ++level) deepest += level ? "\\k" : "k";
  HKEY key = Create(HKEY_CURRENT_USER, deepest.c_str());
  SetSz(key, "at", "512");
  RegCloseKey(key);
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, deepest.c_str(), "at"), "512");
  const std::string deeper = deepest + "\\k";
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, deeper.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);

  // The section that is too deep comes first, so finding "kept" proves that reading went on after
  // it.
  Spit(win_ + "/registry.dat", "QUELLOR REGISTRY 1\n[HKEY_CURRENT_USER\\" + deeper + "]\n\"lost\"=sz:1\n"
                               "[HKEY_CURRENT_USER\\" + deepest + "]\n\"kept\"=sz:2\n");
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, deeper.c_str(), "lost"), "<no key>");
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, deepest.c_str(), "kept"), "2");
}

TEST_F(RegistryTest, AForeignStoreFileIsNeverOverwritten) {
  Spit(win_ + "/registry.dat", "something else entirely\n");
  HKEY key = nullptr;
  // Without the "QUELLOR REGISTRY 1" heading the file is not taken for a store, and creating a key
  // fails instead of replacing the contents.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BADDB);
  EXPECT_EQ(Slurp(win_ + "/registry.dat"), "something else entirely\n");
  Spit(win_ + "/registry.dat", "");
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS) << "an empty file is an empty store";
  RegCloseKey(key);
}

TEST_F(RegistryTest, IniFileMappingSendsASectionToTheRegistry) {
  // The installer's defaults: the section "Settings" of barcode.ini maps onto HKLM.
  HKEY map = Create(HKEY_LOCAL_MACHINE, kMapping);
  // SYS: is relative to HKEY_LOCAL_MACHINE\Software, so the target is the key created below. USR:
  // in the next test starts at HKEY_CURRENT_USER itself and has to name Software.
  SetSz(map, "Settings", "SYS:Ostrel\\Quellor\\Settings");
  HKEY settings = Create(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Quellor\\Settings");
  SetSz(settings, "DefBarWidth", "6");
  SetSz(settings, "DefC", "  \"25I\"  ");
  // DefBarWidth is 99 here and 6 in the registry, so the answer shows which source was used.
  Spit(win_ + "/barcode.ini", "[Settings]\nDefBarWidth=99\nOnlyInFile=f\n[Barcode]\nPriv=1\n");

  EXPECT_EQ(Profile("settings", "defbarwidth"), "6") << "read from the registry, not the file";
  EXPECT_EQ(Profile("Settings", "DefC"), "25I") << "trimmed and unquoted like a file value";
  EXPECT_EQ(Profile("Settings", "OnlyInFile"), "f") << "without '@' a miss falls back to the file";
  EXPECT_EQ(Profile("Barcode", "Priv"), "1") << "other sections stay in the file";
  EXPECT_EQ(GetPrivateProfileIntA("Settings", "DefBarWidth", 0, "Barcode.ini"), 6u);

  EXPECT_TRUE(WritePrivateProfileStringA("Settings", "DefIniok", "0", "barcode.ini"));
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel\\Quellor\\Settings", "DefIniok"), "0");
  EXPECT_EQ(Slurp(win_ + "/barcode.ini"), "[Settings]\nDefBarWidth=99\nOnlyInFile=f\n[Barcode]\nPriv=1\n")
      << "the file is untouched";
  // A null value deletes the entry, and the deletion follows the mapping just as the write did.
  EXPECT_TRUE(WritePrivateProfileStringA("Settings", "DefIniok", nullptr, "barcode.ini"));
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel\\Quellor\\Settings", "DefIniok"), "<no value>");

  char list[256];
  DWORD n = GetPrivateProfileStringA("Settings", nullptr, "", list, sizeof list, "barcode.ini");
  // 11 + 1 + 4 + 1 = 17 characters; the final extra terminator is not counted. OnlyInFile is
  // absent, as the names come from the registry alone. The explicit lengths keep std::string from
  // stopping at the first null.
  EXPECT_EQ(std::string(list, n), std::string("DefBarWidth\0DefC\0", 17));

  // A file elsewhere with the same name is not mapped.
  std::string elsewhere = root_ + "/barcode.ini";
  Spit(elsewhere, "[Settings]\nDefBarWidth=3\n");
  EXPECT_EQ(Profile("Settings", "DefBarWidth", elsewhere.c_str()), "3");

  RegCloseKey(settings);
  RegCloseKey(map);
}

TEST_F(RegistryTest, IniFileMappingForms) {
  HKEY map = Create(HKEY_LOCAL_MACHINE, kMapping);
  SetSz(map, "User", "USR:Software\\Ostrel\\Quellor\\User");
  SetSz(map, "Both", "!SYS:Ostrel\\Both");
  SetSz(map, "Strict", "#@SYS:Ostrel\\Strict");
  // The unnamed value catches sections that have no value of their own; each gets a subkey named
  // after it below the target.
  SetSz(map, "", "USR:Software\\Ostrel\\Any");
  SetSz(map, "Broken", "NOPE:Ostrel\\x");
  Spit(win_ + "/barcode.ini", "[Strict]\nk=file\n[Broken]\nk=file\n[Any]\nk=file\n");

  EXPECT_TRUE(WritePrivateProfileStringA("User", "k", "u", "barcode.ini"));
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "Software\\Ostrel\\Quellor\\User", "k"), "u");

  EXPECT_TRUE(WritePrivateProfileStringA("Both", "k", "b", "barcode.ini"));
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel\\Both", "k"), "b");
  EXPECT_NE(Slurp(win_ + "/barcode.ini").find("[Both]\nk=b"), std::string::npos) << "'!' writes the file too";

  // Nothing was stored under Ostrel\Strict, and k=file in the ini file must not show through.
  EXPECT_EQ(Profile("Strict", "k"), "<default>") << "'@': no fallback to the file";
  EXPECT_EQ(Profile("Broken", "k"), "file") << "an unknown target is no mapping";

  EXPECT_TRUE(WritePrivateProfileStringA("Other", "k", "d", "barcode.ini"));
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "Software\\Ostrel\\Any\\Other", "k"), "d") << "default value: subkey per section";
  EXPECT_EQ(Profile("any", "k"), "file") << "no registry data yet: the file answers";

  EXPECT_TRUE(WritePrivateProfileStringA("User", "k2", "v", "barcode.ini"));
  // A null key name removes the whole section, so k goes as well as k2. The answer "<no value>"
  // shows that the registry key itself remains.
  EXPECT_TRUE(WritePrivateProfileStringA("User", nullptr, nullptr, "barcode.ini"));
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "Software\\Ostrel\\Quellor\\User", "k"), "<no value>") << "section deleted";

  // Section names list the mapped sections that hold a key.
  char list[512];
  DWORD n = GetPrivateProfileSectionNamesA(list, sizeof list, "barcode.ini");
  std::string names(list, n);
  EXPECT_NE(names.find(std::string("User\0", 5)), std::string::npos);
  EXPECT_NE(names.find(std::string("Both\0", 5)), std::string::npos);
  // Sections of the file come first, in file order, with Both last because '!' appended it there:
  // 7 + 7 + 4 + 5 = 23 characters. User exists only in the registry and follows; its emptied key
  // still counts.
  EXPECT_EQ(names.find(std::string("Strict\0Broken\0Any\0Both\0", 23)), 0u) << names;
  RegCloseKey(map);
}

// A value that would make the store larger than it is ever read back is refused, and the keys the
// store held stay readable and writable.
TEST_F(RegistryTest, AValueTooLargeForTheStoreIsRefusedAndTheStoreKept) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Quellor\\Settings");
  SetSz(key, "DefH", "20");
  // 3 << 20 is 3,145,728 bytes, which makes 6,291,456 hex digits in the file.
  const std::vector<BYTE> huge(3u << 20, 0x5a);  // stored as hex: twice its size
  EXPECT_EQ(RegSetValueExA(key, "Huge", 0, REG_BINARY, huge.data(), static_cast<DWORD>(huge.size())),
            ERROR_FILE_TOO_LARGE);
  RegCloseKey(key);
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Quellor\\Settings", "DefH"), "20");
  key = Create(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Quellor\\Settings");
  // This write saves the store again. Had the refused value stayed in memory, this save would be
  // too large as well.
  SetSz(key, "DefB", "0");
  RegCloseKey(key);
  EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Quellor\\Settings", "DefB"), "0");
}

}  // namespace
