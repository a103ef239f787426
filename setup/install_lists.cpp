/*
 * Writes an installation's two line-based lists into its repair folder and reads such lists back.
 * WriteInstallLists turns the collected steps, content records and made folders into prefixed
 * lines, which go out through WriteReplacing. ReadListFile splits a list into lines again;
 * RecordedMadeFolders and RecordedContents pick their kind from lines the caller has read, while
 * IsListOf reads a list itself to tell whether it belongs to a program folder. Writer and readers
 * must agree on the prefixes and on the line limit.
 */
#include "setup/install_lists.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "setup/install_files.h"
#include "setup/install_names.h"
#include "setup/install_paths.h"

namespace setup {

namespace {

// Written as the copies are: a list file is never written through a link.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // Checked before anything is written, so a bad line leaves the old list in place. A newline
    // inside a path would read back as two lines, and ReadListFile refuses a file with a line over
    // the same limit.
    if (line.size() > kMaxListLine || HasControlCharacter(line)) return false;
    text += line + '\n';
  }
  return WriteReplacing(ParentFolder(path), FileNameOf(path), text, 0644);
}

}  // namespace

bool WriteInstallLists(const InstallLists& lists, const std::string& programDir, const std::string& systemDir) {
  // The result of the mkdir is not needed: the folder may exist already, and if it is missing the
  // writing below fails.
  const std::string repairDir = JoinPath(programDir, kRepairFolder);
  ::mkdir(repairDir.c_str(), 0755);
  const std::string repairList = JoinPath(repairDir, kRepairList), removalList = JoinPath(repairDir, kRemovalList);
  // Written also without repair lines: the removal takes the installation's folders from it.
  std::vector<std::string> repairLines = {"D=" + systemDir, "U=" + programDir};
  repairLines.insert(repairLines.end(), lists.repair.begin(), lists.repair.end());
  // Gives "C <size> <digest> <path>". The path comes last because it may hold spaces.
  for (const auto& [path, content] : lists.contents) repairLines.push_back("C " + content + " " + path);
  for (const std::string& folder : lists.madeFolders) repairLines.push_back("F " + folder);
  bool written = WriteLines(repairList, repairLines);
  // Without removal steps no removal list is written, and one already there is left alone.
  if (!lists.removal.empty()) {
    std::vector<std::string> lines = lists.removal;
    // The lists name themselves too. The removal list has no "U=" line, so this path is also how
    // IsListOf recognises it.
    lines.push_back(repairList);
    lines.push_back(removalList);
    lines.push_back("-r " + programDir);
    // WriteLines stands first so that the removal list is tried even when the repair list failed.
    written = WriteLines(removalList, lines) && written;
  }
  return written;
}

bool ReadListFile(const std::string& path, std::vector<std::string>* lines) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  std::string text;
  // The size is checked before reading, and a pipe or folder is refused here.
  bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(kMaxListBytes);
  for (char buffer[4096]; read;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read = n == 0;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
    read = text.size() <= kMaxListBytes;  // it grew while being read
  }
  ::close(fd);
  if (!read) return false;
  // Cleared only once the whole file was read. A line over the limit still fails after earlier
  // lines were stored, so lines counts only when the result is true.
  lines->clear();
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without a newline counts as well, and a final newline adds no empty line: "a\nb"
    // and "a\nb\n" both give two lines.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxListLine) return false;
    lines->push_back(line);
    start = end + 1;
  }
  return true;
}

bool IsListOf(const std::string& path, const std::string& programDir) {
  std::vector<std::string> lines;
  if (!ReadListFile(path, &lines)) return false;
  const std::string repairList = JoinPath(JoinPath(programDir, kRepairFolder), kRepairList);
  for (const std::string& line : lines) {
    // The recorded folder is brought to native form before the comparison, so programDir must be
    // given in that form.
    if ((line.rfind("U=", 0) == 0 && NativeInstallPath(line.substr(2)) == programDir) || line == repairList) return true;
  }
  return false;
}

std::vector<std::string> RecordedMadeFolders(const std::vector<std::string>& repairLines) {
  std::vector<std::string> folders;
  for (const std::string& line : repairLines) {
    // Only absolute paths are taken; "F /opt/x" gives "/opt/x".
    if (line.rfind("F /", 0) == 0) folders.push_back(line.substr(2));
  }
  return folders;
}

std::map<std::string, std::string> RecordedContents(const std::vector<std::string>& repairLines) {
  std::map<std::string, std::string> contents;
  for (const std::string& line : repairLines) {
    if (line.rfind("C ", 0) != 0) continue;
    // In "C 160 0a1b /opt/a" the spaces are found at 5 and 10, so the path starts at 11 and the
    // record is the 8 characters from 2, "160 0a1b", the form ReadFileContent gives. Later spaces
    // belong to the path.
    const size_t size = line.find(' ', 2);
    const size_t digest = size == std::string::npos ? size : line.find(' ', size + 1);
    if (digest == std::string::npos || digest + 1 >= line.size() || line[digest + 1] != '/') continue;
    // When a path is recorded twice, the later line wins.
    contents[line.substr(digest + 1)] = line.substr(2, digest - 2);
  }
  return contents;
}

}  // namespace setup
