/*
 * Forks and executes a program; the process id returned goes to the wait, which reaps the child.
 */
#include "setup/process_start.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace setup {

int StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // _exit skips the exit handlers and buffer flushes inherited from the parent.
    if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0) ::_exit(127);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return static_cast<int>(pid);
}

bool WaitForProgram(int pid) {
  // Stops the -1 of a failed start, which waitpid would take as any child.
  if (pid <= 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace setup
