#include "setup/shell_link.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/win32.h"
#include "setup/install_files.h"
#include "setup/install_paths.h"
#include "setup/special_folders.h"

namespace setup {

namespace {

// A string value: a backslash is written as two.
std::string StringValue(const std::string& text) {
  std::string value;
  for (char c : text) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

// An argument of the Exec key: quoted, with the characters the Desktop Entry format reserves inside
// quotes escaped, then written as a string value; "%" is doubled (it starts field codes).
std::string ExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return StringValue(quoted + '"');
}

// The Exec key. GLib looks for the program's file before it turns "%%" back into "%", so it would
// never find a program whose path holds a "%": that path is given to env as its argument.
std::string ExecLine(const std::string& target) {
  return (target.find('%') == std::string::npos ? "" : "env ") + ExecArgument(target);
}

std::string TitleOf(const std::string& stem) {
  std::string title = stem;
  if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

}  // namespace

long CreateShellLink(const std::string& target, const std::string& linkPath, const std::string& description) {
  if (target.empty() || HasControlCharacter(target)) {
    MessageBoxA(nullptr, "SetPath failed!", "Barcode", MB_OK | MB_ICONERROR);
    return E_FAIL;
  }
  if (HasControlCharacter(description)) {
    MessageBoxA(nullptr, "SetDescription failed!", "Barcode", MB_OK | MB_ICONERROR);
    return E_FAIL;
  }
  const std::string entry = "[Desktop Entry]\nType=Application\nName=" +
                            StringValue(TitleOf(std::filesystem::path(target).stem().string())) +
                            "\nComment=" + StringValue(description) + "\nExec=" + ExecLine(target) +
                            "\nPath=" + StringValue(ParentFolder(target)) + "\nTerminal=false\n";
  std::error_code ec;
  std::filesystem::create_directories(ParentFolder(linkPath), ec);
  // The desktop's folder may lie behind links; the entry itself is never written through one.
  if (!WriteReplacing(ResolvedPath(ParentFolder(linkPath)), FileNameOf(linkPath), entry, 0644)) return E_FAIL;
  return S_OK;
}

std::string ProgramShortcutPath(const std::string& target, bool allUsers) {
  const auto folder = GetSpecialFolderPath(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
  if (!folder) return std::string();
  // Only the file name loses its extension, never a dotted folder above it.
  return JoinPath(*folder, std::filesystem::path(FileNameOf(target)).stem().string() + ".desktop");
}

bool IsProgramShortcut(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 65536) return false;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.rfind("[Desktop Entry]\n", 0) == 0 && text.find("\nComment=Barcode Testframe\n") != std::string::npos;
}

std::string CreateProgramShortcut(const std::string& target, const std::string& description, bool allUsers) {
  const std::string link = ProgramShortcutPath(target, allUsers);
  if (link.empty()) return link;
  CreateShellLink(target, link, description);
  return link;
}

}  // namespace setup
