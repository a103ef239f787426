// Printer DCs ("FILE:" printers) and PDF/SVG document DCs.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "support/fake_spooler.h"
#include "support/locked_folder.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string TempPath(const char* name) { return testing::TempDir() + name; }

TEST(GdiPrinter, FilePrinterWritesOnePdfPagePerPage) {
  const std::string pdf = TempPath("gdi_printer_pages.pdf");
  unlink(pdf.c_str());
  const std::string device = "FILE:" + pdf;
  HDC dc = CreateDCA(nullptr, device.c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // 600 dpi A4.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4961);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7016);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 4961);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
  EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 297);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_LE(StartPage(dc), 0);  // no document yet
  DOCINFOA di{sizeof(DOCINFOA), "test", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  EXPECT_LE(StartDocA(dc, &di), 0);  // one document at a time
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(PatBlt(dc, 600, 600, 1200, 300, PATCOPY));
    EXPECT_TRUE(TextOutA(dc, 600, 1000, "Quellor", 7));
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_LE(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  const std::string text = Slurp(pdf);
  EXPECT_EQ(text.rfind("%PDF", 0), 0u);
  EXPECT_NE(text.find("/Count 2"), std::string::npos);
  EXPECT_NE(text.find("/MediaBox [ 0 0 595.32 841.92 ]"), std::string::npos);
  unlink(pdf.c_str());
}

TEST(GdiPrinter, DevModeChoosesPaperOrientationAndResolution) {
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
  dm.dmPaperSize = DMPAPER_LETTER;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPrintQuality = 300;
  const std::string device = "FILE:" + TempPath("gdi_printer_letter.pdf");
  HDC dc = CreateDCA("WINSPOOL", device.c_str(), nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3300);  // 11 inches
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 2550);  // 8.5 inches
  DeleteDC(dc);
}

TEST(GdiPrinter, DevModeCopiesRepeatEachPage) {
  const std::string pdf = TempPath("gdi_printer_copies.pdf");
  unlink(pdf.c_str());
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_COPIES | DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmCopies = 3;
  dm.dmPaperSize = DMPAPER_A5;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  HDC dc = CreateDCA(nullptr, ("FILE:" + pdf).c_str(), nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(StartDocA(dc, nullptr), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(PatBlt(dc, 600, 600, 1200, 300, BLACKNESS));
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  const std::string text = Slurp(pdf);
  EXPECT_NE(text.find("/Count 6"), std::string::npos);
  EXPECT_NE(text.find("/MediaBox [ 0 0 595.32 419.52 ]"), std::string::npos) << "A5 landscape";
  unlink(pdf.c_str());
}

TEST(GdiPrinter, AbandonedDocumentsLeaveNoFile) {
  const std::string pdf = TempPath("gdi_printer_abandoned.pdf");
  const std::string device = "FILE:" + pdf;
  for (bool abort : {true, false}) {
    unlink(pdf.c_str());
    HDC dc = CreateDCA(nullptr, device.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(Exists(pdf));  // nothing is written before StartDocA
    ASSERT_GT(StartDocA(dc, nullptr), 0);
    StartPage(dc);
    PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
    if (abort) {
      EXPECT_GT(AbortDoc(dc), 0);
    }
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(Exists(pdf)) << (abort ? "AbortDoc" : "DeleteDC");
  }
}

// A PDF that cannot be written is a failed document, not a short file: where the folder is
// missing StartDocA fails, on a full device EndDoc does.
TEST(GdiPrinter, AFileThatCannotBeWrittenFailsTheDocument) {
  const struct {
    const char* device;
    bool started;
    DWORD code;
    const char* text;
  } cases[] = {{"FILE:/nonexistent-folder/x.pdf", false, ERROR_FILE_NOT_FOUND,
                "The system cannot find the file specified. (/nonexistent-folder/x.pdf: No such file or directory)"},
               {"FILE:/dev/full", true, ERROR_DISK_FULL,
                "There is not enough space on the disk. (/dev/full: No space left on device)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    HDC dc = CreateDCA(nullptr, c.device, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    SetLastError(0);
    ASSERT_EQ(StartDocA(dc, nullptr) > 0, c.started);
    if (c.started) {
      ASSERT_GT(StartPage(dc), 0);
      EXPECT_TRUE(PatBlt(dc, 60, 60, 600, 600, BLACKNESS));
      ASSERT_GT(EndPage(dc), 0);
      EXPECT_LE(EndDoc(dc), 0);
    }
    EXPECT_EQ(GetLastError(), c.code);
    EXPECT_EQ(testsupport::LastErrorText(), c.text);
    DeleteDC(dc);
  }
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "a device is written in place, never replaced";
}

// A disk that fills up while the PDF is written (a file size limit plays it): the print fails,
// and the chosen name holds no short PDF: nothing where there was nothing, the old file where
// there was one. Nothing is left beside it either.
TEST(GdiPrinter, ADocumentThatCouldNotBeWrittenWholeLeavesNoFile) {
  const std::string folder = TempPath("gdi_printer_full");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string pdf = folder + "/label.pdf";
  const auto print = [&](bool fits) {
    HDC dc = CreateDCA(nullptr, ("FILE:" + pdf).c_str(), nullptr, nullptr);
    if (!dc) return SP_ERROR;
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = fits ? old.rlim_cur : 700;
    int result = StartDocA(dc, nullptr) > 0 && StartPage(dc) > 0 ? 1 : SP_ERROR;
    setrlimit(RLIMIT_FSIZE, &small);
    for (int i = 0; result > 0 && i < 20; ++i) TextOutA(dc, 600, 600 + 100 * i, "Quellor 0123456789", 18);
    if (result > 0 && EndPage(dc) > 0) result = EndDoc(dc);
    else result = SP_ERROR;
    setrlimit(RLIMIT_FSIZE, &old);
    DeleteDC(dc);
    return result;
  };
  signal(SIGXFSZ, SIG_IGN);
  EXPECT_LE(print(false), 0);
  EXPECT_NE(testsupport::LastErrorText().find("(" + pdf + ": File too large)"), std::string::npos)
      << testsupport::LastErrorText();
  EXPECT_FALSE(Exists(pdf));
  std::ofstream(pdf) << "the label printed yesterday";
  EXPECT_LE(print(false), 0);
  EXPECT_EQ(Slurp(pdf), "the label printed yesterday");
  ASSERT_GT(print(true), 0) << testsupport::LastErrorText();
  EXPECT_EQ(Slurp(pdf).rfind("%PDF", 0), 0u) << "a whole document takes the old one's place";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.exists();
  EXPECT_EQ(files, 1) << "nothing beside it";
  std::filesystem::remove_all(folder);
}

// One page with a bar, written to the file `path`; the result of EndDoc (SP_ERROR when a step
// before it failed).
int PrintToFile(const std::string& path) {
  HDC dc = CreateDCA(nullptr, ("FILE:" + path).c_str(), nullptr, nullptr);
  if (!dc) return SP_ERROR;
  int result = SP_ERROR;
  if (StartDocA(dc, nullptr) > 0 && StartPage(dc) > 0) {
    PatBlt(dc, 600, 600, 60, 600, BLACKNESS);
    if (EndPage(dc) > 0) result = EndDoc(dc);
  }
  DeleteDC(dc);
  return result;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A document printed to a link goes to the file the link names, beside which it is written
// until it is whole; the link stays as it was. A chain that never ends is refused.
TEST(GdiPrinter, PrintToFileThroughALinkWritesTheFileItNames) {
  const std::string folder = TempPath("gdi_printer_links");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/labels");
  const struct {
    const char* link;
    std::string target;  // what the link holds
    const char* named;   // the file it names, in the folder
    bool printed;
  } cases[] = {
      {"relative.pdf", "labels/old.pdf", "labels/old.pdf", true},
      {"absolute.pdf", folder + "/labels/old.pdf", "labels/old.pdf", true},
      {"chain.pdf", "middle.pdf", "labels/old.pdf", true},
      {"dangling.pdf", "labels/new.pdf", "labels/new.pdf", true},
      {"loop.pdf", "loop.pdf", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    std::ofstream(folder + "/labels/old.pdf") << "the label printed yesterday";
    unlink((folder + "/labels/new.pdf").c_str());
    const std::string link = folder + "/" + c.link;
    unlink(link.c_str());
    // A link to a link to the file.
    unlink((folder + "/middle.pdf").c_str());
    ASSERT_EQ(symlink("labels/old.pdf", (folder + "/middle.pdf").c_str()), 0);
    ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
    EXPECT_EQ(PrintToFile(link) > 0, c.printed) << testsupport::LastErrorText();
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    ASSERT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), c.target);
    if (c.printed) {
      EXPECT_EQ(Slurp(folder + "/" + c.named).rfind("%PDF", 0), 0u);
    } else {
      EXPECT_NE(testsupport::LastErrorText().find("Too many levels of symbolic links"), std::string::npos)
          << testsupport::LastErrorText();
      EXPECT_EQ(Slurp(folder + "/labels/old.pdf"), "the label printed yesterday");
    }
    // Nothing is left beside the link or the file.
    const std::vector<std::string> labels = FilesIn(folder + "/labels");
    EXPECT_EQ(labels.size(), std::string(c.link) == "dangling.pdf" ? 2u : 1u);
    for (const std::string& name : labels) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    for (const std::string& name : FilesIn(folder)) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    unlink(link.c_str());
  }
  std::filesystem::remove_all(folder);
}

// In a shared folder (sticky, writable by all, such as /tmp) a link that another user left is not
// followed, as the kernel follows none there: its owner could aim the print at any of our files.
// Our own link there is followed.
TEST(GdiPrinter, ALinkAnotherUserLeftInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user's needs root";
  const std::string folder = TempPath("gdi_printer_shared");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/shared");
  ASSERT_EQ(chmod((folder + "/shared").c_str(), 01777), 0);
  const std::string victim = folder + "/victim.txt", theirs = folder + "/shared/report.pdf",
                    ours = folder + "/shared/mine.pdf";
  std::ofstream(victim) << "the user's own file";
  ASSERT_EQ(symlink(victim.c_str(), theirs.c_str()), 0);
  ASSERT_EQ(lchown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_LE(PrintToFile(theirs), 0);
  EXPECT_NE(testsupport::LastErrorText().find("Permission denied"), std::string::npos) << testsupport::LastErrorText();
  EXPECT_EQ(Slurp(victim), "the user's own file");
  ASSERT_EQ(symlink(victim.c_str(), ours.c_str()), 0);
  EXPECT_GT(PrintToFile(ours), 0) << testsupport::LastErrorText();
  EXPECT_EQ(Slurp(victim).rfind("%PDF", 0), 0u);
  std::filesystem::remove_all(folder);
}

// A folder that takes no new file (a shared folder): a file there that may be written is written
// over in place, once the document is whole, and cut to the document's length; one that may not
// be written stays as it was, and the print says why.
TEST(GdiPrinter, AFileInAFolderThatTakesNoNewFileIsWrittenOverInPlace) {
  const std::string folder = TempPath("gdi_printer_locked");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string pdf = folder + "/label.pdf";
  const std::string old(200000, 'x');  // longer than the new document
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable file" : "read-only file");
    std::ofstream(pdf) << old;
    chmod(pdf.c_str(), writable ? 0666 : 0444);
    struct stat before;
    ASSERT_EQ(stat(pdf.c_str(), &before), 0);
    int result = SP_ERROR;
    std::string error;
    {
      testsupport::LockedFolder locked(folder);
      if (!locked.Locked()) GTEST_SKIP() << "the folder cannot be locked here";
      result = PrintToFile(pdf);
      error = testsupport::LastErrorText();
    }
    const std::string now = Slurp(pdf);
    if (writable) {
      ASSERT_GT(result, 0) << error;
      EXPECT_EQ(now.rfind("%PDF", 0), 0u);
      EXPECT_EQ(now.substr(now.size() - 6), "%%EOF\n") << "cut to the document's length";
      struct stat after;
      ASSERT_EQ(stat(pdf.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
    } else {
      EXPECT_LE(result, 0);
      EXPECT_EQ(error, "Access is denied. (" + pdf + ": Permission denied)");
      EXPECT_EQ(now, old);
    }
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"label.pdf"});
  }
  std::filesystem::remove_all(folder);
}

// A file to be written over in place that the folder's owner swaps for a link while the document
// is made: the link is not followed to the user's own file elsewhere.
TEST(GdiPrinter, AFileWrittenOverInPlaceThatBecameALinkIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "swapping the file in a locked folder plays its owner: root";
  const std::string folder = TempPath("gdi_printer_locked_swap");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string pdf = folder + "/label.pdf", own = TempPath("gdi_printer_own.pdf");
  std::ofstream(pdf) << "the label printed yesterday";
  chmod(pdf.c_str(), 0666);
  std::ofstream(own) << "the user's own file";
  chmod(own.c_str(), 0666);
  int result = SP_ERROR;
  {
    testsupport::LockedFolder locked(folder);
    if (!locked.Locked()) GTEST_SKIP() << "the folder cannot be locked here";
    HDC dc = CreateDCA(nullptr, ("FILE:" + pdf).c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    if (StartDocA(dc, nullptr) > 0 && StartPage(dc) > 0 && PatBlt(dc, 600, 600, 60, 600, BLACKNESS) && EndPage(dc) > 0) {
      setfsuid(0);
      unlink(pdf.c_str());
      symlink(own.c_str(), pdf.c_str());
      setfsuid(testsupport::LockedFolder::kNobody);
      result = EndDoc(dc);
    }
    DeleteDC(dc);
  }
  EXPECT_LE(result, 0);
  EXPECT_EQ(Slurp(own), "the user's own file");
  unlink(own.c_str());
  std::filesystem::remove_all(folder);
}

// A file written over in place is first written whole in the folder for temporary files: when
// that folder is missing, or the spool file cannot be written whole there (a file size limit
// plays a full disk), the print fails, the file stays as it was, and the reason names that
// folder rather than leaving the user to look for the fault in the file.
TEST(GdiPrinter, AFileWrittenOverInPlaceNamesAFailingFolderForTemporaryFiles) {
  const std::string folder = TempPath("gdi_printer_locked_spool");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string pdf = folder + "/label.pdf", missing = folder + "/missing";
  const std::string old = "the label printed yesterday";
  std::ofstream(pdf) << old;
  chmod(pdf.c_str(), 0666);
  const char* tmp = std::getenv("TMPDIR");
  const std::string previous = tmp ? tmp : "";
  signal(SIGXFSZ, SIG_IGN);
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "missing");
    if (!full) setenv("TMPDIR", missing.c_str(), 1);
    int result = SP_ERROR;
    std::string error;
    {
      testsupport::LockedFolder locked(folder);
      if (!locked.Locked()) GTEST_SKIP() << "the folder cannot be locked here";
      HDC dc = CreateDCA(nullptr, ("FILE:" + pdf).c_str(), nullptr, nullptr);
      ASSERT_NE(dc, nullptr);
      rlimit old{};
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit small = old;
      small.rlim_cur = 700;
      if (StartDocA(dc, nullptr) > 0 && StartPage(dc) > 0) {
        if (full) setrlimit(RLIMIT_FSIZE, &small);
        for (int i = 0; i < 20; ++i) TextOutA(dc, 600, 600 + 100 * i, "Quellor 0123456789", 18);
        if (EndPage(dc) > 0) result = EndDoc(dc);
        setrlimit(RLIMIT_FSIZE, &old);
      }
      error = testsupport::LastErrorText();
      DeleteDC(dc);
    }
    if (previous.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", previous.c_str(), 1);
    EXPECT_LE(result, 0);
    EXPECT_NE(error.find(pdf + ": " + (full ? "File too large" : "No such file or directory") +
                         " (in the folder for temporary files, " + (full ? (previous.empty() ? "/tmp" : previous) : missing) + ")"),
              std::string::npos)
        << error;
    EXPECT_EQ(Slurp(pdf), old);
  }
  std::filesystem::remove_all(folder);
}

// A file written over in place on a disk too full for the new document, which is longer than
// the old one: the print fails and the old file stays whole. A small file system of its own
// plays the disk, mounted in a child process with its own mounts (root only).
TEST(GdiPrinter, AFileWrittenOverInPlaceOnAFullDiskStaysWhole) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string folder = TempPath("gdi_printer_full_locked");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string pdf = folder + "/label.pdf";
  const std::string old(40000, 'x');
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
      _exit(77);
    std::ofstream(pdf) << old;
    chmod(pdf.c_str(), 0666);
    int result = 0;
    {
      testsupport::LockedFolder locked(folder);
      if (!locked.Locked()) _exit(77);
      HDC dc = CreateDCA(nullptr, ("FILE:" + pdf).c_str(), nullptr, nullptr);
      // Far more than the 24 KB left: text that compresses badly.
      if (dc && StartDocA(dc, nullptr) > 0 && StartPage(dc) > 0) {
        for (int i = 0; i < 3000; ++i) {
          const std::string line = std::to_string(i * 7919 % 100003) + " " + std::to_string(i * 104729 % 99991);
          TextOutA(dc, 300 + i % 7 * 500, 300 + i % 600 * 10, line.c_str(), static_cast<int>(line.size()));
          PatBlt(dc, i * 7919 % 4000, i * 104729 % 6000, 3 + i % 17, 5 + i % 13, BLACKNESS);
        }
        if (EndPage(dc) > 0) result = EndDoc(dc);
      }
      if (dc) DeleteDC(dc);
    }
    const std::string now = Slurp(pdf);
    if (result > 0) {
      std::fprintf(stderr, "printed %zu bytes\n", Slurp(pdf).size());
      _exit(1);  // reported as printed
    }
    if (now != old) _exit(now.size() == old.size() ? 2 : 3);  // written over in part, or its length changed
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no file system of its own here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as printed, 2: written over in part, 3: length changed";
}

// Targets a user may meet beside the plain file: a read-only file (kept, as it is by a shell's
// redirection), another user's file in a shared folder that lets anyone make files but replace
// only their own (written over in place), a name as long as a name may be, and a FIFO that no
// program reads (refused at once; waiting would hold the print for ever). Modes count only for
// a user who is not root: as root the thread's file-system user is "nobody" meanwhile.
TEST(GdiPrinter, ReadOnlyFilesSharedFoldersLongNamesAndFifos) {
  const std::string folder = TempPath("gdi_printer_hostile");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  chmod(folder.c_str(), 01777);
  const std::string old = "the label printed yesterday";
  const std::string readOnly = folder + "/read-only.pdf", shared = folder + "/shared.pdf",
                    longName = folder + "/" + std::string(251, 'n') + ".pdf", fifo = folder + "/fifo";
  std::ofstream(readOnly) << old;
  chmod(readOnly.c_str(), 0444);
  std::ofstream(shared) << old;
  chmod(shared.c_str(), 0666);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  chmod(fifo.c_str(), 0666);
  const bool asRoot = geteuid() == 0;
  if (asRoot) setfsuid(testsupport::LockedFolder::kNobody);
  const bool othersFiles = asRoot && setfsuid(static_cast<uid_t>(-1)) == testsupport::LockedFolder::kNobody;
  // Were the FIFO waited on, a reader comes after a while, so that the test fails rather than hangs.
  std::thread reader([&] {
    for (int i = 0; i < 100 && Exists(fifo); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  const struct {
    const std::string& path;
    bool printed;
    const char* error;  // in the reason of a failure
  } cases[] = {
      {readOnly, false, "Permission denied"},
      {shared, true, nullptr},
      {longName, true, nullptr},
      {fifo, false, "No such device or address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (&c.path == &shared && !othersFiles) continue;  // needs a file of another user
    EXPECT_EQ(PrintToFile(c.path) > 0, c.printed) << testsupport::LastErrorText();
    if (c.error) {
      EXPECT_NE(testsupport::LastErrorText().find(c.error), std::string::npos) << testsupport::LastErrorText();
    }
  }
  if (asRoot) setfsuid(0);
  unlink(fifo.c_str());
  reader.join();
  if (geteuid() != 0 || othersFiles) {
    EXPECT_EQ(Slurp(readOnly), old);
  }
  if (othersFiles) {
    EXPECT_EQ(Slurp(shared).rfind("%PDF", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "written over in place, not replaced";
  }
  EXPECT_EQ(Slurp(longName).rfind("%PDF", 0), 0u);
  for (const std::string& name : FilesIn(folder)) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  std::filesystem::remove_all(folder);
}

// CUPS waits a minute for a server that takes the connection but never answers (a stopped
// cupsd). A listening socket that never accepts plays it: the lookup gives up after the wait.
TEST(GdiPrinter, APrintServiceThatDoesNotAnswerFailsAfterTheWait) {
  const std::string path = TempPath("gdi_printer_silent.sock");
  unlink(path.c_str());
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  setenv("CUPS_SERVER", path.c_str(), 1);
  const int previous = QuellorSetPrintServiceWait(200);
  HDC dc = nullptr;
  DWORD code = 0, serviceCode = 0;
  std::string text;
  bool answers = true, answersOnceGone = false;
  // CUPS reads the server's name once per thread.
  std::thread([&] {
    dc = CreateDCA(nullptr, "QPDF", nullptr, nullptr);
    code = GetLastError();
    text = testsupport::LastErrorText();
    answers = QuellorPrintServiceAnswers();
    serviceCode = GetLastError();
  }).join();
  close(listener);
  // A service that is not there at all is no wait: the program's own print dialog may go on.
  std::thread([&] { answersOnceGone = QuellorPrintServiceAnswers(); }).join();
  QuellorSetPrintServiceWait(previous);
  unsetenv("CUPS_SERVER");
  unlink(path.c_str());
  EXPECT_FALSE(answers);
  EXPECT_EQ(serviceCode, ERROR_TIMEOUT);
  EXPECT_TRUE(answersOnceGone);
  EXPECT_EQ(dc, nullptr);
  EXPECT_EQ(code, ERROR_TIMEOUT);
  EXPECT_EQ(text, "This operation returned because the timeout period expired. (" + path + ": no answer within 200 ms.)");
  if (dc) DeleteDC(dc);
}

TEST(GdiPrinter, UnusableDevicesAreRefused) {
  EXPECT_EQ(CreateDCA(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCA(nullptr, "", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCA(nullptr, "FILE:", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCA("WINSPOOL", "No Such Printer Here", nullptr, nullptr), nullptr);
  // An information context measures but never draws.
  const std::string device = "FILE:" + TempPath("gdi_printer_ic.pdf");
  HDC ic = CreateICA(nullptr, device.c_str(), nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 600);
  SIZE s{};
  EXPECT_TRUE(GetTextExtentPointA(ic, "X", 1, &s));
  EXPECT_FALSE(PatBlt(ic, 0, 0, 1, 1, BLACKNESS));
  EXPECT_FALSE(TextOutA(ic, 0, 0, "X", 1));
  EXPECT_LE(StartDocA(ic, nullptr), 0);
  DeleteDC(ic);
  // "DISPLAY" is the screen.
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  DeleteDC(screen);
}

// Printers behind the spooler: a queue at 300 dpi and an instance of it that saved A5
// landscape.
class GdiSpooledPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    spooler.queues["QPDF"] = {300, {{"copies", "1"}}};
    spooler.queues["QPDF/a5"] = {300, {{"media", "A5"}, {"orientation-requested", "4"}, {"job-priority", "40"}}};
  }
  // One page with a bar on `device`; the result of EndDoc.
  static int PrintOnePage(HDC dc) {
    DOCINFOA di{sizeof(DOCINFOA), "bars", nullptr, nullptr, 0};
    if (StartDocA(dc, &di) <= 0 || StartPage(dc) <= 0) return SP_ERROR;
    PatBlt(dc, 300, 300, 30, 300, BLACKNESS);
    if (EndPage(dc) <= 0) return SP_ERROR;
    return EndDoc(dc);
  }
  testsupport::FakeSpooler spooler;
};

TEST_F(GdiSpooledPrinter, JobCarriesTheChosenPaperCopiesAndDuplexAtTheQueuesResolution) {
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION | DM_COPIES | DM_DUPLEX;
  dm.dmPaperWidth = 1480;
  dm.dmPaperLength = 2100;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmCopies = 2;
  dm.dmDuplex = DMDUP_VERTICAL;
  HDC dc = CreateDCA(nullptr, "QPDF", nullptr, &dm);
  ASSERT_NE(dc, nullptr) << testsupport::LastErrorText();
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480) << "210 mm across";
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1748) << "148 mm down";
  ASSERT_GT(PrintOnePage(dc), 0) << testsupport::LastErrorText();
  DeleteDC(dc);
  ASSERT_EQ(spooler.jobs.size(), 1u);
  const testsupport::FakeSpooler::Job& job = spooler.jobs[0];
  EXPECT_EQ(job.job.printer, "QPDF");
  EXPECT_EQ(job.job.instance, "");
  EXPECT_EQ(job.job.title, "bars");
  const struct {
    const char* name;
    const char* value;
  } expected[] = {{"media", "iso_a5_148x210mm"},    {"orientation-requested", "4"},
                  {"copies", "2"},                  {"sides", "two-sided-long-edge"},
                  {"printer-resolution", "300dpi"}};
  for (const auto& e : expected) {
    ASSERT_NE(job.Option(e.name), nullptr) << e.name;
    EXPECT_EQ(*job.Option(e.name), e.value) << e.name;
  }
  EXPECT_NE(job.pdf.find("/Count 1"), std::string::npos) << "the printer makes the copies";
  EXPECT_NE(job.pdf.find("/MediaBox [ 0 0 595.2 419.52 ]"), std::string::npos) << "A5 landscape at 300 dpi";
  EXPECT_EQ(access(job.job.file.c_str(), F_OK), -1) << "the spool file is gone";
}

// An instance is its queue with the options it saved: the job goes to the queue and asks for
// them; what the DEVMODE chose comes on top.
TEST_F(GdiSpooledPrinter, InstancePrintsToItsQueueWithItsSavedOptions) {
  DEVMODEA copies{};
  copies.dmSize = sizeof copies;
  copies.dmFields = DM_COPIES;
  copies.dmCopies = 3;
  const DEVMODEA* modes[] = {nullptr, &copies};
  for (const DEVMODEA* dm : modes) {
    SCOPED_TRACE(dm ? "three copies" : "no DEVMODE");
    spooler.jobs.clear();
    HDC dc = CreateDCA("WINSPOOL", "QPDF/a5", nullptr, dm);
    ASSERT_NE(dc, nullptr) << testsupport::LastErrorText();
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480) << "the saved A5 lies across";
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1748);
    ASSERT_GT(PrintOnePage(dc), 0);
    DeleteDC(dc);
    ASSERT_EQ(spooler.jobs.size(), 1u);
    const testsupport::FakeSpooler::Job& job = spooler.jobs[0];
    EXPECT_EQ(job.job.printer, "QPDF");
    EXPECT_EQ(job.job.instance, "a5");
    ASSERT_NE(job.Option("media"), nullptr);
    EXPECT_EQ(*job.Option("media"), "A5");
    ASSERT_NE(job.Option("orientation-requested"), nullptr);
    EXPECT_EQ(*job.Option("orientation-requested"), "4");
    ASSERT_NE(job.Option("job-priority"), nullptr);
    if (dm) {
      ASSERT_NE(job.Option("copies"), nullptr);
      EXPECT_EQ(*job.Option("copies"), "3");
    } else {
      EXPECT_EQ(job.Option("copies"), nullptr);
    }
  }
}

// The resolution: the DEVMODE's, else the queue's, else $QUELLOR_PRINTER_DPI, else 600 dpi.
TEST_F(GdiSpooledPrinter, ResolutionComesFromTheQueueWhereTheDevModeNamesNone) {
  spooler.queues["Plain"] = {0, {}};
  DEVMODEA quality{};
  quality.dmSize = sizeof quality;
  quality.dmFields = DM_PRINTQUALITY;
  quality.dmPrintQuality = 150;
  const struct {
    const char* device;
    const DEVMODEA* dm;
    const char* env;
    int dpi;
    const char* jobResolution;  // null: the job names none
  } cases[] = {{"QPDF", nullptr, "200", 300, "300dpi"},
               {"QPDF", &quality, nullptr, 150, "150dpi"},
               {"Plain", nullptr, nullptr, 600, nullptr},
               {"Plain", nullptr, "200", 200, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + (c.env ? c.env : "-"));
    if (c.env) setenv("QUELLOR_PRINTER_DPI", c.env, 1);
    else unsetenv("QUELLOR_PRINTER_DPI");
    spooler.jobs.clear();
    HDC dc = CreateDCA(nullptr, c.device, nullptr, c.dm);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi);
    ASSERT_GT(PrintOnePage(dc), 0);
    DeleteDC(dc);
    ASSERT_EQ(spooler.jobs.size(), 1u);
    const std::string* resolution = spooler.jobs[0].Option("printer-resolution");
    if (c.jobResolution) {
      ASSERT_NE(resolution, nullptr);
      EXPECT_EQ(*resolution, c.jobResolution);
    } else {
      EXPECT_EQ(resolution, nullptr);
    }
  }
  unsetenv("QUELLOR_PRINTER_DPI");
}

// The print dialog's options go with the job: they beat what the queue saved, and the DEVMODE
// beats them. A resolution the printer names as its own option says what the page is drawn at.
TEST_F(GdiSpooledPrinter, DialogOptionsGoWithTheJobBetweenTheSavedOnesAndTheDevMode) {
  spooler.queues["QPDF"].options = {{"number-up", "1"}, {"job-priority", "50"}, {"Resolution", "300dpi"}};
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PRINTQUALITY | DM_COPIES;
  dm.dmPrintQuality = 600;
  dm.dmCopies = 2;
  const struct {
    QuellorPrintOptions dialog;
    const char* resolution;  // the job's "Resolution"
  } cases[] = {
      {{{"number-up", "4"}, {"job-priority", "80"}, {"job-billing", "Dept 7"}, {"copies", "5"}, {"Resolution", "600dpi"}},
       "600dpi"},
      {{{"number-up", "4"}, {"job-priority", "80"}, {"job-billing", "Dept 7"}, {"copies", "5"}}, "600dpi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog.size());
    spooler.jobs.clear();
    HDC dc = CreateDCA(nullptr, "QPDF", nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_TRUE(QuellorSetJobOptions(dc, c.dialog));
    ASSERT_GT(PrintOnePage(dc), 0);
    DeleteDC(dc);
    ASSERT_EQ(spooler.jobs.size(), 1u);
    const testsupport::FakeSpooler::Job& job = spooler.jobs[0];
    const std::pair<const char*, const char*> expected[] = {
        {"number-up", "4"}, {"job-priority", "80"}, {"job-billing", "Dept 7"},      {"copies", "2"},
        {"printer-resolution", "600dpi"}, {"Resolution", c.resolution}};
    for (const auto& [name, value] : expected) {
      ASSERT_NE(job.Option(name), nullptr) << name;
      EXPECT_EQ(*job.Option(name), value) << name;
    }
  }
  HDC file = CreateDCA(nullptr, ("FILE:" + TempPath("gdi_printer_options.pdf")).c_str(), nullptr, nullptr);
  EXPECT_FALSE(QuellorSetJobOptions(file, {{"number-up", "4"}})) << "a file has no job";
  DeleteDC(file);
}

// A stopped queue takes the job and keeps it: EndDoc succeeds, and the last error says that the
// job waits, with the queue's reason.
TEST_F(GdiSpooledPrinter, AJobTakenByAStoppedQueueSucceedsAndSaysItWaits) {
  spooler.submitStatus = QuellorSpoolStatus::Waiting;
  spooler.submitReason = "\"QPDF\" is stopped (Paused).";
  HDC dc = CreateDCA(nullptr, "QPDF", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  SetLastError(ERROR_SUCCESS);
  EXPECT_GT(PrintOnePage(dc), 0);
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  char reason[100] = "";
  EXPECT_EQ(QuellorGetLastErrorReason(reason, sizeof reason), spooler.submitReason.size());
  EXPECT_EQ(std::string(reason), spooler.submitReason);
  DeleteDC(dc);
  EXPECT_EQ(spooler.jobs.size(), 1u);
}

// Each failure of the spooler leaves its code and its reason in the last error.
TEST_F(GdiSpooledPrinter, SpoolerFailuresGiveTheirReason) {
  const struct {
    const char* device;
    QuellorSpoolStatus lookup, submit;
    const char* reason;
    bool opened;
    DWORD code;
    const char* text;
  } cases[] = {
      {"Nowhere", QuellorSpoolStatus::Ok, QuellorSpoolStatus::Ok, "", false, ERROR_INVALID_PRINTER_NAME,
       "The printer name is invalid. (The printer or class does not exist.)"},
      {"QPDF/b4", QuellorSpoolStatus::Ok, QuellorSpoolStatus::Ok, "", false, ERROR_INVALID_PRINTER_NAME,
       "The printer name is invalid."},
      {"QPDF", QuellorSpoolStatus::Unreachable, QuellorSpoolStatus::Ok, "Connection refused", false, ERROR_NOT_READY,
       "The device is not ready. (Connection refused)"},
      {"QPDF", QuellorSpoolStatus::Ok, QuellorSpoolStatus::Refused, "Destination \"QPDF\" is not accepting jobs.", true,
       ERROR_WRITE_FAULT,
       "The system cannot write to the specified device. (Destination \"QPDF\" is not accepting jobs.)"},
      {"QPDF/a5", QuellorSpoolStatus::Ok, QuellorSpoolStatus::Unreachable, "Connection refused", true,
       ERROR_NOT_READY, "The device is not ready. (Connection refused)"},
      {"QPDF", QuellorSpoolStatus::NoAnswer, QuellorSpoolStatus::Ok, "localhost:631: no answer within 5 s.", false,
       ERROR_TIMEOUT, "This operation returned because the timeout period expired. (localhost:631: no answer"},
      {"QPDF", QuellorSpoolStatus::Ok, QuellorSpoolStatus::NoAnswer, "localhost:631: no answer within 5 s.", true,
       ERROR_TIMEOUT, "This operation returned because the timeout period expired. (localhost:631: no answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.reason);
    spooler.lookupStatus = c.lookup;
    spooler.lookupReason = spooler.submitReason = c.reason;
    spooler.submitStatus = c.submit;
    SetLastError(0);
    HDC dc = CreateDCA(nullptr, c.device, nullptr, nullptr);
    ASSERT_EQ(dc != nullptr, c.opened);
    if (dc) {
      EXPECT_LE(PrintOnePage(dc), 0);
      DeleteDC(dc);
    }
    EXPECT_EQ(GetLastError(), c.code);
    EXPECT_EQ(testsupport::LastErrorText().rfind(c.text, 0), 0u) << testsupport::LastErrorText();
  }
  EXPECT_TRUE(spooler.jobs.empty());
}

TEST(GdiDocuments, PdfAndSvgPagesAtTheirResolution) {
  struct Case {
    const char* name;
    const char* marker;
  };
  const Case cases[] = {{"gdi_doc.pdf", "/MediaBox [ 0 0 720 360 ]"}, {"gdi_doc.svg", "<svg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    unlink(path.c_str());
    HDC dc = QuellorCreateDocumentDC(path.c_str(), 1000, 500, 100);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1000);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(PatBlt(dc, 100, 100, 20, 300, PATCOPY));
    EXPECT_TRUE(TextOutA(dc, 100, 420, "Quellor", 7));
    // A monochrome stamp ANDed onto the page: its white pixels leave the page alone.
    HDC mem = CreateCompatibleDC(dc);
    const unsigned char bits[] = {0x50, 0x00, 0xA0, 0x00};
    HBITMAP stamp = CreateBitmap(4, 2, 1, 1, bits);
    HGDIOBJ old = SelectObject(mem, stamp);
    EXPECT_TRUE(StretchBlt(dc, 200, 100, 40, 20, mem, 0, 0, 4, 2, SRCAND));
    // Pixels of a vector page cannot be read back.
    EXPECT_FALSE(BitBlt(mem, 0, 0, 4, 2, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    SelectObject(mem, old);
    DeleteObject(stamp);
    DeleteDC(mem);
    EXPECT_TRUE(DeleteDC(dc));
    const std::string text = Slurp(path);
    EXPECT_NE(text.find(c.marker), std::string::npos);
    unlink(path.c_str());
  }
  EXPECT_EQ(QuellorCreateDocumentDC(TempPath("gdi_doc.png").c_str(), 10, 10, 96), nullptr);
  EXPECT_EQ(QuellorCreateDocumentDC("/nonexistent-dir/x.pdf", 10, 10, 96), nullptr);
  EXPECT_EQ(QuellorCreateDocumentDC(nullptr, 10, 10, 96), nullptr);
}

}  // namespace

namespace {

// A huge font on a coarse document must not spoil later text.
TEST(GdiDocuments, HugeTextLeavesLaterTextIntact) {
  const std::string path = TempPath("gdi_doc_huge.pdf");
  HDC dc = QuellorCreateDocumentDC(path.c_str(), 100, 100, 10);
  ASSERT_NE(dc, nullptr);
  HFONT huge = CreateFontA(-16000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, huge);
  TextOutA(dc, 0, 0, "W", 1);
  SelectObject(dc, old);
  DeleteObject(huge);
  EXPECT_TRUE(DeleteDC(dc));
  unlink(path.c_str());
  HDC page = QuellorCreateImageDC(100, 60, 96, 96);
  HFONT normal = CreateFontA(-40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  old = SelectObject(page, normal);
  SetBkMode(page, TRANSPARENT);
  EXPECT_TRUE(TextOutA(page, 5, 5, "W", 1));
  int ink = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) ink += GetPixel(page, x, y) != RGB(255, 255, 255);
  EXPECT_GT(ink, 100);
  SelectObject(page, old);
  DeleteObject(normal);
  DeleteDC(page);
}

}  // namespace
