// Remote program runs of the simulated system. It understands the few statements the
// configurator's export writes: REPORT, INCLUDE of the export forms, WRITE of a literal, the
// selection events and PERFORM of the export forms (device types, print controls and the links
// of barcode definitions to them) with literal arguments; literals joined by
// "&" (also across lines) are one literal. Anything else is a syntax error, as a real system
// would refuse a program it cannot generate.
#pragma once

#include <string>
#include <vector>

#include "sapsim/sim_system.h"

namespace sapsim {

struct ProgramResult {
  std::string errorMessage;          // not empty: the program was not run (50 characters at most)
  std::vector<std::string> output;   // the lines the program wrote
  bool changed = false;              // tables were changed (and the run succeeded)
};

// Runs the program lines against the system's tables. A statement that fails stops the run,
// writes its failure line and leaves every table as it was.
ProgramResult RunProgram(SimSystem& system, const std::vector<std::string>& lines, const std::string& user);

// Names of the tables and fields the export forms write.
inline constexpr const char* kDeviceTypeTable = "TSP0A";
inline constexpr const char* kAttributeTable = "TSP0B";
inline constexpr const char* kPrintControlTable = "ZBCPCTRL";
inline constexpr const char* kLinkTable = "ZBCDEVBC";
inline constexpr const char* kDefinitionTable = "ZBCDEF";

}  // namespace sapsim
