#include "setup/setup_mode.h"

namespace setup {

int SetupMode = 0;

}  // namespace setup
