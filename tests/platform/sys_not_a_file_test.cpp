// A FIFO or a link to a device where a profile, the registry store or a copy's target should be:
// read like a missing file, never waited on nor read without end, and never replaced. Each probe
// runs in a child process that an alarm ends, so that one that waits fails instead of hanging.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/win32/kernel.h"
#include "sys_fixture.h"

namespace {

namespace fs = std::filesystem;

// What `probe` returns in a child process, or what ended the child.
std::string InChild(const std::function<std::string()>& probe) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer needs its address space
    const rlimit limit{size_t{2} << 30, size_t{2} << 30};  // a read without end fails, not the machine
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    ::alarm(20);
    const std::string result = probe();
    if (::write(fds[1], result.data(), result.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? "waited for ever" : "died";
  return result;
}

class NotAFileTest : public SysTest {
 protected:
  // A FIFO or a link to /dev/zero at path.
  void Put(const std::string& path, bool fifo) {
    if (fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", path);
    }
  }
  static bool StillThere(const std::string& path, bool fifo) {
    const fs::file_status s = fs::symlink_status(path);
    return (fifo ? fs::is_fifo(s) : fs::is_symlink(s)) && fs::is_character_file("/dev/zero");
  }
};

TEST_F(NotAFileTest, ProfileReadsTheDefaultsAndRefusesToWrite) {
  for (bool fifo : {true, false}) {
    Put(win_ + "/barcode.ini", fifo);
    EXPECT_EQ(InChild([] {
                char value[32] = "";
                GetPrivateProfileStringA("BarCode", "C", "none", value, sizeof value, "barcode.ini");
                return std::string(value) + " " + std::to_string(GetPrivateProfileIntA("BarCode", "S1", 6, "barcode.ini")) +
                       " " + (WritePrivateProfileStringA("BarCode", "S1", "4", "barcode.ini") ? "written" : "refused");
              }),
              "none 6 refused")
        << (fifo ? "FIFO" : "link to /dev/zero");
    EXPECT_TRUE(StillThere(win_ + "/barcode.ini", fifo));
    fs::remove(win_ + "/barcode.ini");
  }
}

TEST_F(NotAFileTest, RegistryStoreReadsEmptyAndRefusesChanges) {
  for (bool fifo : {true, false}) {
    Put(win_ + "/registry.dat", fifo);
    EXPECT_EQ(InChild([] {
                HKEY key = nullptr;
                const LSTATUS open = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quellor", 0, KEY_READ, &key);
                if (key) RegCloseKey(key);
                const LSTATUS create = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quellor", 0, nullptr,
                                                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
                if (key) RegCloseKey(key);
                return std::to_string(open) + " " + std::to_string(create);
              }),
              std::to_string(ERROR_FILE_NOT_FOUND) + " " + std::to_string(ERROR_BADDB))
        << (fifo ? "FIFO" : "link to /dev/zero");
    EXPECT_TRUE(StillThere(win_ + "/registry.dat", fifo));
    fs::remove(win_ + "/registry.dat");
  }
}

// A copy onto a link to a FIFO neither opens the FIFO nor puts a file in its place.
TEST_F(NotAFileTest, CopyLeavesAFifoBehindALink) {
  Spit(win_ + "/from.txt", "data");
  Put(root_ + "/fifo", true);
  fs::create_symlink(root_ + "/fifo", win_ + "/to.txt");
  const std::string from = win_ + "/from.txt", to = win_ + "/to.txt";
  EXPECT_EQ(InChild([&] {
              const bool copied = CopyFileA(from.c_str(), to.c_str(), FALSE);
              return std::string(copied ? "copied" : "refused") + " " + std::to_string(GetLastError());
            }),
            "refused " + std::to_string(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(StillThere(root_ + "/fifo", true));
  EXPECT_EQ(InChild([&] {
              const bool copied = CopyFileA(to.c_str(), (win_ + "/back.txt").c_str(), FALSE);
              return std::string(copied ? "copied" : "refused") + " " + std::to_string(GetLastError());
            }),
            "refused " + std::to_string(ERROR_ACCESS_DENIED));
}

}  // namespace
