// Folders, Windows-style paths and the file functions.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/win32/kernel.h"
#include "sys_fixture.h"

namespace {

// Checks how Windows-style names reach native files: the folder functions, the mapping done by
// ToNativePath, and the file calls with the error codes they leave. Everything happens under
// SysTest's root_, where drives C and D are expected as folders beside win_. Several tests change
// the environment halfway and expect the next call to follow it.
class PathsTest : public SysTest {};

TEST_F(PathsTest, DirectoriesComeFromTheEnvironmentOnEveryCall) {
  char buf[512];
  UINT n = GetWindowsDirectoryA(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), win_);
  // A buffer of exactly the path's length has no room for the NUL. The failure then returns the
  // length plus one, while success returns the length without the NUL.
  EXPECT_EQ(GetWindowsDirectoryA(buf, static_cast<UINT>(win_.size())), win_.size() + 1) << "too small: size needed";
  n = GetSystemDirectoryA(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), root_ + "/sys");

  std::string home = root_ + "/home";
  std::filesystem::create_directories(home);
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  unsetenv("QUELLOR_WINDIR");
  setenv("HOME", home.c_str(), 1);
  n = GetWindowsDirectoryA(buf, sizeof buf);
  // Restored before the checks, so the process has its own HOME again whatever they find.
  setenv("HOME", savedHome.c_str(), 1);
  EXPECT_EQ(std::string(buf, n), home + "/.config/quellor");
  EXPECT_TRUE(std::filesystem::is_directory(home + "/.config/quellor")) << "made on demand";

  n = GetCurrentDirectoryA(sizeof buf, buf);
  EXPECT_EQ(std::string(buf, n), std::filesystem::current_path().string());
}

TEST_F(PathsTest, ToNativePathMapsDrivesAndStaysInsideThem) {
  // Only this folder exists, so only names along it take on an existing spelling; parts not found
  // on disk keep the letters they were given.
  std::filesystem::create_directories(root_ + "/C/Quellor/RegTest");
  std::string c = root_ + "/C";
  struct {
    const char* windows;
    std::string native;
    const char* comment;
  } data[] = {
      {"C:\\bc.log", c + "/bc.log", "drive C next to the Windows directory"},
      {"c:\\quellor\\regtest\\", c + "/Quellor/RegTest/", "existing spelling wins, trailing separator kept"},
      {"C:/Quellor/x.txt", c + "/Quellor/x.txt", "forward slashes"},
      {"C:\\..\\..\\etc\\passwd", c + "/etc/passwd", "'..' stops at the drive root"},
      {"C:\\a\\.\\b\\..\\c", c + "/a/c", "dots resolved"},
      {"C:name.ini", c + "/name.ini", "drive-relative"},
      {"D:\\data", root_ + "/D/data", "each drive its own root"},
      {"\\\\server\\share\\f", root_ + "/UNC/server/share/f", "UNC paths"},
      {"dir\\sub\\file.txt", "dir/sub/file.txt", "relative: separators only"},
      {"/tmp//x", "/tmp/x", "native paths pass"},
      {"", "", "empty"},
  };
  for (const auto& d : data) EXPECT_EQ(ToNativePath(d.windows), d.native) << d.windows << ": " << d.comment;
  EXPECT_EQ(ToNativePath(nullptr), "");
  setenv("QUELLOR_DRIVE_C", (root_ + "/cdrive").c_str(), 1);
  // The first '..' undoes x, the second is dropped at the root, and y lands directly in the
  // override folder.
  EXPECT_EQ(ToNativePath("C:\\x\\..\\..\\y"), root_ + "/cdrive/y");
}

TEST_F(PathsTest, FileFunctions) {
  std::string dir = root_ + "/d";
  EXPECT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(dir.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryA((root_ + "/no/such").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA(dir.c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

  std::string a = dir + "/a.txt", b = dir + "/b.txt";
  // The explicit length keeps the NUL in the middle: 5 + 1 + 8 = 14 bytes.
  Spit(a, std::string("bytes\0and more", 14));
  // TRUE means fail if the target exists, so the same call works once and is refused the second
  // time.
  EXPECT_TRUE(CopyFileA(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(Slurp(b), Slurp(a));
  EXPECT_FALSE(CopyFileA(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // FALSE permits overwriting, so this refusal can only come from source and target being one
  // file. The size check below shows the file was not emptied on the way.
  EXPECT_FALSE(CopyFileA(a.c_str(), a.c_str(), FALSE)) << "a file is not copied onto itself";
  EXPECT_EQ(Slurp(a).size(), 14u);
  EXPECT_FALSE(CopyFileA((dir + "/none").c_str(), b.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_TRUE(SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributesA(b.c_str()) & FILE_ATTRIBUTE_READONLY);
  // Root is not held back by permission bits, so the refusal is expected only for other users.
  if (geteuid() != 0) {
    EXPECT_FALSE(DeleteFileA(b.c_str())) << "read-only files stay, as on Windows";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_TRUE(SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA(b.c_str()));
  EXPECT_FALSE(DeleteFileA(b.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Here the folder itself is missing, which gives a different error from a missing file in an
  // existing folder, as just above.
  EXPECT_EQ(GetFileAttributesA((dir + "/no/x").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // The move frees the name a, so the next line makes a new file there. The refused second move
  // leaves both files, which is why the folder is not empty.
  EXPECT_TRUE(MoveFileA(a.c_str(), b.c_str()));
  Spit(a, "new");
  EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str())) << "no overwrite";
  EXPECT_FALSE(RemoveDirectoryA(dir.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(DeleteFileA(a.c_str()));
  EXPECT_TRUE(DeleteFileA(b.c_str()));
  EXPECT_TRUE(RemoveDirectoryA(dir.c_str()));

  // Windows-style names reach the same files.
  std::filesystem::create_directories(root_ + "/C/Quellor");
  Spit(root_ + "/C/Quellor/ReadMe.txt", "r");
  EXPECT_NE(GetFileAttributesA("C:\\QUELLOR\\README.TXT"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
