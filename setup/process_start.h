// Starting the programs the installer runs: straight, with their arguments, and no shell.
#pragma once

#include <string>
#include <vector>

namespace setup {

// Starts program with args (argv[0] is the program's path); the child changes into workingDir
// when one is given. Returns its process id, or -1 when it cannot be started.
int StartProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& workingDir = std::string());

// Waits until the process ends; false when it could not be waited for.
bool WaitForProgram(int pid);

}  // namespace setup
