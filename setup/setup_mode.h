// What the installer is doing, for the title on its background.
#pragma once

namespace setup {

inline constexpr int kSetupModeLibrary = 1;
inline constexpr int kSetupModeServer = 2;
inline constexpr int kSetupModeRemoveOrRepair = 3;

// 1 while edition 1 is installed, 2 while edition 2 is, 3 during removal or repair, else 0.
extern int SetupMode;

}  // namespace setup
