#include "setup/install_lists.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "setup/install_names.h"
#include "setup/install_paths.h"

namespace setup {

namespace {

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}

}  // namespace

void WriteInstallLists(const InstallLists& lists, const std::string& programDir, const std::string& systemDir) {
  const std::string repairDir = JoinPath(programDir, kRepairFolder);
  ::mkdir(repairDir.c_str(), 0755);
  const std::string repairList = JoinPath(repairDir, kRepairList), removalList = JoinPath(repairDir, kRemovalList);
  if (!lists.repair.empty()) {
    std::vector<std::string> lines = {"D=" + systemDir, "U=" + programDir};
    lines.insert(lines.end(), lists.repair.begin(), lists.repair.end());
    WriteLines(repairList, lines);
  }
  if (!lists.removal.empty()) {
    std::vector<std::string> lines = lists.removal;
    lines.push_back(repairList);
    lines.push_back(removalList);
    lines.push_back("-r " + programDir);
    WriteLines(removalList, lines);
  }
}

bool ReadListFile(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  lines->clear();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxListLine) continue;
    lines->push_back(line);
  }
  return true;
}

}  // namespace setup
