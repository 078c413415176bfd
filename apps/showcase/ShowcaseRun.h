// Running the showcase from a parsed command line: in a window, or headless on the virtual
// clock, playing its own script and writing its screenshots.
#pragma once

#include "ProgramOptions.h"

namespace showcase {

// The exit status of the run.
int runShowcase(const app::ProgramOptions& options, bool headless);

}  // namespace showcase
