// A FIFO or a link to a device where a print reads a file of its own (the profiles, the registry
// store, the translation file, the font matches): the print goes on as without the file, and
// returns. Each print runs in a process of its own under a time limit, so that a print that
// waits for ever fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool HaveReader() {
  std::string out;
  return testsupport::RunCommand("command -v ZXingReader", &out) == 0;
}

std::string Decode(const std::string& png) {
  std::string out;
  testsupport::RunCommand("ZXingReader -noscale " + Quote(png), &out);
  const size_t at = out.find("Text:");
  if (at == std::string::npos) return "";
  const size_t open = out.find('"', at), close = out.find('"', open + 1);
  return out.substr(open + 1, close - open - 1);
}

TEST(NotAFile, PrintReturnsAndReadsBackWhateverStandsInAFilesPlace) {
  const struct {
    const char* name;
    const char* where;  // below the Windows folder
    bool linkReplaced;  // written anew in place of a link, never through it
  } files[] = {
      {"barcode.ini", "barcode.ini", false},
      {"win.ini", "win.ini", false},
      {"the registry store", "registry.dat", false},
      {"the translation file", "Barcode.dat", false},
      {"the font matches", "cache/quellor/font-matches", true},
  };
  const struct {
    const char* name;
    bool fifo;
  } kinds[] = {{"a FIFO", true}, {"a link to /dev/zero", false}};
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;  // the sanitizer needs its address space
#else
  const std::string limit = "ulimit -v 2000000; ";  // a read without end fails, not the machine
#endif
  // Folders of its own, named to the child: the program's folders belong to the other tests.
  std::string root = (fs::temp_directory_path() / "quellor-not-a-file-XXXXXX").string();
  ASSERT_NE(::mkdtemp(root.data()), nullptr);
  int n = 0;
  for (const auto& file : files)
    for (const auto& kind : kinds) {
      const std::string what = std::string(kind.name) + " as " + file.name;
      const std::string windows = root + "/" + std::to_string(n++);
      const std::string path = windows + "/" + file.where;
      fs::create_directories(fs::path(path).parent_path());
      if (kind.fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << what;
      } else {
        fs::create_symlink("/dev/zero", path);
      }
      const std::string png = windows + "/page.png";
      std::string out;
      const int status = testsupport::RunCommand(
          limit + "QUELLOR_WINDIR=" + Quote(windows) + " QUELLOR_SYSDIR='" QUELLOR_BINARY_DIR "/share/quellor'" +
              " XDG_CACHE_HOME=" + Quote(windows + "/cache") +
              " timeout -s KILL 60 " + Quote(QUELLOR_BINARY_DIR "/bin/bcprint") + " --page 100x40 --at 60,400 -o " +
              Quote(png) + " 'C=128,A=1,H=10,d=NO FILE 42'",
          &out);
      EXPECT_EQ(status, 0) << what << ": " << (status == 137 ? "the print did not return\n" : "") << out;
      if (status == 0 && HaveReader()) {
        EXPECT_EQ(Decode(png), "NO FILE 42") << what;
      }
      // Nothing was written in place of a FIFO, nor through a link.
      const fs::file_status left = fs::symlink_status(path);
      EXPECT_TRUE(kind.fifo ? fs::is_fifo(left) : fs::is_symlink(left) || file.linkReplaced) << what;
      EXPECT_TRUE(fs::is_character_file("/dev/zero"));
    }
  fs::remove_all(root);
}

}  // namespace
