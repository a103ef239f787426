// A folder in which no new file may be made while the scope lasts, as a shared folder may be;
// the files in it stay writable where their modes allow. Root may make files anywhere: as root,
// the calling thread's file-system user becomes "nobody" for the scope, so that the modes count
// (the folder must then be reachable by anyone, and only its files' modes give write access).
#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class LockedFolder {
 public:
  static constexpr uid_t kNobody = 65534;

  explicit LockedFolder(const std::string& folder) : m_folder(folder) {
    if (geteuid() == 0) {
      chmod(m_folder.c_str(), 0755);
      setfsuid(kNobody);
      m_asNobody = true;
      m_locked = setfsuid(static_cast<uid_t>(-1)) == kNobody;
    } else {
      m_locked = chmod(m_folder.c_str(), 0555) == 0;
    }
  }
  ~LockedFolder() {
    if (m_asNobody) setfsuid(0);
    chmod(m_folder.c_str(), 0755);
  }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  // Whether the folder could be locked here (a system may refuse to change the user).
  bool Locked() const { return m_locked; }

 private:
  std::string m_folder;
  bool m_asNobody = false;
  bool m_locked = false;
};

}  // namespace testsupport
